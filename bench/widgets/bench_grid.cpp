// A grid over the whole index: opening the record set under a shown grid and
// scrolling it from the first to the last row must cost about what opening the
// set alone costs, because the model only indexes the set's rows.
#include "benchutil.h"
#include "db/recordset.h"
#include "widgets/dbgrid.h"
#include <QApplication>
#include <QScrollBar>
#include <cstdio>
#include <memory>

namespace {

std::unique_ptr<qm::RecordSet> entrySet(const QString& db)
{
    auto rs = std::make_unique<qm::RecordSet>(QStringLiteral("Sqlite3DS_qm_idx"));
    rs->setFileName(db);
    rs->TableName = QStringLiteral("qm_idx");
    rs->SQL = QStringLiteral("select * from qm_idx");
    return rs;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString db = qEnvironmentVariable("QM_BENCH_DB");
    if (db.isEmpty()) {
        std::fprintf(stderr, "QM_BENCH_DB is not set\n");
        return 2;
    }
    constexpr int kSteps = 60;
    try {
        // Floor: the set opened (and dropped) without any control.
        const double openAlone = qmbench::bestSeconds(5, [&] {
            auto rs = entrySet(db);
            rs->open();
        });

        qm::DataSource source(QStringLiteral("DS_qm_idx"));
        qm::DBGrid grid;
        grid.bind(&source);
        grid.resize(1190, 600);
        grid.show();
        app.processEvents();

        int rows = 0;
        const double openWithGrid = qmbench::bestSeconds(5, [&] {
            auto rs = entrySet(db);
            source.setDataSet(rs.get());
            rs->open();
            grid.viewport()->repaint();
            rs->last(); // the grid follows the cursor to the last row
            grid.viewport()->repaint();
            rows = grid.model()->rowCount();
            source.setDataSet(nullptr);
        });

        // Scrolling: paints spread from the first row to the last, against the
        // same number of paints standing at the top. A grid that did work per
        // row of the set (sizing rows to their contents, copying them) would
        // miss both bounds many times over; the bounds leave room for a busy machine.
        auto rs = entrySet(db);
        source.setDataSet(rs.get());
        rs->open();
        QScrollBar* bar = grid.verticalScrollBar();
        const double paintsAtTop = qmbench::bestSeconds(5, [&] {
            for (int i = 0; i < kSteps; ++i) {
                bar->setValue(0);
                grid.viewport()->repaint();
            }
        });
        const double paintsScrolling = qmbench::bestSeconds(5, [&] {
            for (int i = 0; i <= kSteps; ++i) {
                bar->setValue(int(qint64(bar->maximum()) * i / kSteps));
                grid.viewport()->repaint();
            }
        });
        const bool reachedLast = grid.rowAt(grid.viewport()->height() - 2) == rows - 1
                                 || grid.rowAt(grid.viewport()->height() / 2) >= rows - 40;

        qmbench::info("grid.rows", rows, "rows");
        qmbench::info("grid.open_alone", openAlone, "s");
        qmbench::info("grid.open_with_grid", openWithGrid, "s");
        qmbench::info("grid.paints_at_top", paintsAtTop, "s");
        qmbench::info("grid.paints_scrolling", paintsScrolling, "s");
        bool ok = rows > 0 && reachedLast;
        ok = qmbench::figure("widgets.grid_open_ratio", openWithGrid / openAlone, 1.3) && ok;
        ok = qmbench::figure("widgets.grid_scroll_ratio", paintsScrolling / paintsAtTop, 2.0) && ok;
        if (!reachedLast)
            std::printf("the grid did not reach the last row\n");
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}
