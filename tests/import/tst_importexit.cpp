// Exit while an import runs: the program asks, stops the run at a committed
// batch, logs it, and exits.
#include "support/fixturedb.h"
#include "support/guiactions.h"
#include "support/scripteddialogs.h"
#include "app/startup.h"
#include "app/tqm_menu.h"
#include "import/tqm_import_xls.h"
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class TestImportExit : public QObject {
    Q_OBJECT

private slots:
    void exitDuringRun()
    {
        QTemporaryDir dir;
        const QString oldDir = QDir::currentPath();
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
        qm_import_XLS->eventIntervalMs = 0;

        bool keptOn = false;
        QTimer::singleShot(0, this, [&] {
            dialogs.answers.push_back(QMessageBox::No);
            QM_CLICK(QM_menu, "Btn_Exit");
            keptOn = qm_import_XLS->importRunning() && QM_menu->isVisible();
            dialogs.answers.push_back(QMessageBox::Yes);
            QM_CLICK(QM_menu, "Btn_Exit");
        });
        QM_CLICK(qm_import_XLS, "Btn_analyze");
        QVERIFY(keptOn);
        QCOMPARE(dialogs.questions.size(), 2);
        QVERIFY2(dialogs.questions[0].contains(QStringLiteral("Stop the import")), qPrintable(dialogs.questions[0]));
        QTRY_VERIFY(!QM_menu->isVisible());
        QVERIFY2(dialogs.errors.isEmpty(), qPrintable(dialogs.errors.join('\n')));
        const int staged = fixture::scalar(db, "select count(*) from xls_qm_idx").toInt();
        QVERIFY(staged >= 1 && staged < 8);
        QCOMPARE(fixture::scalar(db, "select count(*) from qm_idx"), QStringLiteral("6"));
        QFile log(QStringLiteral("ins_xls_QM_idx.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("  Import stopped by the user"));
        qm::destroyWindows();
        QDir::setCurrent(oldDir);
    }
};

QTEST_MAIN(TestImportExit)
#include "tst_importexit.moc"
