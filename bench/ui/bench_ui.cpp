// How long the windows stop answering, on the 180,000-article database: a 1 ms
// heartbeat timer in the event loop measures the longest time between two of its
// beats while a command runs (its own handler included) until its result is whole.
// Beside each figure, the statement's own time, stepped with the C API.
#include "benchutil.h"
#include "heartbeat.h"
#include "core/errors.h"
#include "db/recordset.h"
#include "maintenance/tqm_idx.h"
#include "query/tv_qm_idx_query_g.h"
#include "widgets/dbedit.h"
#include "widgets/dialogs.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>

namespace {

// Runs behind each window figure; statementSeconds() takes its own three.
constexpr int kRuns = 5;

// Milliseconds read from the heartbeat started just before the action is queued. In measure(), a
// firstMs of 0 means that nothing has been seen yet.
struct Measure {
    double blockMs = 0;
    double firstMs = 0; // to the first sight of the result
    double wholeMs = 0; // to its end
};

// Runs action from the event loop and the events until done() holds; shown() marks
// when the first of the result is on screen.
Measure measure(const std::function<void()>& action, const std::function<bool()>& shown,
                const std::function<bool()>& done)
{
    qmbench::Heartbeat heart;
    Measure m;
    bool started = false;
    heart.start();
    // Queued rather than called, so the action runs inside processEvents() below with the
    // heartbeat already going, and its own handler counts as blocked time.
    QTimer::singleShot(0, [&] {
        started = true;
        action();
    });
    // done() may still hold from the previous run, so it is not asked until the action has run;
    // otherwise the loop could end before anything was measured.
    while (!started || !done()) {
        // Sleeps until an event comes. The heartbeat's own beats wake it, so done() is asked again
        // even when nothing else happens.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (started && m.firstMs == 0 && shown())
            m.firstMs = heart.elapsedMs();
    }
    // The end came without shown() ever holding after a pass of events: the first sight is then
    // put at the end.
    if (m.firstMs == 0)
        m.firstMs = heart.elapsedMs();
    m.wholeMs = heart.elapsedMs();
    m.blockMs = heart.stopMs();
    return m;
}

// Takes the smallest of each field on its own, so the result need not be any single run: block 12,
// whole 400 and then block 15, whole 390 give block 12, whole 390.
Measure best(const std::function<Measure()>& run)
{
    Measure b{1e300, 1e300, 1e300};
    for (int i = 0; i < kRuns; ++i) {
        const Measure m = run();
        b.blockMs = std::min(b.blockMs, m.blockMs);
        b.firstMs = std::min(b.firstMs, m.firstMs);
        b.wholeMs = std::min(b.wholeMs, m.wholeMs);
    }
    return b;
}

// The statement as the engine alone runs it, every column read as text.
double statementSeconds(sqlite3* db, const QString& sql, const QStringList& params)
{
    return qmbench::bestSeconds(3, [&] {
        sqlite3_stmt* st = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
            return;
        // SQLITE_STATIC makes SQLite keep the pointer instead of copying the text, so the UTF-8
        // bytes must live until the statement is finalized. When the vector grows it moves the
        // QByteArrays, but their heap data stays where it is.
        std::vector<QByteArray> bound;
        for (int i = 0; i < params.size(); ++i) {
            bound.push_back(params[i].toUtf8());
            // SQLite numbers parameters from 1, the list from 0.
            sqlite3_bind_text(st, i + 1, bound.back().constData(), int(bound.back().size()), SQLITE_STATIC);
        }
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                sqlite3_column_text(st, c);
        sqlite3_finalize(st);
    });
}

// Answers the print question No and notes when it came.
class QuestionTimer final : public qm::ForwardingDialogs {
public:
    QString asked;
    // Called while the question is being put, before the answer is returned; may be left empty.
    std::function<void()> onQuestion;
    QMessageBox::StandardButton question(QWidget*, const QString& text, QMessageBox::StandardButtons) override
    {
        asked = text;
        if (onQuestion)
            onQuestion();
        return QMessageBox::No;
    }
    void error(QWidget*, const QString& text) override
    {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
        errors++;
    }
    void message(QWidget*, const QString& text) override { std::fprintf(stderr, "message: %s\n", qPrintable(text)); }
    // Read at the end of main(): a single reported error fails the run, while messages are only
    // printed.
    int errors = 0;
};

} // namespace

// Returns 0 when every check and bound held, 1 when one was missed, and 2 when the database could
// not be opened.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString dbPath = qmbench::enterBenchDatabase();
    if (dbPath.isEmpty())
        return 2;
    // Noted before any window runs a query, so that the end removes the log only if this run made
    // it.
    const bool hadLog = QFileInfo::exists(QStringLiteral("SQL_Queries_QM.log"));
    QuestionTimer dialogs;

    // A read-only connection of its own for statementSeconds(), apart from the windows' record
    // sets.
    sqlite3* floor = nullptr;
    if (sqlite3_open_v2(dbPath.toUtf8().constData(), &floor, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "the benchmark database cannot be opened\n");
        return 2;
    }

    auto* w = new Tv_qm_idx_query_g;
    v_qm_idx_query_g = w;
    w->showWindow();
    // The reads begun by showing the window must end first, or they would fall into the first
    // measured run.
    qmbench::waitUntilRead({w->Sqlite3DS_v_qm_idx, w->Sqlite3DS_v_qm_idx_count});
    auto* entQry = w->control<QPushButton>(QStringLiteral("Btn_EntQry"));
    auto* execQry = w->control<QPushButton>(QStringLiteral("Btn_ExecQry"));
    auto* found = w->control<QLineEdit>(QStringLiteral("DBE_records_found"));
    qm::RecordSet* rows = w->Sqlite3DS_v_qm_idx;
    qm::RecordSet* count = w->Sqlite3DS_v_qm_idx_count;
    // Rows and count come from two record sets, so the first sight needs both a row and a filled
    // count field.
    const auto shown = [&] { return rows->rowCount() > 0 && !found->text().isEmpty(); };
    const auto whole = [&] { return !rows->loading() && !count->loading(); };

    bool ok = true;
    QString counted;
    // Entering the criteria happens outside measure(); only the click that executes the query is
    // timed.
    auto execute = [&](const QString& title) {
        return best([&] {
            entQry->click();
            w->control<QPlainTextEdit>(QStringLiteral("M_title"))->setPlainText(title);
            const Measure m = measure([&] { execQry->click(); }, shown, whole);
            // best() keeps only times, so the count shown is carried out here; it is the last
            // run's.
            counted = found->text();
            return m;
        });
    };

    const Measure all = execute({});
    if (counted != QLatin1String("180000") || rows->rowCount() != 180000) {
        std::fprintf(stderr, "no criteria: count %s, %d rows\n", qPrintable(counted), rows->rowCount());
        ok = false;
    }
    // SQL and Params are those the last execute() left in the two sets, so this must come before
    // the next one.
    qmbench::info("ui.exec_all_statement_seconds",
                  statementSeconds(floor, rows->SQL, rows->Params) + statementSeconds(floor, count->SQL, count->Params),
                  "s");
    qmbench::info("ui.exec_all_whole_ms", all.wholeMs, "ms");
    // &= does not short-circuit: later figures are still taken after one has missed its bound.
    ok &= qmbench::figure("ui.exec_all_block_ms", all.blockMs, 50);
    ok &= qmbench::figure("ui.exec_all_first_row_ms", all.firstMs, 100);

    const Measure title = execute(QStringLiteral("the"));
    std::printf("# title \"the\": %s articles\n", qPrintable(counted));
    qmbench::info("ui.exec_title_statement_seconds",
                  statementSeconds(floor, rows->SQL, rows->Params) + statementSeconds(floor, count->SQL, count->Params),
                  "s");
    qmbench::info("ui.exec_title_first_row_ms", title.firstMs, "ms");
    qmbench::info("ui.exec_title_whole_ms", title.wholeMs, "ms");
    ok &= qmbench::figure("ui.exec_title_block_ms", title.blockMs, 50);

    // Print on every match: until the question about the pages.
    execute({});
    QAction* print = w->findChild<QAction*>(QStringLiteral("MI_PrintMatches"));
    bool asked = false;
    dialogs.onQuestion = [&] { asked = true; };
    const Measure printing = best([&] {
        // Without this reset the second run would find asked still true and end as soon as the
        // action had run.
        asked = false;
        return measure([&] { print->trigger(); }, [&] { return asked; }, [&] { return asked; });
    });
    std::printf("# print question: %s\n", qPrintable(dialogs.asked));
    // The prefix pins the article count with its separator and leaves the number of pages open.
    ok &= dialogs.asked.startsWith(QStringLiteral("Print 180,000 articles on about "));
    qmbench::info("ui.print_question_ms", printing.wholeMs, "ms");
    ok &= qmbench::figure("ui.print_block_ms", printing.blockMs, 50);

    // The index-entry window, shown afresh each time.
    auto* entries = new Tqm_idx;
    qm_idx = entries;
    entries->hide();
    const Measure open = best([&] {
        // Hidden before the clock starts, so each run times only the showing.
        entries->hideWindow();
        return measure([&] { entries->showWindow(); },
                       [&] {
                           return entries->Sqlite3DS_qm_idx->rowCount() > 0
                                  && !entries->DBE_records_found->text().isEmpty();
                       },
                       [&] { return !entries->Sqlite3DS_qm_idx->loading() && !entries->Sqlite3DS_qm_idx_count->loading(); });
    });
    qmbench::info("ui.open_entry_statement_seconds",
                  statementSeconds(floor, QStringLiteral("select * from qm_idx"), {})
                      + statementSeconds(floor, entries->Sqlite3DS_qm_idx_count->SQL, {}),
                  "s");
    qmbench::info("ui.open_entry_first_row_ms", open.firstMs, "ms");
    qmbench::info("ui.open_entry_whole_ms", open.wholeMs, "ms");
    ok &= qmbench::figure("ui.open_entry_block_ms", open.blockMs, 50);
    ok &= dialogs.errors == 0;

    entries->closeRecordSets();
    delete entries;
    qm_idx = nullptr;
    w->closeRecordSets();
    delete w;
    // The global pointer outlives the window, so it is cleared once the window is deleted.
    v_qm_idx_query_g = nullptr;
    sqlite3_close(floor);
    if (!hadLog)
        QFile::remove(QStringLiteral("SQL_Queries_QM.log"));
    return ok ? 0 : 1;
}
