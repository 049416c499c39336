#pragma once
#include <QByteArray>
#include <QString>
#include <array>
#include <charconv>
#include <sqlite3.h>
#include <vector>

namespace qm {

// Throws DatabaseError(owner, code, the connection's last message).
[[noreturn]] void throwEngineError(sqlite3* db, int code, const QString& owner);

// RAII over one sqlite3 connection: the one place the program opens the engine.
// Opens an existing file only (never creates one: a missing database must be
// reported, not replaced by an empty file), with a busy timeout so a write waits
// a few seconds for another program's lock. A read-only connection never writes
// the file, not even to roll back what a crashed writer left in its journal.
class Connection {
public:
    enum class Access { ReadWrite, ReadOnly };

    // Throws DatabaseError naming owner.
    Connection(const QString& path, const QString& owner, Access access = Access::ReadWrite);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    sqlite3* handle() const { return m_db; }
    QString path() const { return m_path; }
    void setBusyTimeout(int ms);
    // Stops what the connection is doing (the statement under way ends with
    // SQLITE_INTERRUPT). The one call that may come from another thread, as long
    // as the connection outlives it.
    void interrupt();

    static constexpr int kBusyTimeoutMs = 5000;

private:
    sqlite3* m_db = nullptr;
    QString m_path;
};

// RAII over one prepared statement: the first statement of the text; the rest is ignored.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql, const QString& owner); // throws on prepare error
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return m_stmt; }
    void bindText(int index, const QString& value);      // empty text binds NULL
    void bindExactText(int index, const QString& value); // empty text binds ''
    void bindInt64(int index, qint64 value);
    void bindNull(int index);
    int step(); // returns the sqlite result code
    // Steps to the end; throws DatabaseError on any result but a row or done.
    void run();
    // Steps once: the first column of the first row as an integer, 0 when there is
    // no row; throws DatabaseError on failure.
    qint64 firstInt64();
    [[noreturn]] void fail(int code) const; // throws for this statement's owner
    bool isEmptyStatement() const { return m_stmt == nullptr; }

private:
    void checkBind(int rc) const;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    QByteArray m_utf8;
    QString m_owner;
};

// A result column as the engine describes it once the first step is done.
struct ResultColumn {
    QString name;
    QByteArray declaredType; // empty when nothing is declared (a computed column)
    bool declared = false;
    bool firstIsInteger = false; // the first row's value is an integer
};
std::vector<ResultColumn> describeColumns(sqlite3_stmt* st, bool haveRow);

// The value of column c as UTF-8 text of len bytes (null for NULL). Integers are
// written into digits: cheaper than the engine's own conversion, which also
// rewrites the value it holds.
inline const char* columnText(sqlite3_stmt* st, int c, std::array<char, 24>& digits, int& len)
{
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_NULL: len = 0; return nullptr;
    case SQLITE_INTEGER: {
        char* out = digits.data();
        len = int(std::to_chars(out, out + digits.size(), sqlite3_column_int64(st, c)).ptr - out);
        return out;
    }
    default: {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        len = text ? sqlite3_column_bytes(st, c) : 0;
        return text;
    }
    }
}

// Steps st from its first result rc to the end, handing each row's values of
// the given columns, as columnText gives them, to sink(cells, lengths); throws
// DatabaseError on any result but a row or done.
template <typename Sink>
void readRows(Statement& st, int rc, const std::vector<int>& columns, Sink&& sink)
{
    const int n = int(columns.size());
    std::vector<const char*> cells(n);
    std::vector<int> lengths(n);
    std::vector<std::array<char, 24>> digits(n);
    while (rc == SQLITE_ROW) {
        for (int i = 0; i < n; ++i)
            cells[i] = columnText(st.get(), columns[i], digits[i], lengths[i]);
        sink(cells.data(), lengths.data());
        rc = st.step();
    }
    if (rc != SQLITE_DONE)
        st.fail(rc);
}

} // namespace qm
