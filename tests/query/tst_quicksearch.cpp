// The Find box's words as statements over the search index: a table of
// searches on a small fixture with the articles each finds, in order; the index
// kept in step by the triggers; built on a database without it, cancelled half
// way with nothing changed; refused on a read-only database; and the word
// offered when one is unknown.
#include "support/fixturedb.h"
#include "core/errors.h"
#include "db/searchindex.h"
#include "db/sqlite.h"
#include "db/whereclause.h"
#include "query/quicksearch.h"
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qm;

namespace {

// Rows for one fixture, picked so that a word tells which field matched: inkwell stands in the
// title of article 2, the author's name of 5 and the notes of 3, while the category holds only the
// plural. Article 3 has page 1951 as well as year 1951. Tests below count on there being six
// articles and on these keys, so a row added here changes their expected values.
QStringList articles()
{
    return {
        "insert into cross_issue_date values (1, 12, 1951, 57, 'March 1951', 'monthly', NULL)",
        "insert into cross_issue_date values (2, 12, 1951, 58, 'April 1951', 'monthly', NULL)",
        "insert into cross_issue_date values (3, 13, 1952, 59, 'May 1952', 'weekly', NULL)",
        "insert into authors values (1, 'Hans Müller', NULL)",
        "insert into authors values (2, 'Agnes Ashdown', NULL)",
        "insert into authors values (3, 'Bertram Inkwell', NULL)",
        "insert into categories values (1, 'Inkwells and stands', NULL)",
        "insert into categories values (2, 'Fountain pens', NULL)",
        // pk, volume, issue, page, category, title, part, author, notes
        "insert into qm_idx values (1, 12, 57, 3, 2, 'The golden nib', NULL, 1, NULL)",
        "insert into qm_idx values (2, 12, 57, 9, 1, 'A golden inkwell', NULL, 2, NULL)",
        "insert into qm_idx values (3, 12, 58, 1951, 2, 'Nib golden and bent', NULL, 2, 'Compare the inkwell "
        "pictured.')",
        "insert into qm_idx values (4, 13, 59, 12, 2, 'Élan of the ledger', NULL, 1, NULL)",
        "insert into qm_idx values (5, 13, 59, 14, 1, 'AND NEAR the quill: a * study', NULL, 3, NULL)",
        "insert into qm_idx values (6, 13, 59, 20, 2, 'Ledgers kept', NULL, 2, 'With drawings.')",
    };
}

// The search index's own objects, as the engine lists them.
QStringList indexObjects(sqlite3* db)
{
    QStringList out;
    // The SQL text is part of each line, so comparing two such lists compares the definitions and
    // not just the names; the order by makes the lists comparable whatever order the objects were
    // made in.
    Statement st(db,
                 QStringLiteral("select type || ' ' || name || ': ' || sql from sqlite_master where name like "
                                "'qm_search%' order by name"),
                 QStringLiteral("test"));
    while (st.step() == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
    return out;
}

// A database made before the index: its triggers, its table and its view gone.
void dropIndex(const QString& db)
{
    fixture::dropSearchIndex(db);
}

// The keys of the articles a search finds, in its order, through the statement
// that runs; the count statement and the logged (literal) statement agree.
QList<int> hits(const QString& db, const QString& text)
{
    // An empty search gives an empty list without running a statement. Otherwise a new read-only
    // connection is opened for this call, so it sees what other connections have committed and
    // can't change the fixture itself.
    const QuickSearch s = parseQuickSearch(text);
    if (s.isEmpty())
        return {};
    Connection c(db, QStringLiteral("test"), Connection::Access::ReadOnly);
    const auto keys = [&c](const QString& sql, const QStringList& params) {
        Statement st(c.handle(), sql, QStringLiteral("test"));
        // SQLite numbers its parameters from 1, the list from 0.
        for (int i = 0; i < params.size(); ++i)
            st.bindExactText(i + 1, params[i]);
        QList<int> out;
        int rc;
        while ((rc = st.step()) == SQLITE_ROW)
            out << sqlite3_column_int(st.get(), 0);
        // Any end other than SQLITE_DONE is an error and goes to fail, so that a broken statement
        // isn't taken for one that found fewer articles.
        if (rc != SQLITE_DONE)
            st.fail(rc);
        return out;
    };
    const QList<int> bound = keys(s.query.boundDataStatement, s.query.params);
    const QList<int> literal = keys(s.query.dataStatement, {});
    // The count statement gives one row with one number, which keys reads as if it were a key: for
    // the hits 2, 5, 3 this list is just 3. The literal statement has its values written in and so
    // gets no parameters.
    const QList<int> counted = keys(s.query.boundCountStatement, s.query.params);
    // The literal list must match in order too, the count only in size. qFail records the failure
    // and lets the function go on; the QFAIL macro holds a bare return, which a function with a
    // result can't use.
    if (literal != bound || counted != QList<int>{int(bound.size())})
        QTest::qFail("the logged or the count statement disagrees with the statement that runs", __FILE__, __LINE__);
    return bound;
}

} // namespace

// Qt Test runs the private slots as tests, with init before each of them and before each row of a
// data table. A slot whose name ends in _data fills the table for the slot of the same name. Every
// test therefore starts from the same six articles, and may change or drop what it likes.
class TestQuickSearch : public QObject {
    Q_OBJECT
private slots:
    void init();
    void reading_data();
    void reading();
    void searches_data();
    void searches();
    void keptInStep();
    void equalRelevanceInKeyOrder();
    void suggestion();
    void builtOnOldDatabase();
    void cancelledHalfWay();
    void readOnlyDatabase();

private:
    // Owns the directory the database lies in; replacing it in init removes the previous test's
    // directory with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_db;
};

void TestQuickSearch::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // A failed check in init keeps the test itself from running, so no test goes on without a
    // directory.
    QVERIFY(m_dir->isValid());
    m_db = fixture::createDatabase(m_dir->path(), articles());
}

// For each text typed, match is the expression given to the full-text engine and where is the
// clause of the literal statement, with the values written in. The bound form is checked by hits,
// which compares the results of both.
void TestQuickSearch::reading_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("match");
    QTest::addColumn<QString>("where");

    QTest::newRow("words, the last one a prefix") << "muller inkw"
                                                  << R"("muller" AND "inkw" *)"
                                                  << R"( where qm_search match '"muller" AND "inkw" *')";
    // The star is left out after a blank: the word is complete, and inkwell no longer finds
    // inkwells.
    QTest::newRow("a blank after the last word ends it") << "inkwell "
                                                         << R"("inkwell")"
                                                         << R"( where qm_search match '"inkwell"')";
    QTest::newRow("phrase") << R"("golden nib")"
                            << R"("golden nib")"
                            << R"( where qm_search match '"golden nib"')";
    // Excluded words are joined by OR inside one NOT, so an article with any one of them drops
    // out. The last word gets no star here: excluding a prefix would drop articles with longer
    // words too.
    QTest::newRow("exclusions") << "golden -nib -ledger"
                                << R"(("golden") NOT ("nib" OR "ledger"))"
                                << R"( where qm_search match '("golden") NOT ("nib" OR "ledger")')";
    // Field names are read in any case and turned into the index's column names, author into
    // author_name.
    QTest::newRow("fields") << "Title:nib author:mull"
                            << R"(title : "nib" AND author_name : "mull" *)"
                            << R"( where qm_search match 'title : "nib" AND author_name : "mull" *')";
    QTest::newRow("field phrase") << R"(notes:"the inkwell")"
                                  << R"(notes : "the inkwell")"
                                  << R"( where qm_search match 'notes : "the inkwell"')";
    // A number leaves match empty and is compared with whole column values. The 1 = 1 gives the
    // conditions that follow something to attach to with and.
    QTest::newRow("number") << "1951" << QString()
                            << " where 1 = 1 and (v.volume = '1951' or v.issue = '1951' or v.year = '1951' or "
                               "v.page = '1951')";
    QTest::newRow("volume/issue with a word")
        << "golden 12/57"
        << R"("golden")"
        << R"( where qm_search match '"golden"' and (v.volume = '12' and v.issue = '57'))";
    // The engine's NOT needs something on its left, so a search of exclusions alone can't be one
    // match expression. It becomes a not in over the articles that do match, and match holds the
    // excluded word in its positive form.
    QTest::newRow("only an exclusion") << "-ledger"
                                       << R"("ledger")"
                                       << R"( where 1 = 1 and v.pk_qm_idx not in (select rowid from qm_search )"
                                          R"(where qm_search match '"ledger"'))";
    // Quoted, AND and NEAR are plain words to the engine. Since foo is no field, foo:bar falls
    // into two words, and the quote that is never closed leaves golden an ordinary last word with
    // its star.
    QTest::newRow("engine syntax is words")
        << R"(AND NEAR * ( ) foo:bar "golden)"
        << R"("AND" AND "NEAR" AND "foo" AND "bar" AND "golden" *)"
        << R"( where qm_search match '"AND" AND "NEAR" AND "foo" AND "bar" AND "golden" *')";
    // The apostrophe stays in the word and is doubled only where the expression is written as an
    // SQL literal; a double quote inside a word splits it.
    QTest::newRow("quotes and apostrophes are text") << R"(o'brannagh ab"c)"
                                                     << R"("o'brannagh" AND "ab" AND "c" *)"
                                                     << R"( where qm_search match '"o''brannagh" AND "ab" AND "c" *')";
    QTest::newRow("nothing to find") << " * - \" : " << QString() << QString();
}

void TestQuickSearch::reading()
{
    QFETCH(QString, text);
    QFETCH(QString, match);
    QFETCH(QString, where);
    const QuickSearch s = parseQuickSearch(text);
    QCOMPARE(s.match, match);
    QCOMPARE(s.query.whereClause, where);
    // Emptiness goes by the where clause, not by match: a number alone has no match expression and
    // is still a search.
    QCOMPARE(s.isEmpty(), where.isEmpty());
}

void TestQuickSearch::searches_data()
{
    // The expected keys are in the order of the results, so these rows test the ranking as well as
    // the finding.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("expected");

    // A word in the title outranks one in the author's name, the category or the notes.
    QTest::newRow("title before author before notes") << "inkwell " << QList<int>{2, 5, 3};
    QTest::newRow("accents: muller finds Müller") << "muller" << QList<int>{1, 4};
    QTest::newRow("accents: elan finds Élan") << "ELAN" << QList<int>{4};
    // Equal hits: the shorter article first (its words say more), then by key.
    QTest::newRow("accents typed find plain letters") << "Ashdówn" << QList<int>{2, 6, 3};
    QTest::newRow("prefix while typing") << "inkw" << QList<int>{2, 5, 3};
    // The words may lie in different fields: golden is in the title of article 1, mull begins its
    // author's name.
    QTest::newRow("every word in some field") << "golden mull" << QList<int>{1};
    QTest::newRow("phrase in its order only") << R"("golden nib")" << QList<int>{1};
    // Golden is in articles 1, 2 and 3; inkwell takes out 2 by its title and 3 by its notes.
    QTest::newRow("exclusion") << "golden -inkwell" << QList<int>{1};
    // Article 6 stays although its title has Ledgers: an excluded word counts only when it is the
    // whole word.
    QTest::newRow("only exclusions: whole words") << "-golden -ledger" << QList<int>{5, 6};
    QTest::newRow("field restricts") << "title:inkwell" << QList<int>{2};
    QTest::newRow("author field") << "author:inkwell" << QList<int>{5};
    QTest::newRow("notes field") << "notes:inkwell" << QList<int>{3};
    // Articles 1 and 2 match by year; 3 matches by both year and page and is still listed once.
    QTest::newRow("number: year or page") << "1951" << QList<int>{1, 2, 3};
    QTest::newRow("number: never part of a larger one") << "195" << QList<int>{};
    QTest::newRow("number with a word") << "1951 bent" << QList<int>{3};
    QTest::newRow("volume/issue") << "12/57" << QList<int>{1, 2};
    QTest::newRow("engine syntax as words") << "AND NEAR quill" << QList<int>{5};
    QTest::newRow("star and colon") << "* quill: study" << QList<int>{5};
    // Read as a phrase this would find article 2 alone; 3 has golden in its title and inkwell in
    // its notes, so its presence shows the words are taken singly.
    QTest::newRow("unbalanced quote") << R"("golden inkwell)" << QList<int>{2, 3};
    // Only the last word is a prefix, so inkwel must be a whole word, and no article has it.
    QTest::newRow("nothing") << "inkwel ledger" << QList<int>{};
}

void TestQuickSearch::equalRelevanceInKeyOrder()
{
    // Alike in every field, inserted last key first: ranked equal, listed by key.
    for (const int key : {40, 30, 20, 10})
        fixture::exec(m_db, QStringLiteral("insert into qm_idx values (%1, 12, 57, 4, 1, 'Tied twins', NULL, 1, "
                                           "NULL)")
                                .arg(key));
    QCOMPARE(hits(m_db, "tied twins"), (QList<int>{10, 20, 30, 40}));
    QCOMPARE(hits(m_db, "twi"), (QList<int>{10, 20, 30, 40}));
}

void TestQuickSearch::searches()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, expected);
    QCOMPARE(hits(m_db, text), expected);
}

// The steps build on one another in a single database: later ones rely on the names, keys and
// titles left by earlier ones, so they can't be reordered or taken out singly.
void TestQuickSearch::keptInStep()
{
    // A renamed author, under the new name at once and no longer under the old.
    fixture::exec(m_db, "update authors set author_name = 'Hanna Zöller' where pk_authors = 1");
    QCOMPARE(hits(m_db, "zoller"), (QList<int>{1, 4}));
    QCOMPARE(hits(m_db, "muller"), QList<int>{});
    // A category renamed, an issue's date changed.
    fixture::exec(m_db, "update categories set category = 'Desk sets' where pk_categories = 1");
    QCOMPARE(hits(m_db, "desk"), (QList<int>{2, 5}));
    fixture::exec(m_db, "update cross_issue_date set date = 'Spring 1952' where pk_cross_issue_date = 3");
    // Articles 4 and 6 have equally many words and come by key; 5 has the longer title and comes
    // last.
    QCOMPARE(hits(m_db, "spring"), (QList<int>{4, 6, 5}));
    // An edit posted: the new title found, the old words gone.
    fixture::exec(m_db, "update qm_idx set title = 'Copperplate lessons' where pk_qm_idx = 6");
    QCOMPARE(hits(m_db, "copperplate"), QList<int>{6});
    // Article 4 has ledger in its title, which the plural doesn't find, so nothing is left once
    // article 6 is renamed.
    QCOMPARE(hits(m_db, "ledgers"), QList<int>{});
    // Rows added as the import adds them, in its transaction; and deleted.
    fixture::exec(m_db,
                  "begin immediate transaction; insert into authors values (NULL, 'Perpetua Quillfeather', "
                  "NULL); insert into qm_idx select NULL, 13, 59, 30, 2, 'Sealing wax', NULL, pk_authors, "
                  "NULL from authors where author_name = 'Perpetua Quillfeather'; commit");
    // The article's key was given as NULL, and SQLite assigned the one after the largest, 7. The
    // words come from author and title together, so the new row was indexed with its author's
    // name.
    QCOMPARE(hits(m_db, "quillfeather sealing"), QList<int>{7});
    fixture::exec(m_db, "delete from qm_idx where pk_qm_idx = 7; delete from authors where pk_authors = 2");
    QCOMPARE(hits(m_db, "sealing"), QList<int>{});
    // Articles 2, 3 and 6 still carry author key 2, but the name behind it is gone from the index.
    QCOMPARE(hits(m_db, "ashdown"), QList<int>{});
    // Sorted because this step asks only which articles are found; losing the name shortens the
    // articles and may shift their ranking.
    QList<int> golden = hits(m_db, "golden"); // still found, by their other words
    std::sort(golden.begin(), golden.end());
    QCOMPARE(golden, (QList<int>{1, 2, 3}));
    // An author added for articles that already named its key: indexed with the name.
    fixture::exec(m_db, "insert into authors values (2, 'Agatha Ashgrove', NULL)");
    QCOMPARE(hits(m_db, "ashgrove"), (QList<int>{2, 6, 3}));
    // After every change the index still agrees with its content.
    fixture::exec(m_db, "insert into qm_search(qm_search, rank) values ('integrity-check', 1)");
}

void TestQuickSearch::suggestion()
{
    Connection c(m_db, QStringLiteral("test"), Connection::Access::ReadOnly);
    QCOMPARE(searchindex::nearestKnownWord(c.handle(), "inkwel"), QStringLiteral("inkwell"));   // one left out
    // The plural from the category, inkwells, is one letter away as well; the singular is the word
    // expected.
    QCOMPARE(searchindex::nearestKnownWord(c.handle(), "Inkwelll"), QStringLiteral("inkwell")); // one added
    // Two neighbouring letters swapped count as one slip, though letter by letter two places
    // differ.
    QCOMPARE(searchindex::nearestKnownWord(c.handle(), "ldeger"), QStringLiteral("ledger"));    // two swapped
    QCOMPARE(searchindex::nearestKnownWord(c.handle(), "gelden"), QStringLiteral("golden"));    // one changed
    // A known word gets no suggestion, the same empty answer as a word with nothing near it.
    QCOMPARE(searchindex::nearestKnownWord(c.handle(), "inkwell"), QString());                  // known
    QCOMPARE(searchindex::nearestKnownWord(c.handle(), "zzzzzz"), QString());                   // nothing near
    // The word asked about is folded like the indexed ones, so case and accents don't matter. The
    // last argument says whether the start of a word is enough: inkw is known as a prefix and not
    // as a word.
    QVERIFY(searchindex::knowsWord(c.handle(), "Müller", false));
    QVERIFY(searchindex::knowsWord(c.handle(), "inkw", true));
    QVERIFY(!searchindex::knowsWord(c.handle(), "inkw", false));
}

void TestQuickSearch::builtOnOldDatabase()
{
    Connection fromSchema(m_db, QStringLiteral("test"), Connection::Access::ReadOnly);
    const QStringList objects = indexObjects(fromSchema.handle());
    // Guards the comparison below: if the pattern found nothing, two empty lists would be equal
    // and prove nothing.
    QVERIFY(objects.size() > 10);
    dropIndex(m_db);
    Connection c(m_db, QStringLiteral("test"));
    QVERIFY(!searchindex::exists(c.handle()));
    QList<qint64> progress;
    QVERIFY(searchindex::build(c.handle(), [&](qint64 done, qint64 total) {
        progress << done << total;
        return true;
    }));
    // Six articles fit in one slice, so the callback is called once, with all of them done.
    QCOMPARE(progress, (QList<qint64>{6, 6}));
    // What the build makes is what schema.sql makes.
    QCOMPARE(indexObjects(c.handle()), objects);
    QCOMPARE(hits(m_db, "inkw"), (QList<int>{2, 5, 3}));
    QVERIFY(searchindex::build(c.handle(), {})); // there already: nothing to do
}

void TestQuickSearch::cancelledHalfWay()
{
    dropIndex(m_db);
    // Enough articles for several slices.
    QString sql = QStringLiteral("begin;");
    // Makes 12000 articles with keys 100 to 12099; with the fixture's six that is 12006. The one
    // arg call fills every %1, so key, page and title number are the same. A single transaction
    // spares a commit for each row.
    for (int i = 100; i < 12100; ++i)
        sql += QStringLiteral("insert into qm_idx values (%1, 12, 57, %1, 1, 'Article %1', NULL, 1, NULL);").arg(i);
    fixture::exec(m_db, sql + QStringLiteral("commit;"));
    const QString before = fixture::scalar(m_db, "select group_concat(name) from sqlite_master");
    Connection c(m_db, QStringLiteral("test"));
    int calls = 0;
    QVERIFY(!searchindex::build(c.handle(), [&](qint64 done, qint64 total) {
        ++calls;
        // Half of 12006 is 6003. The first report is below that and goes on, the second reaches it
        // and stops the build, hence two calls. The number depends on the slice size in build.
        return done < total / 2;
    }));
    QCOMPARE(calls, 2);
    QCOMPARE(fixture::scalar(m_db, "select group_concat(name) from sqlite_master"), before);
    QCOMPARE(fixture::scalar(m_db, "select count(*) from qm_idx"), QStringLiteral("12006"));
    // Interrupted while a slice runs (as Cancel interrupts the worker's statement): the same.
    bool interrupt = false;
    // SQLite calls the handler about every 100 steps of its virtual machine, and a result other
    // than 0 interrupts the running statement. The flag starts false, so the first slice gets
    // through.
    sqlite3_progress_handler(
        c.handle(), 100, [](void* flag) { return *static_cast<bool*>(flag) ? 1 : 0; }, &interrupt);
    QVERIFY(!searchindex::build(c.handle(), [&](qint64, qint64) {
        // The callback itself says to go on, so only the interrupted statement can end the build;
        // it must then return false, as for a cancel, and not throw.
        interrupt = true;
        return true;
    }));
    // The flag is still true and would interrupt the next build on this connection too. The
    // handler also holds the address of a local that is destroyed before the connection.
    sqlite3_progress_handler(c.handle(), 0, nullptr, nullptr);
    QCOMPARE(fixture::scalar(m_db, "select group_concat(name) from sqlite_master"), before);
    // The same connection can build in full afterwards, so neither way of stopping left a
    // transaction open or a half-made object in its way.
    QVERIFY(searchindex::build(c.handle(), {}));
    // The number is a condition on whole values, met by page 12000 of the one article made with
    // that key.
    QCOMPARE(hits(m_db, "article 12000").size(), 1);
}

void TestQuickSearch::readOnlyDatabase()
{
    dropIndex(m_db);
    const QString before = fixture::scalar(m_db, "select group_concat(name) from sqlite_master");
    Connection c(m_db, QStringLiteral("test"), Connection::Access::ReadOnly);
    // A database that can't be written is an error and throws, unlike a cancelled build, which
    // returns false.
    QVERIFY_THROWS_EXCEPTION(qm::DatabaseError, searchindex::build(c.handle(), {}));
    QCOMPARE(fixture::scalar(m_db, "select group_concat(name) from sqlite_master"), before);
}

QTEST_GUILESS_MAIN(TestQuickSearch)
#include "tst_quicksearch.moc"
