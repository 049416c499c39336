/*
 * Exercises a record set against real SQLite files: opening and field types, editing in memory,
 * writing the pending changes in one go, and the errors reported when the engine refuses. The
 * usual path is open, setFieldText (which starts an edit), post (which keeps the change in memory)
 * and ApplyUpdates (which writes it), after which the file is read back by other means. A template
 * database is built once and copied before each test function, so the tests may damage their copy.
 * The program also serves as its own helper process: started with a special argument, it tries a
 * single write as another user and prints the outcome.
 */
#include "core/errors.h"
#include "db/recordset.h"
#include "db/sqlite.h"
#include "support/fixturedb.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <thread>
#include <unistd.h>

using qm::DataSet;
using qm::FieldDef;
using qm::RecordSet;
using State = qm::DataSet::State;

namespace {

// Gives a set that is configured but not yet open. Without a key it can be read and edited, but
// its changes cannot be written. With one, inserted rows are also numbered automatically. The
// set's name ends in the table name in lower case, and the error tests look for that name.
std::unique_ptr<RecordSet> tableSet(const QString& db, const QString& table, const QString& key = {})
{
    auto rs = std::make_unique<RecordSet>(QStringLiteral("Sqlite3DS_") + table.toLower());
    rs->setFileName(db);
    rs->TableName = table;
    rs->PrimaryKey = key;
    rs->AutoIncrementKey = !key.isEmpty();
    return rs;
}

// The text repeats a to z, so a shorter text is always the beginning of a longer one. This lets a
// cut be checked simply: longText(150) cut to 100 characters is longText(100).
QString longText(int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'a' + i % 26);
    return s;
}

// Tries to write to the database at path; says what happened. Run in a helper
// process as another user when the test runs as root.
QString tryToWrite(const QString& path)
{
    // The default SaveOnClose is left alone here. The only write asked for is the explicit
    // ApplyUpdates().
    RecordSet rs(QStringLiteral("Sqlite3DS_authors"));
    rs.setFileName(path);
    rs.TableName = QStringLiteral("authors");
    rs.PrimaryKey = QStringLiteral("pk_authors");
    try {
        rs.open();
        rs.setFieldText(1, QStringLiteral("Changed"));
        rs.ApplyUpdates();
        return QStringLiteral("written");
    } catch (const qm::DatabaseError& e) {
        // readOnlyDatabase() compares the beginning of this line, so the order of code, pending
        // and active matters. The message goes in last, so that a percent sign and digit in it
        // cannot be taken for a place still to be filled.
        return QStringLiteral("code=%1 pending=%2 active=%3 message=%4")
            .arg(e.code())
            .arg(int(rs.hasPendingChanges()))
            .arg(int(rs.active()))
            .arg(e.message());
    } catch (const std::exception& e) {
        return QStringLiteral("other=") + QString::fromUtf8(e.what());
    }
}

} // namespace

// initTestCase() runs once and init() before each test function, so each of them has m_db to
// itself. The sample rows the tests count on include authors 1 to 3, three categories and six
// articles.
class TestRecordSet : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void opensWithFieldsFromDeclaredTypes();
    void manyRowsReadBack();
    void declaredFieldsMatchNamesInAnyCase();
    void declaredFieldMissingFromResult();
    void nextKey_data();
    void nextKey();
    void valueRoundTrip_data();
    void valueRoundTrip();
    void longStoredTextIsCutButNotRewritten();
    void saveOnClosePostsOpenEdit_data();
    void saveOnClosePostsOpenEdit();
    void countConvention_data();
    void countConvention();
    void deletes();
    void postRejectsNonInteger();
    void withoutKeyChangesAreNotWritten();
    void refusedWriteKeepsPendingChanges();
    void boundParams();
    void criterionWithNulRefused();
    void keysSettledWhenWritten_data();
    void keysSettledWhenWritten();
    void filterHidesRows();
    void signalsForControls();
    void connectionKeptWhileFileNameUnchanged();
    void directStatements();

    void missingDatabaseFileIsNotCreated();
    void missingTable();
    void fileThatIsNotADatabase();
    void lockedDatabase();
    void refusalsInProgramWords_data();
    void refusalsInProgramWords();
    void readOnlyDatabase();

private:
    // Holds the template for the whole run; the tests work on copies and leave it as it was built.
    QTemporaryDir m_templateDir;
    QString m_template;
    // Held by pointer so that init() can replace it: assigning a new folder destroys the old one
    // and deletes its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_db;
};

void TestRecordSet::initTestCase()
{
    // Built once and copied for every test: building it costs a sync per statement.
    m_template = fixture::createDatabase(m_templateDir.path(), fixture::sampleRows());
}

void TestRecordSet::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_db = m_dir->path() + QStringLiteral("/QM_idx.db");
    QVERIFY(QFile::copy(m_template, m_db));
    // Sets the mode explicitly, so that each test starts with a writable file whatever mode the
    // copy took from the template.
    QFile::setPermissions(m_db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TestRecordSet::opensWithFieldsFromDeclaredTypes()
{
    // No key is given: reading does not need one.
    auto rs = tableSet(m_db, QStringLiteral("qm_idx"));
    rs->open();
    QCOMPARE(rs->state(), State::Browse);
    QCOMPARE(rs->rowCount(), 6);
    QCOMPARE(rs->recNo(), 0);
    QCOMPARE(rs->fieldCount(), 9);
    QCOMPARE(rs->field(0).type, FieldDef::Type::Integer);
    QCOMPARE(rs->field(5).type, FieldDef::Type::Text);
    // Sizes come from the declared column widths: 100 for the title and 150 for the notes.
    QCOMPARE(rs->field(5).size, 100);
    QCOMPARE(rs->field(8).size, 150);
    QCOMPARE(rs->fieldText(QStringLiteral("TITLE")), QStringLiteral("The golden nib"));
    QVERIFY(rs->isNull(0, rs->fieldIndex(QStringLiteral("notes"))));

    // From row 0 two steps lead to row 2, the third article.
    rs->next();
    rs->next();
    QCOMPARE(rs->fieldText(QStringLiteral("part")), QStringLiteral("2"));
    rs->last();
    QCOMPARE(rs->recNo(), 5);
    // eof() already holds on the last row, not only after it, and next() stays there: recNo is 5
    // before and after the call.
    QVERIFY(rs->eof());
    rs->next();
    QCOMPARE(rs->recNo(), 5);
    rs->first();
    QVERIFY(rs->bof());
    rs->close();
    QCOMPARE(rs->state(), State::Inactive);
    // Closing drops the rows, so the count falls back to 0.
    QCOMPARE(rs->rowCount(), 0);

    // A view's computed and undeclared columns.
    RecordSet q(QStringLiteral("Sqlite3DS_q"));
    q.setFileName(m_db);
    q.SQL = QStringLiteral("select 1.5 as r, upper(category) as u, count(*) as n from categories");
    q.open();
    // Computed columns have no declared type. A fraction is shown as text, an unsized text gets
    // the width 255, and a count still becomes an integer field.
    QCOMPARE(q.field(0).type, FieldDef::Type::Text);
    QCOMPARE(q.fieldText(0), QStringLiteral("1.5"));
    QCOMPARE(q.field(1).size, 255);
    QCOMPARE(q.field(2).type, FieldDef::Type::Integer);
    QCOMPARE(q.fieldText(2), QStringLiteral("3"));
}

void TestRecordSet::manyRowsReadBack()
{
    // Rows that fill several storage blocks, some with a cell larger than a block.
    fixture::exec(m_db, QStringLiteral("create table big (id integer primary key, body varchar(4000000), n integer);"
                                       "with recursive c(i) as (select 1 union all select i + 1 from c where i < 6000) "
                                       "insert into big select i, printf('%d:%s', i, hex(zeroblob(case when i % 2000 = "
                                       "0 then 1600000 else 300 + i % 400 end))), "
                                       "case when i % 5 then i * 3 end from c;"));
    // Rows 2000, 4000 and 6000 hold 1,600,000 zero bytes as hex, which is 3,200,000 characters;
    // the others hold 600 to 1,398. Each body starts with its row number, so swapped rows would be
    // noticed. The declared width of 4,000,000 keeps the set from cutting the long ones, and every
    // fifth n is NULL.
    RecordSet rs(QStringLiteral("Sqlite3DS_big"));
    rs.setFileName(m_db);
    rs.SQL = QStringLiteral("select * from big order by id");
    rs.open();
    QCOMPARE(rs.rowCount(), 6000);

    // The same rows are read a second time straight through the engine, on a connection of its
    // own, as the measure for what the set stored.
    const qm::Connection reader(m_db, QStringLiteral("reader"), qm::Connection::Access::ReadOnly);
    sqlite3* db = reader.handle();
    sqlite3_stmt* st = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db, "select id, body, n from big order by id", -1, &st, nullptr), SQLITE_OK);
    // Mismatches are counted and judged once after the loop, so that the statement is finalized
    // before a check can end the test.
    int row = 0, wrong = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < 3; ++c) {
            // The engine gives a null pointer for NULL. The set has to show that as empty text and
            // also report it as null, which tells it apart from a stored empty string.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            if (rs.value(row, c) != QString::fromUtf8(text ? text : "") || rs.isNull(row, c) != (text == nullptr))
                ++wrong;
        }
        ++row;
    }
    sqlite3_finalize(st);
    // Without this check a reader that stopped early would leave wrong at 0 and prove nothing.
    QCOMPARE(row, 6000);
    QCOMPARE(wrong, 0);
}

void TestRecordSet::declaredFieldsMatchNamesInAnyCase()
{
    // Table and key are written in another case than in the schema, and so are some of the
    // declared fields below.
    auto rs = tableSet(m_db, QStringLiteral("QM_idx"), QStringLiteral("PK_QM_IDX"));
    rs->setDeclaredFields({{QStringLiteral("pk_qm_idx"), FieldDef::Type::Integer, 0, true},
                           {QStringLiteral("Title"), FieldDef::Type::Text, 10},
                           {QStringLiteral("part"), FieldDef::Type::Text, 10, false, Qt::AlignRight},
                           {QStringLiteral("Notes"), FieldDef::Type::Text, 150}});
    rs->open();
    // Only the declared fields are loaded, in the order declared; the other columns of the table
    // are left out.
    QCOMPARE(rs->fieldCount(), 4);
    QCOMPARE(rs->fieldIndex(QStringLiteral("notes")), 3);
    QCOMPARE(rs->field(2).alignment, Qt::AlignRight);
    // The declared width of 10 overrules the column's own 100: "The golden nib" is cut after its
    // tenth character.
    QCOMPARE(rs->fieldText(1), QStringLiteral("The golden"));
    rs->last();
    rs->setFieldText(QStringLiteral("NOTES"), QStringLiteral("Other case"));
    // The notes of row 6 are still being edited here. Insert has to post that edit first, and the
    // value read from the file at the end shows that it was not lost.
    rs->insert();
    // The highest key in the sample is 6, so the new row is offered 7.
    QCOMPARE(rs->fieldText(0), QStringLiteral("7"));
    rs->setFieldText(QStringLiteral("title"), QStringLiteral("New"));
    rs->post();
    QVERIFY(rs->ApplyUpdates());
    QCOMPARE(fixture::scalar(m_db, "select notes from qm_idx where pk_qm_idx = 6"), QStringLiteral("Other case"));
    QCOMPARE(fixture::scalar(m_db, "select title from qm_idx where pk_qm_idx = 7"), QStringLiteral("New"));
}

void TestRecordSet::declaredFieldMissingFromResult()
{
    auto rs = tableSet(m_db, QStringLiteral("categories"));
    rs->setDeclaredFields({{QStringLiteral("category"), FieldDef::Type::Text, 60},
                           {QStringLiteral("remarks"), FieldDef::Type::Text, 100}});
    try {
        rs->open();
        QFAIL("opened without the declared field");
    } catch (const qm::Error& e) {
        QVERIFY2(e.message().contains(QStringLiteral("remarks")), qPrintable(e.message()));
    }
    // A failed open must leave the set closed, not half open with the fields that did match.
    QVERIFY(!rs->active());
}

void TestRecordSet::nextKey_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("firstKey");

    // With no rows left there is no highest key, and numbering starts at 1.
    QTest::newRow("empty table") << "delete from authors"
                                 << ""
                                 << "authors"
                                 << "1";
    QTest::newRow("whole table") << ""
                                 << ""
                                 << "authors"
                                 << "4";
    // The query shows only author 1. A key taken from the visible rows would be 2, which exists
    // already; the highest key of the whole table is 3, so 4 is right.
    QTest::newRow("query leaving out the highest key") << ""
                                                       << "select * from authors where pk_authors < 2"
                                                       << "authors"
                                                       << "4";
    QTest::newRow("names in another case") << ""
                                           << ""
                                           << "AUTHORS"
                                           << "4";
}

void TestRecordSet::nextKey()
{
    QFETCH(QString, setup);
    QFETCH(QString, sql);
    QFETCH(QString, table);
    QFETCH(QString, firstKey);
    if (!setup.isEmpty())
        fixture::exec(m_db, setup);
    // The key is written in yet another case, so every row of the data also tests the matching of
    // the key's name.
    auto rs = tableSet(m_db, table, QStringLiteral("Pk_Authors"));
    // An empty SQL text leaves the set to read the whole of TableName.
    rs->SQL = sql;
    rs->open();
    rs->insert();
    QCOMPARE(rs->fieldText(0), firstKey);
    rs->cancel(); // a cancelled insert uses up no key
    rs->insert();
    QCOMPARE(rs->fieldText(0), firstKey);
    rs->setFieldText(1, QStringLiteral("First"));
    rs->post();
    rs->insert();
    // The first new row is posted but not yet written, so the table in the file does not know its
    // key. The set has to count it in itself.
    QCOMPARE(rs->fieldText(0).toInt(), firstKey.toInt() + 1);
    rs->setFieldText(1, QStringLiteral("Second"));
    rs->post();
    QVERIFY(rs->ApplyUpdates());
    QCOMPARE(
        fixture::scalar(m_db, QStringLiteral("select author_name from authors where pk_authors = %1").arg(firstKey)),
        QStringLiteral("First"));
    // Exactly one row lies above firstKey, the second insert: the cancelled one left nothing
    // behind.
    QCOMPARE(fixture::scalar(m_db, QStringLiteral("select count(*) from authors where pk_authors > %1").arg(firstKey)),
             QStringLiteral("1"));
}

void TestRecordSet::valueRoundTrip_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");  // fieldText after posting
    // The stored value is compared through quote(), which tells NULL from an empty string and a
    // number from text: 42 comes back bare, '42' in quotes.
    QTest::addColumn<QString>("stored"); // quote() of the written column

    // The doubled apostrophe comes from quote() itself; the column holds a single one.
    QTest::newRow("single quote") << "title"
                                  << "Collector's \"best\" nib"
                                  << "Collector's \"best\" nib"
                                  << "'Collector''s \"best\" nib'";
    QTest::newRow("emptied text is NULL") << "title"
                                          << ""
                                          << ""
                                          << "NULL";
    QTest::newRow("non-ASCII") << "notes" << QString::fromUtf8("Zoë’s ink – 5 €")
                               << QString::fromUtf8("Zoë’s ink – 5 €") << QString::fromUtf8("'Zoë’s ink – 5 €'");
    QTest::newRow("typed text cut to width") << "title" << longText(101) << longText(100) << "'" + longText(100) + "'";
    // Each of these characters takes two bytes in UTF-8, so 150 of them are 300 bytes. A cut made
    // at 150 bytes would keep only 75.
    QTest::newRow("cut counts characters, not bytes")
        << "notes" << QString(151, QChar(0xE9)) << QString(150, QChar(0xE9)) << "'" + QString(150, QChar(0xE9)) + "'";
    QTest::newRow("integer with blanks") << "page"
                                         << " 42 "
                                         << "42"
                                         << "42";
    QTest::newRow("integer emptied") << "page"
                                     << ""
                                     << ""
                                     << "NULL";
    // The text has to arrive in the column unchanged. If it were pasted into the statement, its
    // apostrophe would end the literal early.
    QTest::newRow("injection attempt stays text") << "title"
                                                  << "x'); drop table qm_idx; --"
                                                  << "x'); drop table qm_idx; --"
                                                  << "'x''); drop table qm_idx; --'";
}

void TestRecordSet::valueRoundTrip()
{
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    auto rs = tableSet(m_db, QStringLiteral("qm_idx"), QStringLiteral("pk_qm_idx"));
    rs->open();
    // Row 1 is the second row, the article with key 2 that the query below reads back.
    rs->moveTo(1);
    rs->setFieldText(column, typed);
    rs->post();
    QCOMPARE(rs->fieldText(column), shown);
    QVERIFY(rs->ApplyUpdates());
    // The column name is put into the text because SQL cannot bind an identifier; it comes from
    // the table of test data.
    QCOMPARE(fixture::scalar(m_db, QStringLiteral("select quote(%1) from qm_idx where pk_qm_idx = 2").arg(column)),
             stored);
    // The value is read afresh from the file, since until now fieldText() could have been showing
    // what was kept in memory.
    rs->close();
    rs->open();
    rs->moveTo(1);
    QCOMPARE(rs->fieldText(column), shown);
}

void TestRecordSet::longStoredTextIsCutButNotRewritten()
{
    // SQLite does not enforce a declared width, so a title of 150 characters fits a varchar(100)
    // column.
    fixture::exec(m_db, QStringLiteral("update qm_idx set title = '%1' where pk_qm_idx = 1").arg(longText(150)));
    auto rs = tableSet(m_db, QStringLiteral("qm_idx"), QStringLiteral("pk_qm_idx"));
    rs->open();
    QCOMPARE(rs->fieldText(QStringLiteral("title")), longText(100));

    // The title in memory is shorter than the one in the file. If a post wrote every column,
    // editing the notes would cut the title for good, so only changed columns may be written. The
    // length of 150 below proves that.
    rs->setFieldText(QStringLiteral("notes"), QStringLiteral("Touched"));
    rs->post();
    QVERIFY(rs->ApplyUpdates());
    QCOMPARE(fixture::scalar(m_db, "select length(title) || notes from qm_idx where pk_qm_idx = 1"),
             QStringLiteral("150Touched"));

    // Once the title itself is edited, the width does apply: X and 120 letters make 121
    // characters, cut to X and the first 99.
    rs->setFieldText(QStringLiteral("title"), QLatin1Char('X') + longText(120));
    rs->post();
    QVERIFY(rs->ApplyUpdates());
    QCOMPARE(fixture::scalar(m_db, "select title from qm_idx where pk_qm_idx = 1"), QLatin1Char('X') + longText(99));
}

void TestRecordSet::saveOnClosePostsOpenEdit_data()
{
    QTest::addColumn<bool>("saveOnClose");
    QTest::addColumn<QString>("expected");
    QTest::newRow("save on close") << true << "Fountain pens, restored";
    QTest::newRow("no save on close") << false << "Fountain pens";
}

void TestRecordSet::saveOnClosePostsOpenEdit()
{
    QFETCH(bool, saveOnClose);
    QFETCH(QString, expected);
    auto rs = tableSet(m_db, QStringLiteral("categories"), QStringLiteral("pk_categories"));
    rs->SaveOnClose = saveOnClose;
    rs->open();
    // Deliberately not posted: close() alone has to decide what becomes of an open edit. With
    // SaveOnClose it is posted and written, without it the edit is dropped.
    rs->setFieldText(QStringLiteral("category"), QStringLiteral("Fountain pens, restored"));
    QCOMPARE(rs->state(), State::Edit);
    rs->close();
    QVERIFY(!rs->active());
    QCOMPARE(fixture::scalar(m_db, "select category from categories where pk_categories = 1"), expected);

    // An edit that changed nothing writes nothing and closes quietly.
    fixture::exec(m_db, "update categories set notes = 'outside' where pk_categories = 1");
    rs->open();
    // Enters the edit state without changing a field, so even with SaveOnClose there is nothing to
    // write.
    rs->edit();
    rs->close();
    QCOMPARE(fixture::scalar(m_db, "select notes from categories where pk_categories = 1"), QStringLiteral("outside"));
}

void TestRecordSet::countConvention_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    // A count without grouping yields one row even when nothing matches, so callers can read the
    // field without asking for isEmpty() first.
    QTest::newRow("count over nothing")
        << "Select count(*) as linhas from v_qm_idx where 1 = 1 and title like '%no such title%'"
        << "linhas"
        << "0";
    QTest::newRow("count") << "Select count(*) as linhas from v_qm_idx where 1 = 1 and issue = '4'"
                           << "linhas"
                           << "2";
    // A constant in place of a real count has to work the same way, as a single integer field and
    // with no table behind it.
    QTest::newRow("fixed count") << "select 10000 as linhas "
                                 << "linhas"
                                 << "10000";
    QTest::newRow("last issue") << "Select ifnull(max(issue),0) as last_issue from qm_idx;"
                                << "last_issue"
                                << "4";
    // max() over no rows gives NULL, and ifnull() turns that into the 0 the caller reads. The
    // closing semicolon must not disturb the set either.
    QTest::newRow("last issue of nothing") << "Select ifnull(max(issue),0) as last_issue from qm_idx where 1 <> 1;"
                                           << "last_issue"
                                           << "0";
}

void TestRecordSet::countConvention()
{
    QFETCH(QString, sql);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    RecordSet rs(QStringLiteral("Sqlite3DS_qm_idx_count"));
    rs.setFileName(m_db);
    rs.SQL = sql;
    // The result has no such column. Naming a key that the query does not return must not keep the
    // set from opening.
    rs.PrimaryKey = QStringLiteral("pk_qm_idx");
    rs.AutoIncrementKey = true;
    rs.open();
    QCOMPARE(rs.rowCount(), 1);
    QCOMPARE(rs.fieldCount(), 1);
    QCOMPARE(rs.field(0).type, FieldDef::Type::Integer);
    QCOMPARE(rs.fieldText(field), expected);
}

void TestRecordSet::deletes()
{
    auto rs = tableSet(m_db, QStringLiteral("authors"), QStringLiteral("pk_authors"));
    rs->open();
    // Removes author 2. The current row then becomes the one that moved up into its place, author
    // 3.
    rs->moveTo(1);
    rs->deleteRecord();
    QCOMPARE(rs->rowCount(), 2);
    QCOMPARE(rs->fieldText(0), QStringLiteral("3"));

    // Inserted and deleted again: nothing of it is pending.
    rs->insert();
    // This row exists only in memory, so deleting it must cancel the insert and not send a delete
    // for a key the table never had.
    rs->setFieldText(1, QStringLiteral("Short-lived"));
    rs->post();
    rs->deleteRecord();
    // A row whose key was edited is deleted by the key it was read with.
    rs->first();
    // Author 1 now shows key 99, but the file still knows it as 1. A delete for 99 would match
    // nothing and leave the author behind.
    rs->setFieldText(0, QStringLiteral("99"));
    rs->post();
    rs->deleteRecord();
    QCOMPARE(rs->rowCount(), 1);
    QVERIFY(rs->ApplyUpdates());
    // Of authors 1, 2 and 3, the first and second are deleted and the short-lived one never
    // arrived, which leaves 3.
    QCOMPARE(fixture::scalar(m_db, "select group_concat(pk_authors) from authors"), QStringLiteral("3"));
    QVERIFY(!rs->hasPendingChanges());

    rs->deleteRecord();
    rs->deleteRecord(); // empty now: does nothing
    QVERIFY(rs->isEmpty());
    // An empty set has no current row, and recNo() says so with -1.
    QCOMPARE(rs->recNo(), -1);
    QVERIFY(rs->ApplyUpdates());
    QCOMPARE(fixture::scalar(m_db, "select count(*) from authors"), QStringLiteral("0"));
}

void TestRecordSet::postRejectsNonInteger()
{
    auto rs = tableSet(m_db, QStringLiteral("qm_idx"), QStringLiteral("pk_qm_idx"));
    rs->open();
    rs->setFieldText(QStringLiteral("volume"), QStringLiteral("12b"));
    try {
        // Text is checked against the field's type when it is posted, not while it is typed. The
        // message has to name both the field and the text refused.
        rs->post();
        QFAIL("posted a non-integer volume");
    } catch (const qm::ConversionError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("volume")) && e.message().contains(QStringLiteral("12b")),
                 qPrintable(e.message()));
    }
    // The edit stays open with the wrong text in it, so the user can correct it, and nothing has
    // reached the pending changes.
    QCOMPARE(rs->state(), State::Edit);
    QVERIFY(!rs->hasPendingChanges());
    // Moving away posts first, so it fails for the same reason.
    QVERIFY_THROWS_EXCEPTION(qm::ConversionError, rs->next()); // the move is refused, the edit kept
    QCOMPARE(rs->recNo(), 0);
    rs->cancel();
    QCOMPARE(rs->fieldText(QStringLiteral("volume")), QStringLiteral("1"));
    QVERIFY(!rs->hasPendingChanges());
}

void TestRecordSet::withoutKeyChangesAreNotWritten()
{
    auto rs = tableSet(m_db, QStringLiteral("categories"));
    rs->open();
    rs->setFieldText(1, QStringLiteral("Changed"));
    rs->post();
    // A missing key is reported by the return value and not by an exception. The change stays
    // pending, since without a key the row to update cannot be named.
    QVERIFY(!rs->ApplyUpdates());
    QVERIFY(rs->hasPendingChanges());
    QCOMPARE(fixture::scalar(m_db, "select category from categories where pk_categories = 1"),
             QStringLiteral("Fountain pens"));
}

void TestRecordSet::refusedWriteKeepsPendingChanges()
{
    auto rs = tableSet(m_db, QStringLiteral("authors"), QStringLiteral("pk_authors"));
    // Makes close() write as well, so the second round of the loop tests the same refusal on that
    // path.
    rs->SaveOnClose = true;
    rs->open();
    rs->setFieldText(1, QStringLiteral("Agnes Ashdown-Smith"));
    rs->post();
    rs->insert();
    rs->setFieldText(1, QStringLiteral("Newcomer"));
    rs->post();
    // Another program makes the database refuse new authors.
    fixture::exec(m_db,
                  "create trigger refuse before insert on authors "
                  "begin select raise(abort, 'no new authors for now'); end");

    // First through ApplyUpdates(), then through close(). Both have to throw, keep the set open
    // and keep the changes, and the second attempt must still have both changes to send.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            if (attempt == 0)
                rs->ApplyUpdates();
            else
                rs->close();
            QFAIL("the refused write was not reported");
        } catch (const qm::DatabaseError& e) {
            // The trigger's raise(abort) is reported as a constraint failure; the code compared is
            // the plain one, without the engine's extended part.
            QCOMPARE(e.code(), SQLITE_CONSTRAINT);
            QCOMPARE(e.recordSet(), QStringLiteral("Sqlite3DS_authors"));
            QVERIFY2(e.message().contains(QStringLiteral("no new authors for now")), qPrintable(e.message()));
        }
        QVERIFY(rs->active());
        QVERIFY(rs->hasPendingChanges());
        QCOMPARE(fixture::scalar(m_db, "select author_name from authors where pk_authors = 1"),
                 QStringLiteral("Agnes Ashdown")); // the update went back with the insert
    }

    // Once the refusal is gone, what the user typed reaches the database.
    fixture::exec(m_db, "drop trigger refuse");
    // The same two changes go through now without being typed again: the update of author 1 and
    // the new author, who was given key 4.
    rs->close();
    QCOMPARE(fixture::scalar(m_db, "select group_concat(author_name, '|') from authors where pk_authors in (1, 4)"),
             QStringLiteral("Agnes Ashdown-Smith|Newcomer"));
}

void TestRecordSet::boundParams()
{
    RecordSet rs(QStringLiteral("Sqlite3DS_v_qm_idx"));
    rs.setFileName(m_db);
    rs.SQL = QStringLiteral("select * from v_qm_idx where 1 = 1 and author_name like ?1 and issue = ?2");
    // The apostrophe in the pattern needs no doubling, because the text is bound to ?1 and never
    // becomes part of the statement.
    rs.Params = QStringList{QStringLiteral("%O'B%"), QStringLiteral("1")};
    rs.open();
    QCOMPARE(rs.rowCount(), 1);
    QCOMPARE(rs.fieldText(QStringLiteral("title")), QStringLiteral("My grandfather's inkwell"));
    rs.close();

    // Pasted between quotes, this text would make the condition true for other rows. Bound, it is
    // merely a pattern that matches no author.
    rs.Params = QStringList{QStringLiteral("x' or '1'='1"), QStringLiteral("1")};
    rs.open();
    QCOMPARE(rs.rowCount(), 0);
    QCOMPARE(rs.recNo(), -1);
    QVERIFY(rs.eof());
    rs.close();

    // Three values for two placeholders: the surplus is refused and not quietly dropped, since it
    // means that statement and values do not belong together.
    rs.Params = QStringList{QStringLiteral("%"), QStringLiteral("1"), QStringLiteral("one too many")};
    QVERIFY_THROWS_EXCEPTION(qm::DatabaseError, rs.open());
    QVERIFY(!rs.active());
}

// The engine's LIKE stops reading a pattern at a NUL: "%\0x%" would match every row.
void TestRecordSet::criterionWithNulRefused()
{
    RecordSet rs(QStringLiteral("Sqlite3DS_v_qm_idx"));
    rs.setFileName(m_db);
    rs.SQL = QStringLiteral("select * from v_qm_idx where 1 = 1 and title like ?1");
    rs.Params = QStringList{QStringLiteral("%") + QChar(0) + QStringLiteral("no such title%")};
    // The set has to refuse the value itself. The engine would take it without complaint and
    // return too many rows, which the failure text below would count.
    try {
        rs.open();
        QFAIL(qPrintable(QStringLiteral("opened with %1 rows").arg(rs.rowCount())));
    } catch (const qm::Error& e) {
        QVERIFY2(e.message().contains(QStringLiteral("NUL"))
                     && e.message().contains(QStringLiteral("Sqlite3DS_v_qm_idx")),
                 qPrintable(e.message()));
    }
    QVERIFY(!rs.active());
}

// Another writer adds rows after the set opened: the rows posted here are
// written with keys above them, settled inside the write, and show those keys.
// A key counted up here is never given back, even when the highest row is
// deleted in the same write.
void TestRecordSet::keysSettledWhenWritten_data()
{
    QTest::addColumn<QString>("otherWriter");
    QTest::addColumn<bool>("deleteHighest");
    QTest::addColumn<QStringList>("keys");

    // The highest key is 3 at first, so 4 and 5 are offered. The other writer then takes 4, 5 and
    // 6 for its own rows, and the write has to move the two posted here to 7 and 8.
    QTest::newRow("another writer added three")
        << "insert into authors (author_name) values ('X'), ('Y'), ('Z')" << false << QStringList{"7", "8"};
    QTest::newRow("nobody else wrote") << "" << false << QStringList{"4", "5"};
    // Author 3 is deleted before the inserts. The keys still go on at 4 and 5 and do not fall back
    // to the freed 3.
    QTest::newRow("highest deleted in the same write") << "" << true << QStringList{"4", "5"};
}

void TestRecordSet::keysSettledWhenWritten()
{
    QFETCH(QString, otherWriter);
    QFETCH(bool, deleteHighest);
    QFETCH(QStringList, keys);
    auto rs = tableSet(m_db, QStringLiteral("authors"), QStringLiteral("pk_authors"));
    rs->open();
    if (deleteHighest) {
        rs->last();
        rs->deleteRecord();
    }
    // The keys the user sees while typing, noted before the write can change them.
    QStringList offered;
    for (const char* name : {"First", "Second"}) {
        rs->last();
        rs->insert();
        offered << rs->fieldText(0);
        rs->setFieldText(1, QString::fromLatin1(name));
        rs->post();
    }
    QCOMPARE(offered, (QStringList{"4", "5"}));
    // This has to happen after the posts and before ApplyUpdates(): only then do the keys already
    // offered collide with rows in the file.
    if (!otherWriter.isEmpty())
        fixture::exec(m_db, otherWriter);
    // Connected only now, so that signals from the posts above are not counted.
    QSignalSpy changed(rs.get(), &DataSet::rowChanged);
    QVERIFY(rs->ApplyUpdates());
    QCOMPARE(fixture::scalar(m_db,
                             "select group_concat(pk_authors, ',') from authors "
                             "where author_name in ('First', 'Second') order by pk_authors"),
             keys.join(QLatin1Char(',')));
    // The rows in memory have to show the keys that were really written, or a later edit would be
    // aimed at the other writer's rows.
    QStringList shown;
    for (int r = 0; r < rs->rowCount(); ++r)
        if (rs->value(r, 1) == QLatin1String("First") || rs->value(r, 1) == QLatin1String("Second"))
            shown << rs->value(r, 0);
    QCOMPARE(shown, keys);
    // One signal for each row whose key was changed by the write, so that controls repaint it;
    // none when the offered keys held.
    QCOMPARE(changed.count(), keys == offered ? 0 : 2);
    QVERIFY(!rs->hasPendingChanges());
    // The next row is offered the key after them.
    rs->insert();
    QCOMPARE(rs->fieldText(0).toInt(), keys.last().toInt() + 1);
}

void TestRecordSet::filterHidesRows()
{
    auto rs = tableSet(m_db, QStringLiteral("qm_idx"), QStringLiteral("pk_qm_idx"));
    rs->open();
    const int issue = rs->fieldIndex(QStringLiteral("issue"));
    // The filter is given the position in storage, not the visible row, and so has to read through
    // storedValue(). Articles 4, 5 and 6 have an issue above 2 and stay visible.
    rs->setFilter([issue](const DataSet& set, int stored) { return set.storedValue(stored, issue).toInt() > 2; });
    rs->setFiltered(true);
    QCOMPARE(rs->rowCount(), 3);
    QCOMPARE(rs->fieldText(0), QStringLiteral("4"));
    rs->last();
    QCOMPARE(rs->fieldText(0), QStringLiteral("6"));
    // value() counts visible rows: row 1 under the filter is article 5, which is row 4 in storage.
    QCOMPARE(rs->value(1, 0), QStringLiteral("5"));

    // Deleting a visible row removes that row, not its neighbour in storage.
    rs->moveTo(1);
    // Using the visible number 1 as a position in storage would delete article 2 instead.
    rs->deleteRecord();
    QCOMPARE(rs->rowCount(), 2);
    QCOMPARE(rs->value(1, 0), QStringLiteral("6"));

    rs->setFiltered(false);
    // Six articles less the deleted one: the hidden rows were kept all along and come back with
    // the filter off.
    QCOMPARE(rs->rowCount(), 5);
    QVERIFY(rs->ApplyUpdates());
    QCOMPARE(fixture::scalar(m_db, "select count(*) from qm_idx where pk_qm_idx = 5"), QStringLiteral("0"));
}

void TestRecordSet::signalsForControls()
{
    auto rs = tableSet(m_db, QStringLiteral("authors"), QStringLiteral("pk_authors"));
    // The spies are set up before open(), so that its signals are caught too. Most checks take the
    // entry they compare out of the spy, so that the next check sees what came after; spies that
    // are only counted keep adding up.
    QSignalSpy opened(rs.get(), &DataSet::opened);
    QSignalSpy closed(rs.get(), &DataSet::closed);
    QSignalSpy state(rs.get(), &DataSet::stateChanged);
    QSignalSpy current(rs.get(), &DataSet::currentChanged);
    QSignalSpy row(rs.get(), &DataSet::rowChanged);
    QSignalSpy reset(rs.get(), &DataSet::rowsReset);
    QSignalSpy buffer(rs.get(), &DataSet::editBufferChanged);
    QSignalSpy afterPost(rs.get(), &DataSet::AfterPost);
    QSignalSpy afterDelete(rs.get(), &DataSet::AfterDelete);

    rs->open();
    QCOMPARE(opened.count(), 1);
    QCOMPARE(state.takeFirst().at(0).value<State>(), State::Browse);
    QCOMPARE(reset.count(), 1);
    // The last entry is taken because only the row the set ends up on matters here, not how many
    // steps led to it.
    QCOMPARE(current.takeLast().at(0).toInt(), 0);

    rs->next();
    QCOMPARE(current.takeLast().at(0).toInt(), 1);
    rs->setFieldText(1, QStringLiteral("Typed"));
    QCOMPARE(state.takeFirst().at(0).value<State>(), State::Edit);
    // The argument is the column that was typed into.
    QCOMPARE(buffer.takeFirst().at(0).toInt(), 1);
    rs->post();
    QCOMPARE(state.takeFirst().at(0).value<State>(), State::Browse);
    QCOMPARE(row.takeFirst().at(0).toInt(), 1);
    QCOMPARE(afterPost.count(), 1);

    rs->insert();
    QCOMPARE(state.takeFirst().at(0).value<State>(), State::Insert);
    // The spy was emptied by the takeFirst() above, so this counts the insert alone: one signal
    // for each field.
    QCOMPARE(buffer.count(), rs->fieldCount()); // every field shows the new row
    rs->setFieldText(1, QStringLiteral("New"));
    rs->post();
    // A posted insert changes the number of rows and so resets them, where the posted edit above
    // only reported its one row. Together with the reset from open() that makes two.
    QCOMPARE(reset.count(), 2);
    QCOMPARE(afterPost.count(), 2);
    // The new row took the place of the current one, row 1, and pushed "Typed" down to row 2.
    // Deleting it below brings "Typed" back to row 1.
    QCOMPARE(rs->recNo(), 1);
    QCOMPARE(rs->fieldText(1), QStringLiteral("New"));

    rs->deleteRecord();
    QCOMPARE(afterDelete.count(), 1);
    QCOMPARE(reset.count(), 3);
    QCOMPARE(rs->fieldText(1), QStringLiteral("Typed"));

    rs->close();
    QCOMPARE(closed.count(), 1);
    QCOMPARE(state.takeLast().at(0).value<State>(), State::Inactive);
    // After closing, controls are told that there is no current row.
    QCOMPARE(current.takeLast().at(0).toInt(), -1);
}

void TestRecordSet::connectionKeptWhileFileNameUnchanged()
{
    auto rs = tableSet(m_db, QStringLiteral("authors"));
    rs->open();
    // A temporary table lives exactly as long as its connection.
    rs->executeChecked(QStringLiteral("create temp table marker (x)"));
    rs->close();
    // Setting the same path again must not drop the connection. The insert below succeeds only if
    // the temporary table, and with it the connection, outlived both close() and this call.
    rs->setFileName(m_db);
    rs->open();
    rs->executeChecked(QStringLiteral("insert into marker values (1)"));
    // The file cannot be changed under an open set, whose rows and pending changes belong to the
    // old one.
    QVERIFY_THROWS_EXCEPTION(qm::Error, rs->setFileName(m_dir->path() + QStringLiteral("/other.db")));
    rs->close();

    QFile::copy(m_db, m_dir->path() + QStringLiteral("/other.db"));
    rs->setFileName(m_dir->path() + QStringLiteral("/other.db"));
    rs->open();
    // A new file means a new connection, which has never seen the temporary table.
    QVERIFY_THROWS_EXCEPTION(qm::DatabaseError, rs->executeChecked(QStringLiteral("insert into marker values (2)")));
}

void TestRecordSet::directStatements()
{
    // The table hardly matters here: the set is opened for its connection, on which the statements
    // run.
    auto rs = tableSet(m_db, QStringLiteral("xls_qm_idx"));
    rs->open();
    // Only the first statement of the text runs.
    rs->ExecuteDirect(QStringLiteral("insert into authors values (NULL, 'A', NULL); delete from authors"));
    QCOMPARE(rs->lastResultCode(), SQLITE_OK);
    // Three authors and the new one; had the second statement run, the count would be 0.
    QCOMPARE(fixture::scalar(m_db, "select count(*) from authors"), QStringLiteral("4"));

    try {
        // A statement that cannot even be prepared is thrown, unlike a failure while running,
        // which ExecuteDirect() leaves to lastResultCode(). Callers that must not miss the second
        // kind need executeChecked(), which throws for the same duplicate key below.
        rs->ExecuteDirect(QStringLiteral("insert into no_such_table values (1)"));
        QFAIL("a statement that cannot be prepared was not reported");
    } catch (const qm::DatabaseError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("no_such_table")), qPrintable(e.message()));
    }
    // A failure while running only shows in the result code.
    rs->ExecuteDirect(QStringLiteral("insert into authors values (1, 'Duplicate', NULL)"));
    QCOMPARE(rs->lastResultCode(), SQLITE_CONSTRAINT);
    QVERIFY(!rs->lastErrorMessage().isEmpty());

    QVERIFY_THROWS_EXCEPTION(qm::DatabaseError,
                             rs->executeChecked(QStringLiteral("insert into authors values (1, 'Duplicate', NULL)")));
    // A null QString is bound as NULL. The row gets key 5, because 'A' took 4 and the refused
    // duplicates used none.
    rs->executeBound(QStringLiteral("insert into authors values (NULL, ?1, ?2)"),
                     {QStringLiteral("O'Hara"), QString()});
    QCOMPARE(
        fixture::scalar(m_db, "select quote(author_name) || ' ' || quote(notes) from authors where pk_authors = 5"),
        QStringLiteral("'O''Hara' NULL"));
}

void TestRecordSet::missingDatabaseFileIsNotCreated()
{
    // Two cases: here the folder is missing as well, while the next path lies in an existing
    // folder, where an engine allowed to create files would simply make an empty database.
    const QString path = m_dir->path() + QStringLiteral("/missing/QM_idx.db");
    const QString here = m_dir->path() + QStringLiteral("/nothing.db");
    for (const QString& p : {path, here}) {
        auto rs = tableSet(p, QStringLiteral("authors"));
        try {
            rs->open();
            QFAIL("opened a missing database");
        } catch (const qm::DatabaseError& e) {
            QCOMPARE(e.recordSet(), QStringLiteral("Sqlite3DS_authors"));
            QVERIFY2(e.message().contains(p), qPrintable(e.message()));
        }
        QVERIFY(!rs->active());
        QVERIFY(!QFile::exists(p));
    }
}

void TestRecordSet::missingTable()
{
    auto rs = tableSet(m_db, QStringLiteral("xls_qm_idx"));
    fixture::exec(m_db, "drop table xls_qm_idx");
    try {
        rs->open();
        QFAIL("opened a missing table");
    } catch (const qm::DatabaseError& e) {
        // A missing table has only the engine's general error code, so the message has to carry
        // the details: which set, and which table.
        QCOMPARE(e.code(), SQLITE_ERROR);
        QVERIFY2(e.message().contains(QStringLiteral("Sqlite3DS_xls_qm_idx"))
                     && e.message().contains(QStringLiteral("no such table: xls_qm_idx")),
                 qPrintable(e.message()));
    }
    QVERIFY(!rs->active());
}

void TestRecordSet::fileThatIsNotADatabase()
{
    QFile f(m_db);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file must not be left empty, since SQLite accepts an empty file as a new database. With
    // 4096 bytes of x the header is wrong.
    f.write(QByteArray(4096, 'x'));
    f.close();
    auto rs = tableSet(m_db, QStringLiteral("authors"));
    try {
        rs->open();
        QFAIL("opened a file that is not a database");
    } catch (const qm::DatabaseError& e) {
        // SQLite reads the header only at the first access and not when the file is opened, so the
        // error may come from a later step of open(). The set still has to report it and stay
        // closed.
        QCOMPARE(e.code(), SQLITE_NOTADB);
    }
    QVERIFY(!rs->active());
}

void TestRecordSet::lockedDatabase()
{
    const qm::Connection otherConnection(m_db, QStringLiteral("other"));
    sqlite3* other = otherConnection.handle();
    // Takes the write lock at once but leaves readers alone, so the set can open and only its
    // write is stopped.
    QCOMPARE(sqlite3_exec(other, "begin immediate", nullptr, nullptr, nullptr), SQLITE_OK);

    auto rs = tableSet(m_db, QStringLiteral("authors"), QStringLiteral("pk_authors"));
    // Keeps the wait short enough for a test and long enough to be measured below.
    rs->setBusyTimeout(300);
    rs->open(); // reading is not stopped by a writer
    rs->setFieldText(1, QStringLiteral("Waited"));
    rs->post();
    const auto t0 = std::chrono::steady_clock::now();
    try {
        rs->ApplyUpdates();
        QFAIL("wrote through another writer's lock");
    } catch (const qm::DatabaseError& e) {
        QCOMPARE(e.code(), SQLITE_BUSY);
        // The file named, and who holds it, not the engine's bare words.
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(m_db) + QStringLiteral(" is locked: another program "
                                                                                      "holds it")),
                 qPrintable(e.message()));
    }
    // Shows that the write waited before giving up. The bound is 250 and not 300 to leave some
    // room in the timing.
    QVERIFY(std::chrono::steady_clock::now() - t0 >= std::chrono::milliseconds(250));
    QVERIFY(rs->hasPendingChanges());

    // A lock released while the write waits lets it through.
    rs->setBusyTimeout(qm::Connection::kBusyTimeoutMs);
    // The thread uses the raw handle, so otherConnection has to stay alive until the join.
    std::thread release([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(other, "commit", nullptr, nullptr, nullptr);
    });
    // The result is kept and checked only after the join: a failing QVERIFY leaves the function,
    // and destroying a thread that has not been joined ends the whole program.
    const bool written = rs->ApplyUpdates();
    release.join();
    QVERIFY(written);
    QCOMPARE(fixture::scalar(m_db, "select author_name from authors where pk_authors = 1"), QStringLiteral("Waited"));
}

// What the engine refuses by size or by another program's lock reaches the user in
// the program's words, naming the box and the limit, or the file.
void TestRecordSet::refusalsInProgramWords_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("said");
    // Builds a condition of 1200 "or" terms with the placeholders ?1 to ?1200, more than the 1000
    // the expected message names as the limit.
    QString orChain = QStringLiteral("select * from qm_idx where 1 = 1");
    for (int i = 0; i < 1200; ++i)
        orChain += QStringLiteral(" or issue = ?%1").arg(i + 1);
    // Values and box names run side by side, one name for each value. Here all 1200 name the same
    // box, which the message should mention as one.
    QStringList numbers, issueBox;
    for (int i = 0; i < 1200; ++i) {
        numbers << QString::number(i);
        issueBox << QStringLiteral("the Issue box");
    }
    // The pattern has 60,002 characters, but the message has to say 60000: the percent signs
    // around the text were not typed by the user. Only the second box may be blamed.
    QTest::newRow("long pattern") << "select * from qm_idx where issue = ?1 and notes like ?2"
                                  << QStringList{QStringLiteral("4"), QLatin1Char('%') + longText(60000) + QLatin1Char('%')}
                                  << QStringList{QStringLiteral("the issue box"), QStringLiteral("the notes box")}
                                  << QStringList{QStringLiteral("the notes box holds a text too long"),
                                                 QStringLiteral("60000 characters"), QStringLiteral("50,000 bytes")};
    QTest::newRow("long chain") << orChain << numbers << issueBox
                                << QStringList{QStringLiteral("the criteria in the Issue box make a condition too large"),
                                               QStringLiteral("1000 terms")};
    // This row has no values, and refusalsInProgramWords() takes that as the sign to lock the
    // file.
    QTest::newRow("locked file") << "select * from qm_idx" << QStringList{} << QStringList{}
                                 << QStringList{QStringLiteral(" is locked: another program holds it")};
}

void TestRecordSet::refusalsInProgramWords()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, params);
    QFETCH(QStringList, names);
    QFETCH(QStringList, said);
    std::unique_ptr<qm::Connection> otherConnection;
    sqlite3* other = nullptr;
    const bool locked = params.isEmpty();
    if (locked) {
        otherConnection = std::make_unique<qm::Connection>(m_db, QStringLiteral("other"));
        other = otherConnection->handle();
        // An exclusive lock is needed here because the refusal has to hit open() itself, which
        // only reads; lockedDatabase() shows that a writer's immediate lock lets reading through.
        QCOMPARE(sqlite3_exec(other, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    auto rs = tableSet(m_db, QStringLiteral("qm_idx"));
    rs->setBusyTimeout(100);
    rs->SQL = sql;
    rs->Params = params;
    rs->ParamNames = names;
    QString message;
    try {
        rs->open();
    } catch (const qm::Error& e) {
        // Only the text is kept and the checks wait until the lock is gone. If open() did not
        // throw, the set would be active and the check after the cleanup would fail.
        message = e.message();
    }
    if (other) {
        sqlite3_exec(other, "rollback", nullptr, nullptr, nullptr);
        otherConnection.reset();
    }
    QVERIFY(!rs->active());
    for (const QString& words : said)
        QVERIFY2(message.contains(words), qPrintable(message));
    // The engine's own phrases must not come through, not even beside the program's words.
    QVERIFY2(!message.contains(QStringLiteral("too complex")) && !message.contains(QStringLiteral("Expression tree")),
             qPrintable(message));
    if (locked)
        QVERIFY2(message.contains(QDir::toNativeSeparators(m_db)), qPrintable(message));
}

void TestRecordSet::readOnlyDatabase()
{
    // The mode is set on this test's own copy; init() makes a new one for the next.
    QFile::setPermissions(m_db, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    QString result;
    if (geteuid() == 0) {
        // Root writes whatever the permissions say: try as an unprivileged user.
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            QSKIP("running as root without setpriv: a read-only file cannot be made to refuse writes");
        // A temporary folder is open to its owner alone, so the other user could not even reach
        // the file. Others may now enter and list it, but not write into it.
        QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                 | QFileDevice::ReadOther | QFileDevice::ExeOther);
        QProcess p;
        // Runs this same program under another user id with the argument that main() answers by
        // calling tryToWrite(). Its printed line comes back as the result.
        p.start(setpriv,
                {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                 QCoreApplication::applicationFilePath(), QStringLiteral("--write-as-other-user"), m_db});
        // A helper that cannot be started or ends badly says nothing about the record set, so the
        // test is skipped and not failed.
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            QSKIP(qPrintable(QStringLiteral("cannot run as an unprivileged user: ")
                             + QString::fromLocal8Bit(p.readAllStandardError())));
        result = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    } else {
        result = tryToWrite(m_db);
    }
    // Opening and editing worked on the read-only file and only the write was refused, with the
    // change still pending and the set still open.
    QVERIFY2(result.startsWith(QStringLiteral("code=%1 pending=1 active=1").arg(SQLITE_READONLY)), qPrintable(result));
    QVERIFY2(result.contains(QStringLiteral("Sqlite3DS_authors")), qPrintable(result));
    QCOMPARE(fixture::scalar(m_db, "select author_name from authors where pk_authors = 1"),
             QStringLiteral("Agnes Ashdown"));
}

int main(int argc, char** argv)
{
    // The helper's branch comes before any test is set up. The exit code tells readOnlyDatabase()
    // whether the line was printed: printf gives the number of characters written, or a negative
    // value on failure.
    if (argc == 3 && std::strcmp(argv[1], "--write-as-other-user") == 0)
        return std::printf("%s\n", qPrintable(tryToWrite(QString::fromLocal8Bit(argv[2])))) > 0 ? 0 : 1;
    QCoreApplication app(argc, argv);
    TestRecordSet test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recordset.moc"
