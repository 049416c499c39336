#include "tqm_import_xls.h"
#include "import/duplicatecheck.h"
#include "import/duplicatemarks.h"
#include "import/importchecks.h"
#include "import/importstatements.h"
#include "import/sdfdataset.h"
#include "import/workbookreader.h"
#include "core/errors.h"
#include "db/countwords.h"
#include "db/dbpath.h"
#include "db/recordset.h"
#include "db/sqlite.h"
#include "widgets/appglobals.h"
#include "widgets/backgroundwork.h"
#include "widgets/controlfactory.h"
#include "widgets/formbuilder.h"
#include "widgets/guardedconnect.h"
#include "widgets/datasource.h"
#include "widgets/dbedit.h"
#include "widgets/dbgrid.h"
#include "widgets/dbnavigator.h"
#include "widgets/dialogs.h"
#include "widgets/errorreport.h"
#include "widgets/placement.h"
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QProgressDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

Tqm_import_XLS* qm_import_XLS = nullptr;

namespace {

const QString kTextFile = QStringLiteral("fromExcel_QM2CSV.csv");
// Only whole-number issues count: one typed as text must not block every import.
const QString kLastIssueSql =
    QStringLiteral("Select ifnull(max(issue),0) as last_issue from qm_idx where typeof(issue) = 'integer';");
const QString kOddIssuesSql = QStringLiteral(
    "select issue, volume, page, title from qm_idx where issue is not null and typeof(issue) <> 'integer' "
    "order by pk_qm_idx limit 6;");
const QString kOddIssuesCountSql =
    QStringLiteral("select count(*) from qm_idx where issue is not null and typeof(issue) <> 'integer';");
const QString kLastVolumeSql = QStringLiteral("Select ifnull(max(volume),0) as last_volume from qm_idx;");

// The checks' progress dialog: shown past a second; its Cancel ends the statement under way.
qm::BackgroundWork checkWork(qm::Connection* connection)
{
    return {QStringLiteral("Checking the rows against the index..."), QStringLiteral("Progress_ImportCheck"), 1000,
            [connection] { connection->interrupt(); }};
}

std::shared_ptr<qm::Connection> checkConnection(const QString& dbFile)
{
    return std::make_shared<qm::Connection>(dbFile, QStringLiteral("Sqlite3DS_xls_duplicates"),
                                            qm::Connection::Access::ReadOnly);
}

int countTrue(const std::vector<bool>& v)
{
    return int(std::count(v.begin(), v.end(), true));
}

} // namespace

// While a check runs: its rows cannot change under it (the grid, the navigator and
// Start Import are held, a show reloads nothing), and the cursor says it is busy.
struct Tqm_import_XLS::CheckHold {
    Tqm_import_XLS* w;
    // rows: a check of the rows (else a read of the index).
    CheckHold(Tqm_import_XLS* window, bool rows) : w(window)
    {
        w->m_checking = true;
        w->m_checkingRows = rows;
        w->updateControls();
        QApplication::setOverrideCursor(Qt::BusyCursor);
    }
    ~CheckHold()
    {
        QApplication::restoreOverrideCursor();
        w->m_checking = w->m_checkingRows = false;
        w->updateControls();
        if (w->m_afterStop && !w->m_running) // asked to stop (the program's exit) meanwhile
            QTimer::singleShot(0, w, std::exchange(w->m_afterStop, {}));
    }
};

Tqm_import_XLS::Tqm_import_XLS(QWidget* parent)
    : qm::FormWindow(QStringLiteral("qm_import_XLS"),
                     QStringLiteral("Import new articles from an Excel file (previously downloaded)"), parent)
{
    createControls();
}

Tqm_import_XLS::~Tqm_import_XLS() = default;

void Tqm_import_XLS::createControls()
{
    QWidget* c = client();
    setWindowSize(923, 585);

    SdfDS_import = qm::named(new qm::SdfDataSet(QStringLiteral("SdfDS_import"), this), "SdfDS_import");
    DS_import = qm::named(new qm::DataSource(QStringLiteral("DS_import"), SdfDS_import, this), "DS_import");
    Sqlite3DS_qm_last_issue =
        qm::named(new qm::RecordSet(QStringLiteral("Sqlite3DS_qm_last_issue"), this), "Sqlite3DS_qm_last_issue");
    DS_qm_last_issue = qm::named(new qm::DataSource(QStringLiteral("DS_qm_last_issue"), Sqlite3DS_qm_last_issue, this),
                                 "DS_qm_last_issue");
    Sqlite3DS_qm_last_volume =
        qm::named(new qm::RecordSet(QStringLiteral("Sqlite3DS_qm_last_volume"), this), "Sqlite3DS_qm_last_volume");
    DS_qm_last_volume = qm::named(
        new qm::DataSource(QStringLiteral("DS_qm_last_volume"), Sqlite3DS_qm_last_volume, this), "DS_qm_last_volume");
    Sqlite3DS_xls_qm_index =
        qm::named(new qm::RecordSet(QStringLiteral("Sqlite3DS_xls_qm_index"), this), "Sqlite3DS_xls_qm_index");
    Sqlite3DS_xls_qm_index->TableName = QStringLiteral("xls_qm_idx");
    Sqlite3DS_xls_qm_index->AutoIncrementKey = true;

    using K = qm::ControlKind;
    const qm::ControlBinding none;
    const std::vector<qm::ControlDesign> design = {
        // The shown values' edits hold their own names until the first show fills them.
        {"L_qmw_last_issue", K::Label, qm::at(20, 17), "Last registered issue:"},
        {"E_qm_last_issue", K::Edit, {165, 12, 80, 28}, "E_qm_last_issue", {}, none, qm::ReadOnly},
        {"L_qm_last_volume", K::Label, qm::at(265, 17), "Vol:"},
        {"E_qm_last_volume", K::Edit, {300, 12, 80, 28}, "E_qm_last_volume"},
        {"L_xls_index_rows", K::Label, qm::at(kDesignedRowsLabelLeft, 17), "Rows in the Excel  file:"},
        {"E_xls_index_rows", K::Edit, {kDesignedRowsEditLeft, 12, 80, 28}, "E_xls_index_rows"},
        {"L_xls_duplicates", K::Label, {400, 17, 440, 20}, ""},
        {"L_qm_odd_issues", K::Label, {20, 541, 883, 20}, "", {}, {}, qm::Hidden},
        // Hidden sources of the values shown (the filter reads the issue box).
        {"DBE_qm_last_issue", K::DataEdit, {400, 12, 60, 28}, {}, {}, {DS_qm_last_issue, "last_issue"}, qm::Hidden},
        {"DBE_qm_last_volume", K::DataEdit, {470, 12, 60, 28}, {}, {}, {DS_qm_last_volume, "last_volume"}, qm::Hidden},
        {"DBG_qm_idx_import", K::Grid, {20, 50, 883, 435}, {}, {}, {DS_import, {}}},
        {"DBN_qm_idx_import", K::Navigator, {20, 505, 300, 33}, {}, {}, {DS_import, {}}},
        {"Btn_analyze", K::Button, {460, 505, 120, 33}, "Start &Import", "Start the import action"},
        {"Btn_Close", K::Button, {620, 505, 104, 33}, "&Close", "Hide this form"},
        // Docked along the bottom edge: follows the client's size.
        {"PB_Import", K::ProgressBar, {0, 585 - 20, 923, 20}},
    };
    const qm::BuiltControls built = qm::buildControls(c, design);
    built.fill(L_qmw_last_issue, "L_qmw_last_issue");
    built.fill(E_qm_last_issue, "E_qm_last_issue");
    built.fill(L_qm_last_volume, "L_qm_last_volume");
    built.fill(E_qm_last_volume, "E_qm_last_volume");
    built.fill(L_xls_index_rows, "L_xls_index_rows");
    built.fill(E_xls_index_rows, "E_xls_index_rows");
    built.fill(L_xls_duplicates, "L_xls_duplicates");
    built.fill(L_qm_odd_issues, "L_qm_odd_issues");
    built.fill(DBE_qm_last_issue, "DBE_qm_last_issue");
    built.fill(DBE_qm_last_volume, "DBE_qm_last_volume");
    built.fill(DBG_qm_idx_import, "DBG_qm_idx_import");
    built.fill(DBN_qm_idx_import, "DBN_qm_idx_import");
    built.fill(Btn_analyze, "Btn_analyze");
    built.fill(Btn_Close, "Btn_Close");
    built.fill(PB_Import, "PB_Import");

    const auto centred = Qt::AlignCenter;
    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    DBG_qm_idx_import->setColumns({
        {QStringLiteral("LINE"), QStringLiteral("Line"), 70, centred, centred},
        {QStringLiteral("VOLUME"), QStringLiteral("Volume"), 80, centred, centred},
        {QStringLiteral("ISSUE"), QStringLiteral("Issue"), 80, centred, centred},
        {QStringLiteral("PAGE"), QStringLiteral("Page"), 80, centred, centred},
        {QStringLiteral("CATEGORY"), QStringLiteral("Category"), 200, left, left},
        {QStringLiteral("TITLE"), QStringLiteral("Title"), 450, left, left},
        {QStringLiteral("PART"), QStringLiteral("Part"), 80, centred, centred},
        {QStringLiteral("AUTHOR"), QStringLiteral("Author"), 200, left, left},
        {QStringLiteral("NOTES"), QStringLiteral("Notes"), 450, left, left},
    });
    PB_Import->setRange(0, 100);
    PB_Import->setValue(0);
    PB_Import->setTextVisible(true);
    PB_Import->setFormat(QStringLiteral("%p%"));
    c->installEventFilter(this);
    m_marks = new qm::DuplicateMarks(DBG_qm_idx_import->dataModel(), this);
    DBG_qm_idx_import->setItemDelegate(m_marks);
    // An edited or added row, or rows inserted or deleted in the grid, are checked again.
    qm::connectGuarded(SdfDS_import, &qm::DataSet::AfterPost, this, [this] {
        // A row typed into the emptied list after a run is something to import.
        if (m_nothingLeft && !m_running && SdfDS_import->rowCount() > 0) {
            m_nothingLeft = false;
            enableStartImport();
        }
        // A row inserted moves the ones after it: all are checked again.
        if (SdfDS_import->rowCount() != m_markedRows)
            recheckShownRows();
        else
            recheckRow(SdfDS_import->recNo());
    });
    qm::connectGuarded(SdfDS_import, &qm::DataSet::AfterDelete, this, [this] { recheckShownRows(); });

    SdfDS_import->setFieldCheck(qm::gridFieldRefusal);
    if (qm::indexReadOnly()) {
        // Rows are still converted and shown (and may be exported); nothing is written.
        Btn_analyze->setEnabled(false);
        Btn_analyze->setToolTip(qm::readOnlyReason());
    }
    qm::connectGuarded(Btn_analyze, &QPushButton::clicked, this, &Tqm_import_XLS::Btn_analyzeClick);
    qm::connectGuarded(Btn_Close, &QPushButton::clicked, this, &Tqm_import_XLS::Btn_CloseClick);
}

bool Tqm_import_XLS::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == client() && event->type() == QEvent::Resize)
        PB_Import->setGeometry(0, client()->height() - scaled(20), client()->width(), scaled(20));
    return qm::FormWindow::eventFilter(watched, event);
}

void Tqm_import_XLS::Btn_CloseClick()
{
    hideWindow();
}

void Tqm_import_XLS::closeRecordSets()
{
    // None of them saves on close: the edits of the loaded records stay in memory.
    SdfDS_import->close();
    Sqlite3DS_qm_last_issue->close();
    Sqlite3DS_qm_last_volume->close();
    Sqlite3DS_xls_qm_index->close();
}

bool Tqm_import_XLS::Excel2CSV(const QString& ExcelFile)
{
    // The reader runs as a process of its own; meanwhile the window repaints and
    // the dialog's Cancel is heard. The dialog is modal: nothing else can start.
    QProgressDialog progress(QStringLiteral("Reading the workbook..."), QStringLiteral("Cancel"), 0, 0, this);
    progress.setObjectName(QStringLiteral("PD_xls_conversion"));
    progress.setWindowTitle(windowTitle());
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(400);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    struct Current {
        QProgressDialog*& slot;
        Current(QProgressDialog*& s, QProgressDialog* d) : slot(s) { slot = d; }
        ~Current() { slot = nullptr; }
    } current(m_conversionProgress, &progress);
    return qm::convertWorkbook(ExcelFile, kTextFile, [&](qint64 lines) {
        if (lines > 1)
            progress.setLabelText(QStringLiteral("Reading the workbook: %1 read")
                                      .arg(qm::countOf(lines - 1, QStringLiteral("row"), QStringLiteral("rows"))));
        progress.setValue(0); // shows the dialog once the reading has taken a moment
        QApplication::processEvents();
        return !progress.wasCanceled();
    });
}

void Tqm_import_XLS::placeAndLayOut()
{
    const qm::MainBounds mb = qm::mainBounds();
    // Lengths grow with the font; the width follows the main window's. Grown, the
    // client keeps room for its top row and buttons, scrolled where the screen is narrow.
    const int width = qRound(mb.width / scale()) - 40;
    setWindowBounds(mb.left + scaled(20), mb.top + scaled(30), scale() == 1.0 ? width : std::max(width, 923), 650);
    keepWithinScreen();

    DBG_qm_idx_import->setGeometry(scaled(20), scaled(50), windowWidth() - scaled(40), windowHeight() - scaled(150));
    const QRect grid = DBG_qm_idx_import->geometry();
    DBN_qm_idx_import->move(grid.left(), grid.top() + grid.height() + scaled(20));
    // Once from their designed places, not a further step at every show.
    int rowsLabelLeft = scaled(kDesignedRowsLabelLeft + 275);
    int rowsEditLeft = scaled(kDesignedRowsEditLeft + 275);
    if (scale() != 1.0) {
        // Grown with the font, the box stays inside the window (as far as the
        // volume box before it allows), its caption before it.
        const int volumeRight = E_qm_last_volume->x() + E_qm_last_volume->width();
        rowsEditLeft = std::max(std::min(rowsEditLeft, windowWidth() - E_xls_index_rows->width() - scaled(20)),
                                volumeRight + scaled(30) + L_xls_index_rows->width());
        rowsLabelLeft = std::min(rowsLabelLeft, rowsEditLeft - L_xls_index_rows->width() - scaled(10));
    }
    L_xls_index_rows->move(rowsLabelLeft, L_xls_index_rows->y());
    E_xls_index_rows->move(rowsEditLeft, E_xls_index_rows->y());
    const QRect nav = DBN_qm_idx_import->geometry();
    Btn_analyze->setGeometry(nav.left() + nav.width() + scaled(140), nav.top(), Btn_analyze->width(), nav.height());
    Btn_Close->setGeometry(nav.left() + nav.width() + scaled(300), nav.top(), Btn_Close->width(), nav.height());
    // Between the navigator and the progress bar.
    L_qm_odd_issues->setGeometry(grid.left(), nav.top() + nav.height() + scaled(4), grid.width(), scaled(20));
}

void Tqm_import_XLS::openLastValue(qm::RecordSet* set, qm::DBEdit* box, QLineEdit* shown, const QString& dbFile,
                                   const QString& sql, const QString& field)
{
    set->close();
    set->setFileName(dbFile);
    set->TableName = QStringLiteral("qm_idx");
    set->SQL = sql;
    set->PrimaryKey = QStringLiteral("pk_qm_idx");
    set->AutoIncrementKey = true;
    box->bind(box->dataSource(), field);
    set->open();
    shown->setText(box->text());
}

void Tqm_import_XLS::FormShow()
{
    if (m_running || m_checking) {
        // The records under a run or a check are not reloaded: the window only comes back.
        placeAndLayOut();
        LoadDefaultValues();
        return;
    }
    const QString dbFile = qm::databasePath(); // before the dialog, from the working directory
    placeAndLayOut();
    m_stopRequested = false;
    openLastValue(Sqlite3DS_qm_last_issue, DBE_qm_last_issue, E_qm_last_issue, dbFile, kLastIssueSql,
                  QStringLiteral("last_issue"));
    // Between the two scans of the last values: the window answers while it runs.
    showOddIssues(dbFile);
    if (m_stopRequested) {
        LoadDefaultValues();
        return; // the program ends meanwhile: no workbook is asked for
    }
    openLastValue(Sqlite3DS_qm_last_volume, DBE_qm_last_volume, E_qm_last_volume, dbFile, kLastVolumeSql,
                  QStringLiteral("last_volume"));

    Sqlite3DS_xls_qm_index->close();
    Sqlite3DS_xls_qm_index->setFileName(dbFile);
    Sqlite3DS_xls_qm_index->TableName = QStringLiteral("xls_qm_idx");
    // Nothing shows the staged rows: opening checks the table and gives the
    // connection the run executes on, without reading the last run's rows.
    Sqlite3DS_xls_qm_index->SQL = QStringLiteral("select * from xls_qm_idx limit 0");
    // A run killed between dropping and re-creating the staging table (or an
    // older database) leaves none: it is made again here, not asked of the user.
    if (!qm::indexReadOnly())
        Sqlite3DS_xls_qm_index->executeChecked(qm::importsql::kCreateStaging);
    if (!qm::indexReadOnly() || stagingTableExists())
        Sqlite3DS_xls_qm_index->open();

    QString File2Import;
    File2Import = qm::dialogs().openFile(this);
    if (File2Import.isEmpty()) {
        // The user changed their mind: the converted text and the records stay.
        LoadDefaultValues();
        return;
    }
    if (!Excel2CSV(File2Import)) {
        LoadDefaultValues();
        return; // cancelled: the records of the last load stay
    }
    loadTextFile();
    m_workbookName = QFileInfo(File2Import).fileName();
    E_xls_index_rows->setText(QString::number(SdfDS_import->lineCount()));
    m_nothingLeft = false;
    enableStartImport();
    LoadDefaultValues();
}

bool Tqm_import_XLS::stagingTableExists()
{
    return Sqlite3DS_xls_qm_index
               ->selectColumn(QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = ?1"),
                              {QStringLiteral("xls_qm_idx")})
               .value(0)
        != QLatin1String("0");
}

void Tqm_import_XLS::showOddIssues(const QString& dbFile)
{
    // Two scans of the whole index: on a thread of their own, as the checks.
    const QString owner = QStringLiteral("Sqlite3DS_qm_odd_issues");
    const auto connection = std::make_shared<qm::Connection>(dbFile, owner, qm::Connection::Access::ReadOnly);
    qint64 count = 0;
    QStringList entries;
    const CheckHold hold(this, false);
    qm::runInBackground(this, {QStringLiteral("Reading the index..."), QStringLiteral("Progress_ImportCheck"), 1000, {}},
                        [&](const qm::WorkProgress&) {
                            qm::Statement counting(connection->handle(), kOddIssuesCountSql, owner);
                            count = counting.firstInt64();
                            if (count == 0)
                                return;
                            qm::Statement first(connection->handle(), kOddIssuesSql, owner);
                            qm::readRows(first, first.step(), {0, 1, 2, 3},
                                         [&](const char* const* cells, const int* lengths) {
                                             if (entries.size() >= 5)
                                                 return;
                                             QString f[4];
                                             for (int c = 0; c < 4; ++c)
                                                 f[c] = QString::fromUtf8(cells[c], lengths[c]);
                                             entries << QStringLiteral("issue \"%1\" (vol. %2, page %3, \"%4\")")
                                                            .arg(f[0], f[1], f[2], f[3]);
                                         });
                        });
    m_indexOddIssues.clear();
    m_workbookOddIssues.clear(); // the workbook's, if any, are told again once it is loaded
    if (count == 0) {
        showOddIssuesNote();
        return;
    }
    QString text = QStringLiteral("Not counted for the last registered issue, not a whole number: ")
                   + entries.join(QStringLiteral("; "));
    if (count > entries.size())
        text += QStringLiteral("; and %1 more").arg(count - entries.size());
    m_indexOddIssues = text;
    showOddIssuesNote();
}

void Tqm_import_XLS::noteWorkbookOddIssues()
{
    // The list shows only whole-number issues after the last one: a row whose
    // Issue is empty or no whole number would be left out without a word.
    const int issue = int(qm::SdfDataSet::fieldNames().indexOf(QStringLiteral("Issue")));
    const int line = int(qm::SdfDataSet::fieldNames().indexOf(QStringLiteral("Line")));
    constexpr int kNamed = 5;
    QStringList entries;
    int count = 0;
    for (int r = 0; r < SdfDS_import->storedRows(); ++r) {
        const QString value = SdfDS_import->storedValue(r, issue);
        bool whole = false;
        value.trimmed().toLongLong(&whole);
        if (whole)
            continue;
        if (++count <= kNamed)
            entries << QStringLiteral("row %1 (Issue \"%2\")").arg(SdfDS_import->storedValue(r, line), value);
    }
    m_workbookOddIssues.clear();
    if (count > 0) {
        m_workbookOddIssues = QStringLiteral("Not listed, Issue not a whole number: ") + entries.join(QStringLiteral(", "));
        if (count > entries.size())
            m_workbookOddIssues += QStringLiteral("; and %1 more").arg(count - entries.size());
    }
    showOddIssuesNote();
}

void Tqm_import_XLS::showOddIssuesNote()
{
    QStringList notes;
    for (const QString* n : {&m_workbookOddIssues, &m_indexOddIssues})
        if (!n->isEmpty())
            notes << *n;
    const QString text = notes.join(QStringLiteral(". "));
    L_qm_odd_issues->setText(text);
    L_qm_odd_issues->setToolTip(text);
    L_qm_odd_issues->setVisible(!text.isEmpty());
}

bool Tqm_import_XLS::isMarkedDuplicate(int row) const
{
    return m_marks->isMarked(row);
}

bool Tqm_import_XLS::checkLoadedRows(qint64 lastIssue, RowChecks checks)
{
    if (!SdfDS_import->active())
        return false;
    return checkRows(lastIssue, checks, false);
}

bool Tqm_import_XLS::checkRows(qint64 lastIssue, RowChecks checks, bool openSet)
{
    if (m_checking)
        return false;
    const bool exact = (int(checks) & int(RowChecks::Exact)) != 0;
    const bool probable = (int(checks) & int(RowChecks::Probable)) != 0;
    // The probable check alone takes the last exact answer.
    std::vector<bool> inIndex = openSet ? std::vector<bool>() : m_exactStored;
    const QString textFile = SdfDS_import->FileName;
    const std::shared_ptr<qm::Connection> connection = checkConnection(Sqlite3DS_xls_qm_index->fileName());
    // A load reads the file; a check of the rows loaded takes what the set was opened from.
    std::shared_ptr<const qm::SdfRecords> records = openSet ? nullptr : m_loadedRecords;
    std::shared_ptr<const qm::SdfRecords> fresh;
    std::exception_ptr checkFailure;
    std::unique_ptr<qm::ProbableCheck> check;
    // The last load's check (the whole index) and records are let go on the worker.
    std::unique_ptr<qm::ProbableCheck> lastCheck = probable ? std::move(m_probable) : nullptr;
    std::shared_ptr<const qm::SdfRecords> lastRecords = openSet ? std::move(m_loadedRecords) : nullptr;
    std::vector<QString> notes;
    bool whole = false;
    const CheckHold hold(this, true);
    {
        // The rows are the text file's, read by the worker: the set is left to the
        // window until the worker has ended.
        whole = qm::runInBackground(this, checkWork(connection.get()), [&](const qm::WorkProgress& progress) {
            lastCheck.reset();
            lastRecords.reset();
            if (!records) {
                // What it throws is the load's failure.
                fresh = std::make_shared<const qm::SdfRecords>(qm::SdfDataSet::readRecords(textFile));
                records = fresh;
            }
            try {
                const qm::GoOn goOn = [&progress] { return progress(0, 0); };
                const std::size_t count = std::size_t(records->records());
                inIndex.resize(count, false);
                if (exact) {
                    // Every converted row in one statement; the shown ones are marked from the same answer.
                    inIndex.assign(count, false);
                    for (const int r : qm::DuplicateCheck::matching(connection->handle(),
                                                                    qm::DuplicateCheck::rowsAsJson(*records)))
                        if (r >= 0 && std::size_t(r) < count)
                            inIndex[std::size_t(r)] = true;
                }
                if (probable && goOn()) {
                    check = std::make_unique<qm::ProbableCheck>(connection, goOn);
                    if (goOn())
                        notes = check->notes(qm::importRowsOf(*records), inIndex, goOn);
                }
            } catch (...) {
                checkFailure = std::current_exception();
            }
        });
    }
    if (openSet) {
        if (fresh) { // else cancelled before the file was read: the set reads it
            SdfDS_import->takeRecords(fresh);
            m_loadedRecords = std::move(fresh);
        }
        SdfDS_import->open();
        // The rows show before their marks: the window answers in between.
        QCoreApplication::processEvents();
        if (!SdfDS_import->active())
            return false; // closed meanwhile (the program ends)
    }
    if (!whole) {
        unmark(QStringLiteral("Check cancelled: no row is marked (show the window again to check the rows)"));
        return false;
    }
    const int stored = SdfDS_import->storedRows();
    if (!checkFailure && int(inIndex.size()) != stored)
        checkFailure = std::make_exception_ptr(
            qm::FileError(textFile, QStringLiteral("the file changed while its rows were checked")));
    if (checkFailure) {
        unmark(QStringLiteral("Check failed: no row is marked (show the window again to check the rows)"));
        std::rethrow_exception(checkFailure);
    }
    m_checkCancelled = false;
    std::vector<bool> shown(std::size_t(stored), false);
    const qm::DataSet::Filter filter = qm::issuesAfter(lastIssue);
    for (int r = 0; r < stored; ++r)
        shown[std::size_t(r)] = filter(*SdfDS_import, r);
    if (exact) {
        m_exactCount = countTrue(inIndex);
        std::vector<bool> marks;
        marks.reserve(std::size_t(SdfDS_import->rowCount()));
        for (int r = 0; r < stored; ++r)
            if (shown[std::size_t(r)])
                marks.push_back(inIndex[std::size_t(r)]);
        m_markedRows = int(marks.size());
        m_marks->setMarked(std::move(marks));
    }
    m_exactStored = std::move(inIndex);
    if (probable) {
        m_probableCount =
            int(std::count_if(notes.begin(), notes.end(), [](const QString& n) { return !n.isEmpty(); }));
        std::vector<QString> marks;
        marks.reserve(std::size_t(SdfDS_import->rowCount()));
        for (int r = 0; r < stored; ++r)
            if (shown[std::size_t(r)])
                marks.push_back(std::move(notes[std::size_t(r)]));
        // What a grid edit asks again: the shown rows.
        check->keepOnly(shown);
        m_probable = std::move(check);
        m_marks->setProbable(std::move(marks));
    }
    showDuplicateCounts();
    DBG_qm_idx_import->viewport()->update();
    return true;
}

void Tqm_import_XLS::unmark(const QString& why)
{
    // Nothing half-known is shown, and nothing is asked again until the next load;
    // the run counts for itself what is already in the index.
    m_checkCancelled = true;
    m_probable.reset();
    m_exactStored.clear();
    m_exactCount = m_probableCount = 0;
    m_marks->setMarked(std::vector<bool>());
    m_marks->setProbable({});
    L_xls_duplicates->setText(why);
    DBG_qm_idx_import->viewport()->update();
}

void Tqm_import_XLS::showDuplicateCounts()
{
    L_xls_duplicates->setText(
        QStringLiteral("%1 of %2 already in the index; %3 more look like entries already there")
            .arg(m_exactCount)
            .arg(qm::countOf(SdfDS_import->storedRows(), QStringLiteral("row is"), QStringLiteral("rows are")))
            .arg(m_probableCount));
}

bool Tqm_import_XLS::isProbableDuplicate(int row) const
{
    return m_marks->isProbable(row);
}

QString Tqm_import_XLS::probableNote(int row) const
{
    return m_marks->isProbable(row) ? m_marks->probableNote(row) : QString();
}

std::vector<qm::ImportRow> Tqm_import_XLS::copyShownRows()
{
    // A slice is a few milliseconds; the rows cannot change meanwhile (CheckHold).
    constexpr int kSlice = 4096;
    const int count = SdfDS_import->rowCount();
    std::vector<qm::ImportRow> rows;
    rows.reserve(std::size_t(count));
    for (int first = 0; first < count; first += kSlice) {
        if (first > 0) {
            QCoreApplication::processEvents();
            if (!SdfDS_import->active() || SdfDS_import->rowCount() != count)
                throw qm::Error(QStringLiteral("The rows changed while they were being checked; nothing was marked."));
        }
        qm::appendImportRows(*SdfDS_import, first, std::min(count, first + kSlice), false, rows);
    }
    return rows;
}

bool Tqm_import_XLS::recheckShownRows()
{
    if (!SdfDS_import->active() || m_checkCancelled || m_checking)
        return true;
    const std::shared_ptr<qm::Connection> connection = checkConnection(Sqlite3DS_xls_qm_index->fileName());
    qm::ProbableCheck* probable = m_probable.get();
    std::vector<bool> marks;
    std::vector<QString> notes;
    bool whole = false;
    {
        const CheckHold hold(this, true);
        std::vector<qm::ImportRow> copied = copyShownRows();
        whole = qm::runInBackground(this, checkWork(connection.get()), [&](const qm::WorkProgress& progress) {
            // Let go here too: some hundred thousand texts.
            const std::vector<qm::ImportRow> rows = std::move(copied);
            const qm::GoOn goOn = [&progress] { return progress(0, 0); };
            marks.assign(rows.size(), false);
            if (!rows.empty())
                for (const int r : qm::DuplicateCheck::matching(connection->handle(),
                                                                qm::DuplicateCheck::rowsAsJson(rows).toUtf8()))
                    if (r >= 0 && r < int(marks.size()))
                        marks[std::size_t(r)] = true;
            // The probable marks of the shown rows, again, from the index as the load read it.
            if (probable && goOn())
                notes = probable->notes(rows, marks, goOn);
        });
    }
    if (!whole) {
        unmark(QStringLiteral("Check cancelled: no row is marked (show the window again to check the rows)"));
        return false;
    }
    m_markedRows = int(marks.size());
    m_marks->setMarked(std::move(marks));
    if (probable)
        m_marks->setProbable(std::move(notes));
    DBG_qm_idx_import->viewport()->update();
    return true;
}

void Tqm_import_XLS::recheckRow(int row)
{
    if (!SdfDS_import->active() || row < 0 || m_checkCancelled || m_checking)
        return;
    const QString json = qm::DuplicateCheck::rowsAsJson(*SdfDS_import, {row}, false);
    const bool exact = !qm::DuplicateCheck::matching(Sqlite3DS_xls_qm_index->fileName(), json).empty();
    m_marks->setMarked(row, exact);
    // The row may now look like another, or another like it: those are asked again.
    if (m_probable)
        m_marks->setProbable(m_probable->rowChanged(*SdfDS_import, row, exact));
    DBG_qm_idx_import->viewport()->update();
}

void Tqm_import_XLS::loadTextFile()
{
    SdfDS_import->close();
    SdfDS_import->FileName = kTextFile;
    bool ok = false;
    const qint64 lastIssue = DBE_qm_last_issue->text().trimmed().toLongLong(&ok);
    if (!ok)
        throw qm::ConversionError(
            QStringLiteral("The last registered issue \"%1\" is not a whole number.").arg(DBE_qm_last_issue->text()));
    SdfDS_import->setFilter(qm::issuesAfter(lastIssue));
    SdfDS_import->setFiltered(true);
    m_checkCancelled = false;
    // Read on the checks' thread: the set takes the rows read there.
    checkRows(lastIssue, RowChecks::Both, true);
    noteWorkbookOddIssues();
}

void Tqm_import_XLS::refreshAfterRun()
{
    // What the index now holds: the new last issue, and only what is still new.
    const QString dbFile = Sqlite3DS_xls_qm_index->fileName();
    openLastValue(Sqlite3DS_qm_last_issue, DBE_qm_last_issue, E_qm_last_issue, dbFile, kLastIssueSql,
                  QStringLiteral("last_issue"));
    showOddIssues(dbFile);
    openLastValue(Sqlite3DS_qm_last_volume, DBE_qm_last_volume, E_qm_last_volume, dbFile, kLastVolumeSql,
                  QStringLiteral("last_volume"));
    loadTextFile();
    m_nothingLeft = SdfDS_import->rowCount() == 0;
}
