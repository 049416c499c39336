// Each chart of the Statistics window over the whole 180,000-article index, from
// the choice to the chart drawn: the count on its worker thread and the bars.
// The window finds the index as the program does, in the working directory.
#include "benchutil.h"
#include "db/sqlite.h"
#include "statistics/tqm_statistics.h"
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString db = QString::fromLocal8Bit(qgetenv("QM_BENCH_DB"));
    QString author;
    {
        qm::Connection c(db, QStringLiteral("bench"), qm::Connection::Access::ReadOnly);
        qm::Statement st(c.handle(),
                         QStringLiteral("select author_name from v_qm_idx group by author_name "
                                        "order by count(*) desc limit 1"),
                         QStringLiteral("bench"));
        if (st.step() != SQLITE_ROW)
            return 2;
        author = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
    }
    Tqm_statistics window;
    window.resize(900, 600);
    window.show();
    window.CB_author->setEditText(author);
    const char* const names[] = {"statistics.chart_year_ms", "statistics.chart_volume_ms",
                                 "statistics.chart_category_ms", "statistics.chart_author_year_ms"};
    double slowest = 0;
    for (int chart = 0; chart < 4; ++chart) {
        window.CB_chart->setCurrentIndex(chart);
        const double seconds = qmbench::bestSeconds(3, [&] {
            QEventLoop loop;
            QObject::connect(&window, &Tqm_statistics::chartDrawn, &loop, &QEventLoop::quit);
            window.recount();
            loop.exec();
        });
        if (window.counts().total != (chart == 3 ? window.counts().total : 180000) || window.counts().bars.empty()) {
            std::fprintf(stderr, "chart %d counted %lld articles\n", chart, window.counts().total);
            return 2;
        }
        qmbench::info(names[chart], seconds * 1000, "ms");
        // The count alone, on this thread: what the rest of the time is not.
        const qm::ChartKind kinds[] = {qm::ChartKind::PerYear, qm::ChartKind::PerVolume, qm::ChartKind::PerCategory,
                                       qm::ChartKind::AuthorPerYear};
        const double count = qmbench::bestSeconds(3, [&] { qm::countArticles(db, kinds[chart], {}, author); });
        std::printf("# %s count alone = %.4f ms\n", names[chart], count * 1000);
        slowest = std::max(slowest, seconds);
    }
    return qmbench::figure("statistics.chart_ms", slowest * 1000, 300) ? 0 : 1;
}
