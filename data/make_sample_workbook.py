#!/usr/bin/env python3
"""Writes sample_new_articles.xls: a small workbook of new articles to try the
import on the demo index (run with Debian's python3-xlwt).

    /usr/bin/python3 data/make_sample_workbook.py [output file]

The workbook is committed; run this again only to change it. Every name and title
in it is invented. The demo index ends with issue 33 (volume 3): the rows of issue
33 are already registered and the import window hides them; issues 34 to 36 are
new. Most authors and categories exist in the demo index; a few are new, and the
import adds them.
"""
import os
import sys

import xlwt

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                         'sample_new_articles.xls')
TITLES = ['Volume', 'Issue', 'Page', 'Category', 'Title', 'Part', 'Author', 'Notes']

# (volume, issue, page, category, title, part, author, notes)
ROWS = [
    # Issue 33 is in the demo index already: these rows stay hidden.
    (3, 33, 2, 'Editorial', 'A word before the autumn fairs', 1, 'Agnes Stainforth', ''),
    (3, 33, 5, 'Fountain pens', 'The pocket pen of the travelling clerk', 1, 'Ambrose Zoller', ''),
    (3, 33, 11, 'Inks and pigments', 'Oak gall ink in a country kitchen', 1, 'Bertram Van Inkel', ''),
    # Issue 34
    (3, 34, 1, 'Editorial', 'Our fourth winter together', 1, 'Agnes Stainforth', ''),
    (3, 34, 3, 'Fountain pens', 'Lever fillers and their sacs', 1, 'Ambrose Zoller', 'With drawings.'),
    (3, 34, 7, 'Nibs and repairs', 'Re-tipping a worn nib', 1, 'Cordelia Merriwether', ''),
    (3, 34, 10, 'Calligraphy', 'The broad edge for beginners', 1, 'Marigold Featherstone', ''),
    (3, 34, 14, 'Inks and pigments', 'Iron gall ink: friend or foe?', 1, 'Bertram Van Inkel', ''),
    (3, 34, 18, "Collector's corner", 'A box of "Silver Wren" pens at auction', 1, 'Agnes J. MacQuill', ''),
    (3, 34, 21, 'Writing desks', "The sea captain's writing slope", 1, "Ambrose O'Brannagh", 'Photographs by the author.'),
    (3, 34, 25, 'Pen clubs abroad', 'A visit to the pen club of Lindenhall', 1, 'Tobias Quillon', ''),
    (3, 34, 28, 'Puzzles', 'The inkwell crossword', 1, 'Bertram N. Dunmore', 'Answers in the next issue.'),
    (3, 34, 30, 'Letters to the editor', 'Letters: on blotting sand', 1, 'Agnes Vantreight', ''),
    # Issue 35
    (3, 35, 1, 'Editorial', 'A year of letters', 1, 'Agnes Stainforth', ''),
    (3, 35, 4, 'Quill cutting', 'Cutting a goose quill, step by step', 1, 'Marigold Featherstone', ''),
    (3, 35, 8, 'Restoration', 'Saving a cracked ebonite barrel', 1, 'Cordelia Merriwether', ''),
    (3, 35, 12, 'Penmanship lessons', 'Copperplate capitals, part one', 1, 'Ambrose O. Rookwood', ''),
    (3, 35, 15, 'History of writing', 'Reed pens of the old scriptoria', 1, 'Bertram G. Ormsby', ''),
    (3, 35, 19, 'Sealing wax', 'Colours of sealing wax through the ages', 1, 'Ambrose Q. Zoller', ''),
    (3, 35, 22, 'Pen clubs abroad', 'The penmen of the northern ports', 1, 'Tobias Quillon', 'With a map.'),
    (3, 35, 26, 'Stationers', 'The last stationer on Bridge Street', 1, 'Agnes Inchbald and Kestrel Wickersham', ''),
    (3, 35, 29, 'Book reviews', 'Reviewed: "The Patient Nib"', 1, 'Agnes J. MacQuill', ''),
    (3, 35, 31, 'Club news', 'Club news and meetings', 1, 'Bertram N. Dunmore', ''),
    # Issue 36
    (3, 36, 1, 'Editorial', 'Winter number', 1, 'Agnes Stainforth', ''),
    (3, 36, 3, 'Penmanship lessons', 'Copperplate capitals, part two', 2, 'Ambrose O. Rookwood', ''),
    (3, 36, 7, 'Fountain pens', 'Piston fillers explained', 1, 'Ambrose Zoller', 'Includes a pull-out chart.'),
    (3, 36, 11, 'Illumination', 'Gilding a capital with shell gold', 1, 'Marigold Featherstone', ''),
    (3, 36, 15, 'Inkwells and stands', 'A travelling inkwell that never spills', 1, 'Cordelia Merriwether', ''),
    (3, 36, 18, 'Postal history', 'Letters carried by the winter coach', 1, 'Bertram G. Ormsby', ''),
    (3, 36, 22, 'Workshop tips', 'Flushing a pen with a bulb syringe', 1, 'Bertram Van Inkel', ''),
    (3, 36, 25, 'Paper and vellum', 'Laid and wove paper for the pen', 1, 'Agnes Vantreight', ''),
    (3, 36, 28, 'Obituaries', 'Remembering a master penman', 1, "Ambrose O'Brannagh", ''),
    (3, 36, 29, 'Letters to the editor', 'Letters: the ink that would not dry', 1, 'Agnes Vantreight', ''),
    (3, 36, 30, 'Index and errata', 'Index of volume 3', 1, 'Agnes Stainforth', 'Errata to issues 34 and 35.'),
]


def main():
    wb = xlwt.Workbook(encoding='utf-8')
    ws = wb.add_sheet('New articles')
    for c, t in enumerate(TITLES):
        ws.write(0, c, t)
    for r, row in enumerate(ROWS, start=1):
        for c, v in enumerate(row):
            if v != '':
                ws.write(r, c, v)
    wb.save(OUT)


if __name__ == '__main__':
    main()
