#pragma once
#include <QLockFile>
#include <QString>

namespace qm {

// One writer per index: a lock file beside the database ("QM_idx.db.lock"), held
// while the program runs. A lock left by a copy that died (its process is gone
// from this host) is taken over; a live copy's lock is not.
class IndexLock {
public:
    enum class Outcome {
        Taken,         // this copy writes the index
        HeldElsewhere, // another copy does: heldMessage() says which
        NotLockable,   // the folder takes no lock file (read-only): note() says why
    };

    explicit IndexLock(const QString& databasePath);
    ~IndexLock(); // releases the lock if taken

    Outcome take();
    void release();
    bool held() const { return m_file.isLocked(); }

    QString lockPath() const { return m_lockPath; }
    // "The index <path> is open in another copy of the program (process N on host H)."
    QString heldMessage() const;
    // A line for standard error: a stale lock taken over, or a folder without locks.
    QString note() const { return m_note; }
    qint64 holderPid() const { return m_holderPid; }
    QString holderHost() const { return m_holderHost; }

private:
    QString m_databasePath;
    QString m_lockPath;
    QLockFile m_file;
    QString m_note;
    qint64 m_holderPid = 0;
    QString m_holderHost;
};

} // namespace qm
