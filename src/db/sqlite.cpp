/*
 * Wraps SQLite connections and prepared statements so that an engine failure becomes a
 * DatabaseError carrying the caller's owner text. A Statement borrows the raw handle of an open
 * connection: prepare it, bind its parameters, then step it. Binding, run and firstInt64 throw
 * through fail, whereas step hands back the raw result code for the caller to check. Nothing here
 * resets a statement, so each one serves a single pass over its rows.
 */
#include "sqlite.h"
#include "core/errors.h"
#include <QFileInfo>

namespace qm {

void throwEngineError(sqlite3* db, int code, const QString& owner)
{
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
    throw DatabaseError(owner, code, message);
}

Connection::Connection(const QString& path, const QString& owner, Access access) : m_path(path)
{
    // Checked first so the user reads which file is missing rather than the
    // engine's generic "unable to open database file".
    if (!QFileInfo::exists(path))
        throw DatabaseError(owner, SQLITE_CANTOPEN, QStringLiteral("the database file does not exist: %1").arg(path));
    // One thread uses each connection: no mutex around every call.
    const int mode = access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, mode | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the detailed message and must
        // be closed. The text is copied first because closing frees it; the destructor won't run
        // after a throw here.
        const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DatabaseError(owner, rc, QStringLiteral("%1: %2").arg(message, path));
    }
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
}

Connection::~Connection()
{
    // With statements still unfinalized, close_v2 defers the real close until the last one is
    // finalized.
    sqlite3_close_v2(m_db);
}

void Connection::setBusyTimeout(int ms)
{
    sqlite3_busy_timeout(m_db, ms);
}

void Connection::interrupt()
{
    sqlite3_interrupt(m_db);
}

Statement::Statement(sqlite3* db, const QString& sql, const QString& owner)
    : m_db(db), m_utf8(sql.toUtf8()), m_owner(owner)
{
    const int rc = sqlite3_prepare_v2(db, m_utf8.constData(), int(m_utf8.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throwEngineError(db, rc, owner);
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

void Statement::checkBind(int rc) const
{
    if (rc != SQLITE_OK)
        fail(rc);
}

void Statement::bindText(int index, const QString& value)
{
    // A null QString counts as empty too, so both store NULL.
    if (value.isEmpty())
        bindNull(index);
    else
        bindExactText(index, value);
}

void Statement::bindExactText(int index, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes the engine copy the bytes, since utf8 dies when this function
    // returns.
    checkBind(sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
}

void Statement::bindInt64(int index, qint64 value)
{
    checkBind(sqlite3_bind_int64(m_stmt, index, value));
}

void Statement::bindNull(int index)
{
    checkBind(sqlite3_bind_null(m_stmt, index));
}

int Statement::step()
{
    // Blank or comment-only SQL prepares successfully to a null statement, which counts as
    // finished at once.
    return m_stmt ? sqlite3_step(m_stmt) : SQLITE_DONE;
}

qint64 Statement::firstInt64()
{
    const int rc = step();
    // A NULL in the first column also reads as 0, just like having no row.
    if (rc == SQLITE_ROW)
        return sqlite3_column_int64(m_stmt, 0);
    if (rc != SQLITE_DONE)
        fail(rc);
    return 0;
}

void Statement::run()
{
    int rc;
    while ((rc = step()) == SQLITE_ROW) {}
    if (rc != SQLITE_DONE)
        fail(rc);
}

void Statement::fail(int code) const
{
    throwEngineError(m_db, code, m_owner);
}

std::vector<ResultColumn> describeColumns(sqlite3_stmt* st, bool haveRow)
{
    const int n = sqlite3_column_count(st);
    std::vector<ResultColumn> columns(n);
    for (int c = 0; c < n; ++c) {
        ResultColumn& col = columns[c];
        col.name = QString::fromUtf8(sqlite3_column_name(st, c));
        const char* declared = sqlite3_column_decltype(st, c);
        col.declared = declared != nullptr;
        col.declaredType = declared;
        // The value's type is defined only while a row is current, hence haveRow. For count(*),
        // declared is false yet this is true.
        col.firstIsInteger = haveRow && sqlite3_column_type(st, c) == SQLITE_INTEGER;
    }
    return columns;
}

} // namespace qm
