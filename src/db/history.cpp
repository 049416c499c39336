/*
 * Records changes to the index tables as SQLite changesets and takes them back or applies them
 * again. A HistoryOperation opens a write transaction with a session on it; its commit stores the
 * changeset, with a row per changed record, in that same transaction. Undo and redo read the
 * changeset back, refuse when a later operation or an outside change is in the way, and otherwise
 * apply it and mark the operation in one transaction. Operation numbers and undo steps share one
 * rising count, which decides what can still be redone. The remaining functions list, describe and
 * trim what was recorded.
 */
#include "history.h"
#include "core/errors.h"
#include "sqlite.h"
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <cstring>
#include <QSet>
#include <array>
#include <utility>

namespace qm {
namespace {

const QString kOwner = QStringLiteral("History");

// The tables whose changes are recorded; their number is how qm_history_rows
// stores them. The key is the first column of each. A merge of names writes the
// variants it remembers too: its undo forgets them again.
constexpr std::array<const char*, 5> kTables = {"qm_idx", "authors", "categories", "cross_issue_date",
                                                "name_variants"};

// The code is the position in kTables plus one, so "qm_idx" is 1 and "name_variants" is 5; 0 means
// the table is not recorded. The codes are stored in qm_history_rows, so a new table may only go
// at the end of kTables: another order would attach stored rows to the wrong tables.
int tableCode(const char* name)
{
    for (std::size_t i = 0; i < kTables.size(); ++i)
        if (qstrcmp(kTables[i], name) == 0)
            return int(i) + 1;
    return 0;
}

// As in data/schema.sql.
const char* const kSchema[] = {
    // One row per operation; undone is 0 while it is in effect, else the step
    // (counted with the operations' numbers) at which it was undone.
    "create table if not exists qm_history (id integer primary key, at text not null, user text, window text, "
    "summary text, rows integer not null, undone integer not null default 0, changes blob not null)",
    // Which rows each operation changed: the look-up of a record's changes and
    // of a later operation in the way.
    "create table if not exists qm_history_rows (tbl integer not null, key integer not null, op integer not null, "
    "primary key (tbl, key, op)) without rowid",
    "create index if not exists qm_history_undone on qm_history (undone) where undone > 0",
    "create table if not exists qm_history_meta (name text primary key, value text)",
    "insert or ignore into qm_history_meta (name, value) values ('since', datetime('now'))",
};

void exec(sqlite3* db, const char* sql, const QString& owner)
{
    Statement(db, QString::fromUtf8(sql), owner).run();
}

// The next step number: above every operation's number and every undo's step.
qint64 nextStep(sqlite3* db)
{
    // The undone ones only are in the index on undone: a new operation writes no index page for it.
    Statement st(db,
                 QStringLiteral("select max((select ifnull(max(id), 0) from qm_history), (select ifnull(max(undone), 0) "
                                "from qm_history where undone > 0)) + 1"),
                 kOwner);
    // With operations 1 to 3, undoing 3 gives step 4 and undoing 2 then gives step 5. The insert
    // in HistoryOperation::commit uses the same expression, so an operation recorded next becomes
    // 6, above both steps.
    return st.firstInt64();
}

// NULL becomes a null QString.
QString columnText(sqlite3_stmt* st, int c)
{
    // The text is asked for before its length, so that the length is that of the UTF-8 form.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(st, c)) : QString();
}

// Reads by position: the column order of kEntryColumns and these indexes must change together.
HistoryEntry entryOf(sqlite3_stmt* st)
{
    HistoryEntry e;
    e.id = sqlite3_column_int64(st, 0);
    e.at = columnText(st, 1);
    e.user = columnText(st, 2);
    e.window = columnText(st, 3);
    e.summary = columnText(st, 4);
    e.rows = sqlite3_column_int64(st, 5);
    e.undone = sqlite3_column_int64(st, 6) != 0;
    return e;
}

// The time is stored in UTC and turned into local time here, for display. The trailing blank lets
// callers append their where or order clause directly.
const char* const kEntryColumns =
    "select id, datetime(at, 'localtime'), user, window, summary, rows, undone from qm_history ";

// Gives the first row of the entry query completed by rest, or nothing when there is no such row.
// The flag bind says whether rest has a ?1 to fill, since 0 is a possible value of bound. An index
// without history tables gives nothing rather than an engine error.
std::optional<HistoryEntry> oneEntry(sqlite3* db, const QString& rest, qint64 bound = 0, bool bind = false)
{
    if (!history::exists(db))
        return std::nullopt;
    Statement st(db, QString::fromUtf8(kEntryColumns) + rest, kOwner);
    if (bind)
        st.bindInt64(1, bound);
    const int rc = st.step();
    if (rc == SQLITE_ROW)
        return entryOf(st.get());
    if (rc != SQLITE_DONE)
        st.fail(rc);
    return std::nullopt;
}

// A value of a changeset as the user reads it.
QString valueText(sqlite3_value* v)
{
    // No value at all means that the changeset says nothing about this column, as for one an
    // update left alone. That is not an SQL NULL, which is shown as "(none)".
    if (!v)
        return {};
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return QStringLiteral("(none)");
    case SQLITE_INTEGER: return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return QString::number(sqlite3_value_double(v));
    case SQLITE_BLOB: return QStringLiteral("(%1 bytes)").arg(sqlite3_value_bytes(v));
    default:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    }
}

// One change of a changeset: its table, its number of columns and its kind
// (SQLITE_INSERT, SQLITE_UPDATE or SQLITE_DELETE).
struct ChangeOp {
    // Belongs to the iterator and is good only until it moves on; callers that keep the name copy
    // it into a QString.
    const char* table = nullptr;
    int columns = 0;
    int kind = 0;
};

ChangeOp changeOp(sqlite3_changeset_iter* it)
{
    ChangeOp c;
    int indirect = 0;
    sqlite3changeset_op(it, &c.table, &c.columns, &c.kind, &indirect);
    return c;
}

// The key is column 0 of the recorded row. An insert has new values only; a delete and an update
// carry the key among their old values.
qint64 keyOf(sqlite3_changeset_iter* it, int op)
{
    sqlite3_value* v = nullptr;
    if (op == SQLITE_INSERT)
        sqlite3changeset_new(it, 0, &v);
    else
        sqlite3changeset_old(it, 0, &v);
    return v ? sqlite3_value_int64(v) : 0;
}

// The column names of a table, by position.
class ColumnNames {
public:
    explicit ColumnNames(sqlite3* db) : m_db(db) {}
    // Reads a table's names once and keeps them. The reference points into the hash, so it must be
    // used or copied before a call for another table, which may move the entries.
    const QStringList& of(const QString& table)
    {
        auto found = m_names.find(table);
        if (found != m_names.end())
            return *found;
        QStringList names;
        Statement st(m_db, QStringLiteral("select name from pragma_table_info(?1) order by cid"), kOwner);
        st.bindExactText(1, table);
        while (st.step() == SQLITE_ROW)
            names << columnText(st.get(), 0);
        return *m_names.insert(table, names);
    }

private:
    sqlite3* m_db;
    QHash<QString, QStringList> m_names;
};

// One change of an iterator as text.
RowChange describe(sqlite3_changeset_iter* it, ColumnNames& names)
{
    // The recorded kind decides which sides exist: an insert has only new values, a delete only
    // old ones, an update both. An update of one column "title" from A to B gives before "title:
    // A" and after "title: B"; an insert leaves before empty.
    const auto [table, columns, op] = changeOp(it);
    RowChange c;
    c.table = QString::fromUtf8(table);
    c.key = keyOf(it, op);
    c.kind = op == SQLITE_INSERT ? QStringLiteral("insert")
             : op == SQLITE_DELETE ? QStringLiteral("delete")
                                   : QStringLiteral("update");
    const QStringList& cols = names.of(c.table);
    QStringList before, after;
    // Starts at 1 because column 0 is the key, already in c.key.
    for (int i = 1; i < columns; ++i) {
        // A column the table no longer has is named by its position.
        const QString name = cols.value(i, QString::number(i));
        sqlite3_value* oldValue = nullptr;
        sqlite3_value* newValue = nullptr;
        if (op != SQLITE_INSERT)
            sqlite3changeset_old(it, i, &oldValue);
        if (op != SQLITE_DELETE)
            sqlite3changeset_new(it, i, &newValue);
        // An update holds the columns it changed only.
        if (op == SQLITE_UPDATE && !newValue)
            continue;
        if (op != SQLITE_INSERT)
            before << name + QStringLiteral(": ") + valueText(oldValue);
        if (op != SQLITE_DELETE)
            after << name + QStringLiteral(": ") + valueText(newValue);
    }
    c.before = before.join(QStringLiteral("; "));
    c.after = after.join(QStringLiteral("; "));
    return c;
}

// The recorded changeset of one operation. A missing row means the operation was removed from the
// history, for instance by trim, and is reported apart from an engine error.
QByteArray changesOf(sqlite3* db, qint64 op)
{
    Statement st(db, QStringLiteral("select changes from qm_history where id = ?1"), kOwner);
    st.bindInt64(1, op);
    const int rc = st.step();
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE)
            st.fail(rc);
        throw Error(QStringLiteral("The operation %1 is no longer in the history.").arg(op));
    }
    // Makes a deep copy: the blob belongs to the statement, which ends with this function.
    return QByteArray(static_cast<const char*>(sqlite3_column_blob(st.get(), 0)), sqlite3_column_bytes(st.get(), 0));
}

// Walks a changeset in the buffer it is given, without copying it: the QByteArray must outlive the
// iterator and stay unchanged. A new iterator stands before the first change, so next() comes
// before any read.
struct ChangesetIter {
    sqlite3_changeset_iter* it = nullptr;
    ChangesetIter(const QByteArray& changes)
    {
        // The engine's parameter is not const, hence the cast; constData() keeps the QByteArray
        // from detaching.
        const int rc = sqlite3changeset_start(&it, int(changes.size()), const_cast<char*>(changes.constData()));
        if (rc != SQLITE_OK)
            throw DatabaseError(kOwner, rc, QStringLiteral("the recorded changes cannot be read"));
    }
    ~ChangesetIter() { sqlite3changeset_finalize(it); }
    ChangesetIter(const ChangesetIter&) = delete;
    ChangesetIter& operator=(const ChangesetIter&) = delete;
    bool next() { return sqlite3changeset_next(it) == SQLITE_ROW; }
};

// Rolls back what is still open when it goes.
struct Transaction {
    sqlite3* db;
    // Takes the write lock at once, so what is checked inside the transaction cannot be changed by
    // another connection before it is written. The connection must have no transaction open yet,
    // as SQLite does not nest begin.
    explicit Transaction(sqlite3* d) : db(d) { exec(db, "begin immediate", kOwner); }
    ~Transaction()
    {
        // Autocommit is on again after a commit, and also when the engine itself rolled back after
        // an error; a rollback is sent only while a transaction is really open.
        if (!sqlite3_get_autocommit(db))
            sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
    }
    void commit() { exec(db, "commit", kOwner); }
};

QString quoted(const QString& s)
{
    return QStringLiteral("\u201c") + s + QStringLiteral("\u201d");
}

QString entryName(const HistoryEntry& e)
{
    return QStringLiteral("%1 (%2, %3)").arg(quoted(e.summary), e.at, e.user);
}

std::optional<HistoryEntry> entryById(sqlite3* db, qint64 id)
{
    return oneEntry(db, QStringLiteral("where id = ?1"), id, true);
}

// The newest operation in effect other than op that changed a row (only those
// newer than op, with newerOnly): one statement for every row asked about.
class OperationOnRow {
public:
    // With newerOnly the query asks for a later operation in the way; without it, for whichever
    // other operation in effect last wrote the row. Undone operations do not count in either case.
    OperationOnRow(sqlite3* db, qint64 op, bool newerOnly)
        : m_st(db,
               QStringLiteral("select r.op from qm_history_rows r join qm_history h on h.id = r.op "
                              "where r.tbl = ?1 and r.key = ?2 and r.op <> ?3 and h.undone = 0 %1 "
                              "order by r.op desc limit 1")
                   .arg(newerOnly ? QStringLiteral("and r.op > ?3") : QString()),
               kOwner)
    {
        // Bound once: sqlite3_reset keeps bindings, so each call sets the table and key only.
        m_st.bindInt64(3, op);
    }
    std::optional<qint64> operator()(int tbl, qint64 key)
    {
        // Needed before new values are bound, since the statement may still stand on the row of
        // the previous call.
        sqlite3_reset(m_st.get());
        m_st.bindInt64(1, tbl);
        m_st.bindInt64(2, key);
        const int rc = m_st.step();
        if (rc == SQLITE_ROW)
            return sqlite3_column_int64(m_st.get(), 0);
        if (rc != SQLITE_DONE)
            m_st.fail(rc);
        return std::nullopt;
    }

private:
    Statement m_st;
};

struct Conflict {
    QString table;
    qint64 key = 0;
    bool found = false;
};

// Compares storage class first, then value, with no conversion: the integer 1 and the text "1"
// differ, and so do 1 and 1.0. A NULL equals a NULL here, unlike in SQL.
bool sameValue(sqlite3_value* recorded, sqlite3_value* now)
{
    const int type = sqlite3_value_type(recorded);
    if (type != sqlite3_value_type(now))
        return false;
    switch (type) {
    case SQLITE_NULL: return true;
    case SQLITE_INTEGER: return sqlite3_value_int64(recorded) == sqlite3_value_int64(now);
    case SQLITE_FLOAT: return sqlite3_value_double(recorded) == sqlite3_value_double(now);
    default: {
        const void* a = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(recorded))
                                            : sqlite3_value_blob(recorded);
        // Asked for after the text pointer, so that it counts the bytes of the UTF-8 form.
        const int n = sqlite3_value_bytes(recorded);
        const void* b = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(now)) : sqlite3_value_blob(now);
        // An empty value may have a null pointer, which memcmp must not be given, so the length
        // settles that case.
        return n == sqlite3_value_bytes(now) && (n == 0 || std::memcmp(a, b, std::size_t(n)) == 0);
    }
    }
}

// Makes an SQL identifier: inner double quotes are doubled, so a"b becomes "a""b".
QString quotedName(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// Applies an operation's changes forwards (redo) or backwards (undo). Every row is
// first checked to hold what the step expects (a row to remove or change as the
// operation left or found it, no row where one is to be added back); the rows to
// remove and to add then go by one statement per table, as the import added them,
// so a whole import is taken back in about the time it took.
class ChangeApplier {
public:
    // Must be made inside an open transaction, as apply writes without one of its own. The
    // temporary tables are created without "if not exists", so a connection can serve one applier;
    // applyStep opens a new connection for each step.
    ChangeApplier(sqlite3* db, bool backwards) : m_db(db), m_backwards(backwards), m_names(db)
    {
        exec(m_db, "create temp table qm_history_gone (tbl integer, key integer)", kOwner);
        m_gone = std::make_unique<Statement>(
            m_db, QStringLiteral("insert into temp.qm_history_gone (tbl, key) values (?1, ?2)"), kOwner);
    }

    // False with the row in conflict when a row does not hold what is expected.
    bool apply(const QByteArray& changes, Conflict& conflict)
    {
        // Updates are written during this walk, while removals are noted in qm_history_gone and
        // additions in staging tables until every row has passed its check. On false, updates may
        // already have been made, so the caller must roll back.
        ChangesetIter it(changes);
        while (it.next()) {
            const auto [name, columns, op] = changeOp(it.it);
            Table& t = table(QString::fromUtf8(name), tableCode(name), columns);
            const qint64 key = keyOf(it.it, op);
            // op is what was recorded, kind is what is to be done now: undoing an insert deletes
            // the row, undoing a delete adds it back, and an update stays an update with its sides
            // exchanged.
            int kind = op;
            if (m_backwards && op == SQLITE_INSERT)
                kind = SQLITE_DELETE;
            else if (m_backwards && op == SQLITE_DELETE)
                kind = SQLITE_INSERT;
            // The values the row holds now (expected) and those it is to hold.
            const auto valueAt = [&](int c, bool after) {
                sqlite3_value* v = nullptr;
                // For an update from A to B, a redo expects A and writes B; an undo expects B, the
                // new side, and writes A. Inserts and deletes have one side only, so the test
                // below picks that one whatever is asked for.
                const bool newSide = m_backwards ? !after : after;
                if (op == SQLITE_INSERT || (op == SQLITE_UPDATE && newSide))
                    sqlite3changeset_new(it.it, c, &v);
                else
                    sqlite3changeset_old(it.it, c, &v);
                return v;
            };
            bool ok = true;
            if (kind == SQLITE_INSERT) {
                // A row added back must not meet one that took its key in the meantime.
                ok = !rowExists(t, key);
                if (ok) {
                    sqlite3_reset(t.stage->get());
                    // An insert or a delete records every column, so the whole row can be staged.
                    for (int c = 0; c < columns; ++c)
                        sqlite3_bind_value(t.stage->get(), c + 1, valueAt(c, true));
                    t.stage->run();
                    t.added = true;
                }
            } else {
                // The row as it is now, compared with what the step expects of it.
                Statement& row = *t.select;
                sqlite3_reset(row.get());
                row.bindInt64(1, key);
                const int rc = row.step();
                if (rc != SQLITE_ROW && rc != SQLITE_DONE)
                    row.fail(rc);
                // A row that is gone altogether is a conflict too.
                ok = rc == SQLITE_ROW;
                std::vector<int> changed;
                for (int c = 0; ok && c < columns; ++c) {
                    sqlite3_value* expected = valueAt(c, false);
                    if (!expected)
                        continue; // a column the update left alone
                    ok = sameValue(expected, sqlite3_column_value(row.get(), c));
                    // In a redo the expected side of an update includes the key, column 0; leaving
                    // it out keeps the key from being set. The other columns with a value are
                    // those the operation changed.
                    if (kind == SQLITE_UPDATE && c > 0)
                        changed.push_back(c);
                }
                // Ends the read before the same row is written. The values from
                // sqlite3_column_value are not used after this.
                sqlite3_reset(row.get());
                if (ok && kind == SQLITE_DELETE) {
                    sqlite3_reset(m_gone->get());
                    m_gone->bindInt64(1, t.code);
                    m_gone->bindInt64(2, key);
                    m_gone->run();
                    t.removed = true;
                } else if (ok && !changed.empty()) {
                    // Only the changed columns are set, so later edits to other columns of the row
                    // survive. With columns 2 and 5 changed, they take ?1 and ?2 and the key takes
                    // ?3.
                    QStringList sets;
                    for (std::size_t i = 0; i < changed.size(); ++i)
                        sets << QStringLiteral("%1 = ?%2").arg(quotedName(t.columns[changed[i]])).arg(i + 1);
                    Statement update(m_db,
                                     QStringLiteral("update main.%1 set %2 where %3 = ?%4")
                                         .arg(quotedName(t.name), sets.join(QLatin1String(", ")),
                                              quotedName(t.columns[0]))
                                         .arg(changed.size() + 1),
                                     kOwner);
                    for (std::size_t i = 0; i < changed.size(); ++i)
                        sqlite3_bind_value(update.get(), int(i) + 1, valueAt(changed[i], true));
                    update.bindInt64(int(changed.size()) + 1, key);
                    update.run();
                }
            }
            if (!ok) {
                conflict = {t.name, key, true};
                return false;
            }
        }
        // Removals in all tables come before the additions, so an added row cannot collide with
        // one that this same step takes away.
        for (Table& t : m_tables) {
            if (t.removed) {
                Statement remove(m_db,
                                 QStringLiteral("delete from main.%1 where %2 in (select key from temp.qm_history_gone "
                                                "where tbl = %3)")
                                     .arg(quotedName(t.name), quotedName(t.columns[0]))
                                     .arg(t.code),
                                 kOwner);
                remove.run();
            }
        }
        // The select * relies on each staging table having the columns of its main table in the
        // same order, which its creation ensures. Rows go in by ascending key.
        for (Table& t : m_tables)
            if (t.added)
                Statement(m_db,
                          QStringLiteral("insert into main.%1 select * from temp.%2 order by 1")
                              .arg(quotedName(t.name), t.staging),
                          kOwner)
                    .run();
        return true;
    }

private:
    // What is prepared once per table and used again for each of its changes. The two flags spare
    // tables without removals or additions the closing statements.
    struct Table {
        QString name;
        int code = 0;
        QStringList columns;
        QString staging;
        std::unique_ptr<Statement> select, exists, stage;
        bool removed = false;
        bool added = false;
    };

    // Finds the table or prepares it on its first change. The reference points into m_tables and
    // may become invalid when another table is added, so apply asks again for each change.
    Table& table(const QString& name, int code, int columns)
    {
        for (Table& t : m_tables)
            if (t.code == code)
                return t;
        Table t;
        t.name = name;
        t.code = code;
        t.columns = m_names.of(name);
        // A changeset knows columns by position only, so a table with a different number of them
        // cannot take the recorded values.
        if (t.columns.size() != columns)
            throw Error(QStringLiteral("The table %1 has other columns than when the operation was recorded.")
                            .arg(name));
        QStringList cols, marks;
        for (int c = 0; c < columns; ++c) {
            cols << quotedName(t.columns[c]);
            marks << QStringLiteral("?%1").arg(c + 1);
        }
        const QString key = quotedName(t.columns[0]);
        t.select = std::make_unique<Statement>(
            m_db,
            QStringLiteral("select %1 from main.%2 where %3 = ?1")
                .arg(cols.join(QLatin1String(", ")), quotedName(name), key),
            kOwner);
        t.exists = std::make_unique<Statement>(
            m_db, QStringLiteral("select count(*) from main.%1 where %2 = ?1").arg(quotedName(name), key), kOwner);
        // For "authors", code 2, this is qm_history_add_2.
        t.staging = QStringLiteral("qm_history_add_%1").arg(code);
        // "where 0" copies the columns without any row. A table created this way has no primary
        // key and no unique constraints; those are met when the rows go to the main table.
        exec(m_db,
             QStringLiteral("create temp table %1 as select * from main.%2 where 0")
                 .arg(t.staging, quotedName(name))
                 .toUtf8()
                 .constData(),
             kOwner);
        t.stage = std::make_unique<Statement>(
            m_db, QStringLiteral("insert into temp.%1 values (%2)").arg(t.staging, marks.join(QLatin1String(", "))),
            kOwner);
        m_tables.push_back(std::move(t));
        return m_tables.back();
    }

    bool rowExists(Table& t, qint64 key)
    {
        sqlite3_reset(t.exists->get());
        t.exists->bindInt64(1, key);
        return t.exists->firstInt64() > 0;
    }

    sqlite3* m_db;
    bool m_backwards;
    ColumnNames m_names;
    std::unique_ptr<Statement> m_gone;
    std::vector<Table> m_tables;
};

QString rowName(const QString& table, qint64 key)
{
    if (table == QLatin1String("qm_idx"))
        return QStringLiteral("the index entry %1").arg(key);
    if (table == QLatin1String("authors"))
        return QStringLiteral("the author %1").arg(key);
    if (table == QLatin1String("categories"))
        return QStringLiteral("the category %1").arg(key);
    return QStringLiteral("the issue date %1").arg(key);
}

// Applies an operation's changes (or their inverse) in one transaction.
HistoryApplied applyStep(const QString& path, qint64 id, bool undoing)
{
    // Each step has its own connection, which also ends the applier's temporary tables.
    Connection conn(path, kOwner);
    sqlite3* db = conn.handle();
    // Asked before the transaction starts, because taking the write lock on a read-only database
    // would fail with a less helpful engine message.
    if (sqlite3_db_readonly(db, "main") == 1)
        throw Error(QStringLiteral("The index %1 is read-only: nothing can be undone or redone.")
                        .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
    // Starts before the entry is read, so its undone state and its rows cannot change between the
    // checks and the writes. Any throw from here on rolls everything back.
    Transaction tx(db);
    if (!history::exists(db))
        throw Error(QStringLiteral("The index holds no history."));
    const std::optional<HistoryEntry> entry = entryById(db, id);
    if (!entry)
        throw Error(QStringLiteral("The operation %1 is no longer in the history.").arg(id));
    const QString verb = undoing ? QStringLiteral("undone") : QStringLiteral("redone");
    // An undo needs an operation in effect, a redo one that is undone. For an undo the right-hand
    // side is false, so an entry with undone true is refused.
    if (entry->undone != !undoing)
        throw Error(QStringLiteral("%1 is %2 already.").arg(entryName(*entry), verb));
    QByteArray changes = changesOf(db, id);

    // A later operation in effect that changed one of the rows stands in the way.
    QSet<int> tables;
    std::vector<qint64> removedAuthors, removedCategories;
    {
        // If operations 5 and 8 changed the same row, 5 is refused while 8 is in effect and
        // allowed once 8 is undone. This whole pass comes before any write.
        OperationOnRow later(db, id, true);
        ChangesetIter it(changes);
        while (it.next()) {
            const auto [table, columns, op] = changeOp(it.it);
            const int code = tableCode(table);
            if (!tables.contains(code))
                tables.insert(code);
            const qint64 key = keyOf(it.it, op);
            if (const auto newer = later(code, key)) {
                const auto other = entryById(db, *newer);
                throw Error(QStringLiteral("%1 cannot be %2: %3 changed %4 since. Nothing was %2; undo that "
                                           "operation first.")
                                .arg(entryName(*entry), verb, other ? entryName(*other) : QString::number(*newer),
                                     rowName(QString::fromUtf8(table), key)));
            }
            // An author or category the operation added goes with its undo, unless an
            // article another operation wrote uses it. (Redoing a deletion does what
            // the user did then, as then.)
            const bool removes = undoing && op == SQLITE_INSERT;
            // Only noted here: whether an article uses the author can be told after the changes
            // are applied, when the operation's own articles are gone.
            if (removes && qstrcmp(table, "authors") == 0)
                removedAuthors.push_back(key);
            if (removes && qstrcmp(table, "categories") == 0)
                removedCategories.push_back(key);
        }
    }

    Conflict conflict;
    // Checks the rows' values as well, which finds changes made without a recorded operation; the
    // pass above sees recorded ones only.
    ChangeApplier applier(db, undoing);
    if (!applier.apply(changes, conflict))
        throw Error(QStringLiteral("%1 cannot be %2: %3 no longer holds what the operation left (it was changed "
                                   "outside this history). Nothing was %2.")
                        .arg(entryName(*entry), verb, rowName(conflict.table, conflict.key)));

    // An author or category removed while an article still uses it.
    const auto checkUsed = [&](const std::vector<qint64>& keys, const char* column, const QString& what) {
        if (keys.empty())
            return;
        // Runs on the index as the step has left it, so an article found here was not removed by
        // the step and would be left pointing at nothing.
        Statement st(db, QStringLiteral("select pk_qm_idx from qm_idx where %1 = ?1 limit 1").arg(QLatin1String(column)),
                     kOwner);
        for (qint64 key : keys) {
            sqlite3_reset(st.get());
            st.bindInt64(1, key);
            const qint64 article = st.firstInt64();
            if (article == 0)
                continue;
            QString by = QStringLiteral("the index entry %1").arg(article);
            // Table code 1 is qm_idx. The article may have been written before or after this
            // operation, so any other operation in effect is asked for, the newest first. Without
            // one, the message names just the article.
            if (const auto op = OperationOnRow(db, id, false)(1, article))
                if (const auto other = entryById(db, *op))
                    by += QStringLiteral(", written by ") + entryName(*other);
            throw Error(QStringLiteral("%1 cannot be %2: it would remove %3 %4, which %5 uses. Nothing was %2; "
                                       "undo that operation first.")
                            .arg(entryName(*entry), verb, what)
                            .arg(key)
                            .arg(by));
        }
    };
    checkUsed(removedAuthors, "cod_author", QStringLiteral("the author"));
    checkUsed(removedCategories, "cod_category", QStringLiteral("the category"));

    Statement mark(db, QStringLiteral("update qm_history set undone = ?1 where id = ?2"), kOwner);
    // An undo stores its step number, by which redoCandidate finds the latest undo; a redo stores
    // 0, in effect again. Taken inside the transaction, the number cannot be given out twice.
    mark.bindInt64(1, undoing ? nextStep(db) : 0);
    mark.bindInt64(2, id);
    mark.run();
    tx.commit();

    HistoryApplied applied;
    applied.id = id;
    applied.summary = entry->summary;
    // The codes are those of attached tables, 1 to 5, hence the minus one. A QSet has no fixed
    // order, so the names are sorted afterwards.
    for (int code : tables)
        applied.tables << QString::fromLatin1(kTables[std::size_t(code - 1)]);
    applied.tables.sort();
    return applied;
}

} // namespace

// From here until commit, what is written to the tables of kTables over this same connection is
// recorded. The transaction starts first, so the recorded changes and their history entry are kept
// or dropped together.
HistoryOperation::HistoryOperation(sqlite3* db, const QString& window, const QString& summary, const QString& owner)
    : m_db(db), m_window(window), m_summary(summary), m_owner(owner)
{
    exec(m_db, "begin immediate", m_owner);
    m_open = true;
    int rc = sqlite3session_create(m_db, "main", &m_session);
    for (std::size_t i = 0; rc == SQLITE_OK && i < kTables.size(); ++i)
        rc = sqlite3session_attach(m_session, kTables[i]);
    if (rc != SQLITE_OK) {
        // A constructor that throws gets no destructor call, so the session and the transaction
        // are ended here by hand.
        sqlite3session_delete(m_session);
        m_session = nullptr;
        sqlite3_exec(m_db, "rollback", nullptr, nullptr, nullptr);
        m_open = false;
        throwEngineError(m_db, rc, m_owner);
    }
}

HistoryOperation::~HistoryOperation()
{
    // The session goes first, while its connection is still open. After a successful commit both
    // tests fail and nothing is done.
    if (m_session)
        sqlite3session_delete(m_session);
    if (m_open && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "rollback", nullptr, nullptr, nullptr);
}

// Stores the changes and ends the transaction. When the session saw no change, the transaction is
// committed without an entry, 0 is returned and nobody is notified.
qint64 HistoryOperation::commit()
{
    qint64 id = 0;
    if (!sqlite3session_isempty(m_session)) {
        int size = 0;
        void* data = nullptr;
        const int rc = sqlite3session_changeset(m_session, &size, &data);
        if (rc != SQLITE_OK) {
            sqlite3_free(data);
            throwEngineError(m_db, rc, m_owner);
        }
        // Copied into Qt's memory because the engine's buffer must be given back with
        // sqlite3_free.
        const QByteArray changes(static_cast<const char*>(data), size);
        sqlite3_free(data);
        // Nothing more is recorded: the history's own rows are no change of the index.
        sqlite3session_delete(m_session);
        m_session = nullptr;

        // A database made before the history gets its tables with its first operation
        // (looked up in the schema the connection holds: no statement for it).
        if (sqlite3_table_column_metadata(m_db, "main", "qm_history_meta", nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr)
            != SQLITE_OK)
            history::ensureTables(m_db);
        // The operation's number is taken in its own insert: above every number and
        // every undo's step.
        Statement op(m_db,
                     QStringLiteral("insert into qm_history (id, at, user, window, summary, rows, changes) "
                                    "values (max((select ifnull(max(id), 0) from qm_history), (select "
                                    "ifnull(max(undone), 0) from qm_history where undone > 0)) + 1, "
                                    "datetime('now'), ?1, ?2, ?3, ?4, ?5)"),
                     m_owner);
        // Counts changed rows, not statements: a session merges several changes of one row into
        // one.
        qint64 count = 0;
        for (ChangesetIter it(changes); it.next();)
            ++count;
        op.bindExactText(1, history::currentUser());
        op.bindExactText(2, m_window);
        op.bindExactText(3, m_summary);
        op.bindInt64(4, count);
        // SQLITE_STATIC makes the engine read the buffer in place, so changes must stay alive and
        // unaltered until op has run.
        const int brc = sqlite3_bind_blob(op.get(), 5, changes.constData(), int(changes.size()), SQLITE_STATIC);
        if (brc != SQLITE_OK)
            op.fail(brc);
        op.run();
        // The id column is an integer primary key and thus the rowid, so this is the number the
        // insert has just computed.
        id = sqlite3_last_insert_rowid(m_db);
        Statement rows(m_db, QStringLiteral("insert or ignore into qm_history_rows (tbl, key, op) values (?1, ?2, ?3)"),
                       m_owner);
        rows.bindInt64(3, id);
        for (ChangesetIter it(changes); it.next();) {
            const ChangeOp change = changeOp(it.it);
            // The reset keeps ?3, the operation's number, from one row to the next.
            sqlite3_reset(rows.get());
            rows.bindInt64(1, tableCode(change.table));
            rows.bindInt64(2, keyOf(it.it, change.kind));
            rows.run();
        }
    }
    exec(m_db, "commit", m_owner);
    // Cleared only after the commit succeeded: if it throws, m_open is still set and the
    // destructor rolls back.
    m_open = false;
    // Sent after the commit, so that a listener reading the index over another connection finds
    // the new entry.
    if (id != 0)
        emit history::notifier()->changed();
    return id;
}

namespace history {

void ensureTables(sqlite3* db)
{
    // Nothing is written to an index that has them (not even the start of a write).
    Statement present(db,
                      QStringLiteral("select count(*) from sqlite_master where name in ('qm_history', "
                                     "'qm_history_rows', 'qm_history_undone', 'qm_history_meta')"),
                      kOwner);
    // Three tables and one index; the start date is a row and needs a look of its own. If anything
    // is missing, all of kSchema runs, and since each statement leaves what exists alone, only the
    // gaps are filled.
    if (present.firstInt64() == 4) {
        Statement since(db, QStringLiteral("select count(*) from qm_history_meta where name = 'since'"), kOwner);
        if (since.firstInt64() == 1)
            return;
    }
    for (const char* sql : kSchema)
        exec(db, sql, kOwner);
}

int tableCode(const QString& table)
{
    // The qualified name reaches the function for C strings above. The temporary UTF-8 text lives
    // until the call returns.
    return qm::tableCode(table.toUtf8().constData());
}

bool exists(sqlite3* db)
{
    Statement st(db, QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = 'qm_history'"),
                 kOwner);
    return st.firstInt64() > 0;
}

QString since(sqlite3* db)
{
    if (!exists(db))
        return {};
    Statement st(db, QStringLiteral("select datetime(value, 'localtime') from qm_history_meta where name = 'since'"),
                 kOwner);
    return st.step() == SQLITE_ROW ? columnText(st.get(), 0) : QString();
}

std::optional<HistoryEntry> undoCandidate(sqlite3* db)
{
    // The newest operation in effect: after 3 is undone, the candidate is 2.
    return oneEntry(db, QStringLiteral("where undone = 0 order by id desc limit 1"));
}

std::optional<HistoryEntry> redoCandidate(sqlite3* db)
{
    // The latest undo has the highest step, so redoing goes in the reverse order of undoing: after
    // 3 and then 2 were undone, 2 comes back first, then 3.
    std::optional<HistoryEntry> last = oneEntry(db, QStringLiteral("where undone > 0 order by undone desc limit 1"));
    if (!last)
        return std::nullopt;
    // Something recorded after the undo ends what can be redone.
    Statement st(db,
                 QStringLiteral("select count(*) from qm_history where id > (select undone from qm_history where id = ?1)"),
                 kOwner);
    st.bindInt64(1, last->id);
    // If 3 was undone at step 4 and a new operation followed, it got number 5; 5 is above 4, so
    // nothing is offered for redo.
    return st.firstInt64() == 0 ? last : std::nullopt;
}

namespace {

// The engine's refusal (a lock, a full disk) in the program's words: the step was
// one transaction, rolled back whole.
HistoryApplied applyOrSayWhy(const QString& path, qint64 id, bool undoing)
{
    // Only engine errors are reworded; other refusals by applyStep, such as a later operation in
    // the way, pass through as they are. When the handler runs, applyStep has already left its
    // transaction and connection.
    try {
        return applyStep(path, id, undoing);
    } catch (const DatabaseError& e) {
        // The low byte is the primary result code: the extended code 517 (busy snapshot) gives 5,
        // SQLITE_BUSY. The full code goes on in the new exception.
        const int code = e.code() & 0xff;
        const QString file = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
        const QString nothing = undoing ? QStringLiteral("nothing was undone") : QStringLiteral("nothing was redone");
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
            throw DatabaseError(e.recordSet(), e.code(),
                                QStringLiteral("the index %1 is locked: another program holds it and did not let it "
                                               "go within %2 seconds; %3 (%4)")
                                    .arg(file)
                                    .arg(Connection::kBusyTimeoutMs / 1000)
                                    .arg(nothing, e.engineMessage()));
        throw DatabaseError(e.recordSet(), e.code(),
                            QStringLiteral("%1; %2 in %3").arg(e.engineMessage(), nothing, file));
    }
}

} // namespace

HistoryApplied undo(const QString& path, qint64 id)
{
    return applyOrSayWhy(path, id, true);
}

HistoryApplied redo(const QString& path, qint64 id)
{
    return applyOrSayWhy(path, id, false);
}

// Undo and redo send no signal themselves; their caller passes the result here once the step has
// succeeded.
void tellApplied(const HistoryApplied& applied)
{
    emit notifier()->changed();
    emit notifier()->applied(applied);
}

std::vector<HistoryEntry> operations(sqlite3* db)
{
    std::vector<HistoryEntry> list;
    if (!exists(db))
        return list;
    Statement st(db, QString::fromUtf8(kEntryColumns) + QStringLiteral("order by id desc"), kOwner);
    int rc;
    while ((rc = st.step()) == SQLITE_ROW)
        list.push_back(entryOf(st.get()));
    if (rc != SQLITE_DONE)
        st.fail(rc);
    return list;
}

// The changes of one record, newest operation first. An unrecorded table or an index without
// history gives an empty list.
std::vector<RowChange> recordChanges(sqlite3* db, const QString& table, qint64 key)
{
    std::vector<RowChange> list;
    const int code = tableCode(table);
    if (code == 0 || !exists(db))
        return list;
    Statement st(db, QStringLiteral("select op from qm_history_rows where tbl = ?1 and key = ?2 order by op desc"),
                 kOwner);
    st.bindInt64(1, code);
    st.bindInt64(2, key);
    std::vector<qint64> ops;
    while (st.step() == SQLITE_ROW)
        ops.push_back(sqlite3_column_int64(st.get(), 0));
    ColumnNames names(db);
    for (qint64 op : ops) {
        // The look-up table holds only which operations touched the record, so the whole changeset
        // of each is read and searched; the cost grows with the size of those operations, such as
        // an import.
        const QByteArray changes = changesOf(db, op);
        ChangesetIter it(changes);
        while (it.next()) {
            const ChangeOp change = changeOp(it.it);
            if (table != QLatin1String(change.table) || keyOf(it.it, change.kind) != key)
                continue;
            RowChange c = describe(it.it, names);
            c.op = op;
            list.push_back(c);
            // A changeset holds at most one change for a given row, so the rest need not be read.
            break;
        }
    }
    return list;
}

struct ChangeReader::Impl {
    // Declared before the iterator that points into it: members are destroyed in reverse order, so
    // the iterator goes first.
    QByteArray changes;
    std::unique_ptr<ChangesetIter> it;
    std::unique_ptr<ColumnNames> names;
    qint64 op = 0;
};

ChangeReader::ChangeReader(sqlite3* db, qint64 op) : d(std::make_unique<Impl>())
{
    d->op = op;
    // Must be filled before the iterator is made on it, and not be changed afterwards.
    d->changes = changesOf(db, op);
    d->it = std::make_unique<ChangesetIter>(d->changes);
    d->names = std::make_unique<ColumnNames>(db);
}

// Defined here, where Impl is complete, as the unique_ptr needs to delete it.
ChangeReader::~ChangeReader() = default;

// Gives the changes one at a time, so that a large operation need not be turned into text all at
// once. On false, change is left as it was.
bool ChangeReader::next(RowChange& change)
{
    if (!d->it->next())
        return false;
    change = describe(d->it->it, *d->names);
    change.op = d->op;
    return true;
}

// Removes old operations for good and returns how many. One goes only if it is both over 90 days
// old and outside the newest 1000; a removed one can no longer be undone or redone.
int trim(const QString& path)
{
    Connection conn(path, kOwner);
    sqlite3* db = conn.handle();
    if (sqlite3_db_readonly(db, "main") == 1 || !exists(db))
        return 0;
    Transaction tx(db);
    // Offset 999 is the 1000th newest: with operations 1 to 1200 that is 201, so only 1 to 200 can
    // go. With fewer than 1000 the limit is 0, and no number is below it.
    Statement old(db,
                  QStringLiteral("select id from qm_history where at < datetime('now', '-90 days') and id < "
                                 "ifnull((select id from qm_history order by id desc limit 1 offset 999), 0)"),
                  kOwner);
    // All numbers are gathered before the first delete, so the query does not run over a table
    // that is being changed.
    std::vector<qint64> ids;
    while (old.step() == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(old.get(), 0));
    if (ids.empty())
        return 0;
    // The primary key starts with table and key, so a delete by operation alone would have to
    // scan. The changeset supplies the full key of each row instead.
    Statement rows(db, QStringLiteral("delete from qm_history_rows where tbl = ?1 and key = ?2 and op = ?3"), kOwner);
    Statement op(db, QStringLiteral("delete from qm_history where id = ?1"), kOwner);
    for (qint64 id : ids) {
        // Must be read before the operation's own row is deleted below, as it is stored there.
        const QByteArray changes = changesOf(db, id);
        ChangesetIter it(changes);
        while (it.next()) {
            const ChangeOp change = changeOp(it.it);
            sqlite3_reset(rows.get());
            rows.bindInt64(1, qm::tableCode(change.table));
            rows.bindInt64(2, keyOf(it.it, change.kind));
            rows.bindInt64(3, id);
            rows.run();
        }
        sqlite3_reset(op.get());
        op.bindInt64(1, id);
        op.run();
    }
    tx.commit();
    return int(ids.size());
}

Notifier* notifier()
{
    // Made on the first call and shared by the whole program, so senders and listeners meet at the
    // same object.
    static Notifier instance;
    return &instance;
}

QString currentUser()
{
    // The first variable that is set and not empty wins: with USER empty and USERNAME "anna", the
    // answer is "anna".
    for (const char* name : {"USER", "USERNAME", "LOGNAME"}) {
        const QString user = qEnvironmentVariable(name);
        if (!user.isEmpty())
            return user;
    }
    return QStringLiteral("unknown");
}

} // namespace history
} // namespace qm
