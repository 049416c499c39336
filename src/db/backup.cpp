#include "backup.h"
#include "databaseerror.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <sqlite3.h>

namespace qm {
namespace {

constexpr int kBusyWaitMs = 5000;

// The reason of a failed SQLite call on db: the operating system's when it gave one.
QString reasonOf(sqlite3* db, int rc)
{
    const int osError = db ? sqlite3_system_errno(db) : 0;
    if (osError)
        return qt_error_string(osError);
    return QString::fromUtf8(sqlite3_errstr(rc));
}

// One connection, closed when leaving the scope.
struct Db {
    sqlite3* handle = nullptr;
    ~Db() { sqlite3_close_v2(handle); }
};

void removeCopy(const QString& path)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// Copies source into the new file part, page by page through SQLite, so that a
// database another program is writing is copied as of one transaction. Errors
// name the copy being made.
void copyPages(const QString& source, const QString& part, const QString& copy)
{
    Db from;
    int rc = sqlite3_open_v2(QFile::encodeName(source).constData(), &from.handle, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK)
        throw FileError(source, QStringLiteral("cannot be read for the backup: %1").arg(reasonOf(from.handle, rc)));
    Db to;
    rc = sqlite3_open_v2(QFile::encodeName(part).constData(), &to.handle, SQLITE_OPEN_READWRITE, nullptr);
    // The copy is deleted on any failure, so it needs no journal of its own.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(to.handle, "pragma journal_mode=off; pragma synchronous=off;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw FileError(copy, QStringLiteral("the backup cannot be written: %1").arg(reasonOf(to.handle, rc)));
    sqlite3_backup* backup = sqlite3_backup_init(to.handle, "main", from.handle, "main");
    if (!backup)
        throw FileError(copy, QStringLiteral("the backup cannot be written: %1").arg(reasonOf(to.handle, sqlite3_errcode(to.handle))));
    int waited = 0;
    do {
        rc = sqlite3_backup_step(backup, -1);
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && waited < kBusyWaitMs) {
            sqlite3_sleep(50);
            waited += 50;
        }
    } while ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && waited < kBusyWaitMs);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            throw FileError(source, QStringLiteral("cannot be backed up: another program keeps it locked"));
        if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT || rc == SQLITE_IOERR_READ || rc == SQLITE_IOERR_SHORT_READ)
            throw FileError(source, QStringLiteral("cannot be backed up: %1").arg(reasonOf(from.handle, rc)));
        throw FileError(copy, QStringLiteral("the backup cannot be written: %1").arg(reasonOf(to.handle, rc)));
    }
    rc = sqlite3_close(to.handle);
    to.handle = nullptr;
    if (rc != SQLITE_OK)
        throw FileError(copy, QStringLiteral("the backup cannot be written: %1").arg(QString::fromUtf8(sqlite3_errstr(rc))));
}

// Deletes the oldest copies of the database so that kKeptBackups are left,
// never the one just made. The copies' names sort by their time stamps.
void pruneCopies(const QFileInfo& database, const QString& keep)
{
    const QRegularExpression name(QStringLiteral("^%1\\.before-import-\\d{8}-\\d{6}\\.db$")
                                      .arg(QRegularExpression::escape(database.completeBaseName())));
    QDir dir = database.absoluteDir();
    QStringList copies;
    for (const QString& f : dir.entryList(QDir::Files, QDir::Name | QDir::Reversed))
        if (name.match(f).hasMatch() && dir.filePath(f) != keep)
            copies << f;
    for (int i = kKeptBackups - 1; i < copies.size(); ++i)
        QFile::remove(dir.filePath(copies.at(i)));
}

} // namespace

QString backupDatabase(const QString& databasePath, const QDateTime& now)
{
    const QFileInfo database(databasePath);
    if (!database.isFile())
        throw FileError(databasePath, QStringLiteral("cannot be backed up: the file does not exist"));
    const QString copy = database.absoluteDir().filePath(
        database.completeBaseName() + QStringLiteral(".before-import-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"))
        + QStringLiteral(".db"));
    // Written under another name and renamed when whole: a failed copy never
    // stands under a backup's name.
    const QString part = copy + QStringLiteral(".part");
    removeCopy(part);
    {
        QFile f(part);
        if (!f.open(QIODevice::WriteOnly))
            throw FileError(copy, QStringLiteral("the backup cannot be written: %1").arg(f.errorString()));
    }
    try {
        copyPages(database.absoluteFilePath(), part, copy);
    } catch (...) {
        removeCopy(part);
        throw;
    }
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(copy).constData()) != 0) {
        const int error = errno;
        removeCopy(part);
        throw FileError(copy, QStringLiteral("the backup cannot be written: %1").arg(qt_error_string(error)));
    }
    pruneCopies(database, copy);
    return copy;
}

} // namespace qm
