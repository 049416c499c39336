#pragma once
#include <QDateTime>
#include <QFile>
#include <QString>

namespace qm {

// The time stamp the logs write: local short date, a space, local long time.
QString logTimeStamp(const QDateTime& when = QDateTime::currentDateTime());

// A text log in the working directory, only ever appended to, one CR LF line at a
// time. Every failure throws FileError naming the file with the log's own wording
// of the reason (%1 is the system's reason).
class AppendLog {
public:
    struct Wording {
        QString cannotOpen;
        QString cannotWrite;
    };
    enum class Flush { EachLine, OnClose };

    AppendLog(const QString& fileName, Wording wording, Flush flush);
    ~AppendLog();
    AppendLog(const AppendLog&) = delete;
    AppendLog& operator=(const AppendLog&) = delete;

    void open();                         // append, or create
    void writeLine(const QString& line); // adds CR LF
    void close();                        // flushes; a closed log stays closed
    bool isOpen() const { return m_file.isOpen(); }

private:
    [[noreturn]] void fail(const QString& wording);
    QFile m_file;
    Wording m_wording;
    Flush m_flush;
};

} // namespace qm
