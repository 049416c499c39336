// The index-entry window on the 180,000-article database: showing it (the whole
// qm_idx, the count over the view, the categories) and an ExecQry with no criteria,
// each against its floor, the same statements stepped with the C API reading every
// column as text, measured in the same run.
#include "benchutil.h"
#include "core/errors.h"
#include "db/sqlite.h"
#include "maintenance/tauthors.h"
#include "maintenance/tqm_idx.h"
#include "widgets/dbedit.h"
#include "widgets/dblookupcombobox.h"
#include "widgets/dbmemo.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sqlite3.h>

namespace {

constexpr int kRuns = 7;

// Steps every statement to its end, reading every column of every row as text.
void stepAll(sqlite3* db, std::initializer_list<const char*> statements)
{
    for (const char* sql : statements) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "floor: %s\n", sqlite3_errmsg(db));
            std::exit(2);
        }
        std::size_t bytes = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const int n = sqlite3_column_count(st);
            for (int c = 0; c < n; ++c) {
                if (sqlite3_column_text(st, c))
                    bytes += std::size_t(sqlite3_column_bytes(st, c));
            }
        }
        sqlite3_finalize(st);
        if (bytes == 0 && std::getenv("QM_BENCH_VERBOSE"))
            std::fprintf(stderr, "floor: no text read by %s\n", sql);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QByteArray dbPath = qgetenv("QM_BENCH_DB");
    if (dbPath.isEmpty()) {
        std::fprintf(stderr, "QM_BENCH_DB is not set\n");
        return 2;
    }
    // The program finds its database in the working directory.
    QDir::setCurrent(QFileInfo(QString::fromLocal8Bit(dbPath)).absolutePath());

    QMdiArea area;
    authors = new Tauthors;
    // One window is only ever shown, so that every show counts the whole view as the
    // first does; the other runs the queries.
    auto* shownOnly = new Tqm_idx;
    qm_idx = new Tqm_idx;
    for (qm::FormWindow* w : {static_cast<qm::FormWindow*>(authors), static_cast<qm::FormWindow*>(shownOnly),
                              static_cast<qm::FormWindow*>(qm_idx)}) {
        area.addSubWindow(w);
        w->hide();
    }
    area.show();

    std::unique_ptr<qm::Connection> floorConnection;
    try {
        floorConnection = std::make_unique<qm::Connection>(QString::fromUtf8(dbPath), QStringLiteral("floor"),
                                                           qm::Connection::Access::ReadOnly);
    } catch (const qm::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    sqlite3* db = floorConnection->handle();

    bool failed = false;
    auto showWindow = [&] {
        shownOnly->hideWindow();
        shownOnly->showWindow();
        qmbench::waitUntilRead({shownOnly->Sqlite3DS_qm_idx, shownOnly->Sqlite3DS_qm_idx_count});
        failed = failed || shownOnly->DBE_records_found->text().isEmpty();
    };
    auto execQry = [&] {
        qm_idx->Btn_ExecQry->click();
        qmbench::waitUntilRead({qm_idx->Sqlite3DS_qm_idx, qm_idx->Sqlite3DS_qm_idx_count});
        failed = failed || qm_idx->DBE_records_found->text().isEmpty();
    };
    auto showFloor = [&] {
        stepAll(db, {"select * from qm_idx", "Select count(*) as linhas from v_qm_idx", "Select * from categories"});
    };
    auto execFloor = [&] {
        stepAll(db, {"Select * from qm_idx  where 1 = 1", "Select count(*) as linhas from qm_idx  where 1 = 1"});
    };
    // The first show makes the connections, as a user's first show does.
    showWindow();
    qm_idx->showWindow();
    showFloor();

    // The window and its floor take turns, so that both meet the same load on the machine.
    double show = 1e300, exec = 1e300, showBase = 1e300, execBase = 1e300;
    for (int round = 0; round < kRuns; ++round) {
        show = std::min(show, qmbench::bestSeconds(1, showWindow));
        showBase = std::min(showBase, qmbench::bestSeconds(1, showFloor));
        exec = std::min(exec, qmbench::bestSeconds(1, execQry));
        execBase = std::min(execBase, qmbench::bestSeconds(1, execFloor));
    }
    floorConnection.reset();
    if (failed || qm_idx->Sqlite3DS_qm_idx->rowCount() < 1000
        || shownOnly->DBE_records_found->text() != QString::number(shownOnly->Sqlite3DS_qm_idx->rowCount())) {
        std::fprintf(stderr, "the window did not show the index (%d rows, count \"%s\")\n",
                     shownOnly->Sqlite3DS_qm_idx->rowCount(), qPrintable(shownOnly->DBE_records_found->text()));
        return 2;
    }
    qmbench::info("maintenance.show_seconds", show, "s");
    qmbench::info("maintenance.show_floor_seconds", showBase, "s");
    qmbench::info("maintenance.execqry_seconds", exec, "s");
    qmbench::info("maintenance.execqry_floor_seconds", execBase, "s");

    bool ok = qmbench::figure("maintenance.show_ratio", show / showBase, 1.5);
    ok = qmbench::figure("maintenance.execqry_ratio", exec / execBase, 1.5) && ok;

    delete qm_idx;
    delete shownOnly;
    delete authors;
    qm_idx = nullptr;
    authors = nullptr;
    return ok ? 0 : 1;
}
