#include "databasefile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <sqlite3.h>

namespace qm {

namespace {

// The tables the windows open; the first one missing names a foreign file.
const char* const kIndexTables[] = {"qm_idx", "authors", "categories", "cross_issue_date"};

QString notIndex(const QString& path, const QString& why)
{
    return QStringLiteral("%1: not a Quillmakers index database: %2").arg(QDir::toNativeSeparators(path), why);
}

QString damaged(const QString& path, const QString& found)
{
    return QStringLiteral(
               "%1: the index is damaged (%2). Restore a backup copy of it: the import saves one "
               "before it writes, as QM_idx.before-import-<date>-<time>.db in the same folder.")
        .arg(QDir::toNativeSeparators(path), found);
}

// A read-only connection that never creates the file.
sqlite3* openForReading(const QString& path, int* rc)
{
    sqlite3* db = nullptr;
    *rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    return db;
}

bool isDamage(int rc)
{
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

} // namespace

DatabaseFileCheck inspectDatabaseFile(const QString& path)
{
    DatabaseFileCheck check;
    const QFileInfo info(path);
    if (!info.exists())
        return check;
    if (info.size() == 0) {
        check.unusable = notIndex(path, QStringLiteral("the file is empty"));
        return check;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        check.unusable =
            QStringLiteral("%1: the index cannot be read: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return check;
    }
    static const QByteArray kMagic("SQLite format 3\0", 16);
    if (file.read(16) != kMagic) {
        check.unusable = notIndex(path, QStringLiteral("it is not an SQLite database file"));
        return check;
    }
    file.close();

    int rc = SQLITE_OK;
    sqlite3* db = openForReading(path, &rc);
    QStringList tables;
    if (rc == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        rc = sqlite3_prepare_v2(db, "select lower(name) from sqlite_master where type = 'table'", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            if (rc == SQLITE_DONE)
                rc = SQLITE_OK;
        }
        sqlite3_finalize(st);
    }
    const QString engine = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    if (isDamage(rc)) {
        check.unusable = damaged(path, engine);
        return check;
    }
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        return check; // another program is writing: the windows wait for it as usual
    if (rc != SQLITE_OK) {
        check.unusable = QStringLiteral("%1: the index cannot be read: %2").arg(QDir::toNativeSeparators(path), engine);
        return check;
    }
    for (const char* table : kIndexTables)
        if (!tables.contains(QLatin1String(table))) {
            check.unusable = notIndex(path, QStringLiteral("it has no table %1").arg(QLatin1String(table)));
            return check;
        }

    // The engine writes a journal beside the file: the folder must take new files too.
    if (!info.isWritable())
        check.readOnly =
            QStringLiteral("%1: the index is read-only: changes cannot be saved (the file cannot be written).")
                .arg(QDir::toNativeSeparators(path));
    else if (!QFileInfo(info.absolutePath()).isWritable())
        check.readOnly =
            QStringLiteral("%1: the index is read-only: changes cannot be saved (its folder cannot be written).")
                .arg(QDir::toNativeSeparators(path));
    return check;
}

QString QuickCheck::run()
{
    int rc = SQLITE_OK;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_interrupted)
            return {};
        m_db = openForReading(m_path, &rc);
        if (rc != SQLITE_OK) {
            sqlite3_close_v2(m_db);
            m_db = nullptr;
            return {}; // what keeps it from opening is told by the start-up check
        }
        sqlite3_busy_timeout(m_db, 5000);
    }
    QStringList found;
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(m_db, "pragma quick_check(3)", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const QString line = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            if (line != QLatin1String("ok"))
                found << line.simplified();
        }
    }
    const QString engine = QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_finalize(st);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    if (found.isEmpty() && isDamage(rc))
        found << engine;
    if (found.isEmpty())
        return {}; // healthy, stopped, or busy: nothing to tell
    return damaged(m_path, QStringLiteral("the quick check found: %1").arg(found.join(QLatin1String("; "))));
}

void QuickCheck::interrupt()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_interrupted = true;
    if (m_db)
        sqlite3_interrupt(m_db);
}

} // namespace qm
