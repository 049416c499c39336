#pragma once
#include <QDateTime>
#include <QString>

namespace qm {

// Copies the database file (QM_idx.db) as of one transaction, with SQLite's
// online backup, to "QM_idx.before-import-YYYYMMDD-HHMMSS.db" in the same folder,
// stamped with `now` ("...-HHMMSS-2.db" and on for more copies in the same
// second), keeps the newest kKeptBackups such copies (deleting older ones) and
// returns the copy's path. Parts of copies an earlier backup left unfinished (a
// kill) are deleted first. When the copy cannot be made (disk full, folder
// read-only, database missing) it throws FileError naming the file and the
// operating system's reason, and leaves no copy or part of one behind.
QString backupDatabase(const QString& databasePath, const QDateTime& now = QDateTime::currentDateTime());

inline constexpr int kKeptBackups = 5;

} // namespace qm
