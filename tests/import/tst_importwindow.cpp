// The import window: its show steps and failure paths, and the import run on a
// small fixture database.
#include "support/fixturedb.h"
#include "support/guiactions.h"
#include "support/scripteddialogs.h"
#include "db/namevariants.h"
#include "db/recordset.h"
#include "db/sqlite.h"
#include "import/sdfdataset.h"
#include "import/tqm_import_xls.h"
#include "core/errors.h"
#include "widgets/appglobals.h"
#include "widgets/dbedit.h"
#include "widgets/dblookupcombobox.h"
#include "widgets/dbmemo.h"
#include "widgets/dbgrid.h"
#include "widgets/dbnavigator.h"
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

QString workbook(const char* name)
{
    return QStringLiteral(QM_TEST_FIXTURES "/xls/") + QLatin1String(name);
}

const QString kLog = QStringLiteral("ins_xls_QM_idx.log");
const QString kTextFile = QStringLiteral("fromExcel_QM2CSV.csv");

} // namespace

class TestImportWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_oldDir;
    QString m_db;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<Tqm_import_XLS> m_w;

    QString scalar(const QString& sql) { return fixture::scalar(m_db, sql); }
    int count(const QString& sql) { return scalar(sql).toInt(); }

    // Shows the window, picking the given workbook ("" = cancelled).
    void show(const QString& book)
    {
        m_dialogs->files.push_back(book);
        m_w->hideWindow();
        m_w->showWindow();
    }
    QStringList logLines()
    {
        QFile f(kLog);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray text = f.readAll();
        if (!text.isEmpty() && !text.endsWith("\r\n"))
            return {QStringLiteral("<no CR LF at the end>")};
        QStringList lines = QString::fromUtf8(text).split(QStringLiteral("\r\n"));
        lines.removeLast();
        return lines;
    }
    QByteArray textFile()
    {
        QFile f(kTextFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Runs action at the first events let through once ready() holds: the reads
    // and checks of the index before a conversion or a run let events through too.
    void once(std::function<bool()> ready, std::function<void()> action)
    {
        QTimer::singleShot(0, this, [this, ready, action] {
            if (ready())
                action();
            else
                once(ready, action);
        });
    }
    void duringRun(std::function<void()> action)
    {
        once([this] { return m_w->importRunning(); }, action);
    }
    QStringList visibleTitles()
    {
        QStringList titles;
        for (int r = 0; r < m_w->SdfDS_import->rowCount(); ++r)
            titles << m_w->SdfDS_import->value(r, 5);
        return titles;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_oldDir = QDir::currentPath();
        QDir::setCurrent(m_dir->path());
        m_db = fixture::createDatabase(m_dir->path(), fixture::sampleRows());
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_w = std::make_unique<Tqm_import_XLS>();
    }
    void cleanup()
    {
        m_w.reset();
        m_dialogs.reset();
        QDir::setCurrent(m_oldDir);
        m_dir.reset();
    }

    void controlsAndLayout()
    {
        QCOMPARE(m_w->windowTitle(), QStringLiteral("Import new articles from an Excel file (previously downloaded)"));
        QCOMPARE(m_w->E_xls_index_rows->text(), QStringLiteral("E_xls_index_rows"));
        QCOMPARE(m_w->L_xls_index_rows->text(), QStringLiteral("Rows in the Excel  file:"));
        QCOMPARE(m_w->L_qmw_last_issue->text(), QStringLiteral("Last registered issue:"));
        QCOMPARE(m_w->L_qm_last_volume->text(), QStringLiteral("Vol:"));
        QCOMPARE(m_w->Btn_analyze->text(), QStringLiteral("Start &Import"));
        QCOMPARE(m_w->Btn_analyze->toolTip(), QStringLiteral("Start the import action"));
        QCOMPARE(m_w->Btn_Close->text(), QStringLiteral("&Close"));
        QCOMPARE(m_w->Btn_Close->toolTip(), QStringLiteral("Hide this form"));
        QVERIFY(m_w->DBE_qm_last_issue->isHidden());
        QVERIFY(m_w->E_qm_last_issue->isReadOnly()); // shown, not typed
        const QStringList titles{"LINE", "VOLUME", "ISSUE", "PAGE", "CATEGORY", "TITLE", "PART", "AUTHOR", "NOTES"};
        const int widths[] = {70, 80, 80, 80, 200, 450, 80, 200, 450};
        auto* model = m_w->DBG_qm_idx_import->dataModel();
        for (int c = 0; c < titles.size(); ++c) {
            QCOMPARE(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), titles[c]);
            QCOMPARE(model->columns()[c].width, widths[c]);
        }

        show(workbook("import-articles.xls"));
        QVERIFY(m_dialogs->errors.isEmpty());
        QCOMPARE(m_w->windowWidth(), 1240); // a 1280-wide main window at 50, 50
        QCOMPARE(m_w->windowHeight(), 650);
        const QRect grid = m_w->DBG_qm_idx_import->geometry();
        QCOMPARE(grid, QRect(20, 50, 1200, 500));
        const QRect nav = m_w->DBN_qm_idx_import->geometry();
        QCOMPARE(nav.topLeft(), QPoint(20, 570));
        QCOMPARE(m_w->Btn_analyze->geometry(),
                 QRect(nav.right() + 1 + 140, nav.top(), m_w->Btn_analyze->width(), nav.height()));
        QCOMPARE(m_w->Btn_Close->x(), nav.right() + 1 + 300);
        QCOMPARE(m_w->PB_Import->geometry(), QRect(0, 630, 1240, 20));
        // The note on issues that are no numbers lies between the navigator and the bar.
        const QRect odd = m_w->L_qm_odd_issues->geometry();
        QVERIFY(odd.top() > nav.bottom() && odd.bottom() < m_w->PB_Import->y());
        QVERIFY(!m_w->L_xls_duplicates->geometry().intersects(m_w->L_xls_index_rows->geometry()));
        // Moved once from the designed places, however often the window is shown.
        show(workbook("import-articles.xls"));
        QCOMPARE(m_dialogs->fileDialogs, 2);
        QCOMPARE(m_w->L_xls_index_rows->x(), 573 + 275);
        QCOMPARE(m_w->E_xls_index_rows->x(), 733 + 275);
    }

    void showLoadsNewerIssues_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("lastIssue");
        QTest::addColumn<QString>("lastVolume");
        QTest::addColumn<int>("visible");
        QTest::newRow("after the last issue") << QStringList{} << "4"
                                              << "2" << 8;
        QTest::newRow("empty index") << QStringList{"delete from qm_idx"} << "0"
                                     << "0" << 9;
        QTest::newRow("every issue registered")
            << QStringList{"insert into qm_idx values (7, 1, 99, 1, 1, 'Late', NULL, 1, NULL)"} << "99"
            << "2" << 0;
    }
    void showLoadsNewerIssues()
    {
        QFETCH(QStringList, statements);
        QFETCH(QString, lastIssue);
        QFETCH(QString, lastVolume);
        QFETCH(int, visible);
        for (const QString& s : statements)
            fixture::exec(m_db, s);
        show(workbook("import-articles.xls"));
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        QCOMPARE(m_w->E_qm_last_issue->text(), lastIssue);
        QCOMPARE(m_w->E_qm_last_volume->text(), lastVolume);
        QCOMPARE(m_w->E_xls_index_rows->text(), QStringLiteral("12")); // the title line and 11 rows
        QCOMPARE(m_w->SdfDS_import->rowCount(), visible);
        QCOMPARE(m_w->DBG_qm_idx_import->dataModel()->rowCount(), visible);
        QVERIFY(textFile().startsWith("Line|Volume|Issue|Page|"));
    }

    // Failures before the dialog: nothing is asked, converted or loaded.
    void failuresBeforeDialog_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<bool>("removeDatabase");
        QTest::addColumn<QString>("error");
        QTest::newRow("no database") << QStringList{} << true << "Sqlite3DS_qm_last_issue";
        QTest::newRow("no index table") << QStringList{"drop view v_qm_idx", "drop table qm_idx"} << false
                                        << "no such table: qm_idx";
    }
    void failuresBeforeDialog()
    {
        QFETCH(QStringList, statements);
        QFETCH(bool, removeDatabase);
        QFETCH(QString, error);
        for (const QString& s : statements)
            fixture::exec(m_db, s);
        if (removeDatabase)
            QVERIFY(QFile::remove(m_db));
        show(workbook("import-articles.xls"));
        QCOMPARE(m_dialogs->errors.size(), 1);
        QVERIFY2(m_dialogs->errors[0].contains(error), qPrintable(m_dialogs->errors[0]));
        QCOMPARE(m_dialogs->fileDialogs, 0);
        QVERIFY(!QFile::exists(kTextFile));
        QVERIFY(!m_w->SdfDS_import->active());
        QVERIFY(!QFile::exists(m_db) || !removeDatabase); // a missing database is not created
    }

    // A run killed between dropping and re-creating the staging table left none:
    // the window makes it again when shown, and the run goes on as ever.
    void missingStagingTableMadeAgain()
    {
        fixture::exec(m_db, "drop table xls_qm_idx");
        show(workbook("import-articles.xls"));
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        QCOMPARE(count("select count(*) from sqlite_master where name = 'xls_qm_idx'"), 1);
        QCOMPARE(m_w->SdfDS_import->rowCount(), 8);
        fixture::exec(m_db, "drop table xls_qm_idx"); // gone again before the run starts
        QM_CLICK(m_w.get(), "Btn_analyze");
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        QCOMPARE(count("select count(*) from xls_qm_idx"), 8);
    }

    // Volume, Issue, Page and Part hold 1 to 2,147,483,647: the grid refuses a larger
    // or negative number naming the row and field; the run refuses what reached it
    // (a negative number is never skipped in silence) and names the row.
    void numbersAtTheirLimits_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("largest issue") << "Issue" << "2147483647" << true;
        QTest::newRow("issue past 32 bits") << "Issue" << "2147483648" << false;
        QTest::newRow("negative volume") << "Volume" << "-3" << false;
        QTest::newRow("page 0") << "Page" << "0" << false;
        QTest::newRow("negative part") << "Part" << "-1" << false;
        QTest::newRow("empty part") << "Part" << "" << true;
        QTest::newRow("fraction") << "Page" << "1.5" << false;
    }
    void numbersAtTheirLimits()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, accepted);
        show(workbook("import-articles.xls"));
        qm::SdfDataSet* set = m_w->SdfDS_import;
        set->moveTo(1);
        const QString line = set->fieldText(QStringLiteral("Line"));
        set->setFieldText(field, value);
        if (accepted) {
            set->post();
        } else {
            try {
                set->post();
                QFAIL("the grid took the value");
            } catch (const qm::ConversionError& e) {
                const QString text = e.message();
                QVERIFY2(text.contains(QStringLiteral("Row 2 (Line %1)").arg(line)), qPrintable(text));
                QVERIFY2(text.contains(QStringLiteral("field ") + field), qPrintable(text));
                QVERIFY2(text.contains(QStringLiteral("2,147,483,647")), qPrintable(text));
            }
            set->cancel();
            bool whole = false;
            value.toLongLong(&whole);
            if (!whole)
                return; // the data set itself takes no fraction
            // Reached the run all the same (written as loaded): refused there, the row named.
            fixture::exec(m_db, "delete from qm_idx"); // every row shown, none held back
            set->setFieldCheck({});
            set->setFieldText(field, value);
            set->post();
        }
        QM_CLICK(m_w.get(), "Btn_analyze");
        if (accepted) {
            QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
            QCOMPARE(m_dialogs->messages.size(), 1);
            return;
        }
        QCOMPARE(m_dialogs->errors.size(), 1);
        const QString error = m_dialogs->errors[0];
        QVERIFY2(error.startsWith(QStringLiteral("Nothing was imported")), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("row %1: %2 \"%3\"").arg(line, field, value)), qPrintable(error));
        QCOMPARE(count("select count(*) from qm_idx"), 0);
    }

    // The summary accounts for every row shown: imported, already in the index, or
    // left out (an excluded title, an author or category that does not match).
    void summaryAccountsForEveryRow()
    {
        show(workbook("import-articles.xls"));
        // Counted before the run: the window lists afterwards only what is still new.
        const int shown = m_w->SdfDS_import->rowCount();
        QM_CLICK(m_w.get(), "Btn_analyze");
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        QCOMPARE(m_dialogs->messages.size(), 1);
        const QString summary = m_dialogs->messages[0];
        static const QRegularExpression figures(
            QStringLiteral("^Imported (\\d+) articles.*; (\\d+) rows were already in the index; backup: [^\n]*"
                           "(?:\n(\\d+) of the (\\d+) rows shown were not imported: .*)?$"));
        const QRegularExpressionMatch m = figures.match(summary);
        QVERIFY2(m.hasMatch(), qPrintable(summary));
        const int leftOut = m.captured(3).toInt();
        QCOMPARE(m.captured(1).toInt() + m.captured(2).toInt() + leftOut, shown);
        if (leftOut > 0)
            QCOMPARE(m.captured(4).toInt(), shown);
    }

    // Opened read-only (another copy writes the index): rows are converted and
    // shown, the staging table is left alone, and Start Import is off, saying why.
    void readOnlyCopyWritesNothing()
    {
        fixture::exec(m_db, "drop table xls_qm_idx");
        qm::setReadOnlyReason(QStringLiteral("Read-only: another copy writes it."));
        m_w = std::make_unique<Tqm_import_XLS>();
        const auto writable = qScopeGuard([] { qm::setReadOnlyReason(QString()); });
        show(workbook("import-articles.xls"));
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        QCOMPARE(m_w->SdfDS_import->rowCount(), 8);
        QVERIFY(!m_w->Btn_analyze->isEnabled());
        QCOMPARE(m_w->Btn_analyze->toolTip(), QStringLiteral("Read-only: another copy writes it."));
        QVERIFY_THROWS_EXCEPTION(qm::Error, m_w->Btn_analyzeClick()); // even called directly
        QCOMPARE(count("select count(*) from sqlite_master where name = 'xls_qm_idx'"), 0);
        QCOMPARE(count("select count(*) from qm_idx"), 6);
        QVERIFY(!QFile::exists(kLog));
    }

    // A failed conversion leaves the text file empty and the records of the last show.
    void failedConversionKeepsRecords_data()
    {
        QTest::addColumn<QString>("book");
        QTest::addColumn<QString>("error");
        QTest::newRow("zipped workbook") << workbook("zipped.xls") << "newer zipped workbook";
        QTest::newRow("older format") << workbook("biff5.xls") << "not an Excel 97-2003 workbook";
    }
    void failedConversionKeepsRecords()
    {
        QFETCH(QString, book);
        QFETCH(QString, error);
        show(workbook("import-articles.xls"));
        const QStringList before = visibleTitles();
        QCOMPARE(before.size(), 8);
        show(book);
        QCOMPARE(m_dialogs->errors.size(), 1);
        QVERIFY2(m_dialogs->errors[0].contains(error), qPrintable(m_dialogs->errors[0]));
        if (!book.isEmpty())
            QVERIFY(m_dialogs->errors[0].startsWith(book + QStringLiteral(": ")));
        QCOMPARE(textFile(), QByteArray());
        QCOMPARE(visibleTitles(), before);
        QCOMPARE(m_w->E_xls_index_rows->text(), QStringLiteral("12"));
    }

    // "Never mind" in the file dialog: no error, the text file and the records stay.
    void cancelledFileDialog()
    {
        show(workbook("import-articles.xls"));
        const QByteArray text = textFile();
        const QStringList before = visibleTitles();
        show(QString());
        QCOMPARE(m_dialogs->fileDialogs, 2);
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        QCOMPARE(textFile(), text);
        QCOMPARE(visibleTitles(), before);
        QCOMPARE(m_w->E_xls_index_rows->text(), QStringLiteral("12"));
    }

    // Cancel in the conversion's progress dialog ends the reader: no error, an
    // empty text file, the records of the last load.
    void cancelledConversion()
    {
        show(workbook("import-articles.xls"));
        const QStringList before = visibleTitles();
        bool cancelled = false;
        once([this] { return m_w->conversionProgress() != nullptr; }, [&] {
            QProgressDialog* progress = m_w->conversionProgress();
            QVERIFY(progress);
            QCOMPARE(progress->objectName(), QStringLiteral("PD_xls_conversion"));
            progress->cancel();
            cancelled = true;
        });
        show(workbook("import-articles.xls"));
        QVERIFY(cancelled);
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        QCOMPARE(textFile(), QByteArray());
        QCOMPARE(visibleTitles(), before);
        QVERIFY(!m_w->conversionProgress());
    }

    // A log on a full disk: the message gives the system's reason, whether the
    // write or the closing flush meets it.
    void logOnFullDisk_data()
    {
        QTest::addColumn<QString>("book");
        QTest::newRow("records") << workbook("import-articles.xls");
        QTest::newRow("only the closing flush") << workbook("titles-only.xls");
    }
    void logOnFullDisk()
    {
        QFETCH(QString, book);
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        show(book);
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), kLog));
        QM_CLICK(m_w.get(), "Btn_analyze");
        QCOMPARE(m_dialogs->errors.size(), 1);
        QVERIFY2(m_dialogs->errors[0].contains(QStringLiteral("No space left on device")),
                 qPrintable(m_dialogs->errors[0]));
        QVERIFY2(!m_dialogs->errors[0].contains(QStringLiteral("Unknown error")), qPrintable(m_dialogs->errors[0]));
    }

    // A text issue typed in the grid is refused there, and the run refuses it too:
    // nothing is staged, backed up or logged.
    void gridAndRunRefuseTextIssue()
    {
        show(workbook("import-articles.xls"));
        fixture::exec(m_db, "insert into xls_qm_idx (line) values (99)");
        auto* model = m_w->DBG_qm_idx_import->dataModel();
        QVERIFY(model->setData(model->index(0, 2), QStringLiteral("12a"), Qt::EditRole));
        m_w->DBG_qm_idx_import->setCurrentIndex(model->index(1, 2));
        QCOMPARE(m_dialogs->errors.size(), 1);
        QVERIFY2(
            m_dialogs->errors[0].contains(QStringLiteral("\"12a\" is not a valid integer value for the field Issue")),
            qPrintable(m_dialogs->errors[0]));
        QM_CLICK(m_w.get(), "Btn_analyze");
        QCOMPARE(m_dialogs->errors.size(), 2);
        QVERIFY2(m_dialogs->errors[1].contains(QStringLiteral("\"12a\"")), qPrintable(m_dialogs->errors[1]));
        QCOMPARE(scalar("select group_concat(line) from xls_qm_idx"), QStringLiteral("99"));
        QCOMPARE(count("select count(*) from qm_idx where typeof(issue) <> 'integer'"), 0);
        QVERIFY(!QFile::exists(kLog));
        QCOMPARE(QDir().entryList({QStringLiteral("QM_idx.before-import-*")}), QStringList());
    }

    // Rows that reach the run with a Volume, Issue or Page that is no number (here
    // left empty, which the editor allows) stop it before anything is written; the
    // message names the first ten rows and counts the rest.
    void runRefusesBadRows()
    {
        show(workbook("import-articles.xls"));
        qm::SdfDataSet* set = m_w->SdfDS_import;
        for (int r = 0; r < set->rowCount(); ++r) {
            set->moveTo(r);
            set->setFieldText(QStringLiteral("Volume"), QString());
            set->post();
        }
        for (int i = 0; i < 4; ++i) {
            set->insert();
            set->setFieldText(QStringLiteral("Line"), QStringLiteral("9%1").arg(i));
            set->setFieldText(QStringLiteral("Volume"), QStringLiteral("3"));
            set->setFieldText(QStringLiteral("Issue"), QStringLiteral("7"));
            set->setFieldText(QStringLiteral("Part"), QStringLiteral("2"));
            set->post();
        }
        QCOMPARE(set->rowCount(), 12);
        QM_CLICK(m_w.get(), "Btn_analyze");
        QCOMPARE(m_dialogs->errors.size(), 1);
        const QString error = m_dialogs->errors[0];
        QVERIFY2(error.startsWith(QStringLiteral("Nothing was imported")), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("\nrow 4: Volume \"\"\n")), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("Volume \"3\", ")) == false, qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral(": Page \"\"")), qPrintable(error)); // an inserted row
        QCOMPARE(error.count(QStringLiteral("\nrow ")), 10);
        QVERIFY2(error.endsWith(QStringLiteral("\nand 2 more rows.")), qPrintable(error));
        QCOMPARE(count("select count(*) from xls_qm_idx"), 0);
        QCOMPARE(count("select count(*) from qm_idx"), 6);
        QVERIFY(!QFile::exists(kLog));
    }

    // Workbook rows whose Issue is empty or no whole number are not listed, but named.
    void workbookRowsWithoutIssueNamed()
    {
        show(workbook("import-articles.xls"));
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        QCOMPARE(m_w->SdfDS_import->rowCount(), 8);
        QCOMPARE(m_w->L_xls_duplicates->text(), QStringLiteral("1 of 11 rows are already in the index; 0 more look like entries already there"));
        QVERIFY(!m_w->L_qm_odd_issues->isHidden());
        QCOMPARE(m_w->L_qm_odd_issues->text(),
                 QStringLiteral("Not listed, Issue not a whole number: row 2 (Issue \"\"), row 3 (Issue \"five\")"));
        // With an odd issue in the index too, the note tells both.
        fixture::exec(m_db, "insert into qm_idx values (30, 2, '12a', 1, 1, 'Typed by hand', NULL, 1, NULL)");
        show(workbook("import-articles.xls"));
        QVERIFY(m_w->L_qm_odd_issues->text().startsWith(QStringLiteral("Not listed, Issue not a whole number: row 2")));
        QVERIFY(m_w->L_qm_odd_issues->text().contains(QStringLiteral("issue \"12a\" (vol. 2, page 1")));
        // A workbook without such rows, over an index without them: no note.
        fixture::exec(m_db, "delete from qm_idx where pk_qm_idx = 30");
        show(workbook("titles-only.xls"));
        QVERIFY(m_w->L_qm_odd_issues->isHidden());
        QCOMPARE(m_w->L_xls_duplicates->text(), QStringLiteral("0 of 0 rows are already in the index; 0 more look like entries already there"));
    }

    // An entry whose issue is text neither blocks the window nor the run.
    void textIssueInDatabase()
    {
        fixture::exec(m_db, "insert into qm_idx values (30, 2, '12a', 1, 1, 'Typed by hand', NULL, 1, NULL)");
        show(workbook("import-articles.xls"));
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        QCOMPARE(m_w->E_qm_last_issue->text(), QStringLiteral("4"));
        QCOMPARE(m_w->SdfDS_import->rowCount(), 8);
        QVERIFY(!m_w->L_qm_odd_issues->isHidden());
        QVERIFY2(
            m_w->L_qm_odd_issues->text().contains(QStringLiteral("issue \"12a\" (vol. 2, page 1, \"Typed by hand\")")),
            qPrintable(m_w->L_qm_odd_issues->text()));
        QM_CLICK(m_w.get(), "Btn_analyze");
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        QCOMPARE(count("select count(*) from qm_idx"), 7 + 6);
    }

    // A copy of the index is made before the run writes, and named in the log and
    // the summary; a copy that cannot be made stops the run with the database as it was.
    void backupBeforeRun()
    {
        show(workbook("import-articles.xls"));
        QM_CLICK(m_w.get(), "Btn_analyze");
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        const QStringList copies = QDir().entryList({QStringLiteral("QM_idx.before-import-*.db")});
        QCOMPARE(copies.size(), 1);
        const QString copy = QDir().absoluteFilePath(copies[0]);
        QVERIFY2(logLines().value(1).endsWith(QStringLiteral("  Backup of the index: ") + copy),
                 qPrintable(logLines().value(1)));
        // (Followed by the rows the import left out, when there are any.)
        QVERIFY(m_dialogs->messages.value(0).contains(QStringLiteral("; backup: ") + copy));
        QCOMPARE(fixture::scalar(copy, "select count(*) from qm_idx"), QStringLiteral("6")); // as it was before
        QCOMPARE(count("select count(*) from qm_idx"), 12);
    }
    void failedBackupStopsRun()
    {
        show(workbook("import-articles.xls"));
        fixture::exec(m_db, "insert into xls_qm_idx (line) values (99)");
        // The copy's name is taken, as a folder, for every second the run may start in.
        const QDateTime now = QDateTime::currentDateTime();
        for (int s = 0; s < 10; ++s)
            QVERIFY(QDir().mkpath(QStringLiteral("QM_idx.before-import-%1.db/x")
                                      .arg(now.addSecs(s).toString(QStringLiteral("yyyyMMdd-HHmmss")))));
        QM_CLICK(m_w.get(), "Btn_analyze");
        QCOMPARE(m_dialogs->errors.size(), 1);
        QVERIFY2(m_dialogs->errors[0].contains(QStringLiteral("the backup cannot be written: ")),
                 qPrintable(m_dialogs->errors[0]));
        QCOMPARE(scalar("select group_concat(line) from xls_qm_idx"), QStringLiteral("99"));
        QCOMPARE(count("select count(*) from qm_idx"), 6);
        QCOMPARE(count("select count(*) from authors"), 3);
        const QStringList log = logLines();
        QCOMPARE(log.size(), 2);
        QVERIFY2(log[1].contains(QStringLiteral("  Import stopped: ")), qPrintable(log[1]));
        QVERIFY(m_dialogs->messages.isEmpty());
    }

    // Rows already in the index: counted over the whole workbook at load, marked
    // among the shown rows, skipped by the run; an entry with no part and a row with
    // an empty part are the same.
    void duplicates()
    {
        show(workbook("import-articles.xls"));
        // Line 1 (not shown: issue 4) equals entry 6, whose part is missing where the row's is empty.
        QCOMPARE(m_w->L_xls_duplicates->text(), QStringLiteral("1 of 11 rows are already in the index; 0 more look like entries already there"));
        QVERIFY(!m_w->isMarkedDuplicate(0) && !m_w->isMarkedDuplicate(1) && !m_w->isMarkedDuplicate(2));

        // A row edited in the grid into an entry (entry 5, no part) is marked at once.
        qm::SdfDataSet* set = m_w->SdfDS_import;
        set->moveTo(1);
        set->setFieldText(QStringLiteral("Volume"), QStringLiteral("2"));
        set->setFieldText(QStringLiteral("Issue"), QStringLiteral("4"));
        set->setFieldText(QStringLiteral("Page"), QStringLiteral("9"));
        set->setFieldText(QStringLiteral("Part"), QString());
        set->setFieldText(QStringLiteral("Title"), QStringLiteral("Steam-bent quills"));
        set->post();
        QVERIFY(m_w->isMarkedDuplicate(1));
        QVERIFY(!m_w->isMarkedDuplicate(0));

        // An entry typed since the show (line 6, no part) is marked when the run
        // starts, and the run does not add the article again.
        QCOMPARE(set->value(2, 0), QStringLiteral("6"));
        fixture::exec(m_db,
                      "insert into qm_idx values (30, 3, 6, 2, 1, 'O''Malley''s nibs; a repair, step by step', "
                      "NULL, 1, NULL)");
        QM_CLICK(m_w.get(), "Btn_analyze");
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        // (The marks the run counted are in its summary below: the list is then
        // reloaded with what is still new, which is nothing.)
        QCOMPARE(m_w->SdfDS_import->rowCount(), 0);
        QCOMPARE(count("select count(*) from qm_idx where title like 'O''Malley%'"), 1);
        QCOMPARE(count("select count(*) from qm_idx where title = 'Steam-bent quills'"), 1);
        QCOMPARE(m_dialogs->messages.size(), 1);
        // Lines 4, 8 and 10; line 11's new author is held back by the issue already present.
        QVERIFY2(
            m_dialogs->messages[0].startsWith(QStringLiteral(
                "Imported 3 articles, 0 new authors, 0 new categories; 2 rows were already in the index; backup: ")),
            qPrintable(m_dialogs->messages[0]));
    }

    // Rows that look like an entry already in the index (here a reprint of one)
    // or like an earlier row of the workbook: marked probable at load and at an
    // edit, their tooltip naming what they look like, counted apart from the
    // exact ones; the run still imports them.
    void probableDuplicates()
    {
        // Line 8, "The Fenwray method" by Agnes Ashdown (issue 6), was printed in issue 1.
        fixture::exec(m_db, "insert into qm_idx values (30, 1, 1, 20, 1, 'The Fenwray Method!', NULL, 1, NULL)");
        show(workbook("import-articles.xls"));
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        QCOMPARE(m_w->L_xls_duplicates->text(),
                 QStringLiteral("1 of 11 rows are already in the index; 1 more look like entries already there"));
        qm::SdfDataSet* set = m_w->SdfDS_import;
        QCOMPARE(set->value(4, 0), QStringLiteral("8"));
        QVERIFY(m_w->isProbableDuplicate(4));
        QVERIFY(!m_w->isMarkedDuplicate(4));
        QCOMPARE(m_w->probableNote(4),
                 QStringLiteral("May be a reprint of the entry already in the index vol. 1, issue 1, page 20: \"The "
                                "Fenwray Method!\" by Agnes Ashdown. The import adds this row unless you delete it."));
        for (const int r : {0, 1, 2, 3, 5, 6, 7})
            QVERIFY2(!m_w->isProbableDuplicate(r), qPrintable(set->value(r, 0)));

        // Line 10 edited into a slip of line 6 (same issue, same new author).
        QCOMPARE(set->value(6, 0), QStringLiteral("10"));
        set->moveTo(6);
        set->setFieldText(QStringLiteral("Title"), QStringLiteral("O'Malley's nibs: a repair step-by-step"));
        set->setFieldText(QStringLiteral("Author"), QStringLiteral("Edwin Quillfeather"));
        set->post();
        QVERIFY(m_w->isProbableDuplicate(6));
        QVERIFY2(m_w->probableNote(6).startsWith(QStringLiteral("Looks like the row of Line 6 in this workbook: ")),
                 qPrintable(m_w->probableNote(6)));
        QVERIFY(!m_w->isProbableDuplicate(2)); // the earlier row is not marked
        QVERIFY(m_w->isProbableDuplicate(4));
        // Edited apart, a row is no longer marked.
        set->moveTo(4);
        set->setFieldText(QStringLiteral("Title"), QStringLiteral("The Fenwray method, revised"));
        set->post();
        QVERIFY(!m_w->isProbableDuplicate(4));
        QVERIFY(m_w->isProbableDuplicate(6));

        QM_CLICK(m_w.get(), "Btn_analyze");
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        QCOMPARE(count("select count(*) from qm_idx where title = 'The Fenwray method, revised'"), 1);
        QCOMPARE(count("select count(*) from qm_idx where title like 'O''Malley''s nibs%'"), 2);
    }

    // Enough entries that reading them (for the probable rows) takes a while; all
    // in issues already registered, so the workbook's rows stay new.
    void fillIndex(int entries)
    {
        fixture::exec(m_db, QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                                           "insert into qm_idx select 1000 + i, 1, 1 + i % 4, i, 1, 'Filler article ' "
                                           "|| i, NULL, 1, NULL from n")
                                .arg(entries));
    }

    // The checks run on a thread of their own: the window's events go on while
    // they run, its grid, navigator and Start Import held; then all is as ever.
    void checksLetTheWindowAnswer()
    {
        fillIndex(100000);
        int beats = 0;
        bool held = true;
        QTimer beat;
        beat.setInterval(0);
        connect(&beat, &QTimer::timeout, this, [&] {
            if (!m_w->checkingRows())
                return;
            ++beats;
            held = held && !m_w->Btn_analyze->isEnabled() && m_w->DBG_qm_idx_import->isReadOnly()
                   && !m_w->DBN_qm_idx_import->isEnabled();
        });
        beat.start();
        show(workbook("import-articles.xls"));
        beat.stop();
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        QVERIFY(beats > 0);
        QVERIFY(held);
        QVERIFY(!m_w->checkingRows());
        QCOMPARE(m_w->SdfDS_import->rowCount(), 8);
        QCOMPARE(m_w->L_xls_duplicates->text(),
                 QStringLiteral("1 of 11 rows are already in the index; 0 more look like entries already there"));
        QVERIFY(m_w->Btn_analyze->isEnabled());
        QVERIFY(!m_w->DBG_qm_idx_import->isReadOnly());
        QVERIFY(m_w->DBN_qm_idx_import->isEnabled());
    }

    // Cancel in the check's progress dialog: the rows are listed, none is marked,
    // the counts line says so, no edit is checked until the next load, and the
    // run imports exactly what it imports after a whole check.
    void cancelledCheck_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("checked") << false;
        QTest::newRow("cancelled") << true;
    }
    void cancelledCheck()
    {
        QFETCH(bool, cancel);
        fillIndex(100000);
        // Line 8 was printed in issue 1 (a probable row); line 1 (not listed) is entry 6.
        fixture::exec(m_db, "insert into qm_idx values (30, 1, 1, 20, 1, 'The Fenwray Method!', NULL, 1, NULL)");
        bool cancelled = false;
        if (cancel)
            once([this] { return m_w->checkingRows(); }, [&] {
                auto* progress = m_w->findChild<QProgressDialog*>(QStringLiteral("Progress_ImportCheck"));
                QVERIFY(progress);
                progress->cancel();
                cancelled = true;
            });
        show(workbook("import-articles.xls"));
        QCOMPARE(cancelled, cancel);
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        qm::SdfDataSet* set = m_w->SdfDS_import;
        QCOMPARE(set->rowCount(), 8);
        QCOMPARE(m_w->E_xls_index_rows->text(), QStringLiteral("12"));
        QVERIFY(m_w->Btn_analyze->isEnabled());
        QCOMPARE(m_w->isProbableDuplicate(4), !cancel);
        if (cancel)
            QCOMPARE(m_w->L_xls_duplicates->text(),
                     QStringLiteral("Check cancelled: no row is marked (show the window again to check the rows)"));
        // A row edited into an entry (entry 5) is marked at once, unless the check was cancelled.
        set->moveTo(1);
        set->setFieldText(QStringLiteral("Volume"), QStringLiteral("2"));
        set->setFieldText(QStringLiteral("Issue"), QStringLiteral("4"));
        set->setFieldText(QStringLiteral("Page"), QStringLiteral("9"));
        set->setFieldText(QStringLiteral("Part"), QString());
        set->setFieldText(QStringLiteral("Title"), QStringLiteral("Steam-bent quills"));
        set->post();
        QCOMPARE(m_w->isMarkedDuplicate(1), !cancel);
        if (cancel)
            for (int r = 0; r < set->rowCount(); ++r)
                QVERIFY(!m_w->isMarkedDuplicate(r) && !m_w->isProbableDuplicate(r));
        const int before = count("select count(*) from qm_idx");
        QM_CLICK(m_w.get(), "Btn_analyze");
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        QCOMPARE(m_dialogs->messages.size(), 1);
        QVERIFY2(m_dialogs->messages[0].startsWith(QStringLiteral(
                     "Imported 5 articles, 2 new authors, 1 new category; 1 row was already in the index; backup: ")),
                 qPrintable(m_dialogs->messages[0]));
        QCOMPARE(count("select count(*) from qm_idx") - before, 5);
        // After the run the list is loaded and checked again.
        QCOMPARE(m_w->L_xls_duplicates->text(),
                 QStringLiteral("6 of 11 rows are already in the index; 0 more look like entries already there"));
    }

    // The articles go in on a worker while the window answers; a Cancel then
    // leaves the index without any of the run's additions, and the log says so.
    // The worker is held a moment before the articles, for the Cancel to come first.
    void cancelWhileAdding()
    {
        show(workbook("import-articles.xls"));
        m_w->beforeAdding = [] { QThread::msleep(1000); };
        const int articles = count("select count(*) from qm_idx");
        const int authors = count("select count(*) from authors");
        const int operations = count("select count(*) from qm_history");
        bool cancelled = false;
        const auto adding = [this] {
            return m_w->findChild<QProgressDialog*>(QStringLiteral("Progress_ImportAdd"));
        };
        once([&] { return adding() != nullptr; }, [&] {
            adding()->cancel();
            cancelled = true;
        });
        QM_CLICK(m_w.get(), "Btn_analyze");
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        QVERIFY(cancelled);
        QVERIFY(!adding());
        QVERIFY(m_dialogs->messages.isEmpty());
        const QStringList log = logLines();
        QVERIFY2(log.last().endsWith(QStringLiteral("  Import stopped by the user while the articles were added: "
                                                    "the records are staged, no article was added")),
                 qPrintable(log.last()));
        QCOMPARE(count("select count(*) from qm_idx"), articles);
        QCOMPARE(count("select count(*) from authors"), authors);
        QCOMPARE(count("select count(*) from qm_history"), operations);
        QCOMPARE(count("select count(*) from xls_qm_idx"), m_w->SdfDS_import->rowCount());
        // Nothing of the Cancel is left on the window's connections: a run goes on as ever.
        m_w->beforeAdding = {};
        QM_CLICK(m_w.get(), "Btn_analyze");
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        QCOMPARE(m_dialogs->messages.size(), 1);
        QVERIFY(count("select count(*) from qm_idx") > articles);
    }

    // Exit during a run: the run stops at a committed batch, says so in the log,
    // and then lets the program go on to exit.
    void stoppedRun()
    {
        show(workbook("import-articles.xls"));
        m_w->eventIntervalMs = 0;
        bool afterStop = false;
        duringRun([&] { m_w->stopThen([&] { afterStop = !m_w->importRunning(); }); });
        QM_CLICK(m_w.get(), "Btn_analyze");
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        QTRY_VERIFY(afterStop);
        const int staged = count("select count(*) from xls_qm_idx");
        QVERIFY(staged >= 1 && staged < 8);
        QCOMPARE(count("select count(*) from qm_idx"), 6);
        const QStringList log = logLines();
        QCOMPARE(log.size(), 2 + 2 * staged + 1);
        QVERIFY2(log.last().contains(QStringLiteral("  Import stopped by the user after %1 of 8 records").arg(staged)),
                 qPrintable(log.last()));
        QVERIFY(m_dialogs->messages.isEmpty());
        QVERIFY(m_w->Btn_analyze->isEnabled());
    }

    void noRecordsLoaded()
    {
        show(QString());
        m_dialogs->errors.clear();
        QM_CLICK(m_w.get(), "Btn_analyze");
        QCOMPARE(m_dialogs->errors.size(), 1);
        QVERIFY(m_dialogs->errors[0].startsWith(QStringLiteral("No records are loaded")));
        QVERIFY(!QFile::exists(kLog));
    }

    void titleLineOnly()
    {
        show(workbook("titles-only.xls"));
        QCOMPARE(m_w->E_xls_index_rows->text(), QStringLiteral("1"));
        QM_CLICK(m_w.get(), "Btn_analyze");
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        QCOMPARE(count("select count(*) from xls_qm_idx"), 0);
        QCOMPARE(count("select count(*) from authors"), 3);
        QCOMPARE(count("select count(*) from categories"), 3);
        QCOMPARE(count("select count(*) from qm_idx"), 6);
        const QStringList log = logLines();
        QCOMPARE(log.size(), 5);
        const QString today = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat) + QLatin1Char(' ');
        QVERIFY2(log[0].startsWith(today) && log[0].endsWith(QStringLiteral("  Begin of file import")),
                 qPrintable(log[0]));
        QVERIFY2(log[1].startsWith(today) && log[1].contains(QStringLiteral("  Backup of the index: ")),
                 qPrintable(log[1]));
        QCOMPARE(log[2], QStringLiteral("Authors passed. Check the Authors table to see if successfully! "));
        QCOMPARE(log[3], QStringLiteral("Categories passed. Check the Categories table to see if successfully!"));
        QVERIFY2(log[4].startsWith(today) && log[4].endsWith(QStringLiteral("  End of file import")),
                 qPrintable(log[4]));
    }

    void run()
    {
        show(workbook("import-articles.xls"));
        // Entered meanwhile through another window: an equal entry with other notes,
        // and one that differs only in its title.
        fixture::exec(m_db,
                      "insert into qm_idx values (20, 3, 5, 1, 1, 'The golden nib returns', 1, 1, 'Other notes')");
        fixture::exec(m_db, "insert into qm_idx values (21, 3, 5, 4, 1, 'The golden nib returns (draft)', 2, 1, NULL)");
        // Edits in the grid are imported as they stand, and never reach the text file.
        const QByteArray text = textFile();
        qm::SdfDataSet* set = m_w->SdfDS_import;
        set->moveTo(6);
        QCOMPARE(set->fieldText(QStringLiteral("Title")), QStringLiteral("Quoted authors"));
        set->setFieldText(QStringLiteral("Author"), QStringLiteral("\"\"\"Bertram\"\"\" O'Brannagh"));
        set->post();
        set->moveTo(7);
        QCOMPARE(set->fieldText(QStringLiteral("Title")), QStringLiteral("One quote"));
        set->setFieldText(QStringLiteral("Author"), QStringLiteral("Ida \"Inky\" Moss"));
        set->setFieldText(QStringLiteral("Notes"), QStringLiteral("\"\"\"\"edited\" in the grid"));
        set->post();

        QM_CLICK(m_w.get(), "Btn_analyze");
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        QCOMPARE(m_dialogs->messages.size(), 1);
        QVERIFY2(
            m_dialogs->messages[0].startsWith(QStringLiteral(
                "Imported 5 articles, 2 new authors, 1 new category; 1 row was already in the index; backup: ")),
            qPrintable(m_dialogs->messages[0]));
        QCOMPARE(textFile(), text);
        QCOMPARE(m_w->PB_Import->value(), 100);
        // The window shows the index as the run left it: the new last issue, nothing
        // left to import, and no second run (and backup) for nothing.
        QCOMPARE(m_w->E_qm_last_issue->text(), QStringLiteral("6"));
        QCOMPARE(m_w->E_qm_last_volume->text(), QStringLiteral("3"));
        QCOMPARE(m_w->SdfDS_import->rowCount(), 0);
        QCOMPARE(m_w->DBG_qm_idx_import->dataModel()->rowCount(), 0);
        QVERIFY(!m_w->Btn_analyze->isEnabled());
        // A row typed into the empty list is something to import again.
        set->insert();
        set->setFieldText(QStringLiteral("Line"), QStringLiteral("90"));
        set->setFieldText(QStringLiteral("Issue"), QStringLiteral("7"));
        set->post();
        QVERIFY(m_w->Btn_analyze->isEnabled());

        // Staged as given, values bound: quotes, apostrophes, semicolons, commas; three
        // double quotes in a row leave an author, and nothing else.
        QCOMPARE(count("select count(*) from xls_qm_idx"), 8);
        QCOMPARE(scalar("select author from xls_qm_idx where line = 10"), QStringLiteral("Bertram O'Brannagh"));
        QCOMPARE(scalar("select author || '/' || notes from xls_qm_idx where line = 11"),
                 QStringLiteral("Ida \"Inky\" Moss/\"\"\"\"edited\" in the grid"));
        QCOMPARE(scalar("select title || '/' || notes from xls_qm_idx where line = 6"),
                 QStringLiteral("O'Malley's nibs; a repair, step by step/He said 'mend it'"));
        QCOMPARE(scalar("select typeof(part) || quote(part) || typeof(issue) || typeof(cod_author) || cod_author "
                        "from xls_qm_idx where line = 6"),
                 QStringLiteral("text''integerinteger0"));

        // New names, except those of FENWRAY titles.
        QCOMPARE(
            scalar("select group_concat(author_name, '|') from (select author_name from authors where pk_authors > 3 "
                   "order by author_name)"),
            QStringLiteral("Edwin Quillfeather|Ida \"Inky\" Moss"));
        QCOMPARE(scalar("select group_concat(category, '|') from categories where pk_categories > 3"),
                 QStringLiteral("Restoration"));

        // New articles: the equal entry is not added again, the one differing in its
        // title is; the full name keeps an article out, the surname alone does not.
        QCOMPARE(scalar("select count(*) || notes from qm_idx where issue = 5 and page = 1"),
                 QStringLiteral("1Other notes"));
        QCOMPARE(scalar("select group_concat(title, '|') from (select title from qm_idx where pk_qm_idx > 21 "
                        "order by pk_qm_idx)"),
                 QStringLiteral("The golden nib returns|O'Malley's nibs; a repair, step by step|The Fenwray method|"
                                "Quoted authors|One quote"));
        QCOMPARE(
            scalar(
                "select a.author_name || '/' || c.category from qm_idx q join authors a on a.pk_authors = "
                "q.cod_author join categories c on c.pk_categories = q.cod_category where q.page = 2 and q.issue = 6"),
            QStringLiteral("Edwin Quillfeather/Restoration"));

        const QStringList log = logLines();
        QCOMPARE(log.size(), 2 + 2 * 8 + 3);
        QVERIFY(log[0].endsWith(QStringLiteral("  Begin of file import")));
        const QString first = QStringLiteral(
            "insert into xls_qm_idx values( NULL, \"4\",\"3\",\"5\",\"1\",\"0\",\"Fountain pens\","
            "\"The golden nib returns\",\"1\",\"0\",\"Agnes Ashdown\",\"Sequel\");");
        QCOMPARE(log[2], first);
        QCOMPARE(log[3], first);
        QCOMPARE(
            log[14],
            QStringLiteral("insert into xls_qm_idx values( NULL, \"10\",\"3\",\"6\",\"8\",\"0\",\"Inks and pigments\","
                           "\"Quoted authors\",\"\",\"0\",\"Bertram O'Brannagh\",\"\");"));
        QCOMPARE(log[18], QStringLiteral("Authors passed. Check the Authors table to see if successfully! "));
        QCOMPARE(log[19], QStringLiteral("Categories passed. Check the Categories table to see if successfully!"));
        QVERIFY(log[20].endsWith(QStringLiteral("  End of file import")));

        // Loaded again, the workbook offers nothing new; a run then appends to the
        // log and stages afresh.
        show(workbook("import-articles.xls"));
        QVERIFY(m_w->Btn_analyze->isEnabled());
        QCOMPARE(m_w->SdfDS_import->rowCount(), 0);
        QM_CLICK(m_w.get(), "Btn_analyze");
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        QVERIFY2(m_dialogs->messages.last().startsWith(QStringLiteral(
                     "Imported 0 articles, 0 new authors, 0 new categories; 0 rows were already in the index")),
                 qPrintable(m_dialogs->messages.last()));
        QCOMPARE(logLines().size(), 21 + 5);
        QCOMPARE(count("select count(*) from xls_qm_idx"), 0);
        QCOMPARE(count("select count(*) from qm_idx"), 13);
    }

    // A workbook's author or category that is a known variant is imported under
    // the kept name, and the log says so on that article's line only.
    void variantsTakeKeptNames()
    {
        fixture::exec(m_db, "insert into authors values (9, 'Edwin J. Quillfeather', NULL); "
                            "insert into authors values (10, 'EDWIN  QUILLFEATHER.', NULL); "
                            "insert into categories values (9, 'Restorations', NULL); "
                            "insert into categories values (10, 'RESTORATION', NULL)");
        {
            qm::Connection db(m_db, QStringLiteral("test"));
            qm::variants::merge(db, qm::variants::Kind::Author, 9, 10);
            qm::variants::merge(db, qm::variants::Kind::Category, 9, 10);
        }
        show(workbook("import-articles.xls"));
        QM_CLICK(m_w.get(), "Btn_analyze");
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        QCOMPARE(count("select count(*) from authors where author_name = 'Edwin Quillfeather'"), 0);
        QCOMPARE(count("select count(*) from categories where category = 'Restoration'"), 0);
        QCOMPARE(
            scalar(
                "select a.author_name || '/' || c.category from qm_idx q join authors a on a.pk_authors = "
                "q.cod_author join categories c on c.pk_categories = q.cod_category where q.page = 2 and q.issue = 6"),
            QStringLiteral("Edwin J. Quillfeather/Restorations"));
        const QStringList log = logLines();
        const QStringList mapped = log.filter(QStringLiteral(" is a variant of "));
        QCOMPARE(mapped.size(), 2); // the article's two lines
        QVERIFY2(mapped[0].endsWith(QStringLiteral(
                     "\"Edwin J. Quillfeather\",\"He said 'mend it'\"); -- author \"Edwin Quillfeather\" is a variant of \"Edwin J. "
                     "Quillfeather\" -- category \"Restoration\" is a variant of \"Restorations\"")),
                 qPrintable(mapped[0]));
        // Every other article's lines are as ever.
        QCOMPARE(log[2], QStringLiteral("insert into xls_qm_idx values( NULL, \"4\",\"3\",\"5\",\"1\",\"0\",\"Fountain pens\","
                                        "\"The golden nib returns\",\"1\",\"0\",\"Agnes Ashdown\",\"Sequel\");"));
    }

    // A record whose staging fails is undone alone; the run stops there.
    void failingRecordStopsRun()
    {
        show(workbook("import-articles.xls"));
        m_w->eventIntervalMs = 0;
        // Once the run has staged its first record and lets events through.
        duringRun([this] {
            fixture::exec(m_db,
                          "create trigger refuse before insert on xls_qm_idx when new.title = 'The Fenwray method' "
                          "begin select raise(abort, 'refused by the test'); end");
        });
        QM_CLICK(m_w.get(), "Btn_analyze");
        QCOMPARE(m_dialogs->errors.size(), 1);
        QVERIFY2(m_dialogs->errors[0].contains(QStringLiteral("refused by the test")),
                 qPrintable(m_dialogs->errors[0]));
        QCOMPARE(scalar("select group_concat(line, ',') from xls_qm_idx"), QStringLiteral("4,5,6,7"));
        QCOMPARE(count("select count(*) from authors"), 3); // the final statements did not run
        QCOMPARE(count("select count(*) from qm_idx"), 6);
        const QStringList log = logLines();
        QCOMPARE(log.size(), 2 + 2 * 4 + 1 + 1);
        QVERIFY(log[10].contains(QStringLiteral("\"The Fenwray method\"")));
        QVERIFY2(log[11].contains(QStringLiteral("  Import stopped: "))
                     && log[11].contains(QStringLiteral("refused by the test")),
                 qPrintable(log[11]));
        QVERIFY(m_w->Btn_analyze->isEnabled());
        QVERIFY(!m_w->importRunning());
    }

    // A statement that compiles but fails while running is reported, not passed over.
    void failingStatementStopsRun()
    {
        fixture::exec(
            m_db, "create trigger refuse before insert on qm_idx begin select raise(abort, 'no new articles'); end");
        show(workbook("import-articles.xls"));
        QM_CLICK(m_w.get(), "Btn_analyze");
        QCOMPARE(m_dialogs->errors.size(), 1);
        QVERIFY2(m_dialogs->errors[0].contains(QStringLiteral("no new articles")), qPrintable(m_dialogs->errors[0]));
        QCOMPARE(count("select count(*) from xls_qm_idx"), 8);
        // The run is one operation of the history: its new authors go back with the articles.
        QCOMPARE(count("select count(*) from authors where author_name = 'Edwin Quillfeather'"), 0);
        QCOMPARE(count("select count(*) from qm_idx"), 6);
        const QStringList log = logLines();
        QCOMPARE(log.size(), 2 + 16 + 2 + 1);
        QVERIFY(log[19].startsWith(QStringLiteral("Categories passed.")));
        QVERIFY(log[20].contains(QStringLiteral("  Import stopped: ")));
    }

    void badRowsBox_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::newRow("zero") << "0";
        QTest::newRow("letters") << "twelve";
        QTest::newRow("empty") << "";
        QTest::newRow("negative") << "-3";
    }
    void badRowsBox()
    {
        QFETCH(QString, rows);
        show(workbook("import-articles.xls"));
        fixture::exec(m_db, "insert into xls_qm_idx (line) values (99)");
        m_w->E_xls_index_rows->setText(rows);
        QM_CLICK(m_w.get(), "Btn_analyze");
        QCOMPARE(m_dialogs->errors.size(), 1);
        QVERIFY2(m_dialogs->errors[0].contains(QStringLiteral("\"Rows in the Excel  file:\" must hold")),
                 qPrintable(m_dialogs->errors[0]));
        QCOMPARE(scalar("select group_concat(line) from xls_qm_idx"), QStringLiteral("99"));
        QVERIFY(!QFile::exists(kLog));
    }

    // While a run is under way a second start is refused and a show reloads nothing.
    void runIsNotDisturbed()
    {
        show(workbook("import-articles.xls"));
        m_w->eventIntervalMs = 0;
        bool checked = false;
        duringRun([&] {
            QVERIFY(m_w->importRunning());
            QVERIFY(!m_w->Btn_analyze->isEnabled());
            QVERIFY(!m_w->DBN_qm_idx_import->isEnabled());
            m_w->Btn_analyzeClick();
            m_w->Btn_CloseClick();
            m_w->showWindow();
            QCOMPARE(m_dialogs->fileDialogs, 1);
            checked = true;
        });
        QM_CLICK(m_w.get(), "Btn_analyze");
        QVERIFY(checked);
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        QCOMPARE(logLines().size(), 21);
        QCOMPARE(count("select count(*) from xls_qm_idx"), 8);
        QVERIFY(!m_w->Btn_analyze->isEnabled()); // everything listed was imported
        QVERIFY(m_w->DBN_qm_idx_import->isEnabled());
    }
};

QTEST_MAIN(TestImportWindow)
#include "tst_importwindow.moc"
