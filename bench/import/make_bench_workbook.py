#!/usr/bin/env python3
"""Writes the benchmark workbook: a title row and 65,535 articles of issues after
the last one of the given database, most by its authors and categories, some new.
Titles and notes are all different, so the shared-string table passes 65,535.

    /usr/bin/python3 make_bench_workbook.py QM_idx.db out.xls
"""
import random
import sqlite3
import sys

import xlwt

ROWS = 65535


def main(db_path, out_path):
    db = sqlite3.connect(db_path)
    last_volume, last_issue = db.execute('select max(volume), max(issue) from qm_idx').fetchone()
    authors = [r[0] for r in db.execute('select author_name from authors order by pk_authors')]
    categories = [r[0] for r in db.execute('select category from categories order by pk_categories')]
    db.close()
    rng = random.Random(65535)
    new_authors = ['New Writer %d' % i for i in range(300)]
    new_categories = ['New column %d' % i for i in range(5)]

    wb = xlwt.Workbook(encoding='utf-8')
    ws = wb.add_sheet('Index')
    for c, t in enumerate(['Volume', 'Issue', 'Page', 'Category', 'Title', 'Part', 'Author', 'Notes']):
        ws.write(0, c, t)
    for r in range(1, ROWS + 1):
        issue = last_issue + 1 + r // 50
        ws.write(r, 0, (last_volume or 0) + 1 + issue // 52 - last_issue // 52)
        ws.write(r, 1, issue)
        ws.write(r, 2, r % 50 + 1)
        ws.write(r, 3, rng.choice(new_categories) if rng.random() < 0.02 else rng.choice(categories))
        ws.write(r, 4, 'Title number %d: on quills, "nibs" and inks %s' % (r, 'x' * rng.randint(0, 40)))
        if r % 3 == 0:
            ws.write(r, 5, r % 4 + 1)
        ws.write(r, 6, rng.choice(new_authors) if rng.random() < 0.1 else rng.choice(authors))
        if r % 2 == 0:
            ws.write(r, 7, "Note %d: the writer's own pen; see page %d" % (r, r % 90))
    wb.save(out_path)


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
