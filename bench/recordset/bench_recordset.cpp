// Opening a record set on the whole index against the floor of reading the same
// result with the C API, and the memory the rows hold.
#include "benchutil.h"
#include "core/errors.h"
#include "db/sqlite.h"
#include "db/recordset.h"
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <sqlite3.h>
#include <unistd.h>
#include <algorithm>

namespace {

// measureRecordSet reads one select both with plain SQLite steps and through qm::RecordSet, and
// makes a time ratio and a memory ratio of the two. readFloor also supplies the row count and text
// bytes that the memory budget rests on, so the timed rounds must come before the memory is
// measured. main does this for the table with its key and for the view without one. It exits with
// 0 within the bounds, 1 beyond one of them and 2 when measuring failed.
struct Floor {
    long long rows = 0;
    long long textBytes = 0;
};

// Steps the statement and reads every column as text, keeping nothing.
Floor readFloor(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
        std::exit(2);
    }
    const int n = sqlite3_column_count(st);
    Floor f;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++f.rows;
        for (int c = 0; c < n; ++c) {
            // The text call must come first: it converts numbers to text, so the byte count after
            // it is that of the text, 5 for the integer 90000. NULL gives a null pointer and adds
            // nothing.
            if (sqlite3_column_text(st, c))
                f.textBytes += sqlite3_column_bytes(st, c);
        }
    }
    sqlite3_finalize(st);
    return f;
}

std::size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    // uordblks leaves out the blocks malloc maps separately; hblkhd adds them.
    return m.uordblks + m.hblkhd;
}

std::size_t residentBytes()
{
    long pages = 0, resident = 0;
    // The second number of statm is the resident size in pages, so 1000 pages of 4096 bytes make
    // 4096000. If the file can't be opened or parsed, the result is 0.
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return std::size_t(resident) * std::size_t(sysconf(_SC_PAGESIZE));
}

struct Result {
    double ratio = 0;
    double memoryRatio = 0;
};

Result measureRecordSet(const QString& path, const char* sql, bool withKey)
{
    std::unique_ptr<qm::Connection> floorConnection;
    try {
        floorConnection =
            std::make_unique<qm::Connection>(path, QStringLiteral("floor"), qm::Connection::Access::ReadOnly);
    } catch (const qm::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        std::exit(2);
    }
    sqlite3* db = floorConnection->handle();
    Floor floor;
    qm::RecordSet rs(QStringLiteral("Sqlite3DS_bench"));
    rs.setFileName(path);
    rs.SQL = QString::fromUtf8(sql);
    if (withKey) {
        rs.TableName = QStringLiteral("qm_idx");
        rs.PrimaryKey = QStringLiteral("pk_qm_idx");
        rs.AutoIncrementKey = true;
    }
    rs.open(); // the connection is made once, as in a window; rows are read anew each time
    rs.close();

    // Floor and record set take turns, so that both meet the same load on the machine.
    double floorSeconds = 1e300, seconds = 1e300;
    for (int round = 0; round < 3; ++round) {
        floorSeconds = std::min(floorSeconds, qmbench::bestSeconds(1, [&] { floor = readFloor(db, sql); }));
        seconds = std::min(seconds, qmbench::bestSeconds(1, [&] {
                               rs.close();
                               rs.open();
                           }));
    }
    // Closed before the first reading, so that memory it frees is not set off against the growth
    // of the record set.
    floorConnection.reset();

    // Held memory, counted high rather than low: what the allocator handed out plus
    // what became resident (the large blocks are mapped outside the allocator).
    rs.close();
    // Gives freed pages back to the system; open could otherwise refill pages that are still
    // resident, and they would not show as growth.
    malloc_trim(0);
    const std::size_t heapBefore = heapInUse();
    const std::size_t residentBefore = residentBytes();
    rs.open();
    const std::size_t heapAfter = heapInUse();
    const std::size_t residentAfter = residentBytes();
    if (rs.rowCount() != floor.rows) {
        std::fprintf(stderr, "%s: %d rows read, %lld expected\n", sql, rs.rowCount(), floor.rows);
        std::exit(2);
    }
    // The sizes are unsigned, so a shrinking heap would wrap round to a huge growth; it counts as
    // 0.
    const double heap = double(heapAfter > heapBefore ? heapAfter - heapBefore : 0);
    const double resident = double(residentAfter > residentBefore ? residentAfter - residentBefore : 0);
    const double held = heap + resident;
    // The text itself plus 64 bytes a row: 180000 rows with 20 MB of text get 11.52 + 20 = 31.52
    // MB, and the bound of 1.5 then allows 47.28 MB.
    const double budget = double(floor.textBytes) + 64.0 * double(floor.rows);

    qmbench::info((std::string(sql) + " floor").c_str(), floorSeconds, "s");
    qmbench::info((std::string(sql) + " open").c_str(), seconds, "s");
    qmbench::info((std::string(sql) + " rows").c_str(), double(floor.rows), "rows");
    qmbench::info((std::string(sql) + " text").c_str(), double(floor.textBytes) / 1e6, "MB");
    qmbench::info((std::string(sql) + " heap growth").c_str(), heap / 1e6, "MB");
    qmbench::info((std::string(sql) + " resident growth").c_str(), resident / 1e6, "MB");
    qmbench::info((std::string(sql) + " own accounting").c_str(), double(rs.memoryBytes()) / 1e6, "MB");
    return {seconds / floorSeconds, held / budget};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const char* env = std::getenv("QM_BENCH_DB");
    if (!env || !*env) {
        std::fprintf(stderr, "QM_BENCH_DB is not set\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(env);
    try {
        const Result table = measureRecordSet(path, "select * from qm_idx", true);
        const Result view = measureRecordSet(path, "select * from v_qm_idx", false);
        bool ok = qmbench::figure("recordset.open_table_ratio", table.ratio, 1.5);
        // figure stands before && ok so that it still runs after an earlier figure has failed.
        ok = qmbench::figure("recordset.open_view_ratio", view.ratio, 1.5) && ok;
        ok = qmbench::figure("recordset.memory_ratio", std::max(table.memoryRatio, view.memoryRatio), 1.5) && ok;
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}
