#include "backup.h"
#include "core/errors.h"
#include "sqlite.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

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

// The names of the database's copies: the time stamp, then the number of a later
// copy made in the same second ("-2", "-3", ...).
QString copyPattern(const QFileInfo& database)
{
    return QStringLiteral("^%1\\.before-import-(\\d{8}-\\d{6})(?:-(\\d{1,9}))?\\.db")
        .arg(QRegularExpression::escape(database.completeBaseName()));
}

// Parts of copies that a backup ended by a kill left behind, each as large as the
// database.
void removeLeftovers(const QFileInfo& database)
{
    const QRegularExpression part(copyPattern(database) + QStringLiteral("\\.part$"));
    const QDir dir = database.absoluteDir();
    for (const QString& f : dir.entryList(QDir::Files | QDir::Hidden))
        if (part.match(f).hasMatch())
            QFile::remove(dir.filePath(f));
}

// Copies source into the new file part with SQLite's online backup: one step
// under one read lock, so the copy is the database as of one transaction (with
// what a write-ahead log holds), whatever other connections do meanwhile.
// Errors name the file at fault.
void copyDatabase(const QString& source, const QString& part, const QString& copy)
{
    std::unique_ptr<Connection> from, to;
    int rc = SQLITE_OK;
    try {
        from = std::make_unique<Connection>(source, QString(), Connection::Access::ReadOnly);
        // Pages read from the mapped file rather than copied in by a read each.
        rc = sqlite3_exec(from->handle(), "pragma mmap_size=1073741824;", nullptr, nullptr, nullptr);
    } catch (const DatabaseError& e) {
        throw FileError(source, QStringLiteral("cannot be read for the backup: %1").arg(e.engineMessage()));
    }
    if (rc != SQLITE_OK)
        throw FileError(source,
                        QStringLiteral("cannot be read for the backup: %1").arg(reasonOf(from->handle(), rc)));
    try {
        to = std::make_unique<Connection>(part, QString());
        // The part is deleted on any failure, so it needs no journal of its own;
        // a small cache sends the pages on to the file as they come.
        rc = sqlite3_exec(to->handle(), "pragma journal_mode=off; pragma synchronous=off; pragma cache_size=16;",
                          nullptr, nullptr, nullptr);
    } catch (const DatabaseError& e) {
        throw FileError(copy, QStringLiteral("the backup cannot be written: %1").arg(e.engineMessage()));
    }
    if (rc != SQLITE_OK)
        throw FileError(copy, QStringLiteral("the backup cannot be written: %1").arg(reasonOf(to->handle(), rc)));
    sqlite3_backup* backup = sqlite3_backup_init(to->handle(), "main", from->handle(), "main");
    if (!backup)
        throw FileError(copy, QStringLiteral("the backup cannot be written: %1")
                                  .arg(reasonOf(to->handle(), sqlite3_errcode(to->handle()))));
    int waited = 0;
    while (((rc = sqlite3_backup_step(backup, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) && waited < kBusyWaitMs) {
        sqlite3_sleep(50);
        waited += 50;
    }
    sqlite3_backup_finish(backup);
    if (rc == SQLITE_DONE)
        return;
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        throw FileError(source, QStringLiteral("cannot be backed up: another program keeps it locked"));
    const int primary = rc & 0xff;
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || rc == SQLITE_IOERR_READ
        || rc == SQLITE_IOERR_SHORT_READ)
        throw FileError(source, QStringLiteral("cannot be backed up: %1").arg(reasonOf(from->handle(), rc)));
    throw FileError(copy, QStringLiteral("the backup cannot be written: %1").arg(reasonOf(to->handle(), rc)));
}

// Deletes the oldest copies of the database so that kKeptBackups are left,
// never the one just made. Copies go by their time stamps, those of one second
// by their numbers.
void pruneCopies(const QFileInfo& database, const QString& keep)
{
    const QRegularExpression name(copyPattern(database) + QLatin1Char('$'));
    struct Copy {
        QString stamp;
        int number;
        QString file;
    };
    const QDir dir = database.absoluteDir();
    std::vector<Copy> copies;
    for (const QString& f : dir.entryList(QDir::Files)) {
        const QRegularExpressionMatch m = name.match(f);
        if (m.hasMatch() && dir.filePath(f) != keep)
            copies.push_back({m.captured(1), m.captured(2).isEmpty() ? 1 : m.captured(2).toInt(), f});
    }
    std::sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) {
        return a.stamp != b.stamp ? a.stamp > b.stamp : a.number > b.number;
    });
    for (std::size_t i = kKeptBackups - 1; i < copies.size(); ++i)
        QFile::remove(dir.filePath(copies[i].file));
}

} // namespace

QString backupDatabase(const QString& databasePath, const QDateTime& now)
{
    const QFileInfo database(databasePath);
    if (!database.isFile())
        throw FileError(databasePath, QStringLiteral("cannot be backed up: the file does not exist"));
    removeLeftovers(database);
    // Written under another name and renamed when whole: a failed copy never
    // stands under a backup's name. A name taken by a copy made in the same
    // second gives the next number; anything else in the way fails the rename.
    const QString stem = database.absoluteDir().filePath(database.completeBaseName() + QStringLiteral(".before-import-")
                                                         + now.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString copy;
    QString part;
    for (int number = 1;; ++number) {
        copy = stem + (number > 1 ? QStringLiteral("-%1.db").arg(number) : QStringLiteral(".db"));
        part = copy + QStringLiteral(".part");
        if (QFileInfo(copy).isFile())
            continue;
        QFile f(part);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            break;
        if (!QFileInfo::exists(part))
            throw FileError(copy, QStringLiteral("the backup cannot be written: %1").arg(f.errorString()));
    }
    try {
        copyDatabase(database.absoluteFilePath(), part, copy);
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(copy).constData()) != 0) {
        const int error = errno;
        QFile::remove(part);
        throw FileError(copy, QStringLiteral("the backup cannot be written: %1").arg(qt_error_string(error)));
    }
    pruneCopies(database, copy);
    return copy;
}

} // namespace qm
