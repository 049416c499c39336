// The live count at 180,000 articles. While a title criterion is typed key by
// key, the user-interface thread's time in the count's calls and handlers and
// the longest stall of its event loop stay small; and the count of a title
// criterion arrives within its statement's own time (on a connection of its
// own, the floor) plus the pause.
#include "benchutil.h"
#include "core/errors.h"
#include "db/sqlite.h"
#include "query/criteriabuilder.h"
#include "query/livecount.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <memory>
#include <sqlite3.h>

namespace {

double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Times every event the count's objects handle on this thread.
class TimingApp : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;
    QObject* watched = nullptr;
    double longestMs = 0;
    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!watched || (receiver != watched && receiver->parent() != watched))
            return QCoreApplication::notify(receiver, event);
        QElapsedTimer t;
        t.start();
        const bool r = QCoreApplication::notify(receiver, event);
        longestMs = std::max(longestMs, msSince(t));
        return r;
    }
};

// The floor: the count statement alone on an open connection of its own.
class DirectCount {
public:
    explicit DirectCount(const QString& path)
        : m_connection(path, QStringLiteral("floor"), qm::Connection::Access::ReadOnly), m_db(m_connection.handle())
    {
    }
    qint64 operator()(const QString& sql, const QString& value) const
    {
        sqlite3_stmt* st = nullptr;
        const QByteArray utf8 = sql.toUtf8(), v = value.toUtf8();
        sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &st, nullptr);
        sqlite3_bind_text(st, 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        const qint64 n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        return n;
    }

private:
    qm::Connection m_connection;
    sqlite3* m_db = nullptr;
};

// The longest gap between the ticks of a 1 ms timer, less the millisecond.
class StallProbe {
public:
    StallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, msSince(m_since) - 1.0);
            m_since.restart();
        });
    }
    void start()
    {
        m_longest = 0;
        m_since.start();
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        return m_longest;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    double m_longest = 0;
};

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    TimingApp app(argc, argv);
    const QString dbPath = qEnvironmentVariable("QM_BENCH_DB");
    if (dbPath.isEmpty() || !QFileInfo::exists(dbPath)) {
        std::fprintf(stderr, "QM_BENCH_DB does not name the benchmark database\n");
        return 2;
    }
    const QString statement =
        qm::countStatementPrefix() + qm::QueryOperator().clauseStart() + QStringLiteral(" AND  title like ?1");
    const QString typed = QStringLiteral("golden inkwell");
    bool ok = true;

    qm::LiveCount live;
    live.setDatabasePath(dbPath);
    app.watched = &live;
    qint64 lastCount = -1;
    int counts = 0, failures = 0;
    QObject::connect(&live, &qm::LiveCount::counted, [&](qint64 n) { lastCount = n, ++counts; });
    QObject::connect(&live, &qm::LiveCount::failed, [&] { ++failures; });

    // Idle event loop first: what the machine alone does to the stalls.
    StallProbe probe;
    probe.start();
    runFor(2000);
    const double idleStallMs = probe.stop();

    // Typing: some keys quicker than the pause, some after it (a count then
    // starts and the next key interrupts it).
    const int gaps[] = {110, 140, 320, 90, 180, 400, 120, 270, 60, 300};
    double longestCallMs = 0;
    probe.start();
    for (int i = 1; i <= typed.size(); ++i) {
        QElapsedTimer t;
        t.start();
        live.request(statement, {QLatin1Char('%') + typed.left(i) + QLatin1Char('%')});
        longestCallMs = std::max(longestCallMs, msSince(t));
        runFor(gaps[i % std::size(gaps)]);
    }
    runFor(live.pause() + 1500);
    const double typingStallMs = probe.stop();
    const DirectCount directCount(dbPath);
    const qint64 expected = directCount(statement, QLatin1Char('%') + typed + QLatin1Char('%'));
    std::printf("# %d counts shown while typing %d keys, %d failed; last %lld, expected %lld\n", counts,
                int(typed.size()), failures, lastCount, expected);
    ok &= lastCount == expected && failures == 0;
    qmbench::info("query.live_longest_call_ms", longestCallMs, "ms");
    qmbench::info("query.live_longest_handler_ms", app.longestMs, "ms");
    qmbench::info("query.live_typing_stall_ms", typingStallMs, "ms");
    qmbench::info("query.live_idle_stall_ms", idleStallMs, "ms");
    ok &= qmbench::figure("query.live_block_ms", std::max({longestCallMs, app.longestMs, typingStallMs}), 20);

    // One criterion counted after the pause, against its statement alone; the
    // two take turns and the best of each counts.
    const QString value = QStringLiteral("%inkwell%");
    double floorMs = 1e300, liveMs = 1e300;
    for (int i = 0; i < 9; ++i) {
        QElapsedTimer t;
        t.start();
        directCount(statement, value);
        floorMs = std::min(floorMs, msSince(t));

        QEventLoop loop;
        const auto done = QObject::connect(&live, &qm::LiveCount::counted, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        t.restart();
        live.request(statement, {value});
        loop.exec();
        liveMs = std::min(liveMs, msSince(t) - live.pause());
        QObject::disconnect(done);
    }
    qmbench::info("query.live_count_floor_ms", floorMs, "ms");
    qmbench::info("query.live_count_after_pause_ms", liveMs, "ms");
    ok &= qmbench::figure("query.live_count_ratio", liveMs / floorMs, 1.5);
    return ok ? 0 : 1;
}
