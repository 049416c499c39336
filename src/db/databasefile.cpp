#include "databasefile.h"
#include "core/errors.h"
#include "sqlite.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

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

    // Read-write where the file can be written: what a writer killed in the
    // middle of a change left in the journal is rolled back by the first read,
    // as every connection of the program would. A read-only connection cannot,
    // and would take that journal for a file it cannot read.
    const bool writable = info.isWritable() && QFileInfo(info.absolutePath()).isWritable();
    int rc = SQLITE_OK;
    QString engine;
    QStringList tables;
    try {
        Connection db(path, QString(), writable ? Connection::Access::ReadWrite : Connection::Access::ReadOnly);
        db.setBusyTimeout(0); // a writer at work is no fault of the file: the windows wait for it
        Statement st(db.handle(), QStringLiteral("select lower(name) from sqlite_master where type = 'table'"),
                     QString());
        while ((rc = st.step()) == SQLITE_ROW)
            tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
        else
            engine = QString::fromUtf8(sqlite3_errmsg(db.handle()));
    } catch (const DatabaseError& e) {
        rc = e.code();
        engine = e.engineMessage();
    }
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

QuickCheck::QuickCheck(const QString& path) : m_path(path) {}

QuickCheck::~QuickCheck() = default;

QString QuickCheck::run()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_interrupted)
            return {};
        try {
            m_db = std::make_unique<Connection>(m_path, QString(), Connection::Access::ReadOnly);
        } catch (const DatabaseError&) {
            return {}; // what keeps it from opening is told by the start-up check
        }
    }
    QStringList found;
    int rc = SQLITE_OK;
    QString engine;
    try {
        Statement st(m_db->handle(), QStringLiteral("pragma quick_check(3)"), QString());
        while ((rc = st.step()) == SQLITE_ROW) {
            const QString line = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
            if (line != QLatin1String("ok"))
                found << line.simplified();
        }
        engine = QString::fromUtf8(sqlite3_errmsg(m_db->handle()));
    } catch (const DatabaseError& e) {
        rc = e.code();
        engine = e.engineMessage();
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_db.reset();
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
        m_db->interrupt();
}

} // namespace qm
