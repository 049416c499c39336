/*
 * Guards an index against a second writer with a QLockFile beside the database. take() tries once,
 * without waiting, and sorts the result into taken, held elsewhere or not lockable; what it
 * learned stays in members, from which note() and heldMessage() give their texts. The destructor
 * releases a lock that was taken.
 */
#include "indexlock.h"
#include <QDir>
#include <QFileInfo>

namespace qm {

IndexLock::IndexLock(const QString& databasePath)
    : m_databasePath(QDir::toNativeSeparators(QFileInfo(databasePath).absoluteFilePath())),
      m_lockPath(QFileInfo(databasePath).absoluteFilePath() + QStringLiteral(".lock")), m_file(m_lockPath)
{
    // Only a dead process makes a lock stale, never its age: a copy may run for weeks.
    m_file.setStaleLockTime(0);
}

IndexLock::~IndexLock()
{
    release();
}

IndexLock::Outcome IndexLock::take()
{
    m_note.clear();
    qint64 pid = 0;
    QString host, app;
    // Read before tryLock, because taking the lock writes this process's own details into the file
    // and the former holder could no longer be named.
    const bool leftBefore = m_file.getLockInfo(&pid, &host, &app);
    if (m_file.tryLock(0)) {
        if (leftBefore)
            m_note = QStringLiteral("%1: took over the lock left by process %2 on host %3, which has ended")
                         .arg(QDir::toNativeSeparators(m_lockPath))
                         .arg(pid)
                         .arg(host);
        return Outcome::Taken;
    }
    // The holder is read again: the lock may have appeared or changed hands since the first look.
    if (m_file.error() == QLockFile::LockFailedError && m_file.getLockInfo(&pid, &host, &app)) {
        m_holderPid = pid;
        m_holderHost = host;
        return Outcome::HeldElsewhere;
    }
    if (m_file.error() == QLockFile::LockFailedError) {
        // Held, but what it holds cannot be read (being written this instant).
        m_holderPid = 0;
        m_holderHost.clear();
        return Outcome::HeldElsewhere;
    }
    m_note = QStringLiteral("%1: no lock file can be made beside the index (%2); another copy of the program "
                            "on this folder is not noticed")
                 .arg(QDir::toNativeSeparators(m_lockPath),
                      m_file.error() == QLockFile::PermissionError ? QStringLiteral("the folder cannot be written")
                                                                    : QStringLiteral("the lock file could not be made"));
    return Outcome::NotLockable;
}

void IndexLock::release()
{
    // The destructor comes here too, so a lock never taken or already released must pass without
    // effect.
    if (m_file.isLocked())
        m_file.unlock();
}

QString IndexLock::heldMessage() const
{
    if (m_holderPid <= 0)
        return QStringLiteral("The index %1 is open in another copy of the program.").arg(m_databasePath);
    return QStringLiteral("The index %1 is open in another copy of the program (process %2 on host %3).")
        .arg(m_databasePath)
        .arg(m_holderPid)
        .arg(m_holderHost);
}

} // namespace qm
