#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_session;

// The history of the index: every change the program makes to qm_idx, authors,
// categories and cross_issue_date, one operation per user action, kept in the
// database file itself (tables qm_history, qm_history_rows, qm_history_meta),
// so it travels with the index and its backups. Any operation can be reverted
// (undo) and an undone one made again (redo), each as one transaction.
//
// The row changes are captured by SQLite's session extension: the writer's
// connection records what its statements change in the four tables, and the
// result (a changeset) is stored with the operation. Reverting reads it back:
// every row must still hold what the operation left (else nothing changes), then
// the rows go and come back by one statement per table; the search index's
// triggers fire as for any write.
namespace qm {

// Makes one write transaction one recorded operation. Begins the transaction
// ("begin immediate") and records what db changes in the four tables until
// commit(), which writes the operation's record and commits, in that one
// transaction: a change is never written without its record, nor a record
// without its change. Going out of scope without commit() rolls it back.
//
//     HistoryOperation op(db, QStringLiteral("Authors"), summary, name());
//     ... the writes ...
//     op.commit();
//
// Writes a connection makes outside an operation are recorded nowhere.
class HistoryOperation {
public:
    // window: the window the user acted in ("Authors"); summary: one line
    // ("Post in Authors: A → B"), may be set later; owner names the failure.
    // Throws DatabaseError when the transaction cannot begin.
    HistoryOperation(sqlite3* db, const QString& window, const QString& summary, const QString& owner);
    ~HistoryOperation();
    HistoryOperation(const HistoryOperation&) = delete;
    HistoryOperation& operator=(const HistoryOperation&) = delete;

    void setSummary(const QString& summary) { m_summary = summary; }
    // Writes the record (nothing when nothing changed) and commits. Returns the
    // operation's number, 0 when nothing was recorded. Throws DatabaseError; the
    // transaction is then rolled back when the operation goes.
    qint64 commit();

private:
    sqlite3* m_db;
    sqlite3_session* m_session = nullptr;
    QString m_window;
    QString m_summary;
    QString m_owner;
    bool m_open = false;
};

// One operation as the History window lists it.
struct HistoryEntry {
    qint64 id = 0;
    QString at; // local time, "yyyy-MM-dd hh:mm:ss"
    QString user;
    QString window;
    QString summary;
    qint64 rows = 0;
    bool undone = false;
};

// One row change of an operation, as text.
struct RowChange {
    qint64 op = 0;
    QString table;
    qint64 key = 0;
    QString kind;   // "insert", "update", "delete"
    QString before; // "column: value; ..." (the changed columns of an update)
    QString after;
};

// What an undo or redo changed: the tables (for the windows to read again).
struct HistoryApplied {
    qint64 id = 0;
    QString summary;
    QStringList tables;
};

namespace history {

// The history's tables, made when missing (with the time they were made: the
// history starts there). Run inside or outside a transaction.
void ensureTables(sqlite3* db);
bool exists(sqlite3* db);
// How qm_history_rows names a recorded table ("authors"): 0 for one not recorded.
int tableCode(const QString& table);
// When the history was started in this file (local time); empty without one.
QString since(sqlite3* db);

// The operation Undo takes (the newest in effect) and the one Redo takes (the
// last undone, as long as nothing was recorded since it was undone).
std::optional<HistoryEntry> undoCandidate(sqlite3* db);
std::optional<HistoryEntry> redoCandidate(sqlite3* db);

// Reverts operation id on the database at path (a connection of its own, one
// transaction). Refused, with the reason in a qm::Error and nothing changed, when
// a later operation changed one of its rows, when a row it made is used by an
// article a later operation wrote, or when a row no longer holds what the
// operation left. Throws DatabaseError when the engine refuses (a lock, a full disk).
HistoryApplied undo(const QString& path, qint64 id);
// Makes an undone operation again, with the same checks.
HistoryApplied redo(const QString& path, qint64 id);
// Either may run on a worker thread; the user interface's thread then tells the
// windows (notifier()) what changed.
void tellApplied(const HistoryApplied& applied);

// Every operation, newest first.
std::vector<HistoryEntry> operations(sqlite3* db);
// The changes of one table row (table as stored: "authors"), newest first.
std::vector<RowChange> recordChanges(sqlite3* db, const QString& table, qint64 key);

// Reads an operation's changes one at a time (an import has tens of thousands).
class ChangeReader {
public:
    ChangeReader(sqlite3* db, qint64 op);
    ~ChangeReader();
    ChangeReader(const ChangeReader&) = delete;
    ChangeReader& operator=(const ChangeReader&) = delete;
    // The next change into change; false at the end.
    bool next(RowChange& change);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Keeps at least the newest 1,000 operations and those of the last 90 days;
// removes the rest. Returns how many went. On a connection of its own.
int trim(const QString& path);

// Told after every operation recorded, undone or redone in this program.
class Notifier : public QObject {
    Q_OBJECT
signals:
    void changed();
    void applied(const qm::HistoryApplied& what);
};
Notifier* notifier();

// The user the operating system runs the program as.
QString currentUser();

} // namespace history
} // namespace qm
