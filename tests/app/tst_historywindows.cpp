// Undo and redo through the program's windows: the whole import of the sample
// workbook taken back with Ctrl+Z and made again with Ctrl+Shift+Z, also after a
// restart; the keys in an edit box; the History window.
#include "appfixture.h"
#include "support/fixturedb.h"
#include "support/guiactions.h"
#include "support/scripteddialogs.h"
#include "app/startup.h"
#include "app/tqm_menu.h"
#include "db/historychanges.h"
#include "db/recordset.h"
#include "import/tqm_import_xls.h"
#include "maintenance/maintenancewindow.h"
#include "maintenance/tauthors.h"
#include "maintenance/tqm_history.h"
#include "widgets/appglobals.h"
#include "widgets/dbmemo.h"
#include "widgets/dbnavigator.h"
#include <QAction>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTemporaryDir>
#include <QtTest>

// Each test drives the real windows against its own fresh copy of the demo index and checks the
// result from both sides: menu texts and record sets on screen, and SQL run straight on the file.
// init copies the database and start builds the windows on it; stop tears them down, so a test can
// change the file in between or restart to see what outlasts the windows. Answers for file dialogs
// are queued in m_dialogs before the action that asks for them, and errors collect there. Work
// that loads rows must be waited for with waitForRows before a test reads a record set.
class TestHistoryWindows : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_oldCwd;
    QString m_db;
    ScriptedDialogs* m_dialogs = nullptr;

    void start()
    {
        // Made before the windows, so whatever they ask or report while starting already meets the
        // scripted dialogs; stop keeps the reverse order and deletes them after the windows.
        m_dialogs = new ScriptedDialogs;
        qm::createWindows();
        qm::readWindowRows();
        QM_menu->show();
        QM_menu->FormShow();
        QM_menu->updateUndoItems();
        QM_menu->activateWindow();
        // Keys reach a focus widget only in an active window, and press depends on that.
        QVERIFY(QTest::qWaitForWindowActive(QM_menu));
    }
    void stop()
    {
        qm::destroyWindows();
        delete m_dialogs;
        m_dialogs = nullptr;
    }
    void restart()
    {
        stop();
        start();
    }
    // The keys, pressed in the frame.
    void press(QKeyCombination keys)
    {
        // Without a focus widget the key goes to the main window, so a shortcut still has a target
        // just after a start. The target may equally be an edit box that handles the key itself,
        // which is what the edit box test relies on.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QM_menu;
        QTest::keyClick(target, keys.key(), keys.keyboardModifiers());
        QCoreApplication::processEvents();
        // An undo or redo can make windows load rows again; waiting here lets callers compare the
        // database and the screen right after the key.
        guiactions::waitForRows(QM_menu);
    }
    QString dump() { return fixture::dumpIndexTables(m_db); }
    void expectSearchIndexWhole()
    {
        // This is the FTS5 self-check, written as an insert into the table's own name. A rank of 1
        // makes it also compare the index with the content table, so SQLite fails the statement if
        // an undo changed the rows but not the search index.
        fixture::exec(m_db, "insert into qm_search(qm_search, rank) values ('integrity-check', 1)");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_oldCwd = QDir::currentPath();
        // createWindows is given no path, so the working directory is what ties the program to the
        // copy of the index in m_dir.
        QDir::setCurrent(m_dir.path());
    }
    void cleanupTestCase() { QDir::setCurrent(m_oldCwd); }
    void init()
    {
        m_db = m_dir.filePath(QStringLiteral("QM_idx.db"));
        // QFile::copy refuses to overwrite, so the copy left by the test before must go first.
        QFile::remove(m_db);
        QVERIFY(QFile::copy(QStringLiteral(QM_DEMO_DB), m_db));
        // QFile::copy takes over the permissions of its source; with a write-protected demo
        // database the tests could not change their copy.
        QFile::setPermissions(m_db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        start();
    }
    void cleanup() { stop(); }

    void olderDatabaseGetsItsHistoryAtTheFirstStart()
    {
        stop();
        // The windows are down here, so nothing holds the file open while the three history tables
        // disappear. The dump is taken after the drop and must be the same after the start: adding
        // the history may not touch the index data.
        fixture::exec(m_db, "drop table qm_history; drop table qm_history_rows; drop table qm_history_meta");
        const QString before = dump();
        start();
        QCOMPARE(fixture::scalar(m_db, "select count(*) from qm_history_meta where name = 'since' and value > "
                                       "datetime('now', '-1 hour')"),
                 QStringLiteral("1"));
        QCOMPARE(fixture::scalar(m_db, "select count(*) from qm_history"), QStringLiteral("0"));
        QCOMPARE(dump(), before);
        QM_TRIGGER(QM_menu, "MI_History");
        QVERIFY2(qm_history->L_since->text().startsWith(QStringLiteral("Changes recorded since ")),
                 qPrintable(qm_history->L_since->text()));
        QCOMPARE(qm_history->Sqlite3DS_history->rowCount(), 0);
    }

    void importUndoneAndRedoneAlsoAfterARestart()
    {
        QVERIFY(!QM_menu->MI_Undo->isEnabled());
        const QString before = dump();

        m_dialogs->files.push_back(QStringLiteral(QM_SAMPLE_WORKBOOK));
        QM_TRIGGER(QM_menu, "Import");
        QM_CLICK(qm_import_XLS, "Btn_analyze");
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        const QString after = dump();
        QVERIFY(after != before);
        // The counts add up to the rows the history must record for this one operation: 31
        // articles + 2 authors + 1 category = 34, checked below.
        const QString summary = QStringLiteral("Import of sample_new_articles.xls: 31 articles, 2 authors, 1 category");
        QCOMPARE(QM_menu->MI_Undo->text(), QStringLiteral("Undo ") + summary);
        QCOMPARE(fixture::scalar(m_db, "select rows from qm_history"), QStringLiteral("34"));

        press(Qt::CTRL | Qt::Key_Z);
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        QCOMPARE(dump(), before);
        expectSearchIndexWhole();
        QCOMPARE(QM_menu->MI_Redo->text(), QStringLiteral("Redo ") + summary);
        press(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
        QCOMPARE(dump(), after);
        expectSearchIndexWhole();

        // The windows are rebuilt between the steps, so what can be undone or redone has to come
        // from the database. The import is undone in the second session and redone in the third,
        // where Undo starts disabled because the only operation is already taken back.
        restart();
        QCOMPARE(QM_menu->MI_Undo->text(), QStringLiteral("Undo ") + summary);
        press(Qt::CTRL | Qt::Key_Z);
        QCOMPARE(dump(), before);
        restart();
        QVERIFY(!QM_menu->MI_Undo->isEnabled());
        press(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
        QCOMPARE(dump(), after);
        expectSearchIndexWhole();
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
    }

    void keysInAnEditBoxAndTheRecordOnScreen()
    {
        QM_TRIGGER(QM_menu, "maintain_Authors");
        qm::RecordSet* set = authors->Sqlite3DS_authors;
        set->moveTo(1);
        const QString name = set->fieldText(QStringLiteral("author_name"));
        authors->DBM_author_name->setFocus();
        QTest::keyClicks(authors->DBM_author_name, QStringLiteral(" Jr"));
        // Typing alone has put the set into Edit. That state decides who gets Ctrl+Z: the box
        // while an edit is open, the history once the set is back in Browse.
        QCOMPARE(set->state(), qm::DataSet::State::Edit);
        // Typing under way: the box's own undo.
        press(Qt::CTRL | Qt::Key_Z);
        QCOMPARE(fixture::scalar(m_db, "select count(*) from qm_history"), QStringLiteral("0"));
        QVERIFY(authors->DBM_author_name->toPlainText() != name + QStringLiteral(" Jr"));
        // How much of the typing the box took back is left open, so the field is set outright to
        // give the post a known value.
        set->setFieldText(QStringLiteral("author_name"), name + QStringLiteral(" Jr"));
        authors->navigator()->button(qm::DBNavigator::Post)->click();
        guiactions::waitForRows(authors);
        QCOMPARE(set->fieldText(QStringLiteral("author_name")), name + QStringLiteral(" Jr"));
        QCOMPARE(QM_menu->MI_Undo->text(),
                 QStringLiteral("Undo Post in Authors: %1 \u2192 %1 Jr").arg(name).replace(QLatin1Char('&'), "&&"));

        // Browsing: the key goes to the history, and the record shows the old values.
        authors->DBM_author_name->setFocus();
        press(Qt::CTRL | Qt::Key_Z);
        QCOMPARE(set->state(), qm::DataSet::State::Browse);
        QCOMPARE(set->fieldText(QStringLiteral("author_name")), name);
        QCOMPARE(authors->DBM_author_name->toPlainText(), name);
        // Still the second record: showing the old values again must not throw the user back to
        // the first row.
        QCOMPARE(set->recNo(), 1);

        // An undone insert leaves the window on a neighbour.
        set->insert();
        set->setFieldText(QStringLiteral("author_name"), QStringLiteral("Newly Added"));
        authors->navigator()->button(qm::DBNavigator::Post)->click();
        guiactions::waitForRows(authors);
        QCOMPARE(set->fieldText(QStringLiteral("author_name")), QStringLiteral("Newly Added"));
        // Counted with the new record already in, so taking the insert back must give one less.
        // The window stood on the record that vanishes, hence the checks that it has a current row
        // and that this is another one.
        const int rows = set->rowCount();
        QM_TRIGGER(QM_menu, "MI_Undo");
        QCOMPARE(set->rowCount(), rows - 1);
        QVERIFY(set->recNo() >= 0);
        QVERIFY(set->fieldText(QStringLiteral("author_name")) != QStringLiteral("Newly Added"));
    }

    void historyWindowUndoesAnyOperation()
    {
        QM_TRIGGER(QM_menu, "maintain_Authors");
        qm::RecordSet* set = authors->Sqlite3DS_authors;
        // Writes one note through the window's own Post button, so each call becomes one operation
        // in the history. The three calls below give, newest first, row 0 "second", row 1 "other",
        // row 2 "first"; the moveTo calls on the history count in that order.
        const auto post = [&](int row, const QString& notes) {
            set->moveTo(row);
            set->setFieldText(QStringLiteral("notes"), notes);
            authors->navigator()->button(qm::DBNavigator::Post)->click();
            guiactions::waitForRows(authors);
        };
        post(0, QStringLiteral("first"));
        // Read while the set still stands on row 0, to fetch that author later by key, past the
        // window.
        const QString key = set->fieldText(QStringLiteral("pk_authors"));
        post(1, QStringLiteral("other"));
        post(0, QStringLiteral("second"));

        // The record's history from the popup: its two operations.
        set->moveTo(0);
        QM_TRIGGER(authors, "MI_RecordHistory");
        QVERIFY(qm_history->isVisible());
        guiactions::waitForRows(qm_history);
        QCOMPARE(qm_history->Sqlite3DS_history->rowCount(), 2);
        QCOMPARE(qm_history->Sqlite3DS_history_changes->fieldText(QStringLiteral("after")),
                 QStringLiteral("notes: second"));
        QM_CLICK(qm_history, "Btn_AllOperations");
        QCOMPARE(qm_history->Sqlite3DS_history->rowCount(), 3);

        // The oldest is in the way of the newest: refused, naming it; the middle one goes alone.
        qm_history->Sqlite3DS_history->moveTo(2);
        QM_CLICK(qm_history, "Btn_UndoOperation");
        // "first" and "second" changed the same field of the same author, so undoing the older
        // would overwrite the newer. The refusal adds one error and leaves "second" stored; the
        // count staying at 1 after the next undo shows that one went through.
        QCOMPARE(m_dialogs->errors.size(), 1);
        QVERIFY2(m_dialogs->errors[0].contains(QStringLiteral("notes")), qPrintable(m_dialogs->errors[0]));
        QCOMPARE(fixture::scalar(m_db, QStringLiteral("select notes from authors where pk_authors = %1").arg(key)),
                 QStringLiteral("second"));
        qm_history->Sqlite3DS_history->moveTo(1);
        QM_CLICK(qm_history, "Btn_UndoOperation");
        QCOMPARE(m_dialogs->errors.size(), 1);
        QCOMPARE(qm_history->Sqlite3DS_history->fieldText(QStringLiteral("state")), QStringLiteral("undone"));
        QVERIFY(!qm_history->Btn_UndoOperation->isEnabled());
        // The authors window was open all along and must show the restored note without being
        // reopened. ifnull turns a NULL note into the empty text the set gives for it.
        QCOMPARE(set->value(1, set->fieldIndex(QStringLiteral("notes"))),
                 fixture::scalar(m_db, "select ifnull(notes, '') from authors order by pk_authors limit 1 offset 1"));
    }

    void everyMaintenanceWindowShowsItsRecordsHistory_data()
    {
        // The window's object name and the table in the history label are separate columns because
        // they can differ: the window "category" edits "categories".
        QTest::addColumn<QString>("menuItem");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("table");
        QTest::newRow("index entries") << "maintain_qmw_idx" << "qm_idx" << "qm_idx";
        QTest::newRow("authors") << "maintain_Authors" << "authors" << "authors";
        QTest::newRow("categories") << "maintain_categories" << "category" << "categories";
        QTest::newRow("issue dates") << "MenuItem1" << "cross_issue_date" << "cross_issue_date";
    }
    void everyMaintenanceWindowShowsItsRecordsHistory()
    {
        QFETCH(QString, menuItem);
        QFETCH(QString, window);
        QFETCH(QString, table);
        QM_TRIGGER(QM_menu, menuItem);
        auto* w = qobject_cast<qm::MaintenanceWindow*>(appfixture::childByName(window));
        // The cast gives null for a missing window as well as for one of another class, so this
        // stops the test before w is used.
        QVERIFY(w);
        guiactions::waitForRows(w);
        qm::RecordSet* set = w->recordSet();
        set->moveTo(0);
        const QString key = set->fieldText(w->descriptor().key);
        set->setFieldText(QStringLiteral("notes"), QStringLiteral("noted"));
        w->navigator()->button(qm::DBNavigator::Post)->click();
        guiactions::waitForRows(w);
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        QVERIFY(QM_menu->MI_Undo->text().startsWith(QStringLiteral("Undo Post in ")));
        QM_TRIGGER(w, "MI_RecordHistory");
        QVERIFY(qm_history->isVisible());
        QVERIFY2(qm_history->L_since->text().contains(QStringLiteral("record %1 of %2").arg(key, table)),
                 qPrintable(qm_history->L_since->text()));
        // One operation only, since init gives every data row a new copy of the database.
        QCOMPARE(qm_history->Sqlite3DS_history->rowCount(), 1);
        QCOMPARE(qm_history->Sqlite3DS_history_changes->fieldText(QStringLiteral("after")),
                 QStringLiteral("notes: noted"));
    }

    void readOnlyIndexShowsTheHistoryAndOffersNoUndo()
    {
        QM_TRIGGER(QM_menu, "maintain_Authors");
        authors->Sqlite3DS_authors->setFieldText(QStringLiteral("notes"), QStringLiteral("kept"));
        authors->navigator()->button(qm::DBNavigator::Post)->click();
        stop();
        // Set while no windows exist, so the new ones are built with the index already read-only.
        // The post made before stays in the history and can be looked at, but neither button, menu
        // item nor key may take it back; undone stays 0.
        qm::setReadOnlyReason(QStringLiteral("Read-only: a test."));
        start();
        QVERIFY(!QM_menu->MI_Undo->isEnabled());
        QM_TRIGGER(QM_menu, "MI_History");
        QCOMPARE(qm_history->Sqlite3DS_history->rowCount(), 1);
        QVERIFY(!qm_history->Btn_UndoOperation->isEnabled());
        press(Qt::CTRL | Qt::Key_Z);
        QCOMPARE(fixture::scalar(m_db, "select undone from qm_history"), QStringLiteral("0"));
        qm::setReadOnlyReason(QString());
    }
};

QTEST_MAIN(TestHistoryWindows)
#include "tst_historywindows.moc"
