#pragma once
#include <QDateTime>
#include <QFile>
#include <QString>

namespace qm {

// The query log: three CR LF lines appended per execution, in the working
// directory. Opened and closed within one execution; every failure throws
// FileError naming the file, so the execution stops there.
class QueryLog {
public:
    static QString fileName() { return QStringLiteral("SQL_Queries_QM.log"); }
    // Local short date, a space, long time, two blanks and 64 "-*" pairs.
    static QString dateLine(const QDateTime& when);

    QueryLog();
    ~QueryLog();
    QueryLog(const QueryLog&) = delete;
    QueryLog& operator=(const QueryLog&) = delete;

    void open();                        // append, or create
    void writeLine(const QString& line); // adds CR LF
    void close();
    bool isOpen() const { return m_file.isOpen(); }

private:
    [[noreturn]] void fail();
    QFile m_file;
};

} // namespace qm
