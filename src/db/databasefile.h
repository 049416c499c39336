#pragma once
#include <QString>
#include <memory>
#include <mutex>

namespace qm {

class Connection;

// What start-up finds when it looks at the index database before the windows
// open it. Each text is one sentence naming the file, empty when all is well.
struct DatabaseFileCheck {
    // Not an index database this program can use: an empty file, another SQLite
    // database, not SQLite at all, or one the engine cannot read. A missing
    // file is left to the record sets, which report it themselves.
    QString unusable;
    // It can be read but changes cannot be written (the file or its folder).
    QString readOnly;
};

// Reads the file's header and its list of tables: creates and changes nothing,
// but rolls back what a writer killed in the middle of a change left in the
// journal (the first read of any connection that can write does), so that such a
// file is not taken for one that cannot be read. Read-only when the file or its
// folder cannot be written.
DatabaseFileCheck inspectDatabaseFile(const QString& path);

// The engine's quick check of the whole file, on a read-only connection of its
// own, for a worker thread: run() gives an empty text when the file is healthy
// (or the check was stopped, or could not start), otherwise a sentence naming
// the file, what was found and what to do. interrupt() may be called from any
// thread; it stops a check under way and any check not yet started.
class QuickCheck {
public:
    explicit QuickCheck(const QString& path);
    ~QuickCheck();
    QString run();
    void interrupt();

private:
    QString m_path;
    std::mutex m_mutex;
    std::unique_ptr<Connection> m_db; // while run() works
    bool m_interrupted = false;
};

} // namespace qm
