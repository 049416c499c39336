/*
 * Runs one query at a time on a thread of its own and hands the rows over in pieces. start()
 * leaves a job for run(), read() steps through it, and deliver() and finish() publish rows and the
 * end under m_mutex, then call m_arrived on the reader's thread; take() collects them. Each
 * start() or stop() raises m_generation, so whatever an older job still tries to publish is
 * dropped.
 */
#include "backgroundreader.h"
#include "core/errors.h"
#include "sqlite.h"

namespace qm {

namespace {

// A piece that waits this long for more rows is handed over as it is: a rare
// match shows as soon as it is found.
constexpr auto kPieceDelay = std::chrono::milliseconds(40);

} // namespace

// The thread starts inside the initialiser list, so the members run() uses must be declared before
// m_thread.
BackgroundReader::BackgroundReader(QString owner, std::function<void()> arrived)
    : m_owner(std::move(owner)), m_arrived(std::move(arrived)), m_thread([this] { run(); })
{
}

BackgroundReader::~BackgroundReader()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        ++m_generation;
        m_pending.reset();
        // Makes a long step return early, so that join() need not wait for the whole query. The
        // lock keeps m_db alive during the call, as the reader replaces or resets it only under
        // the same mutex.
        if (m_db && m_running)
            m_db->interrupt();
    }
    m_wake.notify_all();
    m_thread.join();
}

// Replaces a job that still waits and abandons one being read: if generation 4 is running, this
// makes it 5, and the next deliver() for 4 returns false, which ends that read.
void BackgroundReader::start(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        ++m_generation;
        m_pending = std::make_unique<Job>(std::move(job));
        m_pieces.clear();
        m_done = false;
        m_taken = false;
        m_errorCode = 0;
        m_errorMessage.clear();
        m_firstIsInteger.clear();
        if (m_db && m_running)
            m_db->interrupt();
    }
    m_wake.notify_all();
}

void BackgroundReader::stop()
{
    std::lock_guard lock(m_mutex);
    ++m_generation;
    m_pending.reset();
    m_pieces.clear();
    // Done and already taken: busy() turns false at once and take() reports no end for the
    // abandoned job.
    m_done = true;
    m_taken = true;
    if (m_db && m_running)
        m_db->interrupt();
}

BackgroundReader::Taken BackgroundReader::take()
{
    std::lock_guard lock(m_mutex);
    Taken t;
    t.pieces = std::move(m_pieces);
    m_pieces.clear();
    t.firstIsInteger = m_firstIsInteger;
    // The end is reported by one take() only, possibly together with the last pieces.
    if (m_done && !m_taken) {
        t.done = true;
        t.errorCode = m_errorCode;
        t.errorMessage = m_errorMessage;
        m_taken = true;
    }
    return t;
}

// Stays true after the thread has finished reading, until take() has handed out the end.
bool BackgroundReader::busy() const
{
    std::lock_guard lock(m_mutex);
    return !m_taken;
}

void BackgroundReader::waitForMore(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    // The condition is tested before sleeping, so rows that arrived earlier are not missed.
    m_ready.wait_until(lock, deadline, [this] { return !m_pieces.empty() || (m_done && !m_taken); });
}

void BackgroundReader::run()
{
    for (;;) {
        Job job;
        quint64 generation = 0;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_quit || m_pending; });
            if (m_quit)
                break;
            job = std::move(*m_pending);
            m_pending.reset();
            // Copied under the same lock as the job, so the number belongs to this job and not to
            // a later one.
            generation = m_generation;
            m_running = generation;
        }
        read(job, generation);
        std::lock_guard lock(m_mutex);
        m_running = 0;
    }
    std::lock_guard lock(m_mutex);
    m_db.reset(); // closed on the thread that used it
}

void BackgroundReader::read(const Job& job, quint64 generation)
{
    const auto current = [this, generation] {
        std::lock_guard lock(m_mutex);
        return m_generation == generation;
    };
    try {
        // The connection, with its page cache, is kept from job to job while the path stays the
        // same.
        if (!m_db || m_db->path() != job.path) {
            {
                std::lock_guard lock(m_mutex);
                m_db.reset();
            }
            // Its statements never write (query_only); opened for writing all the same, so
            // that a journal left by a writer that died is rolled back as the window's own
            // connection would roll it back, instead of refusing to read.
            auto db = std::make_unique<Connection>(job.path, m_owner);
            sqlite3_exec(db->handle(), "pragma query_only = 1", nullptr, nullptr, nullptr);
            // Room for the whole index, so a query after the first reads no page twice.
            sqlite3_exec(db->handle(), "pragma cache_size = -65536", nullptr, nullptr, nullptr);
            if (job.initConnection)
                job.initConnection(db->handle());
            // Published only when fully set up; until then start() and stop() find no connection
            // to interrupt.
            std::lock_guard lock(m_mutex);
            m_db = std::move(db);
        }
        bool delivered = false;
        for (int attempt = 0;; ++attempt) {
            Statement st(m_db->handle(), job.sql, m_owner);
            for (int i = 0; i < job.params.size(); ++i)
                st.bindExactText(i + 1, job.params[i]);
            const int n = int(job.columns.size());
            RowPiece piece;
            piece.columns = n;
            int target = kFirstPieceRows;
            std::array<char, 24> digits{};
            auto since = std::chrono::steady_clock::now();
            int rc = st.step();
            if (rc == SQLITE_ROW) {
                // The types are noted before any cell is fetched as text, since SQLite leaves them
                // undefined after a conversion.
                std::vector<bool> integer;
                for (int c = 0; c < sqlite3_column_count(st.get()); ++c)
                    integer.push_back(sqlite3_column_type(st.get(), c) == SQLITE_INTEGER);
                std::lock_guard lock(m_mutex);
                if (m_generation == generation)
                    m_firstIsInteger = std::move(integer);
            }
            int sinceCheck = 0;
            while (rc == SQLITE_ROW) {
                for (int i = 0; i < n; ++i) {
                    int len = 0;
                    const char* cell = columnText(st.get(), job.columns[std::size_t(i)], digits, len);
                    // A null cell is stored as length -1 to tell it from empty text: the cells
                    // "ab", null and "" give lengths 2, -1 and 0, and add only "ab" to the text.
                    piece.lengths.push_back(cell ? len : -1);
                    if (cell)
                        piece.text.append(cell, len);
                }
                const bool full = piece.rows() >= target;
                // The clock and the generation are looked at only for a full piece or every 64
                // rows, to keep the loop cheap. At the 64th row of a piece not yet full, 50 ms
                // since the last delivery sends it, while 10 ms only checks that the job is still
                // wanted.
                if (full || ++sinceCheck >= 64) {
                    sinceCheck = 0;
                    const auto now = std::chrono::steady_clock::now();
                    if (full || now - since >= kPieceDelay) {
                        if (!deliver(generation, std::move(piece)))
                            return;
                        delivered = true;
                        // The old piece was moved away, so a fresh one is needed, with its column
                        // count set again.
                        piece = RowPiece{};
                        piece.columns = n;
                        target = kPieceRows;
                        since = now;
                    } else if (!current()) {
                        return;
                    }
                }
                rc = st.step();
            }
            // An interrupt meant for the job before can reach this one as it starts:
            // read again while nothing was handed over.
            if (rc == SQLITE_INTERRUPT && !delivered && piece.rows() == 0 && attempt == 0 && current())
                continue;
            if (rc != SQLITE_DONE)
                st.fail(rc);
            // The remaining rows go out before finish(), so the end is never seen ahead of them.
            if (piece.rows() > 0 && !deliver(generation, std::move(piece)))
                return;
            finish(generation, 0, {});
            return;
        }
    } catch (const DatabaseError& e) {
        // A code of 0 would look like success to the caller of take(), so it becomes SQLITE_ERROR.
        finish(generation, e.code() ? e.code() : SQLITE_ERROR, e.engineMessage());
        // The low byte is the primary code; extended codes add higher bits, as 266 & 0xff gives
        // 10.
        if ((e.code() & 0xff) == SQLITE_INTERRUPT)
            return; // stopped on purpose: the connection is sound
    } catch (const std::exception& e) {
        finish(generation, SQLITE_ERROR, QString::fromUtf8(e.what()));
    }
    // A connection that failed is opened afresh for the next job.
    std::lock_guard lock(m_mutex);
    m_db.reset();
}

// Returns false when the job has been superseded, which tells read() to give up.
bool BackgroundReader::deliver(quint64 generation, RowPiece&& piece)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_generation != generation)
            return false;
        m_pieces.push_back(std::move(piece));
    }
    m_ready.notify_all();
    // Called with the lock released, so the callback can call take() without blocking on m_mutex.
    m_arrived();
    return true;
}

void BackgroundReader::finish(quint64 generation, int code, const QString& message)
{
    {
        std::lock_guard lock(m_mutex);
        // A superseded job must not mark its successor as done or leave its error there.
        if (m_generation != generation)
            return;
        m_done = true;
        m_errorCode = code;
        m_errorMessage = message;
    }
    m_ready.notify_all();
    m_arrived();
}

} // namespace qm
