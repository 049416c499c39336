// The four maintenance windows driven through their controls, by objectName, on a
// small database: query-by-example, the navigator's questions and writes, hide and
// show, the index-entry window's lists, count, message and issue picker, and the
// errors a user can meet (a locked database, letters in a number field).
#include "core/errors.h"
#include "db/sqlite.h"
#include "db/recordset.h"
#include "maintenance/tauthors.h"
#include "maintenance/tcategory.h"
#include "maintenance/tcross_issue_date.h"
#include "maintenance/tqm_idx.h"
#include "maintenance/tqm_duplicates.h"
#include "support/fixturedb.h"
#include "support/guiactions.h"
#include "support/scripteddialogs.h"
#include "widgets/appglobals.h"
#include "widgets/dbedit.h"
#include "widgets/dblookupcombobox.h"
#include "widgets/dbmemo.h"
#include "widgets/dbgrid.h"
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QLabel>
#include <QAction>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <sqlite3.h>
#include <memory>

using qm::DBNavigator;
using qm::MaintenanceWindow;

namespace {

// One issue older than the rest, stored last: the issue-dates order shows.
const char* const kOldestIssue =
    "insert into cross_issue_date values (5, 1, 1949, 0, 'December 1949', 'monthly', NULL)";

// Names the database table behind a window and its key column, for the SQL the tests build
// themselves. Both point to string literals, so copies stay valid.
struct Table {
    const char* table;
    const char* key;
};

// Turns a window's objectName into its table. The two can differ: the window "category" works on
// the table "categories". A name that matches none of the three comparisons is taken as the
// index-entry window.
Table tableOf(const QString& window)
{
    if (window == QLatin1String("authors"))
        return {"authors", "pk_authors"};
    if (window == QLatin1String("category"))
        return {"categories", "pk_categories"};
    if (window == QLatin1String("cross_issue_date"))
        return {"cross_issue_date", "pk_cross_issue_date"};
    return {"qm_idx", "pk_qm_idx"};
}

// Translates one word of a data table's answer list, such as "Ok,No", into the button the scripted
// dialog returns. Whatever is not Ok, Cancel or Yes counts as No.
QMessageBox::StandardButton answerOf(const QString& word)
{
    if (word == QLatin1String("Ok"))
        return QMessageBox::Ok;
    if (word == QLatin1String("Cancel"))
        return QMessageBox::Cancel;
    if (word == QLatin1String("Yes"))
        return QMessageBox::Yes;
    return QMessageBox::No;
}

// A second program holding the database's write lock.
class WriteLock {
public:
    // "begin immediate" takes the write lock at once instead of at the first write, so a window
    // that posts meanwhile is refused while reads still go through. The tests hold the lock by
    // scope: it lasts until the closing brace.
    explicit WriteLock(const QString& path) : m_connection(std::make_unique<qm::Connection>(path, QStringLiteral("other")))
    {
        m_db = m_connection->handle();
        sqlite3_exec(m_db, "begin immediate", nullptr, nullptr, nullptr);
    }
    ~WriteLock() { release(); }
    // A null handle means the lock is already gone, so a second call does nothing. The transaction
    // is rolled back before its connection closes, and the handle is cleared because it dies with
    // the connection.
    void release()
    {
        if (!m_db)
            return;
        sqlite3_exec(m_db, "rollback", nullptr, nullptr, nullptr);
        m_connection.reset();
        m_db = nullptr;
    }

private:
    std::unique_ptr<qm::Connection> m_connection;
    // Borrowed from m_connection and not closed separately. It doubles as the flag that the lock
    // is held.
    sqlite3* m_db = nullptr;
};

} // namespace

// Every test gets its own folder, database copy, scripted dialogs and set of windows from init(),
// and cleanup() takes them down again. Tests act through the controls, then compare two views:
// keysShown() for what the window holds and dbValue() for what is in the database file. Most tests
// are data-driven, with the window's objectName as the first column, so that one body covers
// several windows.
class TestMaintenance : public QObject {
    Q_OBJECT
    QTemporaryDir m_templateDir;
    QString m_template; // built once; each test starts from a copy
    // The folder of the running test. It is also the current directory until cleanup(), and holds
    // the database copy named by m_db.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_db;
    QString m_oldCwd;
    // Answers questions from a queue filled in advance and records questions, messages and errors
    // for the checks. It must exist before the windows are made, since making them can already
    // report an error.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<QMdiArea> m_area;

    void createWindows()
    {
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(1200, 800);
        // The order of start-up: the index-entry window's author list needs authors.
        authors = new Tauthors;
        category = new Tcategory;
        qm_idx = new Tqm_idx;
        cross_issue_date = new Tcross_issue_date;
        for (QMdiSubWindow* w : std::initializer_list<QMdiSubWindow*>{authors, category, qm_idx, cross_issue_date}) {
            // Adding a window makes the area its parent, which is what lets window() find it by
            // objectName. It stays hidden until a test calls showWindow(), as that first show is
            // part of what is tested.
            m_area->addSubWindow(w);
            w->hide();
        }
        // The windows leave their tables unread while they are made; start-up reads them next.
        for (MaintenanceWindow* w : std::initializer_list<MaintenanceWindow*>{authors, category, cross_issue_date})
            w->readDeferredRows();
        m_area->show();
    }

    // The windows are deleted one by one through their global pointers, the duplicates window
    // first and the others in the reverse order of their making, before the area goes. The
    // pointers are then null, so the function can run again: some tests call it midway and
    // cleanup() calls it once more. Deleting a null pointer does nothing, which covers windows a
    // test has already removed.
    void destroyWindows()
    {
        delete qm_duplicates;
        qm_duplicates = nullptr;
        delete cross_issue_date;
        delete qm_idx;
        delete category;
        delete authors;
        cross_issue_date = nullptr;
        qm_idx = nullptr;
        category = nullptr;
        authors = nullptr;
        m_area.reset();
    }

    // Ends the whole run when the name is unknown, so callers can use the result without testing
    // it for null.
    MaintenanceWindow* window(const QString& name)
    {
        auto* w = m_area->findChild<MaintenanceWindow*>(name);
        if (!w)
            qFatal("no window %s", qPrintable(name));
        return w;
    }

    // Shows a window as the user first sees it and waits for its rows, so keysShown() may be
    // called straight afterwards.
    MaintenanceWindow* shown(const QString& name)
    {
        MaintenanceWindow* w = window(name);
        w->showWindow();
        guiactions::waitForRows(w);
        return w;
    }

    // Finds a control by name through the window. The default type is enough for position, focus
    // and visibility; a test that reads text or list items names the concrete class.
    template <typename T = QWidget>
    static T* part(MaintenanceWindow* w, const QString& name)
    {
        return w->control<T>(name);
    }

    // Clicks the real button rather than calling the record set. A disabled button ignores
    // click(), so the navigator's enabled state is part of each step.
    static void nav(MaintenanceWindow* w, DBNavigator::Button b) { w->navigator()->button(b)->click(); }

    // Gives the keys in the order of the rows, so a comparison checks both the selection and the
    // sorting. A closed record set and a query without matches both give an empty list; tests that
    // must tell them apart also look at active().
    static QStringList keysShown(MaintenanceWindow* w)
    {
        qm::RecordSet* rs = w->recordSet();
        QStringList keys;
        if (!rs->active())
            return keys;
        const int col = rs->fieldIndex(w->descriptor().key);
        for (int r = 0; r < rs->rowCount(); ++r)
            keys << rs->value(r, col);
        return keys;
    }

    // Reads the database file on its own, not through the window's record set. A change that is
    // still pending in the window therefore does not show here, which is how the tests tell
    // "typed" from "written".
    QString dbValue(const QString& sql) { return fixture::scalar(m_db, sql); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_templateDir.isValid());
        // The extra issue is added last and has key 5. In key order it would come last, but in
        // volume and issue order it comes first, so the expected list 5, 1, 2, 3, 4 proves the
        // sorting.
        m_template =
            fixture::createDatabase(m_templateDir.path(), fixture::sampleRows() << QString::fromLatin1(kOldestIssue));
    }

    // The steps depend on one another: the folder becomes the current directory and receives the
    // database before the windows are made, and the dialogs are in place before anything can raise
    // one.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_oldCwd = QDir::currentPath();
        QDir::setCurrent(m_dir->path());
        m_db = m_dir->path() + QStringLiteral("/QM_idx.db");
        QVERIFY(QFile::copy(m_template, m_db));
        m_dialogs = std::make_unique<ScriptedDialogs>();
        createWindows();
    }

    // Undoes init() backwards. The windows go while their database and the scripted dialogs still
    // exist, and the current directory is changed back before the temporary folder is deleted.
    void cleanup()
    {
        destroyWindows();
        m_dialogs.reset();
        QDir::setCurrent(m_oldCwd);
        m_dir.reset();
    }

    void placementAndCaption_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("bounds"); // left, top, client width, client height
        // The Close button follows the client size. It sits 50 above the bottom: 275 - 50 = 225,
        // 375 - 50 = 325, 480 - 50 = 430. Its left edge is 52 left of the middle: 407 - 52 = 355
        // for a width of 815 and 440 - 52 = 388 for 880.
        QTest::addColumn<QPoint>("closeAt");
        // Against the default main bounds 50, 50, 1280 x 320: left = 640 - W/2 + 50.
        QTest::newRow("authors") << "authors"
                                 << "Authors  (maintenance)" << QRect(283, 100, 815, 275) << QPoint(355, 225);
        // Left from the width 850 set first.
        QTest::newRow("categories") << "category"
                                    << "Categories  (maintenance)" << QRect(265, 70, 815, 275) << QPoint(355, 225);
        QTest::newRow("issue dates") << "cross_issue_date"
                                     << "Cross Issue by date  (maintenance)" << QRect(283, 100, 815, 375)
                                     << QPoint(355, 325);
        QTest::newRow("index entries") << "qm_idx"
                                       << "QM index  (maintenance)" << QRect(250, 70, 880, 480) << QPoint(388, 430);
    }

    void placementAndCaption()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QRect, bounds);
        QFETCH(QPoint, closeAt);
        MaintenanceWindow* w = shown(name);
        QCOMPARE(w->windowTitle(), caption);
        // Left and top are the window's place, width and height its client size. Packing them in
        // one rectangle compares the four values in a single check.
        QCOMPARE(QRect(w->windowLeft(), w->windowTop(), w->windowWidth(), w->windowHeight()), bounds);
        QCOMPARE(part(w, QStringLiteral("Btn_Close"))->pos(), closeAt);
        QVERIFY(m_dialogs->errors.isEmpty());
    }

    void execQryWithoutCriteria_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("authors by key") << "authors" << QStringList{"1", "2", "3"};
        QTest::newRow("categories in database order") << "category" << QStringList{"1", "2", "3"};
        QTest::newRow("issues by volume, issue") << "cross_issue_date" << QStringList{"5", "1", "2", "3", "4"};
        QTest::newRow("entries in database order") << "qm_idx" << QStringList{"1", "2", "3", "4", "5", "6"};
    }

    // Runs the empty query along two paths that must give the same rows: directly after the first
    // show, and after criteria were typed and cleared again.
    void execQryWithoutCriteria()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, keys);
        MaintenanceWindow* w = shown(name);
        // Right after the first show, with no EntQry before.
        QM_CLICK(w, "Btn_ExecQry");
        QCOMPARE(keysShown(w), keys);
        QCOMPARE(w->recordSet()->recNo(), 0);
        // Criteria entered, then emptied again by a second EntQry.
        QM_CLICK(w, "Btn_EntQry");
        // If the second EntQry left this text in place, the authors window would find key 1 alone
        // instead of its three rows.
        QM_TYPE(w, w->descriptor().criteria.front().criteriaControl, QStringLiteral("1"));
        QM_CLICK(w, "Btn_EntQry");
        QM_CLICK(w, "Btn_ExecQry");
        QCOMPARE(keysShown(w), keys);
        QVERIFY(m_dialogs->errors.isEmpty());
    }

    void criteria_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("criteria"); // control, text, control, text, ...
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("author key") << "authors" << QStringList{"E_pk_authors", "2"} << QStringList{"2"};
        // SQLite compares the text with the integer keys and finds nothing. The test also demands
        // an empty error list, so letters in a key criterion mean "no match", not a failure.
        QTest::newRow("letters against an integer key")
            << "authors" << QStringList{"E_pk_authors", "abc"} << QStringList{};
        // The quote has to reach the engine as part of the text: "o'b" finds Bertram O'Brannagh,
        // whatever the case of the letters. Unescaped, it would end the SQL string early.
        QTest::newRow("name with a quote") << "authors" << QStringList{"M_author_name", "o'b"} << QStringList{"2"};
        QTest::newRow("name at its end") << "authors" << QStringList{"M_author_name", "DUNMORE"} << QStringList{"3"};
        QTest::newRow("author notes") << "authors" << QStringList{"M_notes", "spelling"} << QStringList{"2"};
        QTest::newRow("category key") << "category" << QStringList{"E_pk_categories", "3"} << QStringList{"3"};
        QTest::newRow("category with a quote")
            << "category" << QStringList{"M_category", "collector's"} << QStringList{"2"};
        QTest::newRow("volume 1 in issue order")
            << "cross_issue_date" << QStringList{"E_volume", "1"} << QStringList{"5", "1", "2"};
        QTest::newRow("date is a substring")
            << "cross_issue_date" << QStringList{"E_date", "february"} << QStringList{"2", "4"};
        // Several criteria narrow each other: a row has to meet both the volume and the year.
        QTest::newRow("volume and year") << "cross_issue_date" << QStringList{"E_volume", "2", "E_year", "1951"}
                                         << QStringList{"3", "4"};
        QTest::newRow("periodicity") << "cross_issue_date" << QStringList{"M_periodicity", "bi"} << QStringList{"4"};
        QTest::newRow("entry volume") << "qm_idx" << QStringList{"E_volume", "2"} << QStringList{"4", "5", "6"};
        QTest::newRow("part as a number") << "qm_idx" << QStringList{"E_part", "2"} << QStringList{"3"};
        QTest::newRow("title with a quote")
            << "qm_idx" << QStringList{"M_title", "grandfather's"} << QStringList{"2", "3"};
        QTest::newRow("title with double quotes")
            << "qm_idx" << QStringList{"M_title", "\"Silver Wren\""} << QStringList{"4"};
        // Typed wildcards keep their SQL meaning: "the%nib" finds "The golden nib" because the
        // percent sign stands for the word between.
        QTest::newRow("percent typed is a wildcard")
            << "qm_idx" << QStringList{"M_title", "the%nib"} << QStringList{"1"};
        QTest::newRow("underscore typed is a wildcard")
            << "qm_idx" << QStringList{"M_notes", "o_t"} << QStringList{"6"};
        // The title has a blank where the criterion has a line break. No match is expected, so the
        // break must not be turned into a blank on the way.
        QTest::newRow("a line break is searched as typed")
            << "qm_idx" << QStringList{"M_title", "golden\nnib"} << QStringList{};
        // A single blank is a criterion of its own. Trimmed away it would count as empty, and six
        // rows would come back instead of these three.
        QTest::newRow("one blank") << "qm_idx" << QStringList{"M_notes", " "} << QStringList{"2", "4", "6"};
        // Volume 1 holds the entries 1, 2 and 3; the title word leaves 2 and 3.
        QTest::newRow("volume and title")
            << "qm_idx" << QStringList{"E_volume", "1", "M_title", "inkwell"} << QStringList{"2", "3"};
    }

    // Follows one query through the window's two modes. EntQry closes the record set and opens the
    // criteria boxes; ExecQry reopens it with the matching rows and puts the data controls back.
    void criteria()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, criteria);
        QFETCH(QStringList, keys);
        MaintenanceWindow* w = shown(name);
        QM_CLICK(w, "Btn_EntQry");
        QVERIFY(w->enteringCriteria());
        QVERIFY(!w->recordSet()->active());
        // The list holds control and text in turn, hence steps of two. Testing i + 1 keeps an
        // unpaired last item from being read past the end.
        for (int i = 0; i + 1 < criteria.size(); i += 2)
            QM_TYPE(w, criteria[i], criteria[i + 1]);
        QM_CLICK(w, "Btn_ExecQry");
        QVERIFY(!w->enteringCriteria());
        QVERIFY(m_dialogs->errors.isEmpty());
        QCOMPARE(keysShown(w), keys);
        // The criteria keep their texts, hidden: ExecQry while browsing runs them again.
        for (int i = 0; i + 1 < criteria.size(); i += 2)
            QVERIFY(part(w, criteria[i])->isHidden());
        QVERIFY(!part(w, w->descriptor().criteria[0].dataControl)->isHidden());
        // Moving to another row first shows that the second ExecQry uses the kept criteria and not
        // the values of the current record.
        nav(w, DBNavigator::Last);
        QM_CLICK(w, "Btn_ExecQry");
        QCOMPARE(keysShown(w), keys);
    }

    void deleteQuestions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("answers");
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<bool>("deleted");
        // The first question is common to the four windows. Authors and categories then ask a
        // second one that names the current record, here the first row's, so their answer lists
        // have two words unless the first answer is Cancel.
        const QString std = QStringLiteral("Delete record?");
        const QString author = QStringLiteral("Are You sure You want to delete the author: Agnes Ashdown");
        const QString cat = QStringLiteral("Are You sure You want to delete the category: Fountain pens");
        QTest::newRow("author, Cancel") << "authors"
                                        << "Cancel" << QStringList{std} << false;
        QTest::newRow("author, OK then No") << "authors"
                                            << "Ok,No" << QStringList{std, author} << false;
        QTest::newRow("author, OK then Yes") << "authors"
                                             << "Ok,Yes" << QStringList{std, author} << true;
        QTest::newRow("category, OK then No") << "category"
                                              << "Ok,No" << QStringList{std, cat} << false;
        QTest::newRow("category, OK then Yes") << "category"
                                               << "Ok,Yes" << QStringList{std, cat} << true;
        QTest::newRow("issue date, Cancel") << "cross_issue_date"
                                            << "Cancel" << QStringList{std} << false;
        QTest::newRow("issue date, OK") << "cross_issue_date"
                                        << "Ok" << QStringList{std} << true;
        QTest::newRow("entry, Cancel") << "qm_idx"
                                       << "Cancel" << QStringList{std} << false;
        QTest::newRow("entry, OK") << "qm_idx"
                                   << "Ok" << QStringList{std} << true;
    }

    // Queues the answers, presses Delete once, and compares the questions asked, the rows still
    // shown and the rows still stored.
    void deleteQuestions()
    {
        QFETCH(QString, name);
        QFETCH(QString, answers);
        QFETCH(QStringList, questions);
        QFETCH(bool, deleted);
        MaintenanceWindow* w = shown(name);
        const Table t = tableOf(name);
        // Taken before the deletion, since afterwards another record is first.
        const QString firstKey = keysShown(w).value(0);
        const QString count = QStringLiteral("select count(*) from %1 where %2 = %3").arg(t.table, t.key, firstKey);
        for (const QString& a : answers.split(QLatin1Char(',')))
            m_dialogs->answers.push_back(answerOf(a));
        nav(w, DBNavigator::Delete);
        QCOMPARE(m_dialogs->questions, questions);
        // An empty queue proves that each scripted answer was asked for; a question left out would
        // leave its answer behind.
        QVERIFY(m_dialogs->answers.empty());
        QVERIFY(m_dialogs->errors.isEmpty());
        QCOMPARE(keysShown(w).contains(firstKey), !deleted);
        // A confirmed delete is written at once in every window.
        QCOMPARE(dbValue(count), QString::fromLatin1(deleted ? "0" : "1"));
        // ExecQry also writes changes that are still pending. Counting again after it shows that a
        // refused deletion was really dropped and not merely postponed.
        QM_CLICK(w, "Btn_ExecQry");
        QCOMPARE(dbValue(count), QString::fromLatin1(deleted ? "0" : "1"));
    }

    void deleteWithNothingCurrentDoesNothing()
    {
        MaintenanceWindow* w = shown(QStringLiteral("authors"));
        QM_CLICK(w, "Btn_EntQry");
        // No author has this key, so the query leaves the record set open but empty. That is the
        // state in which Delete must neither ask nor write.
        QM_TYPE(w, QStringLiteral("E_pk_authors"), QStringLiteral("99"));
        QM_CLICK(w, "Btn_ExecQry");
        QVERIFY(keysShown(w).isEmpty());
        nav(w, DBNavigator::Delete); // no question is scripted: one asked fails the test
        QVERIFY(m_dialogs->questions.isEmpty());
        QVERIFY(m_dialogs->errors.isEmpty());
        QCOMPARE(dbValue(QStringLiteral("select count(*) from authors")), QStringLiteral("3"));
    }

    void postWritesAtOnce_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("answers"); // to delete the first row before
        QTest::newRow("authors") << "authors"
                                 << "Ok,Yes";
        QTest::newRow("categories") << "category"
                                    << "Ok,Yes";
        QTest::newRow("issue dates") << "cross_issue_date"
                                     << "Ok";
        QTest::newRow("index entries") << "qm_idx"
                                       << "Ok";
    }

    // One pass through delete, edit and insert, with a check of the database after each post. The
    // first row's deletion goes first so that the edited row has moved up by one, and a post that
    // located it by its old position would hit the wrong record.
    void postWritesAtOnce()
    {
        QFETCH(QString, name);
        QFETCH(QString, answers);
        MaintenanceWindow* w = shown(name);
        const Table t = tableOf(name);
        // Kept from before the deletion: its first element is the key that must be gone from the
        // table later.
        const QStringList keys = keysShown(w);
        // A deletion left pending in the cache is written by the next Post as well.
        for (const QString& a : answers.split(QLatin1Char(',')))
            m_dialogs->answers.push_back(answerOf(a));
        nav(w, DBNavigator::Delete);
        // Moves off the first row on purpose. With the authors, deleting key 1 leaves 2 and 3, and
        // Next goes to 3 at position 1. A post that reopened the record set and fell back to the
        // first row would then show.
        nav(w, DBNavigator::Next);
        const QString edited = keysShown(w).at(w->recordSet()->recNo());
        // The apostrophe checks that written values, like criteria, survive the trip into SQL.
        QM_TYPE(w, QStringLiteral("DBM_notes"), QStringLiteral("It's edited"));
        nav(w, DBNavigator::Post);
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        QCOMPARE(dbValue(QStringLiteral("select notes from %1 where %2 = %3").arg(t.table, t.key, edited)),
                 QStringLiteral("It's edited"));
        QCOMPARE(dbValue(QStringLiteral("select count(*) from %1 where %2 = %3").arg(t.table, t.key, keys.first())),
                 QStringLiteral("0"));
        // The record just posted stays current, also where the post closed and
        // reopened the record set.
        QVERIFY(w->recordSet()->recNo() > 0);
        QCOMPARE(keysShown(w).at(w->recordSet()->recNo()), edited);
        // Nothing may stay in the cache: the edit and the earlier deletion have both been written
        // by now.
        QVERIFY(!w->recordSet()->hasPendingChanges());

        // A new row is in the database as soon as it is posted, and stays current.
        nav(w, DBNavigator::Insert);
        QM_TYPE(w, QStringLiteral("DBM_notes"), QStringLiteral("A new row"));
        nav(w, DBNavigator::Post);
        QVERIFY(m_dialogs->errors.isEmpty());
        QCOMPARE(part<QPlainTextEdit>(w, QStringLiteral("DBM_notes"))->toPlainText(), QStringLiteral("A new row"));
        QCOMPARE(dbValue(QStringLiteral("select count(*) from %1 where notes = 'A new row'").arg(t.table)),
                 QStringLiteral("1"));
    }

    void writeLandsOnTheRowShown_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("otherInsert"); // another program's row, key chosen by the engine
        // The NULL key lets SQLite choose the number, which is the one the window has just offered
        // for its own new row. The note "theirs" is how the test finds this record again.
        QTest::newRow("authors") << "authors" << "insert into authors values (NULL, 'Other writer', 'theirs')";
        QTest::newRow("categories") << "category" << "insert into categories values (NULL, 'Other', 'theirs')";
        QTest::newRow("issue dates") << "cross_issue_date"
                                     << "insert into cross_issue_date values (NULL, 9, 1990, 99, 'x', 'y', 'theirs')";
        QTest::newRow("index entries") << "qm_idx"
                                       << "insert into qm_idx values (NULL, 9, 99, 1, 1, 'T', NULL, 1, 'theirs')";
    }

    // Another connection takes the key the window offered before the window posts:
    // the window's row holds the key it was written with, and later edits and the
    // delete go to that row, never to the other program's.
    void writeLandsOnTheRowShown()
    {
        QFETCH(QString, name);
        QFETCH(QString, otherInsert);
        MaintenanceWindow* w = shown(name);
        const Table t = tableOf(name);
        qm::RecordSet* rs = w->recordSet();
        const int keyCol = rs->fieldIndex(t.key);
        nav(w, DBNavigator::Insert);
        // The key shown for a row that has not been posted yet. It is an offer, not a reservation,
        // and the next statement gives it away.
        const QString offered = rs->fieldText(keyCol);
        fixture::exec(m_db, otherInsert);
        const QString theirs = dbValue(QStringLiteral("select %1 from %2 where notes = 'theirs'").arg(t.key, t.table));
        // Makes sure the clash really happens. If the engine had chosen another key, the checks
        // below would pass without testing anything.
        QCOMPARE(theirs, offered);
        QM_TYPE(w, QStringLiteral("DBM_notes"), QStringLiteral("mine"));
        nav(w, DBNavigator::Post);
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        const QString mine = dbValue(QStringLiteral("select %1 from %2 where notes = 'mine'").arg(t.key, t.table));
        QVERIFY(!mine.isEmpty());
        QVERIFY(mine != theirs);
        // The window has to take over the key under which its row was stored. If it kept the
        // offered one, the next edit would change the other program's record.
        QCOMPARE(rs->fieldText(keyCol), mine);

        QM_TYPE(w, QStringLiteral("DBM_notes"), QStringLiteral("mine, edited"));
        nav(w, DBNavigator::Post);
        QCOMPARE(dbValue(QStringLiteral("select notes from %1 where %2 = %3").arg(t.table, t.key, mine)),
                 QStringLiteral("mine, edited"));
        QCOMPARE(dbValue(QStringLiteral("select notes from %1 where %2 = %3").arg(t.table, t.key, theirs)),
                 QStringLiteral("theirs"));

        // Checked once more before the deletion, because the second post could have moved the
        // current row or brought the old key back.
        QCOMPARE(rs->fieldText(keyCol), mine);
        m_dialogs->answers.push_back(QMessageBox::Ok);
        // Windows whose descriptor holds a question of their own ask twice, so a Yes has to follow
        // the Ok. The others would leave that answer unused.
        if (!w->descriptor().deleteQuestion.isEmpty())
            m_dialogs->answers.push_back(QMessageBox::Yes);
        nav(w, DBNavigator::Delete);
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        QCOMPARE(dbValue(QStringLiteral("select count(*) from %1 where %2 = %3").arg(t.table, t.key, mine)),
                 QStringLiteral("0"));
        QCOMPARE(dbValue(QStringLiteral("select notes from %1 where %2 = %3").arg(t.table, t.key, theirs)),
                 QStringLiteral("theirs"));
    }

    // Opened read-only (another copy writes the index): queries work, and every
    // write is off and says why; nothing reaches the database.
    void readOnlyWindowsWriteNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("edit"); // a data-aware control
        QTest::newRow("authors") << "authors" << "DBM_author_name";
        QTest::newRow("categories") << "category" << "DBM_category";
        QTest::newRow("issue dates") << "cross_issue_date" << "DBE_volume";
        QTest::newRow("index entries") << "qm_idx" << "DBM_title";
    }
    void readOnlyWindowsWriteNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, edit);
        const QString reason = QStringLiteral("Read-only: The index is open in another copy of the program.");
        // init() has already made writable windows. They are replaced after the reason is set, so
        // that the new ones are read-only from their creation.
        destroyWindows();
        qm::setReadOnlyReason(reason);
        // The reason is global and outlives the windows. The guard clears it even when a check
        // returns early; otherwise the following tests would run read-only as well.
        const auto writable = qScopeGuard([] { qm::setReadOnlyReason(QString()); });
        createWindows();
        MaintenanceWindow* w = shown(name);
        const Table t = tableOf(name);
        // A short fingerprint of the table: the number of rows and the summed length of the notes.
        // An added or deleted row changes it, and so does a note of another length. SQLite's
        // total() gives 0.0 where there are no notes at all.
        const QString before = dbValue(QStringLiteral("select count(*) || '/' || total(length(notes)) from %1").arg(t.table));
        QM_CLICK(w, "Btn_ExecQry");
        QVERIFY(w->recordSet()->rowCount() > 0);
        for (DBNavigator::Button b :
             {DBNavigator::Insert, DBNavigator::Delete, DBNavigator::Edit, DBNavigator::Post, DBNavigator::Cancel}) {
            // The reason belongs in the tooltip of each disabled button, so the user can learn why
            // it is off.
            QVERIFY(!w->navigator()->button(b)->isEnabled());
            QVERIFY2(w->navigator()->button(b)->toolTip().contains(reason),
                     qPrintable(w->navigator()->button(b)->toolTip()));
        }
        QVERIFY(w->navigator()->button(DBNavigator::Next)->isEnabled());
        nav(w, DBNavigator::Next);
        QCOMPARE(w->recordSet()->recNo(), 1);
        QWidget* control = part(w, edit);
        // Line edits and memos both have isReadOnly() but share no base class that declares it, so
        // the control is cast to whichever it is. The issue dates use a line edit here, the other
        // three windows a memo.
        const bool readOnly = qobject_cast<QLineEdit*>(control) ? qobject_cast<QLineEdit*>(control)->isReadOnly()
                                                                : qobject_cast<QPlainTextEdit*>(control)->isReadOnly();
        QVERIFY(readOnly);
        QCOMPARE(control->toolTip(), reason);
        // Whatever reaches the record set is refused with the reason.
        try {
            // Goes round the controls straight to the record set, which must refuse the change
            // itself and not rely on the disabled buttons.
            w->recordSet()->setFieldText(QStringLiteral("notes"), QStringLiteral("changed"));
            QFAIL("the record set took an edit");
        } catch (const qm::Error& e) {
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
        QVERIFY_THROWS_EXCEPTION(qm::Error, w->recordSet()->insert());
        QVERIFY_THROWS_EXCEPTION(qm::Error, w->recordSet()->deleteRecord());
        // Criteria are still typed and run.
        QM_CLICK(w, "Btn_EntQry");
        // No note contains this text. Zero rows, where the earlier query had some, shows that the
        // criterion was really typed and applied in a read-only window.
        QM_TYPE(w, QStringLiteral("M_notes"), QStringLiteral("zzz-no-such-note"));
        QM_CLICK(w, "Btn_ExecQry");
        QCOMPARE(w->recordSet()->rowCount(), 0);
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        QCOMPARE(dbValue(QStringLiteral("select count(*) || '/' || total(length(notes)) from %1").arg(t.table)), before);
    }

    // Volume, issue, page and part typed in a maintenance window hold 1 to
    // 2,147,483,647; anything else is refused naming the field, nothing written.
    void numbersAtTheirLimits_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("accepted");
        // 2,147,483,647 is the largest signed 32-bit number. The next row is one more and must be
        // refused, not wrapped round to a negative value.
        QTest::newRow("entry issue, largest") << "qm_idx" << "DBE_issue" << "2147483647" << true;
        QTest::newRow("entry issue, past 32 bits") << "qm_idx" << "DBE_issue" << "2147483648" << false;
        QTest::newRow("entry page, negative") << "qm_idx" << "DBE_page" << "-4" << false;
        QTest::newRow("entry volume, 0") << "qm_idx" << "DBE_volume" << "0" << false;
        QTest::newRow("entry part, negative") << "qm_idx" << "DBE_part" << "-1" << false;
        // The part may be left out, so an empty box is accepted where 0 or a negative number is
        // not.
        QTest::newRow("entry part, empty") << "qm_idx" << "DBE_part" << "" << true;
        QTest::newRow("issue date volume, negative") << "cross_issue_date" << "DBE_volume" << "-2" << false;
        QTest::newRow("issue date issue, past 32 bits") << "cross_issue_date" << "DBE_issue" << "9999999999" << false;
    }
    // Types one value into the first row and posts. An accepted value must be stored unchanged. A
    // refused one must give a single error with the field and the value in it, and leave the
    // stored number alone.
    void numbersAtTheirLimits()
    {
        QFETCH(QString, name);
        QFETCH(QString, edit);
        QFETCH(QString, value);
        QFETCH(bool, accepted);
        MaintenanceWindow* w = shown(name);
        const Table t = tableOf(name);
        const QString key = keysShown(w).first();
        // Drops the four characters "DBE_", so "DBE_issue" becomes the column name "issue", which
        // the error message uses too.
        const QString column = edit.mid(4);
        QM_TYPE(w, edit, value);
        nav(w, DBNavigator::Post);
        // ifnull turns a NULL part into an empty text, which lets the accepted empty value be
        // compared like the others.
        const QString stored =
            dbValue(QStringLiteral("select ifnull(%1, '') from %2 where %3 = %4").arg(column, t.table, t.key, key));
        if (accepted) {
            QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
            QCOMPARE(stored, value);
            return;
        }
        QCOMPARE(m_dialogs->errors.size(), 1);
        QVERIFY2(m_dialogs->errors[0].contains(QStringLiteral("the field %1 must hold a whole number from 1 to "
                                                              "2,147,483,647, not \"%2\"")
                                                   .arg(column, value)),
                 qPrintable(m_dialogs->errors[0]));
        QVERIFY(stored != value);
    }

    // A criterion too long for the engine is named by its box, with the limit.
    void criterionTooLongNamesItsBox()
    {
        MaintenanceWindow* w = shown(QStringLiteral("authors"));
        QM_CLICK(w, "Btn_EntQry");
        // 60,000 one-byte characters are above the limit of 50,000 bytes that the message names.
        // The text is set in one go instead of being typed.
        part<QPlainTextEdit>(w, QStringLiteral("M_notes"))->setPlainText(QString(60000, QLatin1Char('n')));
        QM_CLICK(w, "Btn_ExecQry");
        QCOMPARE(m_dialogs->errors.size(), 1);
        QVERIFY2(m_dialogs->errors[0].contains(QStringLiteral("the notes box holds a text too long to search for")),
                 qPrintable(m_dialogs->errors[0]));
        QVERIFY2(m_dialogs->errors[0].contains(QStringLiteral("50,000 bytes")), qPrintable(m_dialogs->errors[0]));
    }

    void newAuthorKeyShownAndListedInEntries()
    {
        MaintenanceWindow* w = shown(QStringLiteral("authors"));
        nav(w, DBNavigator::Insert);
        // The sample authors have the keys 1 to 3, so the next one is offered before anything is
        // written.
        QCOMPARE(part<QLineEdit>(w, QStringLiteral("DBE_pk_authors"))->text(), QStringLiteral("4"));
        QM_TYPE(w, QStringLiteral("DBM_author_name"), QStringLiteral("Esme Entwistle"));
        nav(w, DBNavigator::Post);
        QCOMPARE(dbValue(QStringLiteral("select author_name from authors where pk_authors = 4")),
                 QStringLiteral("Esme Entwistle"));
        // The entries' author list has it at once, in its place by name.
        MaintenanceWindow* entries = window(QStringLiteral("qm_idx"));
        auto* list = part<QComboBox>(entries, QStringLiteral("DBLCB_author_name"));
        // Reads the list afresh at each call, so the same helper shows its state before and after
        // every change below.
        auto listed = [list] {
            QStringList names;
            for (int i = 0; i < list->count(); ++i)
                names << list->itemText(i);
            return names;
        };
        const QStringList all{"Agnes Ashdown", "Bertram O'Brannagh", "Cordelia Carrow and Dorian Dunmore",
                              "Esme Entwistle"};
        QCOMPARE(listed(), all);
        // A query here leaves that list whole: no entry loses its author.
        QM_CLICK(w, "Btn_EntQry");
        QM_TYPE(w, QStringLiteral("M_author_name"), QStringLiteral("an"));
        QM_CLICK(w, "Btn_ExecQry");
        // "an" is found in "O'Brannagh" and in "and", but not in "Agnes Ashdown". The query thus
        // leaves out the author of the first entry, which is the case that matters for the list.
        QCOMPARE(keysShown(w), (QStringList{"2", "3"}));
        QCOMPARE(listed(), all);
        entries->showWindow();
        // With a filtered list the first entry's author would have no item to show and the box
        // would be blank.
        QCOMPARE(list->currentText(), QStringLiteral("Agnes Ashdown"));
        QCOMPARE(listed(), all);
        // A name changed there is listed anew, sorted in.
        nav(w, DBNavigator::First);
        // The first row of the query is Bertram O'Brannagh. The new name moves him from second
        // place to the end of the list, so both the text and the sorting must be renewed.
        QM_TYPE(w, QStringLiteral("DBM_author_name"), QStringLiteral("Zeno Ashdown"));
        nav(w, DBNavigator::Post);
        QCOMPARE(listed(), (QStringList{"Agnes Ashdown", "Cordelia Carrow and Dorian Dunmore", "Esme Entwistle",
                                        "Zeno Ashdown"}));
        QVERIFY(m_dialogs->errors.isEmpty());
    }

    void keyboard_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("firstCriterion");
        QTest::newRow("authors") << "authors"
                                 << "E_pk_authors";
        QTest::newRow("categories") << "category"
                                    << "E_pk_categories";
        QTest::newRow("issue dates") << "cross_issue_date"
                                     << "E_volume";
        QTest::newRow("index entries") << "qm_idx"
                                       << "E_volume";
    }

    void keyboard()
    {
        QFETCH(QString, name);
        QFETCH(QString, firstCriterion);
        MaintenanceWindow* w = shown(name);
        m_area->activateWindow();
        // Widgets report focus only in an active window, so the later hasFocus() check depends on
        // this wait.
        QVERIFY(QTest::qWaitForWindowActive(m_area.get()));
        const int rows = w->recordSet()->rowCount();
        // Fewer than three rows would make some of the steps below end on the same record. With
        // three, the position goes 0, 1, 2, 1, 0.
        QVERIFY(rows >= 3);
        // Ctrl+PageDown/PageUp/Home/End step as the navigator does, from an edit or a memo.
        auto* memo = part(w, QStringLiteral("DBM_notes"));
        QTest::keyClick(memo, Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(w->recordSet()->recNo(), 1);
        QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(w->recordSet()->recNo(), rows - 1);
        // Any database-bound line edit will do, since the keys must work from edits as well as
        // from the memo; the first one found is used.
        auto* edit = w->client()->findChildren<qm::DBEdit*>().constFirst();
        QTest::keyClick(edit, Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(w->recordSet()->recNo(), rows - 2);
        QTest::keyClick(edit, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(w->recordSet()->recNo(), 0);
        QVERIFY(m_dialogs->errors.isEmpty());

        // EntQry: the keyboard is in the first criterion.
        QM_CLICK(w, "Btn_EntQry");
        // Retried for a while, because the focus may arrive through the event loop and not during
        // the click.
        QTRY_VERIFY(part(w, firstCriterion)->hasFocus());
    }

    // Uses the issue picker without the mouse: the grid's own Escape and Return must do what its
    // Close and OK buttons do.
    void issuePickerByKeyboard()
    {
        auto* w = static_cast<Tqm_idx*>(shown(QStringLiteral("qm_idx")));
        // Tab from the Volume box reaches the picker's button.
        QVERIFY(w->SBtn_calendar_volume_issue->focusPolicy() & Qt::TabFocus);
        // Checks the real tab chain instead of pressing Tab, so the result does not depend on
        // which window is active.
        QCOMPARE(w->DBE_volume->nextInFocusChain(), w->SBtn_calendar_volume_issue);
        QCOMPARE(w->DBE_volume->text(), QStringLiteral("1"));

        QM_CLICK(w, "SBtn_calendar_volume_issue");
        QVERIFY(w->DBG_year_date->isVisible());
        QTest::keyClick(w->DBG_year_date, Qt::Key_Escape); // Close: nothing copied
        QVERIFY(!w->DBG_year_date->isVisible());
        QCOMPARE(w->DBE_volume->text(), QStringLiteral("1"));

        QM_CLICK(w, "SBtn_calendar_volume_issue");
        // No row is selected here first: the picker opens with the newest issue current, and
        // Return takes that one. The entry was volume 1, so a copy that did not happen would show.
        QTest::keyClick(w->DBG_year_date, Qt::Key_Return); // OK: the newest issue, 2/4
        QVERIFY(!w->DBG_year_date->isVisible());
        QCOMPARE(w->DBE_volume->text(), QStringLiteral("2"));
        QCOMPARE(w->DBE_issue->text(), QStringLiteral("4"));
        QVERIFY(m_dialogs->errors.isEmpty());
    }

    void hideAndShowKeepState_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("criterion");
        QTest::addColumn<QString>("text");
        QTest::newRow("authors") << "authors"
                                 << "M_author_name"
                                 << "o";
        QTest::newRow("categories") << "category"
                                    << "M_category"
                                    << "o";
        QTest::newRow("issue dates") << "cross_issue_date"
                                     << "E_date"
                                     << "ary";
    }

    // Closing a window only hides it. Three states have to survive that: a row being browsed,
    // criteria half entered, and the second row of a query.
    void hideAndShowKeepState()
    {
        QFETCH(QString, name);
        QFETCH(QString, criterion);
        QFETCH(QString, text);
        MaintenanceWindow* w = shown(name);
        // Leaves the first row, because a window that reset itself on showing would also stand at
        // 0 and pass unnoticed.
        nav(w, DBNavigator::Next);
        QM_CLICK(w, "Btn_Close");
        QVERIFY(w->isHidden());
        w->showWindow();
        QCOMPARE(w->recordSet()->recNo(), 1);
        QVERIFY(!w->enteringCriteria());

        QM_CLICK(w, "Btn_EntQry");
        QM_TYPE(w, criterion, text);
        QM_CLICK(w, "Btn_Close");
        w->showWindow();
        QVERIFY(w->enteringCriteria());
        // The record set must stay closed while criteria are entered; showing the window again may
        // not run a query.
        QVERIFY(!w->recordSet()->active());
        auto* c = part(w, criterion);
        QVERIFY(!c->isHidden());
        const QString kept = qobject_cast<QLineEdit*>(c) ? qobject_cast<QLineEdit*>(c)->text()
                                                         : qobject_cast<QPlainTextEdit*>(c)->toPlainText();
        QCOMPARE(kept, text);

        // Browsing a query's second row, hidden and shown: the same query and row.
        QM_CLICK(w, "Btn_ExecQry");
        const QStringList found = keysShown(w);
        // The next step goes to the second row, so the criterion has to find at least two.
        QVERIFY(found.size() >= 2);
        nav(w, DBNavigator::Next);
        QM_CLICK(w, "Btn_Close");
        w->showWindow();
        QCOMPARE(keysShown(w), found);
        QCOMPARE(w->recordSet()->recNo(), 1);
        QVERIFY(m_dialogs->errors.isEmpty());
    }

    void entryListsAsCriteria_data()
    {
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("nothing chosen") << ""
                                        << "" << QStringList{"1", "2", "3", "4", "5", "6"};
        QTest::newRow("an author") << "Bertram O'Brannagh"
                                   << "" << QStringList{"2", "3"};
        QTest::newRow("a category") << ""
                                    << "Inks and pigments" << QStringList{"4", "6"};
        QTest::newRow("both") << "Agnes Ashdown"
                              << "Fountain pens" << QStringList{"1", "5"};
    }

    // The author and category lists serve two purposes: they show the current entry's values while
    // browsing and act as criteria after EntQry. The test chooses from them, runs the query, and
    // compares rows and count.
    void entryListsAsCriteria()
    {
        QFETCH(QString, author);
        QFETCH(QString, category);
        QFETCH(QStringList, keys);
        MaintenanceWindow* w = shown(QStringLiteral("qm_idx"));
        QCOMPARE(part<QLineEdit>(w, QStringLiteral("DBE_records_found"))->text(), QStringLiteral("6"));
        QM_CLICK(w, "Btn_EntQry");
        auto* authorList = part<QComboBox>(w, QStringLiteral("DBLCB_author_name"));
        auto* categoryList = part<QComboBox>(w, QStringLiteral("DBLCB_categories"));
        // An index of -1 means nothing is chosen, so the placeholder is visible and the list adds
        // no condition.
        QCOMPARE(authorList->currentIndex(), -1);
        QCOMPARE(authorList->placeholderText(), QStringLiteral("Select an author"));
        QCOMPARE(categoryList->placeholderText(), QStringLiteral("Select an subject"));
        QVERIFY(authorList->isVisible() && categoryList->isVisible());
        for (auto [list, text] : {std::pair{authorList, author}, std::pair{categoryList, category}}) {
            // An empty name in the data table leaves that list untouched, which is how "an author"
            // and "a category" are tested alone.
            if (text.isEmpty())
                continue;
            const int i = list->findText(text);
            QVERIFY(i >= 0);
            list->setCurrentIndex(i);
            // QComboBox sends activated() when a user picks an item, not when code sets the index,
            // so the test sends it itself after the change.
            emit list->activated(i);
        }
        QM_CLICK(w, "Btn_ExecQry");
        QVERIFY(m_dialogs->errors.isEmpty());
        QCOMPARE(keysShown(w), keys);
        QCOMPARE(part<QLineEdit>(w, QStringLiteral("DBE_records_found"))->text(), QString::number(keys.size()));
        QVERIFY(part(w, QStringLiteral("E_messages"))->isHidden());
        QVERIFY(part(w, QStringLiteral("E_cod_author"))->isHidden());
        // Pressed again while browsing another entry: the same criteria, not that entry's author.
        nav(w, DBNavigator::Last);
        QM_CLICK(w, "Btn_ExecQry");
        QCOMPARE(keysShown(w), keys);
    }

    void entryNothingFound()
    {
        MaintenanceWindow* w = shown(QStringLiteral("qm_idx"));
        QM_CLICK(w, "Btn_EntQry");
        QM_TYPE(w, QStringLiteral("E_volume"), QStringLiteral("99"));
        QM_CLICK(w, "Btn_ExecQry");
        QVERIFY(m_dialogs->errors.isEmpty());
        QVERIFY(keysShown(w).isEmpty());
        QCOMPARE(part<QLineEdit>(w, QStringLiteral("DBE_records_found"))->text(), QStringLiteral("0"));
        // With no current record the data controls must be blank, not left with the entry shown
        // before the query.
        QCOMPARE(part<QPlainTextEdit>(w, QStringLiteral("DBM_title"))->toPlainText(), QString());
        auto* message = part<QLineEdit>(w, QStringLiteral("E_messages"));
        QVERIFY(!message->isHidden());
        QCOMPARE(message->text(), QStringLiteral("No record was found obeying Your conditions."));
        // 480 is the client height of this window, so the message starts 82 above the bottom, at
        // 398.
        QCOMPARE(message->geometry().topLeft(), QPoint(129, 480 - 82));
        QCOMPARE(message->width(), 400);
        // It covers nothing, the Close button least of all.
        for (const QWidget* other : w->client()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (other != message && other->isVisible())
                QVERIFY2(!message->geometry().intersects(other->geometry()), qPrintable(other->objectName()));
        QM_CLICK(w, "Btn_EntQry");
        // The message belongs to the last query and has to disappear as soon as new criteria are
        // entered.
        QVERIFY(message->isHidden());
    }

    void entryCountAtLaterShow()
    {
        MaintenanceWindow* w = shown(QStringLiteral("qm_idx"));
        QM_CLICK(w, "Btn_EntQry");
        QM_TYPE(w, QStringLiteral("E_volume"), QStringLiteral("2"));
        QM_CLICK(w, "Btn_ExecQry");
        // The sample has three entries in volume 2. This number stays in the box after the insert
        // below, although the table then holds four.
        QCOMPARE(part<QLineEdit>(w, QStringLiteral("DBE_records_found"))->text(), QStringLiteral("3"));
        // A new entry is stored at once; the count waits for the next query or show.
        nav(w, DBNavigator::Insert);
        QM_TYPE(w, QStringLiteral("DBE_volume"), QStringLiteral("2"));
        QM_TYPE(w, QStringLiteral("DBM_title"), QStringLiteral("Quills of the north"));
        nav(w, DBNavigator::Post);
        QCOMPARE(dbValue(QStringLiteral("select volume from qm_idx where title = 'Quills of the north'")),
                 QStringLiteral("2"));
        QCOMPARE(part<QLineEdit>(w, QStringLiteral("DBE_records_found"))->text(), QStringLiteral("3"));
        // Shown again: the last query runs again and the count matches what it shows.
        QM_CLICK(w, "Btn_Close");
        w->showWindow();
        // Three entries from before plus the new one, which was given volume 2 so that it meets
        // the kept criterion.
        QCOMPARE(keysShown(w).size(), 4);
        QCOMPARE(part<QLineEdit>(w, QStringLiteral("DBE_records_found"))->text(), QStringLiteral("4"));
        QVERIFY(m_dialogs->errors.isEmpty());
    }

    // Follows the picker with the mouse in both modes. On a record, the chosen issue goes into the
    // data controls; while criteria are entered, the same buttons fill the criteria boxes instead.
    void issuePicker()
    {
        MaintenanceWindow* w = shown(QStringLiteral("qm_idx"));
        auto* grid = part<qm::DBGrid>(w, QStringLiteral("DBG_year_date"));
        auto* ok = part<QPushButton>(w, QStringLiteral("Btn_accept_date"));
        auto* close = part<QPushButton>(w, QStringLiteral("Btn_reject_date"));
        auto* volume = part<QLineEdit>(w, QStringLiteral("DBE_volume"));
        auto* issue = part<QLineEdit>(w, QStringLiteral("DBE_issue"));
        nav(w, DBNavigator::Insert);
        QM_CLICK(w, "SBtn_calendar_volume_issue");
        QVERIFY(!grid->isHidden() && !ok->isHidden() && !close->isHidden());
        QCOMPARE(grid->geometry(), QRect(320, 90, 307, 206));
        // The buttons stand to the right of the grid, which ends at 320 + 307 = 627: both begin 10
        // further on, with Close 35 below OK.
        QCOMPARE(ok->pos(), QPoint(637, 100));
        QCOMPARE(close->pos(), QPoint(637, 135));
        // Newest issue first: volume 2 issue 4, then volume 2 issue 3.
        QCOMPARE(grid->model()->index(0, 1).data().toString(), QStringLiteral("4"));
        // The second row is volume 2 issue 3. Choosing it instead of the row already current
        // proves that the selection is what gets copied.
        grid->setCurrentIndex(grid->model()->index(1, 0));
        QM_CLICK(w, "Btn_accept_date");
        QCOMPARE(volume->text(), QStringLiteral("2"));
        QCOMPARE(issue->text(), QStringLiteral("3"));
        // After the choice the keyboard goes to the part, the next thing to fill in, so volume and
        // issue need no further keys.
        QCOMPARE(w->client()->focusWidget(), part(w, QStringLiteral("DBE_part")));
        QVERIFY(grid->isHidden() && ok->isHidden() && close->isHidden());

        // Close copies nothing.
        QM_CLICK(w, "SBtn_calendar_volume_issue");
        // Another row is chosen before Close, so that a copy made by mistake would change the two
        // boxes.
        grid->setCurrentIndex(grid->model()->index(3, 0));
        QM_CLICK(w, "Btn_reject_date");
        QVERIFY(grid->isHidden());
        QCOMPARE(volume->text(), QStringLiteral("2"));
        QCOMPARE(issue->text(), QStringLiteral("3"));

        QM_TYPE(w, QStringLiteral("DBM_title"), QStringLiteral("Picked from the calendar"));
        nav(w, DBNavigator::Post);
        QVERIFY(m_dialogs->errors.isEmpty());
        QCOMPARE(dbValue(QStringLiteral(
                     "select volume || '/' || issue from qm_idx where title = 'Picked from the calendar'")),
                 QStringLiteral("2/3"));

        // While criteria are entered the picked issue fills the criteria in the same places.
        QM_CLICK(w, "Btn_EntQry");
        QM_CLICK(w, "SBtn_calendar_volume_issue");
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QM_CLICK(w, "Btn_accept_date");
        QCOMPARE(part<QLineEdit>(w, QStringLiteral("E_volume"))->text(), QStringLiteral("2"));
        QCOMPARE(part<QLineEdit>(w, QStringLiteral("E_issue"))->text(), QStringLiteral("4"));
        QCOMPARE(w->client()->focusWidget(), part(w, QStringLiteral("E_part")));
        QM_CLICK(w, "Btn_ExecQry");
        // These are the entries of volume 2 issue 4. The one just posted has issue 3 and is
        // rightly absent.
        QCOMPARE(keysShown(w), (QStringList{"5", "6"}));
        QVERIFY(m_dialogs->errors.isEmpty());
    }

    void nonNumberRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("column");
        QTest::newRow("issue date volume") << "cross_issue_date"
                                           << "DBE_volume"
                                           << "volume";
        QTest::newRow("entry page") << "qm_idx"
                                    << "DBE_page"
                                    << "page";
    }

    // A refused post must cost the user nothing: the record stays in edit state, the wrong text
    // stays in the box for correction, and the table keeps its value.
    void nonNumberRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, control);
        QFETCH(QString, column);
        MaintenanceWindow* w = shown(name);
        const Table t = tableOf(name);
        const QString key = keysShown(w).first();
        const QString sql = QStringLiteral("select %1 from %2 where %3 = %4").arg(column, t.table, t.key, key);
        const QString before = dbValue(sql);
        // Starts with digits on purpose. A lenient conversion would read it as 12 and store that
        // without a word.
        QM_TYPE(w, control, QStringLiteral("12a"));
        nav(w, DBNavigator::Post);
        QCOMPARE(m_dialogs->errors.size(), 1);
        QVERIFY2(m_dialogs->errors.first().contains(QStringLiteral("12a")), qPrintable(m_dialogs->errors.first()));
        QVERIFY(m_dialogs->errors.first().contains(column));
        QCOMPARE(w->recordSet()->state(), qm::DataSet::State::Edit);
        QCOMPARE(part<QLineEdit>(w, control)->text(), QStringLiteral("12a"));
        QCOMPARE(dbValue(sql), before);
    }

    void refusedWriteReportedAndKept_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("authors, written on Post") << "authors";
        QTest::newRow("entries, written after post") << "qm_idx";
    }

    // A post that meets another program's lock is reported once and its change is kept in the
    // window. The next query, made after the lock is gone, writes it.
    void refusedWriteReportedAndKept()
    {
        QFETCH(QString, name);
        MaintenanceWindow* w = shown(name);
        const Table t = tableOf(name);
        const QString key = keysShown(w).first();
        const QString sql = QStringLiteral("select notes from %1 where %2 = %3").arg(t.table, t.key, key);
        const QString before = dbValue(sql);
        // The wait for the other program is not what is tested here.
        w->recordSet()->setBusyTimeout(300);
        {
            // Taken before the edit is posted and held to the end of this block, so the post fails
            // while the checks inside can still read the old value.
            WriteLock lock(m_db);
            QM_TYPE(w, QStringLiteral("DBM_notes"), QStringLiteral("Kept while locked"));
            nav(w, DBNavigator::Post);
            QCOMPARE(m_dialogs->errors.size(), 1);
            QVERIFY2(m_dialogs->errors.first().contains(QStringLiteral("locked")),
                     qPrintable(m_dialogs->errors.first()));
            QCOMPARE(dbValue(sql), before);
            // The refused change must be held as pending: that is what the later ExecQry writes.
            QVERIFY(w->recordSet()->hasPendingChanges());
            QCOMPARE(part<QPlainTextEdit>(w, QStringLiteral("DBM_notes"))->toPlainText(),
                     QStringLiteral("Kept while locked"));
        }
        // Once the other program lets go, the next query writes what was kept.
        QM_CLICK(w, "Btn_ExecQry");
        // Still the one error from the locked post, so the second attempt reported nothing.
        QCOMPARE(m_dialogs->errors.size(), 1);
        QCOMPARE(dbValue(sql), QStringLiteral("Kept while locked"));
    }

    void endOfRunWritesWhatIsTyped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("authors") << "authors";
        QTest::newRow("entries") << "qm_idx";
    }

    // closeRecordSets() has to write what was typed but not posted. If that is refused it throws
    // and closes nothing, so the caller can try again.
    void endOfRunWritesWhatIsTyped()
    {
        QFETCH(QString, name);
        MaintenanceWindow* w = shown(name);
        const Table t = tableOf(name);
        const QString sql =
            QStringLiteral("select notes from %1 where %2 = %3").arg(t.table, t.key, keysShown(w).first());
        // Shortens the wait for the lock, as the refusal is expected and the full wait would only
        // slow the test down.
        w->recordSet()->setBusyTimeout(300);
        QM_TYPE(w, QStringLiteral("DBM_notes"), QStringLiteral("Typed, never posted"));
        {
            // Refused: the caller is told and the window keeps everything.
            WriteLock lock(m_db);
            // The failure reaches the caller as an exception and not as a dialog, which is why the
            // error list is still empty at the end.
            QVERIFY_THROWS_EXCEPTION(qm::DatabaseError, w->closeRecordSets());
            QVERIFY(w->recordSet()->active());
            QCOMPARE(part<QPlainTextEdit>(w, QStringLiteral("DBM_notes"))->toPlainText(),
                     QStringLiteral("Typed, never posted"));
        }
        // The same call again, now without the lock: it has to pick up the text that survived the
        // first attempt.
        w->closeRecordSets();
        QVERIFY(!w->recordSet()->active());
        QCOMPARE(dbValue(sql), QStringLiteral("Typed, never posted"));
        QVERIFY(m_dialogs->errors.isEmpty());
    }

    void entriesWithoutAuthorsWindow()
    {
        // The authors window could not be made: the entries window works, its author list its own.
        delete authors;
        // Cleared at once, so that neither the window made next nor destroyWindows() uses the
        // deleted object.
        authors = nullptr;
        // A second index-entry window beside the one from createWindows(). It is reached through
        // this variable, because window() looks up by name and could return the other.
        Tqm_idx alone;
        m_area->addSubWindow(&alone);
        alone.showWindow();
        QVERIFY(m_dialogs->errors.isEmpty());
        QCOMPARE(alone.DBE_records_found->text(), QStringLiteral("6"));
        // The three sample authors, read by this window for itself.
        QCOMPARE(alone.DBLCB_author_name->count(), 3);
        QM_CLICK(&alone, "Btn_EntQry");
        alone.E_volume->setText(QStringLiteral("1"));
        QM_CLICK(&alone, "Btn_ExecQry");
        QCOMPARE(alone.DBE_records_found->text(), QStringLiteral("3"));
        QVERIFY(m_dialogs->errors.isEmpty());
        // The area became its parent when it was added. It is taken out before the local object is
        // destroyed.
        m_area->removeSubWindow(&alone);
    }

    void creationWithoutDatabaseReported()
    {
        // The windows go before the file is removed, so that no connection still has it open and
        // the new ones are made with no database in place.
        destroyWindows();
        QFile::remove(m_db);
        m_dialogs->errors.clear();
        createWindows();
        // Authors, categories and issue dates each report it once; the windows exist.
        QCOMPARE(m_dialogs->errors.size(), 3);
        MaintenanceWindow* w = shown(QStringLiteral("authors"));
        QVERIFY(!w->recordSet()->active());
        // Without an open record set there is nothing to insert into, so the button has to be off.
        QVERIFY(!w->navigator()->button(DBNavigator::Insert)->isEnabled());
        // The database back in place: a query opens the record set.
        m_db = fixture::createDatabase(m_dir->path(), fixture::sampleRows());
        // No restart is needed: the query opens the record set that could not be opened when the
        // window was made.
        QM_CLICK(w, "Btn_ExecQry");
        QCOMPARE(keysShown(w), (QStringList{"1", "2", "3"}));
    }

    // The duplicates window from the index-entry window's popup: the pairs with
    // their differing fields marked; Keep both remembered; Show makes the entry
    // current; Delete asks, deletes one entry, and the entry window follows.
    void duplicateArticles()
    {
        // Fixed keys make the pairs predictable. This entry repeats the volume, issue and page of
        // entry 1 with a slightly different title.
        fixture::exec(m_db, "insert into qm_idx values (20, 1, 1, 3, 1, 'Golden nib!', NULL, 1, 'Entered twice')");
        // The partner of entry 4: the same volume and issue and the same title without its
        // quotation marks, but another page.
        fixture::exec(m_db, "insert into qm_idx values (21, 2, 3, 8, 3, 'The Silver Wren revisited', NULL, 3, NULL)");
        MaintenanceWindow* w = shown(QStringLiteral("qm_idx"));
        // A title being typed is written before the index is searched.
        w->recordSet()->moveTo(keysShown(w).indexOf(QStringLiteral("5")));
        // Typed into entry 5 and not posted. The search reads the index, so the menu command has
        // to write this title first, as the next check shows.
        QM_TYPE(w, "DBM_title", "Steam-bent quills, again");
        QM_TRIGGER(w, "MI_FindDuplicates");
        QCOMPARE(dbValue("select title from qm_idx where pk_qm_idx = 5"), QStringLiteral("Steam-bent quills, again"));
        // The menu command creates this window on demand; up to here the global pointer was null.
        QVERIFY(qm_duplicates && qm_duplicates->isVisible());
        QCOMPARE(qm_duplicates->objectName(), QStringLiteral("qm_duplicates"));
        QTableWidget* pairs = qm_duplicates->G_duplicate_pairs;
        QTableWidget* fields = qm_duplicates->G_duplicate_fields;
        // Parts 1 and 2 of the inkwell article are no pair.
        QCOMPARE(pairs->rowCount(), 2);
        QCOMPARE(qm_duplicates->L_duplicates_found->text(),
                 QStringLiteral("2 probable duplicate pairs, 0 possible reprints; the most alike first."));
        // The pair 1 and 20 comes first as the more alike. Column 1 describes the left entry and
        // column 2 the right one, the same sides the window's buttons name.
        QCOMPARE(pairs->item(0, 1)->text(), QStringLiteral("vol. 1, issue 1, p. 3: The golden nib"));
        QCOMPARE(pairs->item(0, 2)->text(), QStringLiteral("vol. 1, issue 1, p. 3: Golden nib!"));
        // Title and notes differ (marked), the page does not.
        QCOMPARE(fields->item(5, 2)->text(), QStringLiteral("Golden nib!"));
        QVERIFY(fields->item(5, 1)->font().bold() && fields->item(7, 2)->font().bold());
        QVERIFY(!fields->item(2, 1)->font().bold());

        QM_CLICK(qm_duplicates, "Btn_keep_both");
        QCOMPARE(pairs->rowCount(), 1);
        // Stored with the lower key first, 1 and then 20, so a pair has one form in the table
        // whichever side an entry was shown on.
        QCOMPARE(dbValue("select low || '-' || high from qm_idx_not_duplicates"), QStringLiteral("1-20"));

        // Shown from a query that left it out: the whole index is read for it.
        QM_CLICK(w, "Btn_EntQry");
        QM_TYPE(w, "E_volume", "1");
        QM_CLICK(w, "Btn_ExecQry");
        QVERIFY(!keysShown(w).contains(QStringLiteral("21")));
        // Entry 21 is in volume 2 and so outside the query for volume 1. The entry window must
        // drop that query, or it could not make the entry current.
        QM_CLICK(qm_duplicates, "Btn_show_right");
        guiactions::waitForRows(w);
        QCOMPARE(w->recordSet()->fieldText(QStringLiteral("pk_qm_idx")), QStringLiteral("21"));
        // The six sample entries and the two added above: the query for volume 1 no longer
        // applies.
        QCOMPARE(keysShown(w).size(), 8);

        // The refusal comes first: after No the entry must still be there and the same pair still
        // selected, since the next click deletes it without choosing it again.
        m_dialogs->answers.push_back(QMessageBox::No);
        QM_CLICK(qm_duplicates, "Btn_delete_left");
        QCOMPARE(dbValue("select count(*) from qm_idx where pk_qm_idx = 4"), QStringLiteral("1"));
        m_dialogs->answers.push_back(QMessageBox::Yes);
        QM_CLICK(qm_duplicates, "Btn_delete_left");
        QCOMPARE(m_dialogs->questions.last(),
                 QStringLiteral("Delete the left entry (vol. 2, issue 3, p. 2: The \"Silver Wren\" revisited) from the "
                                "index?"));
        QCOMPARE(dbValue("select count(*) from qm_idx where pk_qm_idx = 4"), QStringLiteral("0"));
        QCOMPARE(pairs->rowCount(), 0);
        // No pair is left to act on, so the button must be off.
        QVERIFY(!qm_duplicates->Btn_delete_left->isEnabled());
        guiactions::waitForRows(w);
        QVERIFY(!keysShown(w).contains(QStringLiteral("4")));
        QVERIFY(keysShown(w).contains(QStringLiteral("21")));

        // Found again: neither the kept pair nor the deleted entry.
        QM_TRIGGER(w, "MI_FindDuplicates");
        // The grid pointer taken at the start is still used here: the command fills the existing
        // window again and does not make a new one.
        QCOMPARE(pairs->rowCount(), 0);
        QCOMPARE(qm_duplicates->L_duplicates_found->text(), QStringLiteral("No probable duplicate articles in the index."));
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
    }

    // A read-only copy lists the pairs but neither keeps nor deletes.
    void duplicatesReadOnly()
    {
        // Written by the fixture before the read-only reason is set, so there is one pair to list
        // that the windows themselves could not have added.
        fixture::exec(m_db, "insert into qm_idx values (20, 1, 1, 3, 1, 'Golden nib!', NULL, 1, NULL)");
        destroyWindows();
        qm::setReadOnlyReason(QStringLiteral("Another copy writes the index."));
        const auto writable = qScopeGuard([] { qm::setReadOnlyReason({}); });
        createWindows();
        MaintenanceWindow* w = shown(QStringLiteral("qm_idx"));
        QM_TRIGGER(w, "MI_FindDuplicates");
        QCOMPARE(qm_duplicates->G_duplicate_pairs->rowCount(), 1);
        QVERIFY(!qm_duplicates->Btn_keep_both->isEnabled());
        QVERIFY(!qm_duplicates->Btn_delete_right->isEnabled());
        // Showing an entry merely moves to it, so this button stays on where the two that write
        // are off.
        QVERIFY(qm_duplicates->Btn_show_right->isEnabled());
    }
};

QTEST_MAIN(TestMaintenance)
#include "tst_maintenance.moc"
