#pragma once
#include <QDateTime>
#include <QString>

namespace qm {

// Copies the database file (QM_idx.db) as of one transaction (under SQLite's read
// lock; a database in write-ahead-log mode with the online backup) to
// "QM_idx.before-import-YYYYMMDD-HHMMSS.db" in the same folder, stamped with
// `now`, keeps the newest kKeptBackups such copies (deleting older ones) and
// returns the copy's path. When the copy cannot be made (disk full, folder
// read-only, database missing) it throws FileError naming the file and the
// operating system's reason, and leaves no copy or part of one behind.
QString backupDatabase(const QString& databasePath, const QDateTime& now = QDateTime::currentDateTime());

inline constexpr int kKeptBackups = 5;

} // namespace qm
