// The Find box on the 180,000-article database:
// - search.quick_ratio: a search through the window (Enter in the box: log,
//   both record sets, displays) against its own two statements stepped with the
//   C API, the count and the first 100 matches in their order;
// - search.like_speedup: the same words as "like" over the same six fields of
//   the view (the count and the first 100 rows), over the window's search;
// - search.keystroke_block_ms: the longest time the event loop could not answer
//   (a heartbeat timer) while a 12-character search is typed a key at a time,
//   each key's matches shown before the next;
// - search.index_build_ratio: the index built as the program builds it on a
//   copy of the database without it, against one bare insert … select of the
//   same rows; search.index_mb: what the index adds to the database.
#include "benchutil.h"
#include "failingdialogs.h"
#include "heartbeat.h"
#include "db/searchindex.h"
#include "db/sqlite.h"
#include "db/recordset.h"
#include "query/quicksearch.h"
#include "query/tv_qm_idx_query_g.h"
#include "widgets/dialogs.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <stdexcept>

namespace {


// Steps a statement to at most rows rows (all with -1), reading every column as text.
std::size_t step(sqlite3* db, const QString& sql, const QStringList& params, int rows = -1)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    for (int i = 0; i < params.size(); ++i) {
        const QByteArray v = params.at(i).toUtf8();
        sqlite3_bind_text(st, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }
    std::size_t bytes = 1;
    const int columns = sqlite3_column_count(st);
    for (int r = 0; (rows < 0 || r < rows) && sqlite3_step(st) == SQLITE_ROW; ++r)
        for (int c = 0; c < columns; ++c)
            if (sqlite3_column_text(st, c))
                bytes += std::size_t(sqlite3_column_bytes(st, c));
    sqlite3_finalize(st);
    return bytes;
}

void exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error(text);
    }
}

qint64 usedBytes(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "select (select page_count from pragma_page_count) - (select freelist_count from "
                       "pragma_freelist_count), (select page_size from pragma_page_size)",
                       -1, &st, nullptr);
    qint64 bytes = 0;
    if (sqlite3_step(st) == SQLITE_ROW)
        bytes = sqlite3_column_int64(st, 0) * sqlite3_column_int64(st, 1);
    sqlite3_finalize(st);
    return bytes;
}

// A copy of the database without the index, as every database made before it.
QString oldCopy(const QString& from, const QString& dir, const QString& name)
{
    const QString path = dir + QLatin1Char('/') + name;
    QFile::remove(path);
    if (!QFile::copy(from, path))
        throw std::runtime_error("cannot copy the benchmark database");
    qm::Connection c(path, QStringLiteral("bench"));
    QString drops;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(c.handle(),
                       "select 'drop trigger ' || name || ';' from sqlite_master where type = 'trigger' and name "
                       "like 'qm_search%'",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        drops += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    drops += QStringLiteral(
        "drop table if exists qm_search; drop view if exists qm_search_source; drop index if exists "
        "qm_search_author_refs; drop index if exists qm_search_category_refs; vacuum;");
    exec(c.handle(), drops.toUtf8().constData());
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString dbPath = qmbench::enterBenchDatabase();
    if (dbPath.isEmpty())
        return 2;
    const bool hadLog = QFileInfo::exists(QStringLiteral("SQL_Queries_QM.log"));
    qmbench::FailingDialogs dialogs;
    qm::setDialogs(&dialogs);
    bool ok = true;

    {
        qm::Connection check(dbPath, QStringLiteral("bench"), qm::Connection::Access::ReadOnly);
        if (!qm::searchindex::exists(check.handle())) {
            std::fprintf(stderr, "the benchmark database has no search index: remove %s to have it made anew\n",
                         qPrintable(dbPath));
            return 2;
        }
    }

    auto* w = new Tv_qm_idx_query_g;
    v_qm_idx_query_g = w;
    w->showWindow();
    auto* box = w->control<QLineEdit>(QStringLiteral("E_quick_search"));
    auto* found = w->control<QLineEdit>(QStringLiteral("DBE_records_found"));
    qm::Connection floor(dbPath, QStringLiteral("floor"), qm::Connection::Access::ReadOnly);

    // An author's name and the start of a word, as a user types them.
    const QString words = QStringLiteral("merriwether ink");
    const qm::QuickSearch search = qm::parseQuickSearch(words);
    // The same words each time, typed alike twice over (a second blank between
    // them), so that the box runs them anew rather than keep what it shows.
    bool second = false;
    // Until the count and the first 100 matches (all, when fewer) are in.
    auto runInWindow = [&] {
        second = !second;
        box->setText(second ? words : QString(words).replace(QLatin1Char(' '), QStringLiteral("  ")));
        w->RunQuickSearch();
        qm::RecordSet* rows = w->Sqlite3DS_v_qm_idx;
        qm::RecordSet* count = w->Sqlite3DS_v_qm_idx_count;
        while (count->loading() || (rows->loading() && rows->rowCount() < 100))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    std::size_t sink = 0;
    auto stepFloor = [&] {
        sink += step(floor.handle(), search.query.boundCountStatement, search.query.params);
        sink += step(floor.handle(), search.query.boundDataStatement, search.query.params, 100);
    };
    // The same words as "contains" over the six fields the index holds.
    QStringList likeTerms, likeParams;
    for (const QString& word : words.split(QLatin1Char(' '))) {
        QStringList fields;
        for (const char* f : {"title", "author_name", "category", "notes", "periodicity", "date"}) {
            fields << QStringLiteral("%1 like ?").arg(QLatin1String(f));
            likeParams << QLatin1Char('%') + word + QLatin1Char('%');
        }
        likeTerms << QLatin1Char('(') + fields.join(QStringLiteral(" or ")) + QLatin1Char(')');
    }
    const QString likeWhere = QStringLiteral(" where ") + likeTerms.join(QStringLiteral(" and "));
    auto stepLike = [&] {
        sink += step(floor.handle(), QStringLiteral("select count(*) from v_qm_idx") + likeWhere, likeParams);
        sink += step(floor.handle(), QStringLiteral("select * from v_qm_idx") + likeWhere, likeParams, 100);
    };
    // Taking turns, so that a busy moment of the machine falls on all alike; the best run of each counts.
    double windowSeconds = 1e300, floorSeconds = 1e300, likeSeconds = 1e300;
    for (int i = 0; i < 8; ++i) {
        windowSeconds = std::min(windowSeconds, qmbench::bestSeconds(1, runInWindow));
        floorSeconds = std::min(floorSeconds, qmbench::bestSeconds(1, stepFloor));
        if (i < 3)
            likeSeconds = std::min(likeSeconds, qmbench::bestSeconds(1, stepLike));
    }
    qmbench::waitUntilRead({w->Sqlite3DS_v_qm_idx, w->Sqlite3DS_v_qm_idx_count});
    const int matches = w->Sqlite3DS_v_qm_idx->rowCount();
    std::printf("# search: \"%s\" finds %d articles, count %s\n", qPrintable(words), matches,
                qPrintable(found->text()));
    if (found->text() != QString::number(matches) || matches == 0 || sink == 0) {
        std::fprintf(stderr, "search: the count %s disagrees with %d rows\n", qPrintable(found->text()), matches);
        ok = false;
    }
    ok &= qmbench::figure("search.quick_ratio", windowSeconds / floorSeconds, 1.5);
    std::printf("search.like_speedup: %.3f (bound >= 20)\n", likeSeconds / windowSeconds);
    ok &= likeSeconds / windowSeconds >= 20;
    qmbench::info("search.window_seconds", windowSeconds, "s");
    qmbench::info("search.floor_seconds", floorSeconds, "s");
    qmbench::info("search.like_seconds", likeSeconds, "s");

    // Typed a key at a time, each key's matches shown before the next.
    w->ClearQuickSearch();
    box->setFocus();
    const QString typed = QStringLiteral("golden quill");
    qmbench::Heartbeat heartbeat;
    double longest = 0;
    for (QChar key : typed) {
        heartbeat.start();
        QTest::keyClicks(box, QString(key));
        // The pause, the search and its rows, in an event loop that runs the
        // heartbeat on time (QTest::qWait sleeps 10 ms between its rounds of
        // events, which the heartbeat counted as the window being held).
        QEventLoop pause;
        QTimer::singleShot(250, &pause, &QEventLoop::quit);
        pause.exec();
        longest = std::max(longest, heartbeat.stopMs());
    }
    std::printf("# search: \"%s\" typed, %s articles shown\n", qPrintable(typed), qPrintable(found->text()));
    ok &= qmbench::figure("search.keystroke_block_ms", longest, 20);
    w->closeRecordSets();
    delete w;
    v_qm_idx_query_g = nullptr;

    // The index built on databases made before it.
    QTemporaryDir dir(QFileInfo(dbPath).absolutePath() + QStringLiteral("/search-XXXXXX"));
    const QString bare = oldCopy(dbPath, dir.path(), QStringLiteral("bare.db"));
    const QString built = oldCopy(dbPath, dir.path(), QStringLiteral("built.db"));
    double bareSeconds = 0, buildSeconds = 0;
    qint64 before = 0, after = 0, fileBefore = QFileInfo(built).size();
    {
        qm::Connection c(bare, QStringLiteral("bench"));
        const QStringList schema = qm::searchindex::schemaStatements();
        exec(c.handle(), schema.at(0).toUtf8().constData());
        exec(c.handle(), schema.at(1).toUtf8().constData());
        bareSeconds = qmbench::bestSeconds(1, [&] {
            exec(c.handle(),
                 "insert into qm_search(rowid, title, author_name, category, notes, periodicity, date) "
                 "select pk_qm_idx, title, author_name, category, notes, periodicity, date from "
                 "qm_search_source");
        });
    }
    {
        qm::Connection c(built, QStringLiteral("bench"));
        before = usedBytes(c.handle());
        buildSeconds = qmbench::bestSeconds(1, [&] { qm::searchindex::build(c.handle(), {}); });
        after = usedBytes(c.handle());
    }
    ok &= qmbench::figure("search.index_build_ratio", buildSeconds / bareSeconds, 1.5);
    ok &= qmbench::figure("search.index_mb", double(after - before) / (1024.0 * 1024.0), 25);
    qmbench::info("search.index_build_seconds", buildSeconds, "s");
    qmbench::info("search.index_file_growth_mb", double(QFileInfo(built).size() - fileBefore) / (1024.0 * 1024.0),
                  "MB");

    ok &= dialogs.shown == 0;
    qm::setDialogs(nullptr);
    if (!hadLog)
        QFile::remove(QStringLiteral("SQL_Queries_QM.log"));
    return ok ? 0 : 1;
}
