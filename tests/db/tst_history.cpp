// The history of the index: what a write records, undo and redo of any operation,
// what stands in their way, and the search index after them.
#include "support/fixturedb.h"
#include "core/errors.h"
#include "db/history.h"
#include "db/historychanges.h"
#include "db/recordset.h"
#include "db/sqlite.h"
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// The index as one text, for comparing whole states. The tests expect equal dumps before a write
// and after its undo, though the history has gained entries by then, so those can't be part of it.
QString dumpIndex(const QString& db)
{
    return fixture::dumpIndexTables(db);
}

} // namespace

// Each test works on its own fresh database and goes through two doors: record sets that write as
// a window does, and the history functions, which take the file's path or a connection. A set
// keeps the rows it loaded, so after an undo it has to be reopened before it shows them.
class TestHistory : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    // Path of the database inside m_dir, valid from init() to cleanup().
    QString m_db;

    QString scalar(const QString& sql) { return fixture::scalar(m_db, sql); }

    // A record set over table, as a maintenance window has it.
    std::unique_ptr<qm::RecordSet> openTable(const QString& table, const QString& key, const QString& nameField)
    {
        // The properties are set before open(), which loads the rows. Ordering by the key is what
        // lets the tests address a record by row: in the sample data, author 1 is row 0 and author
        // 2 is row 1.
        auto set = std::make_unique<qm::RecordSet>(QStringLiteral("Sqlite3DS_") + table);
        set->setFileName(m_db);
        set->TableName = table;
        set->SQL = QStringLiteral("select * from %1 order by %2").arg(table, key);
        set->PrimaryKey = key;
        set->AutoIncrementKey = true;
        // The window is named "Authors" whatever the table, so a write to qm_idx is summed up as
        // "Post in Authors: ..." too.
        set->HistoryWindow = QStringLiteral("Authors");
        // The field whose old and new values name the record in the summary.
        set->HistoryNameFields = {nameField};
        set->open();
        return set;
    }
    // Makes one operation of the history per call: the edit is written by ApplyUpdates() without a
    // separate post(). The row is an index into the set, not a key.
    void setText(qm::RecordSet& set, int row, const QString& field, const QString& text)
    {
        set.moveTo(row);
        set.setFieldText(field, text);
        set.ApplyUpdates();
    }
    // The id of the operation that undo would take next, or 0 when there is none. Operations
    // already undone are passed over, so repeated calls with an undo between them walk back
    // through the history.
    qint64 newest()
    {
        qm::Connection c(m_db, QStringLiteral("test"));
        const auto e = qm::history::undoCandidate(c.handle());
        return e ? e->id : 0;
    }
    // The operation that redo would take next, empty when there is none. After several undos this
    // is the oldest undone one, so redoing runs in the order of the writes.
    std::optional<qm::HistoryEntry> redoable()
    {
        qm::Connection c(m_db, QStringLiteral("test"));
        return qm::history::redoCandidate(c.handle());
    }
    // The articles the search index finds for a word.
    QString found(const QString& word)
    {
        // The inner query sorts the rows, so the list has a fixed order such as "1,5"; no match
        // gives an empty string. The word goes into the SQL as it is, so it must be a plain one
        // without quotes.
        return scalar(QStringLiteral("select group_concat(rowid) from (select rowid from qm_search where qm_search "
                                     "match '%1' order by rowid)")
                          .arg(word));
    }
    // The insert is a command to the full-text engine and stores no row; it fails with an error
    // when index and content disagree.
    void expectIndexWhole()
    {
        // The engine compares the index with what its content view gives now.
        fixture::exec(m_db, "insert into qm_search(qm_search, rank) values ('integrity-check', 1)");
    }

private slots:
    // Qt Test calls this before each test function, so no test sees the writes of another.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_db = fixture::createDatabase(m_dir->path(), fixture::sampleRows());
    }
    // Removes the directory with its database. The sets and connections are locals of the test
    // functions and are gone by then.
    void cleanup() { m_dir.reset(); }

    void postDeleteAndInsertRecordedUndoneAndRedone()
    {
        auto set = openTable(QStringLiteral("authors"), QStringLiteral("pk_authors"), QStringLiteral("author_name"));
        const QString before = dumpIndex(m_db);
        setText(*set, 0, QStringLiteral("author_name"), QStringLiteral("Agnes J. Ashdown"));
        // Row 1 is author 2, whose articles 2 and 3 are looked up again after the undo.
        set->moveTo(1);
        set->deleteRecord();
        set->ApplyUpdates();
        set->insert();
        set->setFieldText(QStringLiteral("author_name"), QStringLiteral("Zebedee Quill"));
        set->ApplyUpdates();
        // The three forms of a summary: old and new name for a change, the name alone for a
        // delete, and "new" with the name for an insert.
        QCOMPARE(scalar("select group_concat(summary, ' | ') from (select summary from qm_history order by id)"),
                 QStringLiteral("Post in Authors: Agnes Ashdown \u2192 Agnes J. Ashdown | Delete in Authors: Bertram "
                                "O'Brannagh | Post in Authors: new Zebedee Quill"));
        QCOMPARE(scalar("select group_concat(rows) from qm_history"), QStringLiteral("1,1,1"));
        QCOMPARE(scalar("select count(*) from qm_history where user <> '' and at like '2%' and window = 'Authors'"),
                 QStringLiteral("3"));
        // Both articles were found by their author's name, which the rename kept in part; the
        // index takes in names from the authors table, not just titles.
        QCOMPARE(found(QStringLiteral("ashdown")), QStringLiteral("1,5"));
        const QString after = dumpIndex(m_db);

        // Undo three times: the index as it was, its search index with it.
        for (int i = 0; i < 3; ++i)
            qm::history::undo(m_db, newest());
        QCOMPARE(dumpIndex(m_db), before);
        // Undone operations stay in the history but are no longer candidates, so nothing is left
        // to undo.
        QCOMPARE(newest(), 0);
        QCOMPARE(scalar("select count(*) from qm_search where qm_search match 'zebedee'"), QStringLiteral("0"));
        QCOMPARE(found(QStringLiteral("brannagh")), QStringLiteral("2,3"));
        expectIndexWhole();
        // Redo three times: as after the writes, in their order.
        QCOMPARE(redoable()->summary, QStringLiteral("Post in Authors: Agnes Ashdown \u2192 Agnes J. Ashdown"));
        // redoable() is asked anew each time, since a redo moves the candidate on to the next
        // operation.
        for (int i = 0; i < 3; ++i)
            qm::history::redo(m_db, redoable()->id);
        QVERIFY(!redoable());
        QCOMPARE(dumpIndex(m_db), after);
        expectIndexWhole();
    }

    void rowChangesRead()
    {
        auto set = openTable(QStringLiteral("authors"), QStringLiteral("pk_authors"), QStringLiteral("author_name"));
        setText(*set, 1, QStringLiteral("notes"), QStringLiteral("Irish"));
        qm::Connection c(m_db, QStringLiteral("test"));
        // The reader covers a single operation: next() fills in one row change per call and
        // returns false after the last.
        qm::history::ChangeReader reader(c.handle(), newest());
        qm::RowChange change;
        QVERIFY(reader.next(change));
        QCOMPARE(change.table, QStringLiteral("authors"));
        QCOMPARE(change.key, 2);
        QCOMPARE(change.kind, QStringLiteral("update"));
        // Before and after list just the changed field, not the whole row.
        QCOMPARE(change.before, QStringLiteral("notes: Irish spelling"));
        QCOMPARE(change.after, QStringLiteral("notes: Irish"));
        QVERIFY(!reader.next(change));
        // The record's changes, newest first, and the grid's set over them.
        setText(*set, 1, QStringLiteral("author_name"), QStringLiteral("B. O'Brannagh"));
        // Both operations touched author 2, so the list spans operations, where the reader above
        // was bound to one.
        const auto changes = qm::history::recordChanges(c.handle(), QStringLiteral("authors"), 2);
        QCOMPARE(changes.size(), std::size_t(2));
        QCOMPARE(changes[0].after, QStringLiteral("author_name: B. O'Brannagh"));
        QCOMPARE(changes[1].after, QStringLiteral("notes: Irish"));
        qm::HistoryChangesSet rows(QStringLiteral("changes"));
        rows.setFileName(m_db);
        // changes[1] is the older of the two, the edit of the notes; its one row shows that the
        // set is limited to the operation asked for.
        rows.showOperation(changes[1].op);
        QCOMPARE(rows.rowCount(), 1);
        QCOMPARE(rows.fieldText(QStringLiteral("before")), QStringLiteral("notes: Irish spelling"));
    }

    void laterOperationInTheWay()
    {
        auto set = openTable(QStringLiteral("authors"), QStringLiteral("pk_authors"), QStringLiteral("author_name"));
        // Three operations follow: the first and the last change author 1, the one between them
        // author 2. Only the last stands in the way of undoing the first.
        setText(*set, 0, QStringLiteral("author_name"), QStringLiteral("First"));
        const qint64 first = newest();
        setText(*set, 1, QStringLiteral("notes"), QStringLiteral("unrelated"));
        const qint64 unrelated = newest();
        setText(*set, 0, QStringLiteral("author_name"), QStringLiteral("Second"));
        const QString now = dumpIndex(m_db);
        // Caught by hand because the message matters: it must name the later operation and the
        // record they share.
        try {
            qm::history::undo(m_db, first);
            QFAIL("undone under a later operation");
        } catch (const qm::Error& e) {
            QVERIFY2(e.message().contains(QStringLiteral("Post in Authors: First \u2192 Second")), e.what());
            QVERIFY2(e.message().contains(QStringLiteral("the author 1")), e.what());
        }
        // A refused undo leaves no partial change behind.
        QCOMPARE(dumpIndex(m_db), now);
        // An operation of other rows is undone on its own; the older one after the later.
        qm::history::undo(m_db, unrelated);
        QCOMPARE(scalar("select ifnull(notes, '-') from authors where pk_authors = 2"),
                 QStringLiteral("Irish spelling"));
        // With the unrelated operation undone, the newest is the change to "Second"; once it is
        // gone, the first can be undone as well.
        qm::history::undo(m_db, newest());
        qm::history::undo(m_db, first);
        QCOMPARE(scalar("select author_name from authors where pk_authors = 1"), QStringLiteral("Agnes Ashdown"));
        // Undone already: said so.
        QVERIFY_THROWS_EXCEPTION(qm::Error, qm::history::undo(m_db, first));
    }

    void rowsMadeByAnOperationStillUsed()
    {
        // An import-like operation: a new author and its article.
        {
            // The block ends the operation and closes its connection before newest() and the
            // record set open their own.
            qm::Connection c(m_db, QStringLiteral("test"));
            qm::HistoryOperation op(c.handle(), QStringLiteral("Import"), QStringLiteral("Import of a.xls"),
                                    QStringLiteral("test"));
            fixture::exec(m_db, "select 1"); // another connection reads meanwhile
            // Plain SQL on the operation's connection is recorded too; a change need not come from
            // a record set to be undone.
            QCOMPARE(sqlite3_exec(c.handle(),
                                  "insert into authors values (10, 'Nova Nib', NULL);"
                                  "insert into qm_idx values (50, 3, 5, 1, 1, 'Nova article', NULL, 10, NULL)",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            QVERIFY(op.commit() > 0);
        }
        const qint64 import = newest();
        auto set = openTable(QStringLiteral("qm_idx"), QStringLiteral("pk_qm_idx"), QStringLiteral("title"));
        set->insert();
        set->setFieldText(QStringLiteral("title"), QStringLiteral("Later article"));
        // The new article refers to author 10 without changing a row of the import. Undoing the
        // import would leave it without its author, so the reference alone must stop the undo.
        set->setFieldText(QStringLiteral("cod_author"), QStringLiteral("10"));
        set->ApplyUpdates();
        const QString now = dumpIndex(m_db);
        try {
            qm::history::undo(m_db, import);
            QFAIL("an author in use removed");
        } catch (const qm::Error& e) {
            QVERIFY2(e.message().contains(QStringLiteral("the author 10")), e.what());
            QVERIFY2(e.message().contains(QStringLiteral("Post in Authors: new Later article")), e.what());
        }
        QCOMPARE(dumpIndex(m_db), now);
        // With the later article undone first, nothing uses author 10 any more and the import can
        // go.
        qm::history::undo(m_db, newest());
        qm::history::undo(m_db, import);
        QCOMPARE(scalar("select count(*) from authors where pk_authors = 10"), QStringLiteral("0"));
        QCOMPARE(found(QStringLiteral("nova")), QString());
        expectIndexWhole();
    }

    void changesOutsideTheHistory()
    {
        auto set = openTable(QStringLiteral("authors"), QStringLiteral("pk_authors"), QStringLiteral("author_name"));
        setText(*set, 0, QStringLiteral("author_name"), QStringLiteral("Recorded"));
        const qint64 op = newest();
        // Another program's write: recorded nowhere, filed under no operation.
        fixture::exec(m_db, "update authors set author_name = 'Outside' where pk_authors = 1");
        QCOMPARE(scalar("select count(*) from qm_history"), QStringLiteral("1"));
        try {
            // The row no longer holds what the operation left there ("Recorded"), and undoing
            // would overwrite the value written outside.
            qm::history::undo(m_db, op);
            QFAIL("a row changed outside undone");
        } catch (const qm::Error& e) {
            QVERIFY2(e.message().contains(QStringLiteral("outside")), e.what());
        }
        QCOMPARE(scalar("select author_name from authors where pk_authors = 1"), QStringLiteral("Outside"));
        // The refused operation must stay marked as done.
        QCOMPARE(scalar("select undone from qm_history"), QStringLiteral("0"));
    }

    void newOperationEndsRedo()
    {
        auto set = openTable(QStringLiteral("authors"), QStringLiteral("pk_authors"), QStringLiteral("author_name"));
        setText(*set, 0, QStringLiteral("author_name"), QStringLiteral("One"));
        qm::history::undo(m_db, newest());
        QVERIFY(redoable());
        // The undo went past this set, which still holds "One" for author 1. Reopening loads the
        // restored rows before the next edit.
        set->close();
        set->open();
        // The new write is to another author than the undone one: redo ends with the next
        // operation, even if the two have no row in common.
        setText(*set, 1, QStringLiteral("author_name"), QStringLiteral("Two"));
        QVERIFY(!redoable());
    }

    void lockedIndexUndoChangesNothing()
    {
        auto set = openTable(QStringLiteral("authors"), QStringLiteral("pk_authors"), QStringLiteral("author_name"));
        setText(*set, 0, QStringLiteral("author_name"), QStringLiteral("Kept"));
        // Lets go of the set, so that the lock taken below is the one thing in the way of the
        // undo.
        set.reset();
        const qint64 op = newest();
        // Another program holds the index for writing (and keeps it past the wait).
        auto other = std::make_unique<qm::Connection>(m_db, QStringLiteral("other"));
        // An immediate transaction takes the write lock at once, without having written anything.
        QCOMPARE(sqlite3_exec(other->handle(), "begin immediate", nullptr, nullptr, nullptr), SQLITE_OK);
        try {
            qm::history::undo(m_db, op);
            QFAIL("undone under another program's lock");
        } catch (const qm::DatabaseError& e) {
            // SQLite's extended codes keep the primary code in the low byte, so the mask accepts
            // the variants of busy as well: 517 & 0xff is 5, SQLITE_BUSY.
            QCOMPARE(e.code() & 0xff, SQLITE_BUSY);
        }
        // Closing the connection rolls back its open transaction and frees the lock.
        other.reset();
        QCOMPARE(scalar("select author_name from authors where pk_authors = 1"), QStringLiteral("Kept"));
        QCOMPARE(scalar("select undone from qm_history"), QStringLiteral("0"));
        // Once it is let go, the undo goes through.
        qm::history::undo(m_db, op);
        QCOMPARE(scalar("select author_name from authors where pk_authors = 1"), QStringLiteral("Agnes Ashdown"));
    }

    void trimKeepsTheNewestThousandAndNinetyDays()
    {
        qm::Connection c(m_db, QStringLiteral("test"));
        // The rows below go straight into qm_history with no recorded write before them, so its
        // tables have to be created first.
        qm::history::ensureTables(c.handle());
        // 1,100 operations, the oldest 1,050 of them older than 90 days.
        fixture::exec(m_db,
                      "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1100) "
                      "insert into qm_history (id, at, user, window, summary, rows, changes) "
                      "select i, case when i <= 1050 then datetime('now', '-100 days') else datetime('now') end, "
                      "'u', 'w', 's' || i, 0, x'' from n");
        // An operation goes only if it is both past the newest 1000 and older than 90 days. Ids 1
        // to 100 are both; 101 to 1050 are as old but within the thousand, so 1000 remain,
        // starting at 101.
        QCOMPARE(qm::history::trim(m_db), 100);
        QCOMPARE(scalar("select count(*) || ' ' || min(id) from qm_history"), QStringLiteral("1000 101"));
        // Recent ones are kept past the thousand.
        fixture::exec(m_db, "update qm_history set at = datetime('now')");
        // This makes 1001 operations, one past the thousand, but with recent dates throughout, so
        // trim removes none.
        fixture::exec(m_db, "insert into qm_history (id, at, rows, changes) values (2000, datetime('now'), 0, x'')");
        QCOMPARE(qm::history::trim(m_db), 0);
    }
};

QTEST_MAIN(TestHistory)
#include "tst_history.moc"
