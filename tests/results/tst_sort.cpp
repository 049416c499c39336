/*
 * Checks how a data set sorts its rows, mostly by asking SQLite for the same order and comparing
 * primary keys. A test names its sort terms once, as in "year desc"; keysOf() turns them into sort
 * keys for the set and sqlOrder() into an ORDER BY clause, with the set's own collator lent to
 * SQLite. Other tests follow the cursor, edits, the filter and a reopened query under an order.
 * They share one database, and each opens its own set on it.
 */
#include "core/errors.h"
#include "db/sqlite.h"
#include "db/roworder.h"
#include "matchesfixture.h"
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

using qm::SortKey;
using qm::SortKeys;

namespace {

// SQLite passes lengths in bytes and doesn't promise a closing zero, so the texts are built from
// pointer and length. The first argument is the collator registered in sqlOrder().
int collate(void* collator, int la, const void* a, int lb, const void* b)
{
    return static_cast<QCollator*>(collator)->compare(QString::fromUtf8(static_cast<const char*>(a), la),
                                                      QString::fromUtf8(static_cast<const char*>(b), lb));
}

// The keys of the matches' primary keys in the order SQL gives for "field [desc], ..."
// with the same collation, empty values last, and the query's order among equals.
QStringList sqlOrder(const QString& db, const QStringList& terms)
{
    const qm::Connection connection(db, QStringLiteral("fixture"), qm::Connection::Access::ReadOnly);
    sqlite3* conn = connection.handle();
    // SQLite keeps just the address of this local, so it has to outlive the statement, which is
    // finalized before the function returns.
    QCollator collator = qm::sortCollator();
    sqlite3_create_collation_v2(conn, "locale", SQLITE_UTF8, &collator, collate, nullptr);
    QStringList order;
    for (const QString& term : terms) {
        const QStringList words = term.split(u' ');
        const QString& col = words[0];
        // These columns compare by locale. The others keep SQLite's own order, in which numbers
        // come before texts, as the part rows need.
        const bool text = col == u"title" || col == u"author_name" || col == u"category" || col == u"notes";
        // Each term becomes two. The emptiness test gives 0 or 1 and never takes desc, so empty
        // values stay last both ways: "year desc" becomes "(year is null or year = ''), year
        // desc".
        order << QStringLiteral("(%1 is null or %1 = '')").arg(col)
              << col + (text ? QStringLiteral(" collate locale") : QString())
                     + (words.size() > 1 ? QStringLiteral(" desc") : QString());
    }
    // The key settles ties, which holds the data set to a stable sort. Without terms it is the
    // whole order, that of the plain query.
    order << QStringLiteral("pk_qm_idx");
    const QString sql = QStringLiteral("select pk_qm_idx from v_qm_idx order by ") + order.join(u", ");
    sqlite3_stmt* st = nullptr;
    QStringList pks;
    // A statement that doesn't compile leaves the list empty, which the size check in
    // keysAgainstSql() catches.
    if (sqlite3_prepare_v2(conn, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            pks << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return pks;
}

// Field 0 is the primary key; the rows are those the set shows now, so a filter shortens the list.
QStringList setOrder(const qm::DataSet& set)
{
    QStringList pks;
    for (int r = 0; r < set.rowCount(); ++r)
        pks << set.value(r, 0);
    return pks;
}

SortKeys keysOf(const qm::DataSet& set, const QStringList& terms)
{
    SortKeys keys;
    // "page desc" gives the index of page and true; a bare name gives false, ascending.
    for (const QString& term : terms)
        keys.push_back({set.fieldIndex(term.section(u' ', 0, 0)), term.endsWith(QStringLiteral(" desc"))});
    return keys;
}

} // namespace

class TstSort : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;

private slots:
    void initTestCase() { m_db = fixture::createDatabase(m_dir.path(), matches::rows()); }

    void collation()
    {
        const QCollator c = qm::sortCollator();
        QVERIFY(c.numericMode());
        // Numeric mode compares 9 with 10 as numbers. Below, an accent counts less than a letter:
        // Zoë precedes Zorro because e precedes r, and the accent decides just between Zoe and
        // Zoë.
        QVERIFY(c.compare(QStringLiteral("Issue 9"), QStringLiteral("Issue 10")) < 0);
        QVERIFY(c.compare(QStringLiteral("Zoë"), QStringLiteral("Zorro")) < 0);
        QVERIFY(c.compare(QStringLiteral("Zoe"), QStringLiteral("Zoë")) < 0);
    }

    void keysAgainstSql_data()
    {
        QTest::addColumn<QStringList>("terms");
        QTest::newRow("title") << QStringList{"title"};
        QTest::newRow("title desc") << QStringList{"title desc"};
        QTest::newRow("author") << QStringList{"author_name"};
        QTest::newRow("page, numbers as numbers") << QStringList{"page"};
        QTest::newRow("year desc, empty last") << QStringList{"year desc"};
        QTest::newRow("year issue page") << QStringList{"year", "issue", "page"};
        QTest::newRow("year desc issue page desc") << QStringList{"year desc", "issue", "page desc"};
        QTest::newRow("category title desc") << QStringList{"category", "title desc"};
        QTest::newRow("notes") << QStringList{"notes"};
        QTest::newRow("volume, one beyond 32 bits") << QStringList{"volume desc"};
        QTest::newRow("part: numbers, then texts") << QStringList{"part"};
        QTest::newRow("part desc") << QStringList{"part desc"};
    }
    void keysAgainstSql()
    {
        QFETCH(QStringList, terms);
        auto set = matches::open(m_db);
        set->setSortKeys(keysOf(*set, terms));
        const QStringList expected = sqlOrder(m_db, terms);
        // Guards the comparison: two empty lists would be equal and prove nothing.
        QCOMPARE(expected.size(), 10);
        QCOMPARE(setOrder(*set), expected);
    }

    // Titles by hand, so that a collation both sides get wrong still fails.
    void titleOrderReadsNaturally()
    {
        auto set = matches::open(m_db);
        set->setSortKeys({{set->fieldIndex(QStringLiteral("title")), false}});
        QStringList titles;
        for (int r = 0; r < set->rowCount(); ++r)
            titles << set->value(r, set->fieldIndex(QStringLiteral("title")));
        // Lower case precedes upper case in otherwise equal titles, É sorts among the Es, and the
        // empty title is last.
        QCOMPARE(titles, (QStringList{"apple ink", "Apple ink", "Émile's pens", "Issue 9 reviewed", "Issue 9 reviewed",
                                      "Issue 10 reviewed", "Zoe's inkwell", "Zoë's inkwell", "Zorro's quill", ""}));
    }

    // The navigator, the form and the grid read the set's rows and cursor: moving
    // walks the sorted rows, and the current article stays current through sorts.
    void cursorFollowsTheOrder()
    {
        auto set = matches::open(m_db);
        const int page = set->fieldIndex(QStringLiteral("page"));
        set->moveTo(2); // article 3, page 100
        QCOMPARE(set->fieldText(0), QStringLiteral("3"));
        QSignalSpy resets(set.get(), &qm::DataSet::rowsReset);
        set->setSortKeys({{page, true}});
        // One signal for the whole sort. The cursor follows the article, not the row number:
        // article 3 has the highest page and moves from row 2 to row 0.
        QCOMPARE(resets.size(), 1);
        QCOMPARE(set->fieldText(0), QStringLiteral("3"));
        QCOMPARE(set->recNo(), 0);
        set->next();
        QCOMPARE(set->fieldText(page), QStringLiteral("10"));
        set->last();
        QCOMPARE(set->fieldText(0), QStringLiteral("5")); // no page: last either way
        QVERIFY(set->eof());
        set->moveTo(4);
        const QString current = set->fieldText(0);
        set->setSortKeys({});
        QCOMPARE(set->fieldText(0), current);
        // Without keys the set is back in the query's order, where article n is at row n - 1.
        QCOMPARE(set->recNo(), current.toInt() - 1);
        QCOMPARE(setOrder(*set), sqlOrder(m_db, {}));
    }

    // Deleting and inserting under an order keep the other rows in it; a new row
    // stays where it was inserted until the next sort.
    void rowsDeletedAndInsertedUnderAnOrder()
    {
        auto set = matches::open(m_db);
        set->setSortKeys({{set->fieldIndex(QStringLiteral("page")), true}});
        QStringList order = setOrder(*set);
        set->moveTo(1);
        // Row 1 is article 1, the first of those on page 10. The next test expects it again, so
        // the deletion must not reach the shared database. The cursor stays at row 1, now on the
        // article that followed.
        set->deleteRecord();
        order.removeAt(1);
        QCOMPARE(setOrder(*set), order);
        QCOMPARE(set->fieldText(0), order[1]);
        // Inserted before the current row, hence position 1 in the expected order as well. Just
        // the key is filled in, so the new row has no page to sort by.
        set->insert();
        set->setFieldText(0, QStringLiteral("99"));
        set->post();
        order.insert(1, QStringLiteral("99"));
        QCOMPARE(setOrder(*set), order);
        QCOMPARE(set->recNo(), 1);
        // Setting the same keys again must sort again; skipped as unchanged, it would leave
        // article 99 at row 1.
        set->setSortKeys(set->sortKeys());
        QCOMPARE(setOrder(*set).last(), QStringLiteral("99")); // no page: last
        QCOMPARE(set->fieldText(0), QStringLiteral("99"));
    }

    void orderKeptUnderFilterAndForgottenOnReopen()
    {
        auto set = matches::open(m_db);
        const int year = set->fieldIndex(QStringLiteral("year"));
        set->setSortKeys({{year, false}, {set->fieldIndex(QStringLiteral("page")), false}});
        set->setFilter([year](const qm::DataSet& s, int row) { return s.storedValue(row, year) == u"1950"; });
        set->setFiltered(true);
        // Articles 2 and 6 share a page, as do 1, 7 and 9. Descending swaps the two groups, but
        // within them the query's order holds.
        QCOMPARE(setOrder(*set), (QStringList{"2", "6", "1", "7", "9"}));
        // A new order under the filter hides and shows nothing.
        set->setSortKeys({{set->fieldIndex(QStringLiteral("page")), true}});
        QCOMPARE(setOrder(*set), (QStringList{"1", "7", "9", "2", "6"}));
        set->setSortKeys({});
        QCOMPARE(setOrder(*set), (QStringList{"1", "2", "6", "7", "9"}));
        set->setSortKeys({{year, false}, {set->fieldIndex(QStringLiteral("page")), false}});
        // The rows that were hidden must come back in their places under the current keys, not at
        // the end.
        set->setFiltered(false);
        QCOMPARE(setOrder(*set), sqlOrder(m_db, {"year", "page"}));
        // A new query starts in its own order.
        set->close();
        set->open();
        QVERIFY(set->sortKeys().empty());
        QCOMPARE(setOrder(*set), sqlOrder(m_db, {}));
        bool refused = false;
        try {
            // No column has index 99, and the set must refuse the key with an error.
            set->setSortKeys({SortKey{99, false}});
        } catch (const qm::Error&) {
            refused = true;
        }
        QVERIFY(refused);
    }
};

QTEST_GUILESS_MAIN(TstSort)
#include "tst_sort.moc"
