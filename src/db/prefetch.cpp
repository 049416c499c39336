#include "prefetch.h"
#include "recordset.h"
#include <numeric>
#include <thread>

namespace qm::prefetch {
namespace {

struct Job {
    QString sql;
    std::unique_ptr<PrefetchedResult> result;
};

struct Work {
    QString file;
    std::vector<Job> jobs;
    std::thread worker;

    void join()
    {
        if (worker.joinable())
            worker.join();
    }
    ~Work() { join(); }   // a thread still running at exit would end the program
};

Work& work()
{
    static Work w;
    return w;
}

qint64 dataVersion(sqlite3* db)
{
    Statement st(db, QStringLiteral("pragma data_version"), {});
    if (st.step() != SQLITE_ROW)
        st.fail(sqlite3_errcode(db));
    return sqlite3_column_int64(st.get(), 0);
}

// Reads every row of sql in one read transaction, and the data version that
// goes with them.
std::unique_ptr<PrefetchedResult> read(const QString& file, const QString& sql)
{
    auto r = std::make_unique<PrefetchedResult>();
    r->connection = std::make_unique<Connection>(file, QString());
    // A database another program holds is left to the record set, which waits
    // for it as usual: reading ahead must not add a wait of its own.
    r->connection->setBusyTimeout(0);
    sqlite3* db = r->connection->handle();
    Statement(db, QStringLiteral("begin"), {}).run();
    try {
        Statement st(db, sql, {});
        if (st.isEmptyStatement())
            return nullptr;
        int rc = st.step();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            st.fail(rc);
        r->columns = describeColumns(st.get(), rc == SQLITE_ROW);
        for (const ResultColumn& col : r->columns)
            r->rows.fields.push_back(RecordSet::fieldOf(col));
        std::vector<int> every(r->columns.size());
        std::iota(every.begin(), every.end(), 0);
        StoredRows& rows = r->rows;
        readRows(st, rc, every, [&rows](const char* const* cells, const int* lengths) { rows.addRow(cells, lengths); });
        r->dataVersion = dataVersion(db);
        Statement(db, QStringLiteral("commit"), {}).run();
    } catch (...) {
        sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
        throw;
    }
    return r;
}

} // namespace

void start(const QString& file, const QStringList& statements, std::function<void()> first)
{
    Work& w = work();
    w.join();
    w.file = file;
    w.jobs.clear();
    for (const QString& sql : statements)
        w.jobs.push_back({sql, nullptr});
    w.worker = std::thread([&w, first = std::move(first)] {
        try {
            if (first)
                first();
        } catch (...) {
            // What it prepares is made again where it is needed.
        }
        for (Job& job : w.jobs) {
            try {
                job.result = read(w.file, job.sql);
            } catch (...) {
                job.result.reset();   // opened as usual later, where a failure is reported
            }
        }
    });
}

std::unique_ptr<PrefetchedResult> take(const QString& file, const QString& sql)
{
    Work& w = work();
    if (w.jobs.empty() || file != w.file)
        return nullptr;
    w.join();
    for (Job& job : w.jobs) {
        if (job.sql != sql || !job.result)
            continue;
        std::unique_ptr<PrefetchedResult> r = std::move(job.result);
        try {
            // Another connection's write since the rows were read makes them stale.
            if (dataVersion(r->connection->handle()) == r->dataVersion)
                return r;
        } catch (...) {
        }
        return nullptr;
    }
    return nullptr;
}

void wait()
{
    work().join();
}

void finish()
{
    Work& w = work();
    w.join();
    w.jobs.clear();
}

} // namespace qm::prefetch
