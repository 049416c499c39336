/*
 * Builds small SQLite databases for the tests from the program's schema and reads them back for
 * comparison. Creating a database and removing its search index both come down to one script run
 * by exec, which opens a writable connection of its own and closes it again. The reading functions
 * go through a read-only qm::Connection made for the call, so no handle is shared between calls.
 * Engine errors are thrown as std::runtime_error, except while a database is created, where they
 * are recorded as a failure of the running test.
 */
#include "fixturedb.h"
#include "db/sqlite.h"
#include "db/textfold.h"
#include <QFile>
#include <QtTest>
#include <sqlite3.h>
#include <stdexcept>

namespace fixture {

void exec(const QString& dbPath, const QString& sql)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed all
        // the same; closing a null handle does nothing.
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + dbPath.toStdString());
    }
    // The windows under test read in the background (rows, live counts) and write
    // their recent queries: a change made meanwhile waits its turn, as another
    // program's would.
    sqlite3_busy_timeout(db, 5000);
    char* err = nullptr;
    // sqlite3_exec runs the statements of the text one after another and stops at the first that
    // fails. Its message is allocated by SQLite, so it is copied before sqlite3_free releases it.
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "error";
        sqlite3_free(err);
        sqlite3_close(db);
        throw std::runtime_error(msg + " in: " + sql.toStdString());
    }
    sqlite3_close(db);
}

QString scalar(const QString& dbPath, const QString& sql)
{
    const qm::Connection connection(dbPath, QStringLiteral("fixture"), qm::Connection::Access::ReadOnly);
    sqlite3* db = connection.handle();
    sqlite3_stmt* st = nullptr;
    QString out;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
        out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

qint64 countBound(const QString& dbPath, const QString& sql, const QStringList& params)
{
    const qm::Connection connection(dbPath, QStringLiteral("fixture"), qm::Connection::Access::ReadOnly);
    sqlite3* h = connection.handle();
    // Must come before the statement is prepared, because SQLite looks up function names at that
    // point.
    qm::registerFoldFunction(h);
    sqlite3_stmt* st = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(h, utf8.constData(), int(utf8.size()), &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string(sqlite3_errmsg(h)) + " in: " + sql.toStdString());
    for (int i = 0; i < params.size(); ++i) {
        const QByteArray v = params.at(i).toUtf8();
        // Parameters are numbered from 1. SQLITE_TRANSIENT makes SQLite take its own copy, which
        // is needed because v is gone after this turn of the loop while the statement runs later.
        sqlite3_bind_text(st, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }
    const int rc = sqlite3_step(st);
    const qint64 n = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    // Copied before the finalize, as the text behind sqlite3_errmsg may change with the next call.
    // The statement is released before the throw, and the -1 above is never returned.
    const std::string msg = sqlite3_errmsg(h);
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW)
        throw std::runtime_error("count statement failed: " + msg);
    return n;
}

QString createDatabase(const QString& dir, const QStringList& statements)
{
    const QString path = dir + QStringLiteral("/QM_idx.db");
    // A database left from an earlier call would already hold the tables that the schema creates.
    QFile::remove(path);
    QFile schema(QStringLiteral(QM_SCHEMA_SQL));
    if (!schema.open(QIODevice::ReadOnly)) {
        // The QFAIL macro ends in a plain return, which a function with a result cannot use. qFail
        // records the failure but does not stop the calling test, which still gets the path.
        QTest::qFail("cannot read schema.sql", __FILE__, __LINE__);
        return path;
    }
    try {
        // One connection and one transaction: a test database in a few milliseconds.
        QString script = QStringLiteral("pragma synchronous=off;\nbegin;\n") + QString::fromUtf8(schema.readAll());
        // The separator goes in front of each statement, so callers pass them without a semicolon;
        // an empty statement between two semicolons does no harm. If one fails, the commit is not
        // reached, and closing the connection rolls back schema and rows together.
        for (const QString& s : statements)
            script += QStringLiteral(";\n") + s;
        exec(path, script + QStringLiteral(";\ncommit;"));
    } catch (const std::exception& e) {
        QTest::qFail(e.what(), __FILE__, __LINE__);
    }
    return path;
}

void dropSearchIndex(const QString& dbPath)
{
    // Builds one text such as "drop trigger a;drop trigger b" from the names in the database. The
    // triggers go first, as one left behind could still refer to the dropped table. With no
    // triggers the text is empty, and the script below just starts with a semicolon.
    const QString triggers =
        scalar(dbPath,
               "select group_concat('drop trigger ' || name, ';') from sqlite_master where type = 'trigger' "
               "and name like 'qm_search%'");
    exec(dbPath, triggers
                     + QStringLiteral(";drop table qm_search;drop view qm_search_source;drop index "
                                      "qm_search_author_refs;drop index qm_search_category_refs;"));
}

// Articles 2 and 3 share a title and differ in their part, 1 and 2. Issue numbers run on across
// volumes, so volume 2 starts with issue 3. Article 6 holds % and _, the wildcards of LIKE, and
// other rows hold single and double quotes.
QStringList sampleRows()
{
    return {
        "insert into cross_issue_date values (1, 1, 1950, 1, 'January 1950', 'monthly', NULL)",
        "insert into cross_issue_date values (2, 1, 1950, 2, 'February 1950', 'monthly', 'Special issue')",
        "insert into cross_issue_date values (3, 2, 1951, 3, 'January 1951', 'monthly', NULL)",
        "insert into cross_issue_date values (4, 2, 1951, 4, 'February 1951', 'bimonthly', NULL)",
        "insert into authors values (1, 'Agnes Ashdown', NULL)",
        "insert into authors values (2, 'Bertram O''Brannagh', 'Irish spelling')",
        "insert into authors values (3, 'Cordelia Carrow and Dorian Dunmore', NULL)",
        "insert into categories values (1, 'Fountain pens', NULL)",
        "insert into categories values (2, 'Collector''s corner', 'Regular column')",
        "insert into categories values (3, 'Inks and pigments', NULL)",
        "insert into qm_idx values (1, 1, 1, 3, 1, 'The golden nib', NULL, 1, NULL)",
        "insert into qm_idx values (2, 1, 1, 7, 2, 'My grandfather''s inkwell', 1, 2, 'With drawings.')",
        "insert into qm_idx values (3, 1, 2, 5, 2, 'My grandfather''s inkwell', 2, 2, NULL)",
        "insert into qm_idx values (4, 2, 3, 2, 3, 'The \"Silver Wren\" revisited', NULL, 3, 'The \"long\" version.')",
        "insert into qm_idx values (5, 2, 4, 9, 1, 'Steam-bent quills', NULL, 1, NULL)",
        "insert into qm_idx values (6, 2, 4, 12, 3, 'Iron gall ink: 100% safe?', NULL, 3, 'See also_the letters "
        "page.')",
    };
}

QString dumpIndexTables(const QString& dbPath)
{
    const qm::Connection connection(dbPath, QStringLiteral("fixture"), qm::Connection::Access::ReadOnly);
    sqlite3* db = connection.handle();
    QString out;
    for (const char* table : {"qm_idx", "authors", "categories", "cross_issue_date"}) {
        out += scalar(dbPath, QStringLiteral("select sql from sqlite_master where name = '%1'").arg(QLatin1String(table)))
               + QLatin1Char('\n');
        QStringList columns;
        sqlite3_stmt* st = nullptr;
        // The column names are read from the database, so the dump follows the schema. Two columns
        // a and b become quote("a") || ',' || quote("b"), which gives each row as a single text.
        // Without quote() one NULL would turn the whole joined row into NULL, and the number 1
        // would look like the text '1'.
        const QByteArray info = QStringLiteral("select name from pragma_table_info('%1') order by cid")
                                    .arg(QLatin1String(table))
                                    .toUtf8();
        sqlite3_prepare_v2(db, info.constData(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            columns << QStringLiteral("quote(\"%1\")")
                           .arg(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
        sqlite3_finalize(st);
        const QByteArray rows = QStringLiteral("select %1 from %2 order by rowid")
                                    .arg(columns.join(QStringLiteral(" || ',' || ")), QLatin1String(table))
                                    .toUtf8();
        if (sqlite3_prepare_v2(db, rows.constData(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        while (sqlite3_step(st) == SQLITE_ROW)
            out += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + QLatin1Char('\n');
        sqlite3_finalize(st);
    }
    return out;
}

} // namespace fixture
