#include "backup.h"
#include "core/errors.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>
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

// The new file part, written from the start; every call is false with errno set
// on failure. Closed on leaving the scope when finish() was not reached.
class PartFile {
public:
    explicit PartFile(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644))
    {
    }
    ~PartFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;
    bool isOpen() const { return m_fd >= 0; }
    bool write(const unsigned char* data, qint64 size)
    {
        qint64 done = 0;
        while (done < size) {
            const ssize_t n = ::write(m_fd, data + done, size_t(size - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n == 0)
                    errno = ENOSPC;
                return false;
            }
            done += n;
        }
        return true;
    }
    bool finish()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Writes the bytes to the new file part; false with errno set on failure.
bool writeFile(const QString& part, const unsigned char* data, qint64 size)
{
    PartFile file(part);
    return file.isOpen() && file.write(data, size) && file.finish();
}

// Copies a database in write-ahead-log mode into the new file part with SQLite's
// online backup, which also takes the pages committed to the log. The pages go
// to an image in memory and reach the file in one write, not one write each.
// Errors name the copy.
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

// The first value a pragma on db gives, as text ("" when there is none).
QByteArray pragmaValue(sqlite3* db, const char* pragma)
{
    sqlite3_stmt* st = nullptr;
    QByteArray value;
    if (sqlite3_prepare_v2(db, pragma, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return value;
}

// Copies source into the new file part as of one transaction: under the engine's
// read lock, which no writer passes, its pages go to the file as they lie, read
// through the engine's own handle (a handle of our own, once closed, would drop
// every lock this process holds on the file). Page by page, the online backup
// was two to three times copying the file (import.backup_ratio). A database in
// write-ahead-log mode keeps committed pages outside the file: it goes through
// the online backup. Errors name the copy.
void copyDatabase(const QString& source, const QString& part, const QString& copy)
{
    Db from;
    int rc = sqlite3_open_v2(QFile::encodeName(source).constData(), &from.handle, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_busy_timeout(from.handle, kBusyWaitMs);
    if (rc != SQLITE_OK)
        throw FileError(source, QStringLiteral("cannot be read for the backup: %1").arg(reasonOf(from.handle, rc)));
    // The read lock, taken by the first read of the transaction.
    rc = sqlite3_exec(from.handle, "begin; select count(*) from sqlite_master;", nullptr, nullptr, nullptr);
    if (rc == SQLITE_BUSY)
        throw FileError(source, QStringLiteral("cannot be backed up: another program keeps it locked"));
    if (rc != SQLITE_OK)
        throw FileError(source, QStringLiteral("cannot be backed up: %1").arg(reasonOf(from.handle, rc)));
    if (pragmaValue(from.handle, "pragma journal_mode").compare("wal", Qt::CaseInsensitive) == 0) {
        sqlite3_exec(from.handle, "commit;", nullptr, nullptr, nullptr);
        copyPages(source, part, copy);
        return;
    }
    bool pagesRead = false, sizeRead = false;
    const sqlite3_int64 pages = pragmaValue(from.handle, "pragma page_count").toLongLong(&pagesRead);
    const sqlite3_int64 pageSize = pragmaValue(from.handle, "pragma page_size").toLongLong(&sizeRead);
    sqlite3_file* file = nullptr;
    if (!pagesRead || !sizeRead || pageSize <= 0
        || sqlite3_file_control(from.handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || !file->pMethods)
        throw FileError(source, QStringLiteral("cannot be backed up: %1").arg(reasonOf(from.handle, SQLITE_ERROR)));
    const sqlite3_int64 size = pages * pageSize;
    const auto writeFailed = [&copy] {
        return FileError(copy, QStringLiteral("the backup cannot be written: %1").arg(qt_error_string(errno)));
    };
    PartFile out(part);
    if (!out.isOpen())
        throw writeFailed();
    // In pieces that stay in the processor's cache between the read and the
    // write (import.backup_ratio).
    std::vector<unsigned char> piece(std::size_t(128) << 10);
    for (sqlite3_int64 at = 0; at < size; at += sqlite3_int64(piece.size())) {
        const int n = int(std::min<sqlite3_int64>(sqlite3_int64(piece.size()), size - at));
        rc = file->pMethods->xRead(file, piece.data(), n, at);
        if (rc != SQLITE_OK)
            throw FileError(source, QStringLiteral("cannot be backed up: %1").arg(reasonOf(from.handle, rc)));
        if (!out.write(piece.data(), n))
            throw writeFailed();
    }
    if (!out.finish())
        throw writeFailed();
    sqlite3_exec(from.handle, "commit;", nullptr, nullptr, nullptr);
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
        copyDatabase(database.absoluteFilePath(), part, copy);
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
