// "Publish as a website…" from the main window's File menu: the folder asked
// through the dialog seam, the run behind a progress dialog, the summary, the
// folder remembered, a cancel that leaves the folder as it was.
#include "app/publishcommand.h"
#include "app/startup.h"
#include "app/tqm_menu.h"
#include "support/fixturedb.h"
#include "support/guiactions.h"
#include "support/scripteddialogs.h"
#include "widgets/settingspath.h"
#include <QDir>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Publishes an index of nearly thirty thousand articles by triggering the menu action and
// following the run from outside. A test queues the folder in m_dialogs before the trigger; the
// handler then either refuses at once or starts a run that goes on after it returns, so tests poll
// finished() while the event loop turns. The outcome is read from the collected messages and
// errors and from the folder on disk. All tests share one database, while the settings file and
// the windows are new for each.
class TestPublishCommand : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_oldCwd;
    ScriptedDialogs* m_dialogs = nullptr;

    // Also true when no run ever started, so after a refusal it can be checked without waiting.
    bool finished() const { return !QM_menu->publishCommand()->running(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_oldCwd = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        // Enough articles that a run lasts past the click that cancels it.
        QStringList rows = fixture::sampleRows();
        // i runs from 100 to 30000, which makes 29,901 rows; with those of sampleRows the summary
        // must report 29,907. The remainders spread the rows over related values: i = 100 gives 1
        // + 100 % 40 = 21, 1 + 100 % 400 = 101, 100 % 90 = 10 and 1 + 100 % 3 = 2.
        rows << "with recursive n(i) as (select 100 union all select i + 1 from n where i < 30000) "
                "insert into qm_idx select i, 1 + i % 40, 1 + i % 400, i % 90, 1 + i % 3, "
                "'Article ' || i || ' on the inkwell', NULL, 1 + i % 3, NULL from n";
        fixture::createDatabase(m_dir.path(), rows);
    }
    void cleanupTestCase() { QDir::setCurrent(m_oldCwd); }

    void init()
    {
        // A folder remembered by an earlier test would otherwise carry over as the start of the
        // next folder dialog.
        QFile::remove(qm::settingsFilePath());
        m_dialogs = new ScriptedDialogs;
        qm::createWindows();
        QM_menu->show();
    }
    void cleanup()
    {
        qm::destroyWindows();
        delete m_dialogs;
        m_dialogs = nullptr;
        QFile::remove(qm::settingsFilePath());
    }

    void publishesAndRemembersTheFolder()
    {
        QTemporaryDir out;
        // Only the parent exists; the run has to create the folder itself.
        const QString site = out.filePath(QStringLiteral("site"));
        m_dialogs->folders.push_back(site);
        QM_TRIGGER(QM_menu, QStringLiteral("MI_PublishSite"));
        // The handler returned at once: the work goes on behind the progress dialog.
        QProgressDialog* progress = QM_menu->publishCommand()->progressDialog();
        QVERIFY(progress);
        QCOMPARE(progress->objectName(), QStringLiteral("PD_PublishSite"));
        // The macro keeps processing events while it waits, which the run and its dialog need to
        // get on; it gives up after 60 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(finished(), 60000);
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        QCOMPARE(m_dialogs->messages.size(), 1);
        const QString summary = m_dialogs->messages.last();
        QVERIFY2(summary.startsWith(QStringLiteral("Published 29,907 articles to ") + QDir::toNativeSeparators(site)),
                 qPrintable(summary));
        QVERIFY(summary.contains(QLatin1String(" pages, ")));
        QVERIFY(QFileInfo::exists(QDir(site).filePath(QStringLiteral("index.html"))));
        QCOMPARE(QSettings(qm::settingsFilePath(), QSettings::IniFormat).value(qm::kPublishFolderKey).toString(), site);

        // The next run opens on it; the same index changes no file.
        m_dialogs->folders.push_back(site);
        QM_TRIGGER(QM_menu, QStringLiteral("MI_PublishSite"));
        QTRY_VERIFY_WITH_TIMEOUT(finished(), 60000);
        // folderStarts holds where each folder dialog opened, so its last entry shows that the
        // second run began at the remembered folder.
        QCOMPARE(m_dialogs->folderStarts.last(), site);
        QVERIFY2(m_dialogs->messages.last().contains(QLatin1String("0 files are new or changed")),
                 qPrintable(m_dialogs->messages.last()));
    }

    void cancelLeavesTheFolderAsItWas()
    {
        QTemporaryDir out;
        const QString site = out.filePath(QStringLiteral("site"));
        m_dialogs->folders.push_back(site);
        QM_TRIGGER(QM_menu, QStringLiteral("MI_PublishSite"));
        auto* cancel = QM_menu->publishCommand()->progressDialog()->findChild<QPushButton*>();
        QVERIFY(cancel);
        // findChild returns the first push button it meets; the text confirms that it is the one
        // that cancels.
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        cancel->click();
        QTRY_VERIFY_WITH_TIMEOUT(finished(), 60000);
        QVERIFY(m_dialogs->errors.isEmpty());
        QCOMPARE(m_dialogs->messages,
                 QStringList{QStringLiteral("Publishing was cancelled. The folder %1 is as it was.")
                                 .arg(QDir::toNativeSeparators(site))});
        // The folder did not exist before the run, so "as it was" means absent, and no ".part"
        // sibling may stay behind either.
        QVERIFY(!QFileInfo::exists(site));
        QVERIFY(!QFileInfo::exists(site + QStringLiteral(".part")));
    }

    void refusesAFolderOfOtherFilesAndTakesNoAnswerAsCancel()
    {
        QTemporaryDir out;
        QFile own(out.filePath(QStringLiteral("notes.txt")));
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.close();
        m_dialogs->folders.push_back(out.path());
        QM_TRIGGER(QM_menu, QStringLiteral("MI_PublishSite"));
        // Checked without a wait: the refusal comes inside the trigger, before a run begins.
        QVERIFY(finished());
        QCOMPARE(m_dialogs->errors.size(), 1);
        QVERIFY2(m_dialogs->errors.first().contains(QLatin1String("holds other files")), qPrintable(m_dialogs->errors.first()));
        QVERIFY(own.exists());

        // The dialog closed without a folder: nothing happens.
        QM_TRIGGER(QM_menu, QStringLiteral("MI_PublishSite"));
        QVERIFY(finished());
        QCOMPARE(m_dialogs->errors.size(), 1);
        QVERIFY(m_dialogs->messages.isEmpty());
    }

    void closingTheWindowStopsARun()
    {
        QTemporaryDir out;
        const QString site = out.filePath(QStringLiteral("site"));
        m_dialogs->folders.push_back(site);
        QM_TRIGGER(QM_menu, QStringLiteral("MI_PublishSite"));
        QM_menu->close();
        // No waiting here either: close itself must have ended the run by the time it returns,
        // since cleanup destroys the windows next.
        QVERIFY(finished());
        QVERIFY(!QFileInfo::exists(site + QStringLiteral(".part")));
    }
};

QTEST_MAIN(TestPublishCommand)
#include "tst_publishcommand.moc"
