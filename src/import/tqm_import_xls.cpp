#include "tqm_import_xls.h"
#include "import/sdfdataset.h"
#include "import/workbookreader.h"
#include "db/databaseerror.h"
#include "db/dbpath.h"
#include "db/recordset.h"
#include "widgets/controlfactory.h"
#include "widgets/formbuilder.h"
#include "widgets/guardedconnect.h"
#include "widgets/datasource.h"
#include "widgets/dbedit.h"
#include "widgets/dbgrid.h"
#include "widgets/dbnavigator.h"
#include "widgets/dialogs.h"
#include "widgets/placement.h"
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

Tqm_import_XLS* qm_import_XLS = nullptr;

namespace {

const QString kTextFile = QStringLiteral("fromExcel_QM2CSV.csv");
const QString kLastIssueSql = QStringLiteral("Select ifnull(max(issue),0) as last_issue from qm_idx;");
const QString kLastVolumeSql = QStringLiteral("Select ifnull(max(volume),0) as last_volume from qm_idx;");

} // namespace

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
    const std::vector<qm::ControlSpec> specs = {
        // The shown values' edits hold their own names until the first show fills them.
        {"L_qmw_last_issue", K::Label, qm::at(20, 17), "Last registered issue:"},
        {"E_qm_last_issue", K::Edit, {165, 12, 80, 28}, "E_qm_last_issue"},
        {"L_qm_last_volume", K::Label, qm::at(265, 17), "Vol:"},
        {"E_qm_last_volume", K::Edit, {300, 12, 80, 28}, "E_qm_last_volume"},
        {"L_xls_index_rows", K::Label, qm::at(kDesignedRowsLabelLeft, 17), "Rows in the Excel  file:"},
        {"E_xls_index_rows", K::Edit, {kDesignedRowsEditLeft, 12, 80, 28}, "E_xls_index_rows"},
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
    const qm::BuiltControls built = qm::buildControls(c, specs);
    built.fill(L_qmw_last_issue, "L_qmw_last_issue");
    built.fill(E_qm_last_issue, "E_qm_last_issue");
    built.fill(L_qm_last_volume, "L_qm_last_volume");
    built.fill(E_qm_last_volume, "E_qm_last_volume");
    built.fill(L_xls_index_rows, "L_xls_index_rows");
    built.fill(E_xls_index_rows, "E_xls_index_rows");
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

void Tqm_import_XLS::Excel2CSV(const QString& ExcelFile)
{
    qm::convertWorkbook(ExcelFile, kTextFile);
}

void Tqm_import_XLS::placeAndLayOut()
{
    const qm::MainBounds mb = qm::mainBounds();
    // Lengths grow with the font; the width follows the main window's.
    setWindowBounds(mb.left + scaled(20), mb.top + scaled(30), qRound(mb.width / scale()) - 40, 650);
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
    if (m_running) {
        // The records under a run are not reloaded: the window only comes back.
        placeAndLayOut();
        LoadDefaultValues();
        return;
    }
    const QString dbFile = qm::databasePath();   // before the dialog, from the working directory
    placeAndLayOut();
    openLastValue(Sqlite3DS_qm_last_issue, DBE_qm_last_issue, E_qm_last_issue, dbFile, kLastIssueSql,
                  QStringLiteral("last_issue"));
    openLastValue(Sqlite3DS_qm_last_volume, DBE_qm_last_volume, E_qm_last_volume, dbFile, kLastVolumeSql,
                  QStringLiteral("last_volume"));

    Sqlite3DS_xls_qm_index->close();
    Sqlite3DS_xls_qm_index->setFileName(dbFile);
    Sqlite3DS_xls_qm_index->TableName = QStringLiteral("xls_qm_idx");
    // Nothing shows the staged rows: opening checks the table and gives the
    // connection the run executes on, without reading the last run's rows.
    Sqlite3DS_xls_qm_index->SQL = QStringLiteral("select * from xls_qm_idx limit 0");
    Sqlite3DS_xls_qm_index->open();

    QString File2Import;
    File2Import = qm::dialogs().openFile(this);
    Excel2CSV(File2Import);
    loadTextFile();
    E_xls_index_rows->setText(QString::number(SdfDS_import->lineCount()));
    LoadDefaultValues();
}

void Tqm_import_XLS::loadTextFile()
{
    SdfDS_import->close();
    SdfDS_import->FileName = kTextFile;
    bool ok = false;
    const qint64 lastIssue = DBE_qm_last_issue->text().trimmed().toLongLong(&ok);
    if (!ok)
        throw qm::ConversionError(QStringLiteral("The last registered issue \"%1\" is not a whole number.")
                                      .arg(DBE_qm_last_issue->text()));
    SdfDS_import->setFilter(qm::issuesAfter(lastIssue));
    SdfDS_import->setFiltered(true);
    SdfDS_import->open();
}
