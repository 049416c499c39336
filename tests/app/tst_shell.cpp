// The application shell driven as a user drives it: start-up, the menu, window
// placement, the Exit button, fonts and the settings file, help and About.
#include "db/recordset.h"
#include "widgets/dbgrid.h"
#include "maintenance/tqm_variants.h"
#include "appfixture.h"
#include "app/helpcommand.h"
#include "app/startup.h"
#include "app/tqm_about.h"
#include "app/tqm_menu.h"
#include "core/errors.h"
#include "db/dbpath.h"
#include "db/indexlock.h"
#include "import/tqm_import_xls.h"
#include "maintenance/tauthors.h"
#include "maintenance/tcategory.h"
#include "maintenance/tcross_issue_date.h"
#include "maintenance/tqm_idx.h"
#include "query/tv_qm_idx_query_g.h"
#include "support/fixturedb.h"
#include "support/guiactions.h"
#include "support/scripteddialogs.h"
#include "widgets/appglobals.h"
#include "widgets/dbedit.h"
#include "widgets/dbnavigator.h"
#include "widgets/fontsettings.h"
#include "widgets/placement.h"
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QScopeGuard>
#include <QtTest>
#include <unistd.h>

namespace {

using appfixture::childByName;
using appfixture::writeIni;

// Looks the button up by object name anywhere below the window's client and gives null when there
// is none. menuShowsWindowPlaced uses the result without a check, so each window in its table
// needs a button of this name.
QPushButton* closeButton(qm::FormWindow* w)
{
    return w->client()->findChild<QPushButton*>(QStringLiteral("Btn_Close"));
}

// A window whose record sets refuse to be written at exit.
class RefusingWindow : public qm::FormWindow {
public:
    // Both strings given to the base class are plain placeholders; the window is found through the
    // MDI area it is added to, not by name.
    RefusingWindow() : qm::FormWindow(QStringLiteral("refusing"), QStringLiteral("refusing")) {}
    // Counts the calls of closeRecordSets, so the exit test can tell that the second attempt to
    // close asked this window again and did not rely on the first answer.
    int attempts = 0;
    // Counts before it throws, since nothing after the throw would run. The error carries the text
    // "database is locked", which exitWritesOrAsksBeforeLosingChanges looks for in the message
    // told to the user.
    void closeRecordSets() override
    {
        ++attempts;
        throw qm::DatabaseError(QStringLiteral("Sqlite3DS_test"), 5, QStringLiteral("database is locked"));
    }
};

} // namespace

// Every caption and value shown in a client fits its control and no label's text
// runs under another control.
void expectNothingCut(const QWidget* client)
{
    // Only direct children are taken, and isVisible is true only while the client itself is on
    // screen, so the window must be shown first. MDI children are left out because they lie over
    // the main window's own controls when its viewport is the client. A failed QVERIFY2 below
    // returns from this helper only; the test is marked failed, but its caller goes on.
    QList<const QWidget*> shown;
    for (const QObject* o : client->children()) {
        const auto* c = qobject_cast<const QWidget*>(o);
        if (c && !c->isWindow() && c->isVisible() && !qobject_cast<const QMdiSubWindow*>(c))
            shown << c;
    }
    for (const QWidget* c : shown) {
        const QFontMetrics fm = c->fontMetrics();
        const QString name = c->objectName();
        if (auto* label = qobject_cast<const QLabel*>(c)) {
            if (label->text().isEmpty())
                continue; // a picture
            // The rectangle is that of the drawn text, not of the label. A label 100 wide at x 10
            // with 60 pixels of text covers 10 to 69 here, so its empty right part may lie under a
            // neighbour without failing.
            const QRect text(label->pos(), QSize(fm.horizontalAdvance(label->text()), fm.height()));
            QVERIFY2(label->width() >= text.width() && label->height() >= text.height(), qPrintable(name));
            // Labels are not compared with each other, only with the other kinds of control, which
            // would hide the text.
            for (const QWidget* other : shown)
                if (other != c && !qobject_cast<const QLabel*>(other))
                    QVERIFY2(!text.intersects(other->geometry()),
                             qPrintable(name + QStringLiteral(" under ") + other->objectName()));
        } else if (auto* button = qobject_cast<const QPushButton*>(c)) {
            // The ampersand marks the shortcut letter and takes no room when drawn: "&Close" is
            // measured as "Close". The 6 pixels added below leave room for the button's edges.
            const QString caption = QString(button->text()).remove(QLatin1Char('&'));
            QVERIFY2(fm.horizontalAdvance(caption) + 6 <= button->width(), qPrintable(name));
            QVERIFY2(fm.height() <= button->height(), qPrintable(name));
        } else if (qobject_cast<const QLineEdit*>(c) || qobject_cast<const QComboBox*>(c)) {
            // Only the height is checked, with 4 pixels for the frame. The text of an edit may be
            // longer than its box and scroll, so the width says nothing here; the font test checks
            // instead that edits show their value from the start.
            QVERIFY2(fm.height() + 4 <= c->height(), qPrintable(name));
        }
    }
}

// Runs every test on a fresh set of windows and scripted dialogs but on one database, made once in
// a temporary directory that is also the working directory. The windows are reached through global
// pointers, which init fills and cleanup empties of use. A test that changes rows, the working
// directory, the environment or the read-only state has to put it back, or the tests after it see
// the change.
class TestShell : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // The directory the test was started from. It is set again in cleanupTestCase, before the
    // destructor of m_dir removes the temporary directory, so the process is not left standing in
    // a removed one.
    QString m_oldCwd;
    // Holds the answers queued for dialogs (files, fonts, answers) and the record of what the
    // program told or asked (errors, messages, questions, urls). It is new for each test, so
    // counts start at zero. An answer has to be queued before the command that opens the dialog.
    ScriptedDialogs* m_dialogs = nullptr;

private slots:
    // The working directory is changed before any window exists, because the database, the log and
    // the help page are looked for there under relative names.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_oldCwd = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        // Several tests count on these rows, such as the 3 authors that Btn_ExecQry is expected to
        // bring.
        fixture::createDatabase(m_dir.path(), fixture::sampleRows());
        // The page goes straight to the scripted browser call, whatever this machine's desktop.
        qm::setDefaultHandlerQuery(QString());
    }
    void cleanupTestCase() { QDir::setCurrent(m_oldCwd); }

    // The order matters. Settings left by an earlier test go first, because the windows take their
    // font from them at creation; the dialogs come next, because creating the windows can already
    // report errors.
    void init()
    {
        QFile::remove(QStringLiteral("QM_Indexes.ini"));
        QFile::remove(qm::settingsFilePath());
        m_dialogs = new ScriptedDialogs;
        qm::createWindows();
        qm::readWindowRows();
        // FormShow is called by hand after show, here and wherever a test builds the windows
        // again; it does the work that belongs to the main window's first show, such as placing
        // the Exit button.
        QM_menu->show();
        QM_menu->FormShow();
    }
    // The windows go before the dialogs, so anything they report while being destroyed still has a
    // recorder to go to.
    void cleanup()
    {
        qm::destroyWindows();
        delete m_dialogs;
        m_dialogs = nullptr;
        QFile::remove(QStringLiteral("QM_Indexes.ini"));
        QFile::remove(qm::settingsFilePath());
    }

    void startUpCreatesTheWindowsInOrder()
    {
        QVERIFY(m_dialogs->errors.isEmpty());
        QCOMPARE(show_mess, false);
        QCOMPARE(QM_menu->windowTitle(), QStringLiteral("QM Index menu"));
        QCOMPARE(QM_menu->Image1->pixmap().size(), QSize(309, 130));
        QStringList order;
        // Creation order is asked for explicitly, because the default order of a QMdiArea follows
        // activation or stacking and would not show the order of start-up.
        for (QMdiSubWindow* s : QM_menu->mdiArea()->subWindowList(QMdiArea::CreationOrder)) {
            order << s->objectName();
            // At start-up the children exist but stay hidden until a menu command shows them.
            QVERIFY2(!s->isVisible(), qPrintable(s->objectName()));
            QVERIFY(!(s->windowFlags() & Qt::WindowMaximizeButtonHint));
            QVERIFY(s->windowFlags() & Qt::WindowMinimizeButtonHint);
        }
        QCOMPARE(order, (QStringList{"authors", "category", "qm_idx", "qm_import_XLS", "v_qm_idx_query_g",
                                     "cross_issue_date", "qm_history"}));
        QCOMPARE(authors->windowTitle(), QStringLiteral("Authors  (maintenance)"));
        QCOMPARE(category->windowTitle(), QStringLiteral("Categories  (maintenance)"));
        QCOMPARE(qm_idx->windowTitle(), QStringLiteral("QM index  (maintenance)"));
        QCOMPARE(qm_import_XLS->windowTitle(),
                 QStringLiteral("Import new articles from an Excel file (previously downloaded)"));
        QCOMPARE(v_qm_idx_query_g->windowTitle(), QStringLiteral("Query the QM Index"));
        QCOMPARE(cross_issue_date->windowTitle(), QStringLiteral("Cross Issue by date  (maintenance)"));
        // The About window is an ordinary top-level window, not a child of the frame.
        QVERIFY(qm_about->isWindow());
        QCOMPARE(qm_about->parentWidget(), nullptr);
        QCOMPARE(qm_about->windowTitle(), QStringLiteral("About QM index"));
        QVERIFY(!qm_about->isVisible());
    }

    void startUpGoesOnWhenTheDatabaseIsMissing()
    {
        // The windows made by init have already opened the good database, so they are destroyed
        // and made again in an empty directory.
        qm::destroyWindows();
        QTemporaryDir empty;
        QDir::setCurrent(empty.path());
        m_dialogs->errors.clear();
        qm::createWindows();
        qm::readWindowRows();
        // Back before the first check: a failed check returns at once, and the process would
        // otherwise stay in a directory that the destructor of empty removes.
        QDir::setCurrent(m_dir.path());
        // Each window that opens its table at creation reports it, naming the file,
        // and every window exists all the same.
        QCOMPARE(m_dialogs->errors.size(), 3);
        for (const QString& e : m_dialogs->errors)
            QVERIFY2(e.contains(QStringLiteral("QM_idx.db")), qPrintable(e));
        QVERIFY(authors && category && qm_idx && qm_about && qm_import_XLS && v_qm_idx_query_g && cross_issue_date);
        // SQLite creates a missing file when it opens one unless told not to. An empty database
        // left here would hide the real problem at the next start.
        QVERIFY(!QFile::exists(empty.path() + QStringLiteral("/QM_idx.db")));
    }

    void mainWindowNormalBounds()
    {
        // Height comes from the screen's width, not its height.
        const int sw = QGuiApplication::primaryScreen()->geometry().width();
        TQM_menu fresh;
        // A screen 1366 wide gives a window of 1266 by 341: 1366 / 4.0 is 341.5, and the cast cuts
        // the fraction off.
        QCOMPARE(fresh.geometry(), QRect(50, 50, sw - 100, static_cast<int>(sw / 4.0)));
        // A second main window was made above and ends with this test, so QM_menu is named as the
        // main window again for the calls that ask for its bounds.
        qm::setMainWindow(QM_menu);
    }

    void menuShowsWindowPlaced_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("topOffset");
        QTest::addColumn<int>("widthForLeft"); // the width Left is computed with: the designed one at a first show
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // The top of the Close button is 50 above the bottom of the client in the first four rows
        // (275 gives 225) and 80 above it in the query window (600 gives 520).
        QTest::addColumn<int>("closeTop");
        QTest::newRow("authors") << "maintain_Authors"
                                 << "authors" << 50 << 815 << 815 << 275 << 225;
        // The one row where the two widths differ: the window is centred as if it were 850 wide
        // but is shown 815 wide.
        QTest::newRow("categories") << "maintain_categories"
                                    << "category" << 20 << 850 << 815 << 275 << 225;
        QTest::newRow("issue dates") << "MenuItem1"
                                     << "cross_issue_date" << 50 << 815 << 815 << 375 << 325;
        QTest::newRow("index entries") << "maintain_qmw_idx"
                                       << "qm_idx" << 20 << 880 << 880 << 480 << 430;
        QTest::newRow("query") << "query_QMW_Index"
                               << "v_qm_idx_query_g" << 20 << 880 << 880 << 600 << 520;
    }
    void menuShowsWindowPlaced()
    {
        QFETCH(QString, action);
        QFETCH(QString, window);
        QFETCH(int, topOffset);
        QFETCH(int, widthForLeft);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, closeTop);
        qm::FormWindow* w = childByName(window);
        QVERIFY(w);
        QM_TRIGGER(QM_menu, action);
        QVERIFY(w->isVisible());
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        const qm::MainBounds mb = qm::mainBounds();
        // The halves are whole-number divisions. With a main window 1266 wide the authors window
        // stands at 633 - 407 + 50 = 276 and the categories window at 633 - 425 + 50 = 258. The
        // main window's left edge is not part of the sum, though its top is part of the next one.
        QCOMPARE(w->windowLeft(), mb.width / 2 - widthForLeft / 2 + 50);
        QCOMPARE(w->windowTop(), mb.top + topOffset);
        QCOMPARE(w->windowWidth(), width);
        QCOMPARE(w->windowHeight(), height);
        QPushButton* close = closeButton(w);
        // Centred on the width the window is shown with, not the width its left edge was computed
        // from, which matters for the categories row.
        QCOMPARE(close->x(), width / 2 - close->width() / 2);
        QCOMPARE(close->y(), closeTop);
        // Exit button: centred, 100 above the bottom after a menu command.
        QCOMPARE(QM_menu->Btn_Exit->y(), QM_menu->height() - 100);
    }

    void importWindowPlaced()
    {
        // Queued before the command, because Import opens the file dialog while the command is
        // still running.
        m_dialogs->files.push_back(QString()); // the user cancels the file dialog
        QM_TRIGGER(QM_menu, QStringLiteral("Import"));
        const qm::MainBounds mb = qm::mainBounds();
        QCOMPARE(qm_import_XLS->windowTop(), mb.top + 30);
        QCOMPARE(qm_import_XLS->windowLeft(), mb.left + 20);
        // The width leaves 20 on each side of the main window, so 1266 gives 1226, while the
        // height is fixed at 650 whatever the main window's height.
        QCOMPARE(qm_import_XLS->windowWidth(), mb.width - 40);
        QCOMPARE(qm_import_XLS->windowHeight(), 650);
    }

    // The distance from the bottom depends on what happened last: 100 after the show or a child's
    // command, 50 after a resize, 140 after About. Starting from a height of 341 the button is at
    // 241, after the resize to 371 at 321, after About at 231 and after the authors command at
    // 271.
    void exitButtonPositions()
    {
        const int centred = QM_menu->width() / 2 - QM_menu->Btn_Exit->width() / 2;
        QCOMPARE(QM_menu->Btn_Exit->x(), centred);
        QCOMPARE(QM_menu->Btn_Exit->y(), QM_menu->height() - 100); // after the main window's show
        // Both sides change, so a button that kept its old x or y would be found out.
        QM_menu->resize(QM_menu->width() - 40, QM_menu->height() + 30);
        QCOMPARE(QM_menu->Btn_Exit->y(), QM_menu->height() - 50);
        QCOMPARE(QM_menu->Btn_Exit->x(), QM_menu->width() / 2 - QM_menu->Btn_Exit->width() / 2);
        QM_TRIGGER(QM_menu, QStringLiteral("about"));
        QCOMPARE(QM_menu->Btn_Exit->y(), QM_menu->height() - 140);
        QM_TRIGGER(QM_menu, QStringLiteral("maintain_Authors"));
        QCOMPARE(QM_menu->Btn_Exit->y(), QM_menu->height() - 100);
    }

    void windowsGrowWithTheFont_data()
    {
        QTest::addColumn<int>("points");
        QTest::newRow("8 pt") << 8;
        QTest::newRow("13 pt") << 13;
        QTest::newRow("16 pt") << 16;
    }
    void windowsGrowWithTheFont()
    {
        QFETCH(int, points);
        QFont chosen = QApplication::font();
        chosen.setPointSize(points);
        // The settings have to be on disk before the windows are made again, since the main window
        // takes its font at creation and the children take theirs when shown.
        writeIni(QStringLiteral("QM_Indexes.ini"), chosen.family(), QString::number(points));
        writeIni(qm::settingsFilePath(), chosen.family(), QString::number(points));
        qm::destroyWindows();
        qm::createWindows();
        qm::readWindowRows();
        QM_menu->show();
        QM_menu->FormShow();
        const double scale = qm::fontScale(chosen);
        // Makes sure the larger sizes really enlarge something. With a scale near 1 the size
        // checks below would pass without testing any growth; at 8 pt no such growth is asked for.
        QVERIFY(points < 13 || scale > 1.2);
        const QString shots = qEnvironmentVariable("QM_SHOTS"); // where to save pictures to look at

        // One child window with the menu action that shows it and the size of its client at scale
        // 1.
        struct Shown {
            const char* action;
            const char* window;
            QSize design;
        };
        for (const Shown& s :
             {Shown{"maintain_Authors", "authors", {815, 275}}, Shown{"maintain_categories", "category", {815, 275}},
              Shown{"MenuItem1", "cross_issue_date", {815, 375}}, Shown{"maintain_qmw_idx", "qm_idx", {880, 480}},
              Shown{"query_QMW_Index", "v_qm_idx_query_g", {880, 600}}}) {
            QM_TRIGGER(QM_menu, QString::fromLatin1(s.action));
            qm::FormWindow* w = childByName(QString::fromLatin1(s.window));
            QVERIFY(w && w->isVisible());
            QCOMPARE(w->font().pointSize(), points);
            // Grown by the scale; the window held to the part of the work area on the
            // screen, its client scrolled there.
            const QMargins m = w->contentsMargins();
            // The title bar and borders lie inside an MDI child's own size, as its contents
            // margins. They are taken off both the room and the window, so that clients are
            // compared with clients.
            const QSize frame(m.left() + m.right(), m.top() + m.bottom());
            const QSize room = w->room().size() - frame;
            const QSize grown(qRound(s.design.width() * scale), qRound(s.design.height() * scale));
            // windowWidth and windowHeight give the full grown size even when the window on screen
            // is held smaller. At scale 1.5 the authors client is 1223 by 413 (1222.5 and 412.5
            // rounded); in a room 1200 wide the next check expects 1200 by 413.
            QCOMPARE(QSize(w->windowWidth(), w->windowHeight()), grown);
            QCOMPARE(w->size() - frame, grown.boundedTo(room));
            expectNothingCut(w->client());
            // Every value shown from its start ("January 1950" in an 80-pixel box).
            for (const qm::DBEdit* e : w->client()->findChildren<qm::DBEdit*>())
                QVERIFY2(e->hasFocus() || e->cursorPosition() == 0, qPrintable(e->objectName()));
            if (!shots.isEmpty()) {
                w->grab().save(QStringLiteral("%1/%2-%3pt.png").arg(shots, s.window).arg(points));
                if (w == qm_idx) {
                    // The date picker is opened for a picture of its own and rejected again, so
                    // the window is left without a chosen date.
                    QM_CLICK(w, "SBtn_calendar_volume_issue");
                    w->grab().save(QStringLiteral("%1/picker-%2pt.png").arg(shots).arg(points));
                    QM_CLICK(w, "Btn_reject_date");
                }
            }
        }
        QM_TRIGGER(QM_menu, QStringLiteral("about"));
        // About is a top-level window, so its frame is drawn by the window system outside size()
        // and has to be found as the difference from frameGeometry. It is taken off the available
        // area so that the window still fits with its frame on.
        const QSize aboutFrame = qm_about->frameGeometry().size() - qm_about->size();
        QCOMPARE(qm_about->size(), QSize(qRound(510 * scale), qRound(575 * scale))
                                       .boundedTo(qm_about->screen()->availableGeometry().size() - aboutFrame));
        QVERIFY(qm_about->screen()->availableGeometry().contains(qm_about->frameGeometry()));
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
        if (!shots.isEmpty()) {
            qm_about->grab().save(QStringLiteral("%1/about-%2pt.png").arg(shots).arg(points));
            QM_menu->grab().save(QStringLiteral("%1/menu-%2pt.png").arg(shots).arg(points));
        }
        // The import window, its file dialog cancelled (what a cancel tells is not checked here).
        m_dialogs->files.push_back(QString());
        // Import comes after the check for errors above on purpose, because a cancelled file
        // dialog may itself report something.
        QM_TRIGGER(QM_menu, QStringLiteral("Import"));
        // Its width follows the main window's: a narrow screen has no room for its top row.
        if (qm_import_XLS->windowWidth() >= qm_import_XLS->scaled(1100))
            expectNothingCut(qm_import_XLS->client());
        if (!shots.isEmpty())
            qm_import_XLS->grab().save(QStringLiteral("%1/import-%2pt.png").arg(shots).arg(points));
        // The frame as it stands on a screen: full size.
        QM_menu->setGeometry(QM_menu->screen()->availableGeometry());
        // Setting the geometry resizes the window, which moves the Exit button by the resize rule;
        // FormShow puts it where it stands after a show before the controls are compared.
        QM_menu->FormShow();
        expectNothingCut(QM_menu->mdiArea()->viewport());
    }

    void exitButtonStaysOnScreen()
    {
        // Taller than the screen: the rule alone would put the button below its edge.
        const QRect avail = QM_menu->screen()->availableGeometry();
        // As tall as the screen area but starting 50 lower, so its bottom is 50 past the edge. The
        // resize rule, height - 50, would put the top of the button at the very edge or lower,
        // with none of it visible.
        QM_menu->setGeometry(avail.left() + 50, avail.top() + 50, 600, avail.height());
        // Works in screen coordinates, because the button's own position is relative to its
        // parent. The whole button has to be inside, not just its corner.
        auto onScreen = [&] {
            const QRect g(QM_menu->Btn_Exit->mapToGlobal(QPoint(0, 0)), QM_menu->Btn_Exit->size());
            return avail.contains(g);
        };
        QVERIFY(onScreen()); // after the resize
        QCOMPARE(QM_menu->Btn_Exit->x(), 300 - QM_menu->Btn_Exit->width() / 2);
        QM_TRIGGER(QM_menu, QStringLiteral("about"));
        QVERIFY(onScreen());
        QM_TRIGGER(QM_menu, QStringLiteral("maintain_Authors"));
        QVERIFY(onScreen());
        // Where the rule leaves it on the screen, it stands by the rule.
        QM_menu->setGeometry(avail.left() + 50, avail.top() + 50, 600, 300);
        // 300 - 50, the plain resize rule: the limit must not move a button that fits.
        QCOMPARE(QM_menu->Btn_Exit->y(), 250);
    }

    void minimisedWindowRestored()
    {
        QM_TRIGGER(QM_menu, QStringLiteral("maintain_Authors"));
        // Showing a second window takes the active place from authors, so the later check on
        // activeSubWindow proves that the command activates the window and does not only restore
        // it.
        QM_TRIGGER(QM_menu, QStringLiteral("MenuItem1"));
        authors->showMinimized();
        QVERIFY(authors->isMinimized());
        QM_TRIGGER(QM_menu, QStringLiteral("maintain_Authors"));
        QVERIFY(!authors->isMinimized());
        QCOMPARE(QM_menu->mdiArea()->activeSubWindow(), authors);
        // The designed width is back, not that of the minimised title bar.
        QCOMPARE(authors->windowWidth(), 815);

        QM_TRIGGER(QM_menu, QStringLiteral("about"));
        qm_about->showMinimized();
        QVERIFY(qm_about->isMinimized());
        QM_TRIGGER(QM_menu, QStringLiteral("about"));
        QVERIFY(!qm_about->isMinimized());
    }

    void showingAVisibleWindowMovesNothing()
    {
        const QString a = QStringLiteral("maintain_Authors");
        QM_TRIGGER(QM_menu, a);
        // An offset that placement by the menu would not produce, so a window placed again by
        // mistake is noticed.
        authors->move(authors->x() + 33, authors->y() + 7); // the user dragged it
        const QRect where = authors->geometry();
        // The new font is written while the window is still showing. The second command has to
        // leave both place and font alone; only a show after hiding reads the file.
        writeIni(QStringLiteral("QM_Indexes.ini"), QStringLiteral("Arial"), QStringLiteral("17"));
        writeIni(qm::settingsFilePath(), QStringLiteral("Arial"), QStringLiteral("17"));
        QM_TRIGGER(QM_menu, a);
        QCOMPARE(authors->geometry(), where);
        QVERIFY(authors->font().pointSize() != 17); // no new font either
        // Hidden by its Close button and shown again: placed anew, with the saved font.
        QM_CLICK(authors, "Btn_Close");
        QVERIFY(!authors->isVisible());
        QM_TRIGGER(QM_menu, a);
        QVERIFY(authors->geometry() != where);
        QCOMPARE(authors->font().pointSize(), 17);
    }

    // A name double-clicked in the variants window opens its articles in the query
    // window, as a query by author typed there (and logged).
    void variantNameOpensInQueryWindow()
    {
        // Differs from the sample author "Agnes Ashdown" in case, in the doubled blank and in the
        // full stop, so the search has exactly one pair to find.
        fixture::exec(QStringLiteral("QM_idx.db"), "insert into authors values (9, 'AGNES  ASHDOWN.', NULL)");
        // The database is shared by all tests, and some expect 3 authors. The guard removes the
        // added one even when a check fails and returns early.
        const auto removeName = qScopeGuard(
            [] { fixture::exec(QStringLiteral("QM_idx.db"), "delete from authors where pk_authors = 9"); });
        authors->showWindow();
        QM_TRIGGER(authors, "MI_FindVariants");
        QVERIFY(qm_variants);
        // The search goes on after the command has returned. QTRY_VERIFY keeps running the event
        // loop until it ends; reading the pairs earlier could find an unfinished list.
        QTRY_VERIFY(!qm_variants->searching());
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join(QLatin1Char(10))));
        QCOMPARE(qm_variants->pairs().size(), std::size_t(1));
        QCOMPARE(qm_variants->pairs()[0].left.name, QStringLiteral("Agnes Ashdown"));
        const QAbstractItemModel* model = qm_variants->DBG_variants->model();
        // The signal is sent directly, which needs no mouse position over a cell. Row 0, column 0
        // stands for the left name of the only pair.
        emit qm_variants->DBG_variants->doubleClicked(model->index(0, 0));
        QVERIFY(v_qm_idx_query_g->isVisible());
        guiactions::waitForRows(v_qm_idx_query_g);
        QCOMPARE(v_qm_idx_query_g->Sqlite3DS_v_qm_idx->rowCount(), 2);
        QFile log(QStringLiteral("SQL_Queries_QM.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        // Each entry ends with a carriage return and line feed, so the split would leave an empty
        // last part; SkipEmptyParts drops it. Only the last entry is checked, because earlier
        // queries may have been logged to the same file.
        const QStringList lines = QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // value() gives an empty string for index -1, so an empty log fails the comparison and
        // does not read outside the list.
        QCOMPARE(lines.value(lines.size() - 1),
                 QStringLiteral("Select * from v_qm_idx where 1 = 1 AND author_name like '%Agnes Ashdown%'"));
    }

    void ctrlKOpensTheFindBox()
    {
        QM_menu->activateWindow();
        // Qt hands shortcuts only to the active window, and activation is granted by the window
        // system some time after it is asked for.
        QVERIFY(QTest::qWaitForWindowActive(QM_menu));
        QTest::keyClick(QM_menu, Qt::Key_K, Qt::ControlModifier);
        QVERIFY(v_qm_idx_query_g->isVisible());
        // Showing the window and giving the box the focus need not happen in the same step, so the
        // focus is waited for.
        QTRY_COMPARE(QApplication::focusWidget(), v_qm_idx_query_g->findChild<QWidget*>("E_quick_search"));
    }

    void firstStartBuildsTheSearchIndex()
    {
        // The windows open tables of this database, so they are closed before its search index is
        // dropped.
        qm::destroyWindows();
        const QString db = QDir::current().absoluteFilePath(QStringLiteral("QM_idx.db"));
        fixture::dropSearchIndex(db);
        // Read-only: left as it is.
        qm::setReadOnlyReason(QStringLiteral("Read-only: a test."));
        qm::createWindows();
        qm::ensureSearchIndex();
        QCOMPARE(fixture::scalar(db, "select count(*) from sqlite_master where name = 'qm_search'"), "0");
        qm::destroyWindows();
        // An empty reason ends the read-only state. The second half then builds the index, which
        // also leaves the shared database complete for the tests that follow.
        qm::setReadOnlyReason(QString());
        qm::createWindows();
        qm::ensureSearchIndex();
        // Matches are counted and not just the table's existence, so an index that was created but
        // left empty would fail.
        QCOMPARE(fixture::scalar(db, "select count(*) from qm_search where qm_search match 'inkwell'"), "2");
    }

    void childCloseBoxDoesNothing()
    {
        QM_TRIGGER(QM_menu, QStringLiteral("maintain_categories"));
        // close() gives false when the window refuses the close event. These windows are hidden by
        // their own Close button instead.
        QVERIFY(!category->close());
        QVERIFY(category->isVisible());
    }

    void savedFontAppliedEverywhere()
    {
        writeIni(QStringLiteral("QM_Indexes.ini"), QStringLiteral("Arial"), QStringLiteral("12"));
        writeIni(qm::settingsFilePath(), QStringLiteral("Arial"), QStringLiteral("12"));
        qm::destroyWindows();
        qm::createWindows();
        qm::readWindowRows();
        QCOMPARE(QM_menu->font().family(), QStringLiteral("Arial"));
        QCOMPARE(QM_menu->font().pointSize(), 12);
        QCOMPARE(QM_menu->E_font_app->text(), QStringLiteral("Arial"));
        QCOMPARE(QM_menu->E_font_size->text(), QStringLiteral("12"));
        // A child takes the saved font when it is shown, so each one has to be opened before its
        // font is compared.
        for (const char* action :
             {"maintain_Authors", "maintain_categories", "MenuItem1", "maintain_qmw_idx", "query_QMW_Index"}) {
            QM_TRIGGER(QM_menu, QString::fromLatin1(action));
        }
        QM_TRIGGER(QM_menu, QStringLiteral("about"));
        for (QWidget* w :
             std::initializer_list<QWidget*>{authors, category, cross_issue_date, qm_idx, v_qm_idx_query_g, qm_about}) {
            QCOMPARE(w->font().family(), QStringLiteral("Arial"));
            QCOMPARE(w->font().pointSize(), 12);
        }
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
    }

    // Whatever the settings file holds, the program starts without a dialog and
    // keeps working; a damaged value is the default.
    void damagedSettingsFile_data()
    {
        QTest::addColumn<QByteArray>("content"); // of the file beside the program
        QTest::addColumn<QString>("kind");       // "file", "none", "directory" or "unreadable"
        QTest::addColumn<int>("points");         // the size the windows get; 0: the default
        // The size after the over-long name still has to be read as 12; the name is held to
        // kMaxFontNameLength, which the test checks on the window.
        const QByteArray longName = "[Settings]\nFont=" + QByteArray(10000, 'x') + "\nFontSize=12\n";
        QByteArray binary;
        // 131 is odd, so the 256 remainders repeat only after 256 steps and each byte value occurs
        // 16 times, zero and line ends included. The bytes start 7, 138, 13 and are the same in
        // each run.
        for (int i = 0; i < 4096; ++i)
            binary.append(char((i * 131 + 7) % 256));
        QTest::newRow("good") << QByteArray("[Settings]\nFont=Courier\nFontSize=12\n") << "file" << 12;
        QTest::newRow("only recent queries") << QByteArray("[RecentQueries]\nsize=0\n") << "file" << 0;
        QTest::newRow("empty size") << QByteArray("[Settings]\nFont=Courier\nFontSize=\n") << "file" << 0;
        QTest::newRow("text size") << QByteArray("[Settings]\nFont=Courier\nFontSize=twelve\n") << "file" << 0;
        QTest::newRow("size with unit") << QByteArray("[Settings]\nFontSize=12pt\n") << "file" << 0;
        QTest::newRow("size 0") << QByteArray("[Settings]\nFontSize=0\n") << "file" << 0;
        QTest::newRow("negative size") << QByteArray("[Settings]\nFontSize=-12\n") << "file" << 0;
        QTest::newRow("size 100000") << QByteArray("[Settings]\nFontSize=100000\n") << "file" << 0;
        // More than a 32-bit int can hold (2147483647), so it must be refused and not wrapped
        // round to some other size.
        QTest::newRow("size past 32 bits") << QByteArray("[Settings]\nFontSize=99999999999\n") << "file" << 0;
        QTest::newRow("10,000-character name") << longName << "file" << 12;
        QTest::newRow("binary file") << binary << "file" << 0;
        QTest::newRow("empty file") << QByteArray() << "file" << 0;
        QTest::newRow("absent beside the program") << QByteArray() << "none" << 0;
        QTest::newRow("a directory of that name") << QByteArray() << "directory" << 0;
        QTest::newRow("unreadable file") << QByteArray("[Settings]\nFontSize=12\n") << "unreadable" << 0;
    }
    void damagedSettingsFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, kind);
        QFETCH(int, points);
        if (kind == QLatin1String("unreadable") && ::geteuid() == 0)
            QSKIP("root reads every file");
        const QString path = qm::settingsFilePath();
        // Writes the bytes as they are, since QSettings would turn damaged content into a
        // well-formed file. The checks inside return from the lambda only, but still mark the test
        // failed.
        auto writeRaw = [](const QString& file, const QByteArray& bytes) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(f.write(bytes), bytes.size());
        };
        // The copy in the working directory is written for all kinds. In the "unreadable" row it
        // stays readable and says 12 while the default is expected, so it must not step in for the
        // settings file.
        writeRaw(QStringLiteral("QM_Indexes.ini"), content);
        if (kind == QLatin1String("file") || kind == QLatin1String("unreadable"))
            writeRaw(path, content);
        if (kind == QLatin1String("directory"))
            QVERIFY(QDir().mkpath(path));
        if (kind == QLatin1String("unreadable"))
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        // Gives the permissions back and removes the directory, which the QFile::remove in cleanup
        // cannot do. On the other kinds it does no harm: rmdir leaves a regular file alone.
        const auto restore = qScopeGuard([path] {
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            QDir().rmdir(path);
        });
        const int defaultPoints = QApplication::font().pointSize();

        qm::destroyWindows();
        qm::createWindows();
        QM_menu->show();
        QM_menu->FormShow();
        QM_TRIGGER(QM_menu, QStringLiteral("maintain_Authors"));
        QVERIFY(authors->isVisible());
        // A row with 0 points expects the application's own size, taken before the windows were
        // made again.
        QCOMPARE(authors->font().pointSize(), points > 0 ? points : defaultPoints);
        QVERIFY(authors->font().family().size() <= qm::kMaxFontNameLength);
        // It keeps working: a query runs, the query window opens.
        QM_CLICK(authors, "Btn_ExecQry");
        QVERIFY(authors->recordSet()->active());
        QCOMPARE(authors->recordSet()->rowCount(), 3);
        QM_TRIGGER(QM_menu, QStringLiteral("query_QMW_Index"));
        QVERIFY(v_qm_idx_query_g->isVisible());
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
    }

    // One writer per index: a copy that finds the lock taken says whose it is and
    // offers to open the index read-only or to quit.
    void secondCopyOffersReadOnlyOrQuit_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("access");
        QTest::newRow("read-only") << int(QMessageBox::Yes) << int(qm::IndexAccess::ReadOnly);
        QTest::newRow("quit") << int(QMessageBox::No) << int(qm::IndexAccess::Quit);
    }
    void secondCopyOffersReadOnlyOrQuit()
    {
        QFETCH(int, answer);
        QFETCH(int, access);
        qm::destroyWindows();
        // Declared before the other lock, so it runs last, after that lock has been destroyed, and
        // it runs on the early return of the "quit" row too.
        const auto writable = qScopeGuard([] { qm::unlockIndex(); });
        // Plays the other copy from inside this process, which is why the message is expected to
        // name this process's own number.
        qm::IndexLock other(qm::databasePath());
        QCOMPARE(other.take(), qm::IndexLock::Outcome::Taken);
        m_dialogs->answers.push_back(QMessageBox::StandardButton(answer));
        QCOMPARE(int(qm::lockIndex()), access);
        QCOMPARE(m_dialogs->questions.size(), 1);
        // Ends before the host name, which differs between machines; the question is therefore
        // only checked for this beginning.
        const QString told = QStringLiteral("The index %1 is open in another copy of the program (process %2 on host ")
                                 .arg(QDir::toNativeSeparators(QFileInfo(qm::databasePath()).absoluteFilePath()))
                                 .arg(QCoreApplication::applicationPid());
        QVERIFY2(m_dialogs->questions[0].startsWith(told), qPrintable(m_dialogs->questions[0]));
        QVERIFY(m_dialogs->questions[0].contains(QStringLiteral("read-only")));
        if (access == int(qm::IndexAccess::Quit))
            return;
        QVERIFY(qm::indexReadOnly());
        QVERIFY(qm::readOnlyReason().contains(told));
        // The program works read-only: queries run, the import cannot start.
        qm::createWindows();
        QM_menu->show();
        QM_menu->FormShow();
        QM_TRIGGER(QM_menu, QStringLiteral("maintain_Authors"));
        QM_CLICK(authors, "Btn_ExecQry");
        QCOMPARE(authors->recordSet()->rowCount(), 3);
        // In read-only mode reading still works, as the 3 rows show, while the ways to write are
        // disabled and the import button's tooltip gives the reason.
        QVERIFY(!authors->navigator()->button(qm::DBNavigator::Insert)->isEnabled());
        QVERIFY(!qm_import_XLS->Btn_analyze->isEnabled());
        QCOMPARE(qm_import_XLS->Btn_analyze->toolTip(), qm::readOnlyReason());
        QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
    }

    void lockTakenAndLetGo()
    {
        const QString lockFile = qm::databasePath() + QStringLiteral(".lock");
        QCOMPARE(qm::lockIndex(), qm::IndexAccess::Write);
        QVERIFY(QFile::exists(lockFile));
        QVERIFY(m_dialogs->questions.isEmpty());
        QVERIFY(!qm::indexReadOnly());
        qm::IndexLock other(qm::databasePath());
        // A second lock object is refused even within the same process, so the lock is held per
        // object and not merely per process.
        QCOMPARE(other.take(), qm::IndexLock::Outcome::HeldElsewhere);
        qm::unlockIndex();
        QVERIFY(!QFile::exists(lockFile));
        // The same object that was refused above can take the lock once it is free; a refusal does
        // not leave it unusable.
        QCOMPARE(other.take(), qm::IndexLock::Outcome::Taken);
    }

    void fontCommand()
    {
        QFont chosen(QStringLiteral("Courier"));
        chosen.setPointSize(14);
        // Kept for comparison, because choosing a font changes only the look of the two preview
        // fields and the font of windows shown later.
        const QFont mainBefore = QM_menu->font();
        const QString sizeTextBefore = QM_menu->E_font_size->text();

        m_dialogs->fonts.push_back(std::nullopt); // cancelled: nothing written
        QM_TRIGGER(QM_menu, QStringLiteral("chosefont"));
        QVERIFY(!QFile::exists(qm::settingsFilePath()));

        m_dialogs->fonts.push_back(chosen);
        QM_TRIGGER(QM_menu, QStringLiteral("chosefont"));
        // Made after the command, so it reads what is on disk and not values cached from before.
        QSettings ini(qm::settingsFilePath(), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("Settings/Font")).toString(), QStringLiteral("Courier"));
        QCOMPARE(ini.value(QStringLiteral("Settings/FontSize")).toString(), QStringLiteral("14"));
        QCOMPARE(font_app, QStringLiteral("Courier"));
        QCOMPARE(font_size, QStringLiteral("14"));
        // The main window keeps its font; the fields preview the choice.
        QCOMPARE(QM_menu->font(), mainBefore);
        QCOMPARE(QM_menu->E_font_app->font().family(), QStringLiteral("Courier"));
        QCOMPARE(QM_menu->E_font_size->font().pointSize(), 14);
        QCOMPARE(QM_menu->E_font_size->text(), sizeTextBefore);
        // The next child shown takes it.
        QFile::copy(qm::settingsFilePath(), QStringLiteral("QM_Indexes.ini"));
        QM_TRIGGER(QM_menu, QStringLiteral("maintain_Authors"));
        QCOMPARE(authors->font().family(), QStringLiteral("Courier"));
        QCOMPARE(authors->font().pointSize(), 14);

        // The dialog opens on the font in use: the main window's at first, the
        // saved choice after one, even in the next run.
        QCOMPARE(m_dialogs->fontsOffered.size(), 2);
        QCOMPARE(m_dialogs->fontsOffered[0], mainBefore);
        // Still the main window's font: the first dialog was cancelled, so there was no saved
        // choice to offer the second time.
        QCOMPARE(m_dialogs->fontsOffered[1], mainBefore);
        qm::destroyWindows();
        qm::createWindows();
        m_dialogs->fonts.push_back(std::nullopt);
        QM_TRIGGER(QM_menu, QStringLiteral("chosefont"));
        QCOMPARE(m_dialogs->fontsOffered.size(), 3);
        QCOMPARE(m_dialogs->fontsOffered[2].family(), QStringLiteral("Courier"));
        QCOMPARE(m_dialogs->fontsOffered[2].pointSize(), 14);
    }

    void fontCommandCannotWrite()
    {
        // A folder in the settings file's place: the write fails and is told.
        QVERIFY(QDir().mkpath(qm::settingsFilePath()));
        m_dialogs->fonts.push_back(QFont(QStringLiteral("Courier"), 11));
        QM_TRIGGER(QM_menu, QStringLiteral("chosefont"));
        // Removed before the checks, because a failed one returns and cleanup cannot remove a
        // folder with QFile::remove.
        QDir().rmdir(qm::settingsFilePath());
        QCOMPARE(m_dialogs->errors.size(), 1);
        QVERIFY(m_dialogs->errors.first().contains(qm::settingsFilePath()));
        QCOMPARE(QM_menu->E_font_app->font().family(), QStringLiteral("Courier")); // keeps the preview
    }

    void help_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << "help";
        // In a URL a hash starts the fragment and a percent sign starts an escape. A path pasted
        // in unescaped would lose everything from "#1" on.
        QTest::newRow("blanks, hash and percent") << "my docs #1 100% done";
    }
    void help()
    {
        QFETCH(QString, folder);
        const QString dir = m_dir.path() + QLatin1Char('/') + folder;
        QVERIFY(QDir().mkpath(dir));
        QDir::setCurrent(dir);
        QM_TRIGGER(QM_menu, "help");
        QCOMPARE(m_dialogs->messages, QStringList{QStringLiteral("The Help file doesn't exist in the ") + dir
                                                  + QStringLiteral(" directory.")});
        QVERIFY(m_dialogs->urls.isEmpty());

        // An empty file is enough, since the command only has to find the page and pass its
        // address on.
        QFile file(dir + QStringLiteral("/QM_Indexes_help.htm"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QM_TRIGGER(QM_menu, "help");
        QDir::setCurrent(m_dir.path());
        QCOMPARE(m_dialogs->urls.size(), 1);
        const QUrl url = m_dialogs->urls.first();
        QCOMPARE(url.scheme(), QStringLiteral("file"));
        // Turning the URL back into a path proves that the special characters were escaped and
        // survive the way there and back.
        QCOMPARE(url.toLocalFile(), dir + QStringLiteral("/QM_Indexes_help.htm"));
        // Still the one message from the missing page: a page that opens adds none.
        QCOMPARE(m_dialogs->messages.size(), 1);

        // No browser: the user is told where the page is.
        m_dialogs->browserResult = false;
        QDir::setCurrent(dir);
        QM_TRIGGER(QM_menu, "help");
        QDir::setCurrent(m_dir.path());
        QCOMPARE(m_dialogs->urls.size(), 2);
        QCOMPARE(m_dialogs->messages.size(), 2);
        QVERIFY2(
            m_dialogs->messages.last().endsWith(QDir::toNativeSeparators(dir + QStringLiteral("/QM_Indexes_help.htm"))),
            qPrintable(m_dialogs->messages.last()));
    }

    // Where xdg-open would start and then fail without a word (no program for web
    // pages), the default is asked first, in the background: with none, the user is
    // told where the page is, and the browser call is not made.
    void helpWithoutBrowser_data()
    {
        QTest::addColumn<QString>("answer"); // what the stand-in xdg-mime prints
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("opened");
        QTest::newRow("a default") << "firefox-esr.desktop" << 0 << true;
        QTest::newRow("none") << "" << 0 << false;
        QTest::newRow("query failed") << "" << 4 << false;
    }
    void helpWithoutBrowser()
    {
        QFETCH(QString, answer);
        QFETCH(int, exitCode);
        QFETCH(bool, opened);
        QTemporaryDir bin;
        QFile script(bin.filePath(QStringLiteral("xdg-mime")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script answers only the exact question "query default text/html" and ends with 9 on
        // any other, so a changed call would not pass as a good answer. It prints the answer and
        // ends with the row's code: the "query failed" row prints nothing and ends with 4.
        script.write(QStringLiteral("#!/bin/sh\n[ \"$*\" = \"query default text/html\" ] || exit 9\n"
                                    "printf '%1'\nexit %2\n")
                         .arg(answer)
                         .arg(exitCode)
                         .toUtf8());
        // Closed before it is run: the text has to be on disk, and Linux refuses to execute a file
        // that is open for writing.
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // No browser on the PATH for xdg-open to fall back on.
        const QByteArray path = qgetenv("PATH"), browser = qgetenv("BROWSER");
        // Only the directory of the script is left. The script still runs, because /bin/sh is
        // named by its full path and its [ and printf are built into the usual shells.
        qputenv("PATH", bin.path().toLocal8Bit());
        qunsetenv("BROWSER");
        qm::setDefaultHandlerQuery(script.fileName());
        // BROWSER is set again only if it was set before; qgetenv gives a null array for an unset
        // variable, and writing that back would leave it set but empty.
        const auto restore = qScopeGuard([&] {
            qputenv("PATH", path);
            if (!browser.isNull())
                qputenv("BROWSER", browser);
            qm::setDefaultHandlerQuery(QString());
        });
        QFile page(QStringLiteral("QM_Indexes_help.htm"));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.close();
        const auto removePage = qScopeGuard([] { QFile::remove(QStringLiteral("QM_Indexes_help.htm")); });

        QM_TRIGGER(QM_menu, "help");
        // The default is asked in the background, so the result comes after the command has
        // returned. Exactly one of the two may arrive: a URL for the browser or a message for the
        // user.
        QTRY_VERIFY(m_dialogs->urls.size() + m_dialogs->messages.size() == 1);
        QCOMPARE(m_dialogs->urls.size(), opened ? 1 : 0);
        if (!opened)
            QCOMPARE(m_dialogs->messages.first(),
                     QStringLiteral("The Help page could not be opened in a browser. Open it by hand: ")
                         + QDir::toNativeSeparators(QDir::current().absoluteFilePath(QStringLiteral("QM_Indexes_help.htm"))));
        QVERIFY(m_dialogs->errors.isEmpty());
    }

    void webPageOpenerKnown()
    {
        // A lookup that finds no program, so the first three cases depend on the two strings
        // alone. Each source is enough by itself, and a string of blanks or line ends counts as
        // empty.
        const auto none = [](const QString&) { return QString(); };
        QVERIFY(qm::webPageOpenerKnown(QStringLiteral("firefox-esr.desktop\n"), QString(), none));
        QVERIFY(qm::webPageOpenerKnown(QString(), QStringLiteral("lynx"), none));
        QVERIFY(!qm::webPageOpenerKnown(QStringLiteral(" \n"), QStringLiteral(" "), none));
        QVERIFY(qm::webPageOpenerKnown(QString(), QString(), [](const QString& name) {
            return name == QLatin1String("x-www-browser") ? QStringLiteral("/usr/bin/x-www-browser") : QString();
        }));
    }

    void aboutShowsAndHidesOnClick()
    {
        QM_TRIGGER(QM_menu, QStringLiteral("about"));
        QVERIFY(qm_about->isVisible());
        const qm::MainBounds mb = qm::mainBounds();
        // The first show is placed with 530 by 577, although the window is 510 by 575. For a main
        // window of 1266 by 341 that gives x 633 - 265 + 50 = 418 and y 170 - 288 + 250 = 132; the
        // second show below, with the real size, gives 428 and 133.
        QCOMPARE(qm_about->pos(), QPoint(mb.width / 2 - 530 / 2 + 50, mb.height / 2 - 577 / 2 + 250));
        QCOMPARE(qm_about->size(), QSize(510, 575));
        QVERIFY(qm_about->M_other->toPlainText().contains(QStringLiteral("Version: " QM_PROJECT_VERSION "\n")));
        // A QPlainTextEdit receives mouse events through its viewport, so the click has to go
        // there.
        QTest::mouseClick(qm_about->M_other->viewport(), Qt::LeftButton);
        QVERIFY(!qm_about->isVisible());
        QVERIFY(QM_menu->isVisible());
        // Shown again afresh, placed with its current size, frame and all, also
        // once the events of the show have run.
        qm_about->move(qm_about->pos() + QPoint(40, 60));
        QM_TRIGGER(QM_menu, QStringLiteral("about"));
        QVERIFY(qm_about->isVisible());
        const QPoint place(mb.width / 2 - 510 / 2 + 50, mb.height / 2 - 575 / 2 + 250);
        QCOMPARE(qm_about->frameGeometry().topLeft(), place);
        QCoreApplication::processEvents();
        QCOMPARE(qm_about->frameGeometry().topLeft(), place);
    }

    void exitWritesOrAsksBeforeLosingChanges()
    {
        auto* refusing = new RefusingWindow;
        // The MDI area takes ownership, so the window needs no delete here. Being among its
        // children also makes it part of what the main window writes when it closes.
        QM_menu->mdiArea()->addSubWindow(refusing);
        m_dialogs->answers.push_back(QMessageBox::No);
        // The record sets refuse, the user is asked and answers No, so close() gives false and the
        // program stays open with the changes still there.
        QVERIFY(!QM_menu->close());
        QVERIFY(QM_menu->isVisible());
        QCOMPARE(m_dialogs->errors.size(), 1);
        QVERIFY(m_dialogs->errors.first().contains(QStringLiteral("database is locked")));
        m_dialogs->answers.push_back(QMessageBox::Yes);
        // The second try goes through the Exit button, which has to lead to the same question as
        // closing the window; with Yes the program closes in spite of the refusal.
        QM_CLICK(QM_menu, "Btn_Exit");
        QVERIFY(!QM_menu->isVisible());
        QCOMPARE(refusing->attempts, 2);
    }
};

// Runs the private slots in the order they are declared, each with init and cleanup around it, and
// once per row where a _data slot of the same name exists. The moc include below is needed because
// a Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestShell)
#include "tst_shell.moc"
