#pragma once
// Matches as the query window reads them: v_qm_idx with its declared fields, over
// articles chosen to sort and export awkwardly (accents, numbers inside titles,
// repeats, empty values, quotes, commas and line breaks, a number beyond 32 bits
// and a text in an integer column).
#include "db/recordset.h"
#include "db/viewfields.h"
#include "support/fixturedb.h"
#include <QStringList>
#include <memory>

namespace matches {

inline QStringList rows()
{
    return {
        "insert into cross_issue_date values (1, 1, 1950, 1, 'January 1950', 'monthly', NULL)",
        "insert into cross_issue_date values (2, 1, 1950, 2, 'February 1950', 'monthly', NULL)",
        "insert into cross_issue_date values (3, 2, 1949, 3, 'Winter 1949', 'quarterly', NULL)",
        "insert into cross_issue_date values (4, 2, 1951, 10, 'Spring 1951', 'quarterly', NULL)",
        "insert into authors values (1, 'Zoe Adams', NULL)",
        "insert into authors values (2, 'Zoë Adams', NULL)",
        "insert into authors values (3, 'Émile Ashdown', NULL)",
        "insert into authors values (4, 'eve Brook', NULL)",
        "insert into categories values (1, 'Inks, pigments', NULL)",
        "insert into categories values (2, 'Fountain pens', NULL)",
        // pk, volume, issue, page, category, title, part, author, notes
        "insert into qm_idx values (1, 1, 1, 10, 1, 'Issue 10 reviewed', NULL, 1, NULL)",
        "insert into qm_idx values (2, 1, 2, 2, 2, 'Issue 9 reviewed', 1, 2, 'Two\nlines')",
        "insert into qm_idx values (3, 2, 3, 100, NULL, 'Zoë''s inkwell', NULL, 3, 'Said \"never\", twice')",
        "insert into qm_idx values (4, 2, 10, 2, 1, 'Zoe''s inkwell', 2, 4, NULL)",
        "insert into qm_idx values (5, 90000000000, 9, NULL, 2, 'apple ink', NULL, NULL, NULL)",
        "insert into qm_idx values (6, 1, 1, 2, 2, 'Apple ink', NULL, 1, NULL)",
        "insert into qm_idx values (7, 1, 2, 10, NULL, NULL, NULL, 2, NULL)",
        "insert into qm_idx values (8, 2, 10, 2, 1, 'Issue 9 reviewed', NULL, 3, 'Écrit à la main')",
        "insert into qm_idx values (9, 1, 1, 10, 2, 'Zorro''s quill', NULL, 4, NULL)",
        "insert into qm_idx values (10, 2, 3, 7, 1, 'Émile''s pens', 'iii', NULL, NULL)",
    };
}

// The set the query window opens, on all matches in the query's order.
inline std::unique_ptr<qm::RecordSet> open(const QString& db)
{
    auto rs = std::make_unique<qm::RecordSet>(QStringLiteral("Sqlite3DS_v_qm_idx"));
    rs->setFileName(db);
    rs->TableName = QStringLiteral("v_qm_idx");
    rs->setDeclaredFields(qm::viewFields());
    rs->SQL = QStringLiteral("select * from v_qm_idx order by pk_qm_idx");
    rs->open();
    return rs;
}

} // namespace matches
