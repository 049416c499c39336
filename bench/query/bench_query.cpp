// An execution of the query window against the floor: the same two statements
// with the same bound values, stepped with the C API, every column read as text.
// The ratio takes both record sets opened as the window opens them; the absolute
// time is the whole command (log, events, displays) that the user waits for.
#include "benchutil.h"
#include "failingdialogs.h"
#include "core/errors.h"
#include "db/sqlite.h"
#include "db/recordset.h"
#include "query/tv_qm_idx_query_g.h"
#include "widgets/dialogs.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <cstdio>
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <ctime>
#include <memory>
#include <sqlite3.h>

namespace {


struct Floor {
    qm::Connection connection;
    sqlite3* db = connection.handle();
    explicit Floor(const QString& path) : connection(path, QStringLiteral("floor"), qm::Connection::Access::ReadOnly) {}

    // Steps one statement to its end, reading every column of every row as text.
    std::size_t run(const QString& sql, const QStringList& params) const
    {
        sqlite3_stmt* st = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        for (int i = 0; i < params.size(); ++i) {
            const QByteArray v = params.at(i).toUtf8();
            sqlite3_bind_text(st, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        }
        std::size_t bytes = 0;
        const int columns = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < columns; ++c)
                if (sqlite3_column_text(st, c))
                    bytes += std::size_t(sqlite3_column_bytes(st, c));
        sqlite3_finalize(st);
        return bytes;
    }
};

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Case {
    const char* name;
    bool orInForce;
    QList<QPair<const char*, QString>> criteria;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString dbPath = qmbench::enterBenchDatabase();
    if (dbPath.isEmpty())
        return 2;
    // The executions append to the query log here; a log the bench made is removed after.
    const bool hadLog = QFileInfo::exists(QStringLiteral("SQL_Queries_QM.log"));
    qmbench::FailingDialogs dialogs;
    qm::setDialogs(&dialogs);

    Floor floor(dbPath);
    // A volume and an issue that exist, taken from the middle of the index.
    QString volume, issue;
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(floor.db, "select volume, issue from qm_idx where pk_qm_idx = 90000", -1, &st, nullptr);
        if (st && sqlite3_step(st) == SQLITE_ROW) {
            volume = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            issue = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        }
        sqlite3_finalize(st);
        if (volume.isEmpty()) {
            std::fprintf(stderr, "the benchmark database has fewer than 90000 articles\n");
            return 2;
        }
    }

    auto* w = new Tv_qm_idx_query_g;
    v_qm_idx_query_g = w;
    w->showWindow();
    auto* entQry = w->control<QPushButton>(QStringLiteral("Btn_EntQry"));
    auto* execQry = w->control<QPushButton>(QStringLiteral("Btn_ExecQry"));
    auto* toggle = w->control<QToolButton>(QStringLiteral("SB_or_and"));
    auto* found = w->control<QLineEdit>(QStringLiteral("DBE_records_found"));

    const Case cases[] = {
        {"all_and", false, {}},
        {"title", false, {{"M_title", QStringLiteral("inkwell")}}},
        {"author_or_category",
         true,
         {{"E_author_name", QStringLiteral("quill")}, {"E_category", QStringLiteral("ink")}}},
        {"volume_issue", false, {{"E_volume", volume}, {"E_issue", issue}}},
    };

    // Best of several runs; small results get more runs, their times being short.
    auto best = [](const std::function<void()>& f) {
        const double once = qmbench::bestSeconds(1, f);
        return std::min(once, qmbench::bestSeconds(once < 0.05 ? 30 : 4, f));
    };

    bool ok = dialogs.shown == 0;
    for (const Case& c : cases) {
        entQry->click();
        for (const auto& [name, text] : c.criteria) {
            if (auto* e = w->client()->findChild<QLineEdit*>(QLatin1String(name)))
                e->setText(text);
            else
                w->control<QPlainTextEdit>(QLatin1String(name))->setPlainText(text);
        }
        if (c.orInForce)
            toggle->click();

        // The whole command as the user waits for it (log, events, displays, both sets).
        // The matches and the count read to their ends.
        auto runQuery = [&] {
            execQry->click();
            qmbench::waitUntilRead({w->Sqlite3DS_v_qm_idx, w->Sqlite3DS_v_qm_idx_count});
        };
        const double clickSeconds = best(runQuery);
        // The processor time of one more command: what the machine's load does not inflate.
        const double cpu0 = cpuSeconds();
        runQuery();
        const double clickCpuSeconds = cpuSeconds() - cpu0;
        const int rows = w->Sqlite3DS_v_qm_idx->rowCount();
        const QString count = found->text();
        if (c.orInForce)
            toggle->click();

        // Both record sets opened as the window opens them: its statements with their
        // bound values, its declared fields, closed and then opened main first.
        qm::RecordSet main(QStringLiteral("main")), counter(QStringLiteral("count"));
        main.setFileName(w->Sqlite3DS_v_qm_idx->fileName());
        counter.setFileName(w->Sqlite3DS_v_qm_idx_count->fileName());
        main.setDeclaredFields(w->Sqlite3DS_v_qm_idx->declaredFields());
        main.SQL = w->Sqlite3DS_v_qm_idx->SQL;
        main.Params = w->Sqlite3DS_v_qm_idx->Params;
        counter.SQL = w->Sqlite3DS_v_qm_idx_count->SQL;
        counter.Params = w->Sqlite3DS_v_qm_idx_count->Params;
        // Floor and record sets take turns, so that a busy moment of the machine
        // falls on both alike; the best run of each counts.
        auto openSets = [&] {
            main.close();
            counter.close();
            main.open();
            counter.open();
        };
        std::size_t sink = 0;
        auto stepFloor = [&] {
            sink += floor.run(counter.SQL, counter.Params);
            sink += floor.run(main.SQL, main.Params);
        };
        const int turns = qmbench::bestSeconds(1, stepFloor) < 0.05 ? 30 : 4;
        double setsSeconds = 1e300, floorSeconds = 1e300;
        for (int i = 0; i < turns; ++i) {
            floorSeconds = std::min(floorSeconds, qmbench::bestSeconds(1, stepFloor));
            setsSeconds = std::min(setsSeconds, qmbench::bestSeconds(1, openSets));
        }

        std::printf("# query.%s: %d articles, count %s; %s\n", c.name, rows, qPrintable(count), qPrintable(main.SQL));
        if (count != QString::number(rows) || main.rowCount() != rows || sink == 0) {
            std::fprintf(stderr, "query.%s: count %s, %d rows in the window, %d in the bench\n", c.name,
                         qPrintable(count), rows, main.rowCount());
            ok = false;
        }
        const QByteArray prefix = QByteArray("query.") + c.name;
        ok &= qmbench::figure((prefix + "_ratio").constData(), setsSeconds / floorSeconds, 1.5);
        ok &= qmbench::figure((prefix + "_seconds").constData(), clickSeconds, 0.5);
        qmbench::info((prefix + "_floor_seconds").constData(), floorSeconds, "s");
        qmbench::info((prefix + "_sets_seconds").constData(), setsSeconds, "s");
        qmbench::info((prefix + "_click_over_floor").constData(), clickSeconds / floorSeconds, "x");
        qmbench::info((prefix + "_click_cpu_seconds").constData(), clickCpuSeconds, "s");
    }
    ok &= dialogs.shown == 0;

    w->closeRecordSets();
    delete w;
    v_qm_idx_query_g = nullptr;
    qm::setDialogs(nullptr);
    if (!hadLog)
        QFile::remove(QStringLiteral("SQL_Queries_QM.log"));
    return ok ? 0 : 1;
}
