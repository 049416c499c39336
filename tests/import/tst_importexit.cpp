// Exit while an import runs: the program asks, stops the run at a committed
// batch, logs it, and exits.
#include "support/fixturedb.h"
#include "support/guiactions.h"
#include "support/scripteddialogs.h"
#include "app/startup.h"
#include "app/tqm_menu.h"
#include "import/tqm_import_xls.h"
#include <QLabel>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

// Presses Btn_Exit on the menu while the import window is busy, once during a run and once during
// the check of its rows. Each test makes a temporary folder current, builds a database there and
// queues a zero timer that posts itself again until the wanted phase is under way. Only then comes
// the call that blocks, a click on Btn_analyze or showWindow; the events it lets through fire the
// timer, so the exit happens inside it. What the timer recorded and what is left on disk are
// verified after that call returns.
class TestImportExit : public QObject {
    Q_OBJECT

private slots:
    void exitDuringRun()
    {
        QTemporaryDir dir;
        const QString oldDir = QDir::currentPath();
        // The run's log is opened below by its bare name, so it must land in this folder.
        QDir::setCurrent(dir.path());
        const QString db = fixture::createDatabase(dir.path(), fixture::sampleRows());
        ScriptedDialogs dialogs;
        qm::createWindows();
        qm::readWindowRows();
        QM_menu->show();
        QM_menu->FormShow();
        dialogs.files.push_back(QStringLiteral(QM_TEST_FIXTURES "/xls/import-articles.xls"));
        qm_import_XLS->showWindow();
        QVERIFY2(dialogs.errors.isEmpty(), qPrintable(dialogs.errors.join('\n')));
        // The run has only eight records, so it must let events through often enough for the click
        // to come before its end.
        qm_import_XLS->eventIntervalMs = 0;

        bool keptOn = false;
        // At the first events the run lets through (the check of the rows before it lets some through too).
        std::function<void()> duringRun;
        duringRun = [&] {
            if (!qm_import_XLS->importRunning()) {
                QTimer::singleShot(0, this, duringRun);
                return;
            }
            // Answers are queued before the click, because the question is asked and answered
            // inside it.
            dialogs.answers.push_back(QMessageBox::No);
            QM_CLICK(QM_menu, "Btn_Exit");
            // After No, the run must still be going and the menu still shown; the value stays
            // false if this code never ran.
            keptOn = qm_import_XLS->importRunning() && QM_menu->isVisible();
            dialogs.answers.push_back(QMessageBox::Yes);
            QM_CLICK(QM_menu, "Btn_Exit");
        };
        QTimer::singleShot(0, this, duringRun);
        QM_CLICK(qm_import_XLS, "Btn_analyze");
        QVERIFY(keptOn);
        QCOMPARE(dialogs.questions.size(), 2);
        QVERIFY2(dialogs.questions[0].contains(QStringLiteral("Stop the import")), qPrintable(dialogs.questions[0]));
        // The exit follows the stop of the run, so the menu may close only after later events.
        QTRY_VERIFY(!QM_menu->isVisible());
        QVERIFY2(dialogs.errors.isEmpty(), qPrintable(dialogs.errors.join('\n')));
        const int staged = fixture::scalar(db, "select count(*) from xls_qm_idx").toInt();
        // At least one record was committed, but not all eight.
        QVERIFY(staged >= 1 && staged < 8);
        QCOMPARE(fixture::scalar(db, "select count(*) from qm_idx"), QStringLiteral("6"));
        QFile log(QStringLiteral("ins_xls_QM_idx.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("  Import stopped by the user"));
        qm::destroyWindows();
        QDir::setCurrent(oldDir);
    }

    // Exit while the rows are checked against the index: nothing is asked, the
    // check is cancelled, and the program exits once it has ended.
    void exitDuringCheck()
    {
        QTemporaryDir dir;
        const QString oldDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        const QString db = fixture::createDatabase(dir.path(), fixture::sampleRows());
        // Entries enough that the check takes a while.
        fixture::exec(db, "with recursive n(i) as (select 1 union all select i + 1 from n where i < 100000) "
                          "insert into qm_idx select 1000 + i, 1, 1 + i % 4, i, 1, 'Filler article ' || i, NULL, 1, "
                          "NULL from n");
        ScriptedDialogs dialogs;
        qm::createWindows();
        qm::readWindowRows();
        QM_menu->show();
        QM_menu->FormShow();
        dialogs.files.push_back(QStringLiteral(QM_TEST_FIXTURES "/xls/import-articles.xls"));
        bool exited = false;
        std::function<void()> duringCheck;
        duringCheck = [&] {
            if (!qm_import_XLS->checkingRows()) {
                QTimer::singleShot(0, this, duringCheck);
                return;
            }
            QM_CLICK(QM_menu, "Btn_Exit");
            exited = true;
        };
        QTimer::singleShot(0, this, duringCheck);
        qm_import_XLS->showWindow();
        // Fails if the check ended before the timer saw it.
        QVERIFY(exited);
        QTRY_VERIFY(!QM_menu->isVisible());
        QVERIFY2(dialogs.errors.isEmpty(), qPrintable(dialogs.errors.join('\n')));
        QVERIFY(dialogs.questions.isEmpty());
        // A check that ran to its end would show counts here instead.
        QCOMPARE(qm_import_XLS->L_xls_duplicates->text(),
                 QStringLiteral("Check cancelled: no row is marked (show the window again to check the rows)"));
        qm::destroyWindows();
        QDir::setCurrent(oldDir);
    }
};

QTEST_MAIN(TestImportExit)
#include "tst_importexit.moc"
