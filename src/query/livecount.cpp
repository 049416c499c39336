#include "livecount.h"
#include "db/countwords.h"
#include "core/errors.h"
#include "db/sqlite.h"
#include "db/textfold.h"
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace qm {

namespace {

struct Job {
    quint64 generation = 0;
    QString path;
    QString statement;
    QStringList params;
};

enum class Outcome { Counted, Interrupted, Failed };

// A writer holding the file should not hold the count back long: a count that
// cannot read soon enough is simply not shown.
constexpr int kBusyTimeoutMs = 200;

} // namespace

// The counting thread and its connection. The user-interface thread only takes
// the mutex for a moment: to hand over a job, or to interrupt the connection.
class LiveCountWorker {
public:
    explicit LiveCountWorker(LiveCount* owner) : m_owner(owner), m_thread([this] { run(); }) {}

    ~LiveCountWorker()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
            if (m_db && m_running)
                m_db->interrupt();
        }
        m_wake.notify_one();
        m_thread.join();
        closeConnection();
    }

    void post(Job job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_pending = std::move(job);
        }
        m_wake.notify_one();
    }

    // Everything older than generation is of no use any more.
    void supersede(quint64 generation)
    {
        std::lock_guard lock(m_mutex);
        m_latest = generation;
        if (m_pending && m_pending->generation < generation)
            m_pending.reset();
        if (m_db && m_running && m_running < generation)
            m_db->interrupt();
    }

private:
    void run()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stop || m_pending; });
                if (m_stop)
                    return;
                job = std::move(*m_pending);
                m_pending.reset();
                m_running = job.generation;
            }
            qint64 matches = 0;
            const Outcome outcome = count(job, matches);
            bool retry = false;
            {
                std::lock_guard lock(m_mutex);
                m_running = 0;
                // An interrupt meant for an older count can reach a newer one
                // that started in the same instant: that one is counted again.
                retry = outcome == Outcome::Interrupted && job.generation == m_latest && !m_pending && !m_stop;
                if (retry)
                    m_pending = job;
            }
            if (retry || outcome == Outcome::Interrupted)
                continue;
            const bool ok = outcome == Outcome::Counted;
            LiveCount* owner = m_owner;
            const quint64 generation = job.generation;
            QMetaObject::invokeMethod(
                owner, [owner, generation, ok, matches] { owner->deliver(generation, ok, matches); },
                Qt::QueuedConnection);
        }
    }

    Outcome count(const Job& job, qint64& matches)
    {
        try {
            if (!m_db || job.path != m_db->path())
                openConnection(job.path);
            Statement st(m_db->handle(), job.statement, QStringLiteral("live count"));
            // One select of one value: this connection only ever reads.
            if (st.isEmptyStatement() || !sqlite3_stmt_readonly(st.get()) || sqlite3_column_count(st.get()) != 1)
                return Outcome::Failed;
            for (int i = 0; i < job.params.size(); ++i)
                st.bindExactText(i + 1, job.params.at(i));
            const int rc = st.step();
            if (rc == SQLITE_ROW && sqlite3_column_type(st.get(), 0) == SQLITE_INTEGER) {
                matches = sqlite3_column_int64(st.get(), 0);
                return Outcome::Counted;
            }
            if (rc == SQLITE_INTERRUPT)
                return Outcome::Interrupted;
        } catch (const DatabaseError& e) {
            if (e.code() == SQLITE_INTERRUPT)
                return Outcome::Interrupted;
        }
        // Anything else (a lock held too long, a damaged or replaced file):
        // start afresh with the next count.
        closeConnection();
        return Outcome::Failed;
    }

    // Read-only and never created: a missing file stays missing. Throws DatabaseError.
    void openConnection(const QString& path)
    {
        closeConnection();
        auto db = std::make_unique<Connection>(path, QStringLiteral("live count"), Connection::Access::ReadOnly);
        const int rc = sqlite3_exec(db->handle(), "pragma query_only = 1", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throwEngineError(db->handle(), rc, QStringLiteral("live count"));
        if (registerFoldFunction(db->handle()) != SQLITE_OK)
            throwEngineError(db->handle(), SQLITE_ERROR, QStringLiteral("live count"));
        db->setBusyTimeout(kBusyTimeoutMs);
        std::lock_guard lock(m_mutex);
        m_db = std::move(db);
    }

    void closeConnection()
    {
        std::unique_ptr<Connection> db;
        {
            std::lock_guard lock(m_mutex);
            std::swap(db, m_db);
        }
    }

    LiveCount* const m_owner;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Job> m_pending; // guarded by m_mutex
    bool m_stop = false;          // guarded by m_mutex
    quint64 m_latest = 0;         // guarded by m_mutex
    quint64 m_running = 0;        // guarded by m_mutex: the generation being counted
    std::unique_ptr<Connection> m_db; // changed under m_mutex, used by the thread alone
    std::thread m_thread; // last: starts once the rest is ready
};

LiveCount::LiveCount(QObject* parent) : QObject(parent), m_pause(this)
{
    m_pause.setSingleShot(true);
    m_pause.setTimerType(Qt::PreciseTimer);
    m_pause.setInterval(kPauseMs);
    connect(&m_pause, &QTimer::timeout, this, &LiveCount::startCount);
}

LiveCount::~LiveCount() = default;

void LiveCount::setDatabasePath(const QString& path)
{
    m_path = path;
}

void LiveCount::setPause(int ms)
{
    m_pause.setInterval(ms);
}

void LiveCount::request(const QString& countStatement, const QStringList& params)
{
    m_statement = countStatement;
    m_params = params;
    // Its thread starts with the first count, not with the window at start-up.
    if (!m_worker)
        m_worker = std::make_unique<LiveCountWorker>(this);
    m_worker->supersede(++m_generation);
    m_pause.start();
}

void LiveCount::cancel()
{
    m_pause.stop();
    if (m_worker)
        m_worker->supersede(++m_generation);
}

QString LiveCount::countingText()
{
    return QStringLiteral("counting\u2026");
}

QString LiveCount::matchesText(qint64 matches)
{
    return countOf(matches, QStringLiteral("article matches"), QStringLiteral("articles match"));
}

void LiveCount::startCount()
{
    m_worker->post({m_generation, m_path, m_statement, m_params});
}

void LiveCount::deliver(quint64 generation, bool ok, qint64 matches)
{
    if (generation != m_generation)
        return; // a newer request is on its way
    if (ok)
        emit counted(matches);
    else
        emit failed();
}

} // namespace qm
