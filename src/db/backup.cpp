#include "backup.h"
#include "errors.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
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
    QFile::remove(path);
}

// Writes the bytes to the new file part; false with errno set on failure.
bool writeFile(const QString& part, const unsigned char* data, qint64 size)
{
    const int fd = ::open(QFile::encodeName(part).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            errno = error;
            return false;
        }
        done += n;
    }
    return ::close(fd) == 0;
}

// Copies source into the new file part with SQLite's online backup, so that a
// database another program is writing is copied as of one transaction. The
// pages go to an image in memory first and reach the file in one write: page by
// page, the file system's cost per write would make the backup several times
// slower than copying the file (import.backup_ratio). Errors name the copy.
void copyPages(const QString& source, const QString& part, const QString& copy)
{
    Db from;
    int rc = sqlite3_open_v2(QFile::encodeName(source).constData(), &from.handle, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(from.handle, "pragma mmap_size=1073741824;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw FileError(source, QStringLiteral("cannot be read for the backup: %1").arg(reasonOf(from.handle, rc)));
    Db image;
    rc = sqlite3_open_v2(":memory:", &image.handle, SQLITE_OPEN_READWRITE, nullptr);
    // Room for the whole database at once, so the image never moves while it grows.
    const sqlite3_int64 room = QFileInfo(source).size() + (sqlite3_int64(1) << 20);
    auto* buffer = static_cast<unsigned char*>(rc == SQLITE_OK ? sqlite3_malloc64(sqlite3_uint64(room)) : nullptr);
    if (!buffer)
        throw FileError(source, QStringLiteral("cannot be backed up: not enough memory"));
    rc = sqlite3_deserialize(image.handle, "main", buffer, 0, room,
                             SQLITE_DESERIALIZE_RESIZEABLE | SQLITE_DESERIALIZE_FREEONCLOSE);
    // Pages straight into the image rather than through a large page cache
    // (import.backup_ratio).
    if (rc == SQLITE_OK)
        rc =
            sqlite3_exec(image.handle, "pragma cache_size=16; pragma mmap_size=1073741824;", nullptr, nullptr, nullptr);
    sqlite3_backup* backup = rc == SQLITE_OK ? sqlite3_backup_init(image.handle, "main", from.handle, "main") : nullptr;
    if (!backup)
        throw FileError(source,
                        QStringLiteral("cannot be backed up: %1").arg(reasonOf(image.handle, rc ? rc : SQLITE_NOMEM)));
    int waited = 0;
    do {
        rc = sqlite3_backup_step(backup, -1);
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && waited < kBusyWaitMs) {
            sqlite3_sleep(50);
            waited += 50;
        }
    } while ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && waited < kBusyWaitMs);
    sqlite3_backup_finish(backup);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        throw FileError(source, QStringLiteral("cannot be backed up: another program keeps it locked"));
    if (rc != SQLITE_DONE)
        throw FileError(source, QStringLiteral("cannot be backed up: %1").arg(reasonOf(from.handle, rc)));
    sqlite3_int64 size = 0;
    const unsigned char* bytes = sqlite3_serialize(image.handle, "main", &size, SQLITE_SERIALIZE_NOCOPY);
    if (!bytes)
        throw FileError(source, QStringLiteral("cannot be backed up: not enough memory"));
    if (!writeFile(part, bytes, size))
        throw FileError(copy, QStringLiteral("the backup cannot be written: %1").arg(qt_error_string(errno)));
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
    const QString copy =
        database.absoluteDir().filePath(database.completeBaseName() + QStringLiteral(".before-import-")
                                        + now.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".db"));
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
