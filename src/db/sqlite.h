#pragma once
#include <QString>
#include <sqlite3.h>

namespace qm {

// RAII over one sqlite3 connection. Opens an existing file only (never creates
// one: a missing database must be reported, not replaced by an empty file), with
// a busy timeout so a write waits a few seconds for another program's lock.
class Connection {
public:
    Connection(const QString& path, const QString& owner);   // throws DatabaseError naming owner
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    sqlite3* handle() const { return m_db; }
    QString path() const { return m_path; }

    static constexpr int kBusyTimeoutMs = 5000;

private:
    sqlite3* m_db = nullptr;
    QString m_path;
};

// RAII over one prepared statement.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql, const QString& owner); // throws on prepare error
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return m_stmt; }
    void bindText(int index, const QString& value);   // empty text binds NULL
    void bindNull(int index);
    int step();                                       // returns the sqlite result code
    bool isEmptyStatement() const { return m_stmt == nullptr; }

private:
    sqlite3_stmt* m_stmt = nullptr;
    QByteArray m_utf8;
};

} // namespace qm
