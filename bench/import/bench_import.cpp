// Import benchmarks on a 65,535-row workbook (made on first use next to the
// benchmark database, with python3-xlwt):
//   import.convert_ratio: the conversion, helper process included, against reading
//     every cell with FreeXL in this process and discarding it;
//   import.run_ratio: the import run through the window (staging with a savepoint
//     per record, the log, the three statements) on a copy of the 180,000-article
//     database, against staging the same rows in one transaction plus the three
//     statements;
//   history.undo_import_ratio: undoing that run (one operation of the history)
//     against the run itself;
//   import.duplicates_ratio: counting the loaded rows already in the index as every
//     load does (rows to JSON, the statement, the grid's marks), against the
//     statement alone on the same rows, run as the check runs it (on a worker, a
//     read-only connection of its own);
//   duplicates.review_seconds: marking the rows that look like entries already in
//     the index (a few hundred of them planted, as reprints in an old issue);
//   duplicates.review_edit_ms: a row edited in the grid, checked again;
//   import.recheck_block_ms: the longest the window's thread is held while a row
//     inserted in the grid, then deleted, has every shown row checked again;
//   import.load_block_ms: the longest the window's thread is held while the window
//     shows the workbook (conversion, loading, both checks to their end), at the
//     first show and at each later one over the last load.
#include "benchutil.h"
#include "heartbeat.h"
#include "db/history.h"
#include "db/recordset.h"
#include "db/sqlite.h"
#include "import/duplicatecheck.h"
#include "import/importstatements.h"
#include "import/sdfdataset.h"
#include "import/tqm_import_xls.h"
#include "import/workbookreader.h"
#include "widgets/backgroundwork.h"
#include "widgets/dialogs.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <freexl.h>
#include <cstdio>

namespace {

// Enters every 200th row of the workbook whose author is known again, in issue 1,
// as a reprint the review should find; returns how many.
int plantReprints(const QString& dbFile, const qm::SdfDataSet& set)
{
    qm::Connection c(dbFile, QStringLiteral("plant"));
    sqlite3_exec(c.handle(), "begin", nullptr, nullptr, nullptr);
    qm::Statement add(c.handle(),
                      QStringLiteral("insert into qm_idx select NULL, 1, 1, 1, 1, ?1, NULL, pk_authors, NULL "
                                     "from authors where author_name = ?2"),
                      QStringLiteral("plant"));
    int planted = 0;
    const int title = set.fieldIndex(QStringLiteral("Title"));
    const int author = set.fieldIndex(QStringLiteral("Author"));
    for (int r = 0; r < set.storedRows(); r += 200) {
        sqlite3_reset(add.get());
        add.bindText(1, set.storedValue(r, title));
        add.bindText(2, set.storedValue(r, author));
        add.run();
        planted += sqlite3_changes(c.handle());
    }
    sqlite3_exec(c.handle(), "commit", nullptr, nullptr, nullptr);
    return planted;
}

class BenchDialogs final : public qm::Dialogs {
public:
    QString file;
    QStringList errors;
    void error(QWidget*, const QString& text) override { errors << text; }
    void message(QWidget*, const QString&) override {}
    QMessageBox::StandardButton question(QWidget*, const QString&, QMessageBox::StandardButtons) override
    {
        return QMessageBox::Ok;
    }
    QString openFile(QWidget*) override { return file; }
    QString chooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    qm::SaveFileAnswer saveFile(QWidget*, const QString&, const QString&) override { return {}; }
    std::optional<QFont> chooseFont(QWidget*, const QFont&) override { return std::nullopt; }
    bool openUrl(const QUrl&) override { return true; }
};

bool makeWorkbook(const QString& db, const QString& book)
{
    if (QFileInfo::exists(book))
        return true;
    std::printf("# writing %s\n", qPrintable(book));
    std::fflush(stdout);
    for (const QString& python : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        const int rc = QProcess::execute(python, {QStringLiteral(QM_BENCH_IMPORT_DIR "/make_bench_workbook.py"), db,
                                                  book + QStringLiteral(".part")});
        if (rc == 0)
            return QFile::rename(book + QStringLiteral(".part"), book);
    }
    std::fprintf(stderr, "cannot write the benchmark workbook (python3-xlwt)\n");
    return false;
}

// The floor of the conversion: every cell read in this process, nothing kept.
void readEveryCell(const QString& book)
{
    const void* h = nullptr;
    if (freexl_open(book.toLocal8Bit().constData(), &h) != FREEXL_OK || !h)
        throw std::runtime_error("freexl_open failed");
    freexl_select_active_worksheet(h, 0);
    unsigned rows = 0;
    unsigned short columns = 0;
    freexl_worksheet_dimensions(h, &rows, &columns);
    volatile unsigned seen = 0;
    for (unsigned r = 0; r < rows; ++r)
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(h, r, c, &v) == FREEXL_OK && v.type != FREEXL_CELL_NULL)
                seen = seen + 1;
        }
    freexl_close(h);
}

// Every line of the converted file: its Line field names the title's number.
bool conversionExact(const QString& textFile)
{
    QFile f(textFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    int lines = 0;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine();
        if (!line.endsWith("\r\n"))
            return false;
        if (lines > 0) {
            const QByteArray n = QByteArray::number(lines);
            if (!line.startsWith(n + '|') || !line.contains("\"Title number " + n + ':'))
                return false;
        }
        ++lines;
    }
    return lines == 65536;
}

void copyDatabase(const QString& from, const QString& folder)
{
    QDir().mkpath(folder);
    const QString to = folder + QStringLiteral("/QM_idx.db");
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw std::runtime_error("cannot copy the database");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString db = qEnvironmentVariable("QM_BENCH_DB");
    if (db.isEmpty() || !QFileInfo::exists(db)) {
        std::fprintf(stderr, "QM_BENCH_DB does not name the benchmark database\n");
        return 2;
    }
    const QString benchDir = QFileInfo(db).absolutePath();
    const QString book = benchDir + QStringLiteral("/import-65535.xls");
    if (!makeWorkbook(db, book))
        return 2;
    bool ok = true;
    try {
        // Conversion.
        const QString textFile = benchDir + QStringLiteral("/import-bench.csv");
        const double floor = qmbench::bestSeconds(3, [&] { readEveryCell(book); });
        const double convert = qmbench::bestSeconds(3, [&] { qm::convertWorkbook(book, textFile); });
        if (!conversionExact(textFile)) {
            std::fprintf(stderr, "the converted file is not exact\n");
            ok = false;
        }
        qmbench::info("import.read_every_cell", floor, "s");
        qmbench::info("import.convert", convert, "s");
        ok = qmbench::figure("import.convert_ratio", convert / floor, 1.5) && ok;

        // The run, on copies of the database, in a folder of its own.
        BenchDialogs dialogs;
        dialogs.file = book;
        qm::setDialogs(&dialogs);
        const QString original = QDir::currentPath();
        Tqm_import_XLS window;
        double run = 1e300, floorRun = 1e300, undo = 1e300, loadBlock = 0;
        for (int i = 0; i < 3; ++i) {
            // A folder per round: the window's record sets keep their connection
            // while the database's path stays the same.
            const QString runDir = benchDir + QStringLiteral("/import-run-%1").arg(i);
            copyDatabase(db, runDir);
            QDir::setCurrent(runDir);
            QFile::remove(QStringLiteral("ins_xls_QM_idx.log"));
            window.hideWindow();
            qmbench::Heartbeat heartbeat;
            heartbeat.start();
            window.showWindow();
            // Every round: the later ones show the workbook again over the last load.
            loadBlock = std::max(loadBlock, heartbeat.stopMs());
            if (i == 0)
                qmbench::info("import.load", heartbeat.elapsedMs() / 1000, "s");
            if (!dialogs.errors.isEmpty())
                throw std::runtime_error(dialogs.errors.join('\n').toStdString());
            if (window.SdfDS_import->rowCount() != 65535)
                throw std::runtime_error("not every record is shown: " + std::to_string(window.SdfDS_import->rowCount())
                                         + " of " + window.E_xls_index_rows->text().toStdString() + ", last issue "
                                         + window.E_qm_last_issue->text().toStdString());
            if (i == 0) {
                // Before the run: the rows are not yet in the index, so the count is 0.
                const qint64 lastIssue = window.E_qm_last_issue->text().toLongLong();
                std::vector<int> all(std::size_t(window.SdfDS_import->storedRows()));
                for (std::size_t r = 0; r < all.size(); ++r)
                    all[r] = int(r);
                const QByteArray json = qm::DuplicateCheck::rowsAsJson(*window.SdfDS_import, all, true).toUtf8();
                const QString dbFile = runDir + QStringLiteral("/QM_idx.db");
                // The statement as the check runs it: on a read-only connection of its own, on a worker.
                const double statement = qmbench::bestSeconds(3, [&] {
                    qm::Connection db(dbFile, QStringLiteral("floor"), qm::Connection::Access::ReadOnly);
                    qm::runInBackground(&window, {QStringLiteral("floor"), QStringLiteral("floor"), 1000, {}},
                                        [&](const qm::WorkProgress&) {
                                            qm::DuplicateCheck::matching(db.handle(), json);
                                        });
                });
                const double counting = qmbench::bestSeconds(3, [&] { window.countRowsInIndex(lastIssue); });
                qmbench::info("import.duplicates_statement", statement, "s");
                qmbench::info("import.duplicates", counting, "s");
                ok = qmbench::figure("import.duplicates_ratio", counting / statement, 1.5) && ok;

                const int planted = plantReprints(dbFile, *window.SdfDS_import);
                const double review = qmbench::bestSeconds(3, [&] { window.markProbableRows(lastIssue); });
                int probable = 0;
                for (int r = 0; r < window.SdfDS_import->rowCount(); ++r)
                    probable += window.isProbableDuplicate(r) ? 1 : 0;
                std::printf("# duplicates.review_rows = %d probable (planted %d)\n", probable, planted);
                ok = qmbench::figure("duplicates.review_seconds", review, 2.0) && ok;
                if (probable < planted)
                    throw std::runtime_error("the review missed planted rows");
                // A row edited in the grid is checked again, and the rows it may pair with.
                qm::SdfDataSet* rows = window.SdfDS_import;
                int edits = 0;
                const double edit = qmbench::bestSeconds(3, [&] {
                    rows->moveTo(100);
                    rows->setFieldText(QStringLiteral("Notes"), QStringLiteral("Edited %1").arg(++edits));
                    rows->post();
                });
                ok = qmbench::figure("duplicates.review_edit_ms", edit * 1000, 50) && ok;
                // A row inserted in the grid, then deleted: each time every shown row is
                // checked again, on a worker.
                qmbench::Heartbeat rechecking;
                rechecking.start();
                rows->moveTo(200);
                rows->insert();
                rows->setFieldText(QStringLiteral("Line"), QStringLiteral("70000"));
                rows->setFieldText(QStringLiteral("Issue"), rows->value(200, 2));
                rows->post();
                const int inserted = rows->rowCount();
                rows->moveTo(200);
                rows->deleteRecord();
                ok = qmbench::figure("import.recheck_block_ms", rechecking.stopMs(), 50) && ok;
                if (!dialogs.errors.isEmpty() || inserted != 65536 || rows->rowCount() != 65535)
                    throw std::runtime_error("the row was not inserted and deleted");
            }
            // The rows the run stages, taken before it: afterwards the window lists
            // only what is still new.
            qm::SdfDataSet* set = window.SdfDS_import;
            std::vector<QStringList> staged;
            staged.reserve(std::size_t(set->rowCount()));
            for (int r = 0; r < set->rowCount(); ++r)
                staged.push_back({set->value(r, 0), set->value(r, 1), set->value(r, 2), set->value(r, 3),
                                  QStringLiteral("0"), set->value(r, 4), set->value(r, 5), set->value(r, 6),
                                  QStringLiteral("0"), set->value(r, 7), set->value(r, 8)});
            // The round's own count: the first round plants reprints before its run.
            const QString roundDb = runDir + QStringLiteral("/QM_idx.db");
            qint64 roundBefore = 0;
            {
                qm::Connection c(roundDb, QStringLiteral("bench"), qm::Connection::Access::ReadOnly);
                roundBefore = qm::Statement(c.handle(), QStringLiteral("select count(*) from qm_idx"),
                                            QStringLiteral("bench"))
                                  .firstInt64();
            }
            run = std::min(run, qmbench::bestSeconds(1, [&] { window.Btn_analyzeClick(); }));
            if (!dialogs.errors.isEmpty())
                throw std::runtime_error(dialogs.errors.join('\n').toStdString());
            {
                // Undoing the whole run: its articles, authors and categories in one step.
                const QString dbFile = runDir + QStringLiteral("/QM_idx.db");
                qint64 id = 0;
                {
                    qm::Connection c(dbFile, QStringLiteral("bench"));
                    const auto entry = qm::history::undoCandidate(c.handle());
                    if (!entry || entry->rows < 65535)
                        throw std::runtime_error("the run is not one operation of the history");
                    id = entry->id;
                }
                undo = std::min(undo, qmbench::bestSeconds(1, [&] { qm::history::undo(dbFile, id); }));
                qm::Connection c(dbFile, QStringLiteral("bench"));
                qm::Statement count(c.handle(), QStringLiteral("select count(*) from qm_idx"), QStringLiteral("bench"));
                if (count.firstInt64() != roundBefore)
                    throw std::runtime_error("the undo left articles of the run");
            }

            // The floor: the same rows staged in one transaction, then the statements.
            copyDatabase(db, runDir + QStringLiteral("-floor"));
            floorRun = std::min(
                floorRun, qmbench::bestSeconds(1, [&] {
                    qm::RecordSet staging(QStringLiteral("floor"));
                    staging.setFileName(runDir + QStringLiteral("-floor/QM_idx.db"));
                    staging.TableName = QStringLiteral("xls_qm_idx");
                    staging.SQL = QStringLiteral("select * from xls_qm_idx limit 0");
                    staging.open();
                    staging.executeChecked(qm::importsql::kDropStaging);
                    staging.executeChecked(qm::importsql::kCreateStaging);
                    staging.executeChecked(QStringLiteral("begin immediate transaction;"));
                    for (const QStringList& row : staged)
                        staging.executeBound(qm::importsql::kStageRecord, row, true);
                    staging.executeChecked(QStringLiteral("commit;"));
                    for (const QString* sql :
                         {&qm::importsql::kAddAuthors, &qm::importsql::kAddCategories, &qm::importsql::kAddArticles})
                        staging.executeChecked(*sql);
                }));
            QDir::setCurrent(original);
        }
        qm::setDialogs(nullptr);
        ok = qmbench::figure("import.load_block_ms", loadBlock, 50) && ok;
        qmbench::info("import.run", run, "s");
        qmbench::info("import.run_floor", floorRun, "s");
        ok = qmbench::figure("import.run_ratio", run / floorRun, 3.0) && ok;
        qmbench::info("history.undo_import", undo, "s");
        ok = qmbench::figure("history.undo_import_ratio", undo / run, 1.0) && ok;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "import benchmark failed: %s\n", e.what());
        return 1;
    }
    return ok ? 0 : 1;
}
