// The query window driven by objectName on a small database in a temporary
// working directory: its states, transitions, layouts, messages and log.
#include "db/namevariants.h"
#include "db/recordset.h"
#include "db/sqlite.h"
#include "querywindowfixture.h"
#include "query/tv_qm_idx_query_g.h"
#include "support/fixturedb.h"
#include "support/guiactions.h"
#include "support/scripteddialogs.h"
#include "widgets/appglobals.h"
#include "widgets/fontsettings.h"
#include "widgets/dbedit.h"
#include "widgets/dblookupcombobox.h"
#include "widgets/dbmemo.h"
#include "widgets/dbgrid.h"
#include "widgets/dbnavigator.h"
#include "widgets/formbuilder.h"
#include <QAction>
#include <QDir>
#include <QScopeGuard>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>
#include <sqlite3.h>

using Criteria = QList<QPair<QString, QString>>; // criteria control name, text
// Works the query window through its object names, then reads the widgets, the record sets and the
// SQL log to see what happened. The usual path is Btn_EntQry to open the criteria, text put into
// the boxes, Btn_ExecQry to run a count and a select, and a comparison of what is shown and
// logged. Dialogs do not appear: their texts gather in m_dialogs, where the tests check and clear
// them. init opens the window before each test or table row and cleanup closes it afterwards.
// Criteria is registered as a metatype so that the test tables can hold it.
Q_DECLARE_METATYPE(Criteria)

namespace {
// Shown for a count of 0, unless a note about a box that holds no number takes its place.
const QString kNoMatch = "No records found obeying Your conditions.";
// Appears once the first view holds 10,000 rows, even if the table has no more than that; with
// 9,999 the words of kAllShown are used, with that number.
const QString kFirstRows =
    "Presenting only first 10000 articles. If you want to see all records please execute a query without criteria.";
// The first view when it holds the whole index (the fixture's six articles).
const QString kAllShown = "Presenting all 6 articles";
} // namespace

// Qt Test runs the private slots in the order declared and feeds a test from the slot of the same
// name ending in _data. The global show_mess and the current folder lie outside the window, so the
// tests that change them must set them back themselves.
class TestQueryWindow : public QObject, private QueryWindowFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void showsFirstArticles();
    void executes_data();
    void executes();
    void executesWithoutEntering();
    void entryEmptiesAndHidesMessage();
    void browseAndBack();
    void popupDuringEntry();
    void hideAndShowDuringEntry();
    void logAfterTwoExecutions();
    void unwritableLog();
    void databaseFailure_data();
    void databaseFailure();
    void savedFontBeforeLayout();
    void debugMessages();
    void clicksIgnoredWhileBusy();
    void ranges_data();
    void ranges();
    void notANumberSaid();
    void malformedNotRun_data();
    void malformedNotRun();
    void tooLongForTheEngine();
    void ignoreAccents();
    void authorVariant();
    void recentQueriesAfterRestart();
    void recentQueriesUnwritable();
    void liveCount();
    void liveCountFailsQuietly();
    void memoTabs();
    void enterInCriteriaMemos_data();
    void enterInCriteriaMemos();
    void formKeys();
    void escapeLeavesCriteria();

private:
    template <typename T>
    T* c(const char* name) const
    {
        // The names are plain ASCII, so reading them as Latin-1 loses nothing.
        return w->control<T>(QLatin1String(name));
    }
    QPushButton* btn(const char* name) const { return c<QPushButton>(name); }
    void setCriterion(const QString& name, const QString& text) const;
    QStringList logLines() const;
    void expectOneRowLayout() const;
    void expectGridLayout() const;
};

void TestQueryWindow::init()
{
    openWindow();
}

void TestQueryWindow::cleanup()
{
    closeWindow();
}

// Sets the text directly and not by keystrokes, so the box need not be visible or focused;
// logAfterTwoExecutions uses this to change criteria that are hidden. A name that finds no
// one-line edit is taken for a memo, as with M_title and M_notes.
void TestQueryWindow::setCriterion(const QString& name, const QString& text) const
{
    if (auto* e = w->client()->findChild<QLineEdit*>(name))
        e->setText(text);
    else
        w->control<QPlainTextEdit>(name)->setPlainText(text);
}

// One execution writes three lines: a date line, the count and the select, which is where the
// sizes 3, 6 and 7 in the tests come from. A log that cannot be opened gives an empty list. One
// without CR LF at its end gives a single line saying so, which then fails the size checks with a
// readable text.
QStringList TestQueryWindow::logLines() const
{
    QFile f("SQL_Queries_QM.log");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString all = QString::fromUtf8(f.readAll());
    if (!all.endsWith("\r\n"))
        return {"(log does not end with CR LF)"};
    // Without this the split would add an empty line after the last CR LF.
    all.chop(2);
    // A lone LF does not split, so a criterion of two lines stays within one log line.
    return all.split("\r\n");
}

// Fixed numbers for the one-article form at scale 1; savedFontBeforeLayout checks the grown form
// with scaled(). A failing QCOMPARE returns from this helper only: the test is marked as failed,
// but its caller runs on.
void TestQueryWindow::expectOneRowLayout() const
{
    QCOMPARE(w->windowWidth(), 880);
    QCOMPARE(w->windowHeight(), 600);
    // 640 - 440 + 50 = 250.
    QCOMPARE(w->windowLeft(), 1280 / 2 - 880 / 2 + 50); // no main window: 1280 wide at top 50
    QCOMPARE(w->windowTop(), 50 + 20);
    QCOMPARE(btn("Btn_Close")->pos(), QPoint(388, 520));
    QCOMPARE(c<QWidget>("DBN_qm_idx_query")->pos(), QPoint(96, 460));
    QVERIFY(c<QWidget>("DBG_manyrows")->isHidden());
    // The hidden grid must have its narrow width back too, 712 and not the 1190 of the grid
    // layout.
    QCOMPARE(c<QWidget>("DBG_manyrows")->width(), 712);
    // The criteria are left out of this check because popupDuringEntry calls it while they are
    // visible.
    for (const auto& row : w->fieldRows()) {
        QVERIFY(!row.label->isHidden());
        QVERIFY(!row.data->isHidden());
    }
    QCOMPARE(c<QWidget>("SB_or_and")->pos(), QPoint(380, 460));
    QCOMPARE(btn("Btn_EntQry")->pos(), QPoint(455, 460));
    QCOMPARE(btn("Btn_ExecQry")->pos(), QPoint(555, 460));
    QVERIFY(!c<QWidget>("SB_or_and")->isHidden() && !btn("Btn_EntQry")->isHidden() && !btn("Btn_ExecQry")->isHidden());
    QCOMPARE(btn("Btn_Browse")->geometry(), QRect(720, 460, 150, 30));
    QCOMPARE(btn("Btn_Browse")->text(), "B&rowse results");
    // In spite of its name MI_Close switches between form and grid, so its text has to follow that
    // of Btn_Browse, without the mnemonic.
    QCOMPARE(w->MI_Close->text(), "Browse results");
    QCOMPARE(c<QWidget>("L_records_found")->pos(), QPoint(640, 8));
    QCOMPARE(c<QWidget>("DBE_records_found")->pos(), QPoint(720, 5));
    QCOMPARE(c<QWidget>("L_found")->pos(), QPoint(805, 8));
    QCOMPARE(c<QWidget>("L_operator_used")->pos(), QPoint(588, 39));
    QCOMPARE(c<QWidget>("E_operator2use")->pos(), QPoint(725, 35));
}

void TestQueryWindow::expectGridLayout() const
{
    QCOMPARE(w->windowWidth(), 1200);
    QCOMPARE(w->windowHeight(), 760);
    // 640 - 600 + 50 = 90, so the wider window starts further left than the form at 250.
    QCOMPARE(w->windowLeft(), 1280 / 2 - 1200 / 2 + 50);
    QCOMPARE(w->windowTop(), 50 + 25);
    // The grid ends at x 1195 of 1200 and at y 675, which leaves the row at y 705 free for the
    // navigator and the buttons.
    QCOMPARE(c<QWidget>("DBG_manyrows")->geometry(), QRect(5, 75, 1190, 600));
    QVERIFY(!c<QWidget>("DBG_manyrows")->isHidden());
    for (const auto& row : w->fieldRows()) {
        QVERIFY(row.label->isHidden());
        QVERIFY(row.data->isHidden());
    }
    QVERIFY(c<QWidget>("L_part")->isHidden() && c<QWidget>("DBE_part")->isHidden());
    QVERIFY(c<QWidget>("SB_or_and")->isHidden() && btn("Btn_EntQry")->isHidden() && btn("Btn_ExecQry")->isHidden());
    QCOMPARE(c<QWidget>("DBN_qm_idx_query")->pos(), QPoint(15, 705));
    QCOMPARE(btn("Btn_Close")->y(), 705);
    QCOMPARE(btn("Btn_Browse")->geometry(), QRect(775, 705, 150, 30));
    QCOMPARE(btn("Btn_Browse")->text(), "to For&m");
    QCOMPARE(w->MI_Close->text(), "to Form");
    QCOMPARE(c<QWidget>("L_records_found")->x(), 880);
    QCOMPARE(c<QWidget>("DBE_records_found")->x(), 965);
    QCOMPARE(c<QWidget>("L_found")->x(), 1045);
    QCOMPARE(c<QWidget>("L_operator_used")->x(), 838);
    QCOMPARE(c<QWidget>("E_operator2use")->x(), 975);
}

// Checks the window as it opens, before any click, then enlarges the table and shows the window
// again to meet both messages about the row limit.
void TestQueryWindow::showsFirstArticles()
{
    QCOMPARE(w->windowTitle(), "Query the QM Index");
    QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
    // The count of the rows shown (the fixture has six), not a fixed 10000.
    QCOMPARE(c<QLineEdit>("DBE_records_found")->text(), "6");
    QCOMPARE(w->Sqlite3DS_v_qm_idx->rowCount(), 6);
    QCOMPARE(w->Sqlite3DS_v_qm_idx->SQL, "select * from v_qm_idx order by pk_qm_idx limit 10000");
    QCOMPARE(c<QLineEdit>("DBE_volume")->text(), "1");
    QCOMPARE(c<QPlainTextEdit>("DBM_title")->toPlainText(), "The golden nib");
    QCOMPARE(c<QPlainTextEdit>("DBM_periodicity")->toPlainText(), "monthly");

    auto* msg = c<QLineEdit>("E_messages");
    QVERIFY(!msg->isHidden());
    QCOMPARE(msg->text(), kAllShown);
    // 570 + 28 = 598, two pixels above the bottom edge.
    QCOMPARE(msg->geometry(), QRect(13, 570, 670, 28)); // whole above the bottom (600)
    QCOMPARE(msg->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);

    using N = qm::DBNavigator;
    auto* nav = c<qm::DBNavigator>("DBN_qm_idx_query");
    for (N::Button b : {N::First, N::Prior, N::Next, N::Last, N::Cancel, N::Refresh})
        QVERIFY(!nav->button(b)->isHidden());
    // The four buttons that would change data stay hidden, since the results are only for reading.
    for (N::Button b : {N::Insert, N::Delete, N::Edit, N::Post})
        QVERIFY(nav->button(b)->isHidden());

    expectOneRowLayout();
    QVERIFY(btn("Btn_Browse")->isEnabled());

    // Operator at creation, and the criteria controls: hidden, empty, light yellow.
    QCOMPARE(w->queryOperator().connective(), " AND ");
    QCOMPARE(c<QLineEdit>("E_operator2use")->text(), "AND");
    QCOMPARE(c<QToolButton>("SB_or_and")->text(), "AND");
    // The menu item names the operator it would switch to, not the one in force.
    QCOMPARE(w->Qry_Operator->text(), "Query   (OR)");
    for (const auto& row : w->fieldRows()) {
        QVERIFY(row.criteria->isHidden());
        QCOMPARE(row.criteria->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0x80));
    }

    // Tab order: data controls, count, operator, criteria, message line, commands, grid
    // (the navigator before them takes no focus).
    QList<QWidget*> expected;
    for (const auto& row : w->fieldRows())
        expected << row.data;
    expected << c<QWidget>("DBE_records_found") << c<QWidget>("E_operator2use");
    for (const auto& row : w->fieldRows())
        expected << row.criteria;
    expected << c<QWidget>("E_messages") << btn("Btn_EntQry") << btn("Btn_ExecQry") << btn("Btn_Close")
             << c<QWidget>("DBG_manyrows") << btn("Btn_Browse");
    // Follows Qt's circular focus chain from the first expected widget and notes the expected ones
    // in the order met, passing over the others. It ends when all are found or the chain is back
    // at its start, so a widget missing from the chain gives a shorter list and a failed
    // comparison, not an endless loop.
    QList<QWidget*> chain;
    QWidget* x = expected.first();
    do {
        if (expected.contains(x) && !chain.contains(x))
            chain << x;
        x = x->nextInFocusChain();
    } while (x != expected.first() && chain.size() < expected.size());
    QCOMPARE(chain, expected);

    // An index larger than the cap keeps the words of the cap; one just under it is shown whole.
    fixture::exec(m_db, "with recursive k(i) as (select 1 union all select i + 1 from k where i < 9993) "
                        "insert into qm_idx (volume, issue, page, title) select 9, 99, i, 'Filler' from k");
    // The 6 articles of the fixture and 9,993 fillers make 9,999 rows, one under the limit. Rows
    // added from outside are seen once the window is shown again, hence the hiding and showing.
    w->hideWindow();
    w->showWindow();
    // The words follow once the last row is read.
    QTRY_COMPARE(msg->text(), "Presenting all 9,999 articles");
    // The 10,000th row. The view now fills its limit, and the message changes although nothing has
    // been left out.
    fixture::exec(m_db, "insert into qm_idx (volume, issue, page, title) values (9, 99, 0, 'Filler')");
    w->hideWindow();
    w->showWindow();
    QTRY_COMPARE(w->Sqlite3DS_v_qm_idx->rowCount(), 10000);
    QCOMPARE(msg->text(), kFirstRows);
}

void TestQueryWindow::executes_data()
{
    // How often the operator is switched before the run: an odd number ends in OR. 0 and 2 both
    // mean AND but are logged differently, so each has its own rows.
    QTest::addColumn<int>("toggles");
    QTest::addColumn<bool>("byPopup");
    QTest::addColumn<Criteria>("criteria");
    QTest::addColumn<QString>("logged"); // the clause as the log shows it
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("firstTitle");

    QTest::newRow("AND, nothing: every article") << 0 << false << Criteria{} << "where 1 = 1 "
                                                 << "6"
                                                 << "The golden nib";
    // With no criteria the bare start of the clause decides: 1 = 1 holds for every row, 1 <> 1 for
    // none. Because of that start, the first criterion can be joined by the connective just like
    // the later ones.
    QTest::newRow("OR, nothing: none") << 1 << false << Criteria{} << "where 1 <> 1 "
                                       << "0"
                                       << "";
    QTest::newRow("OR by popup, nothing: none") << 1 << true << Criteria{} << "where 1 <> 1 "
                                                << "0"
                                                << "";
    QTest::newRow("AND, volume 12") << 0 << false << Criteria{{"E_volume", "12"}} << "where 1 = 1 AND volume = '12'"
                                    << "0"
                                    << "";
    // Page is given before volume, but the clause has volume first: the order comes from the form
    // and not from the order of entry.
    QTest::newRow("AND, volume 12, page 30") << 0 << false << Criteria{{"E_page", "30"}, {"E_volume", "12"}}
                                             << "where 1 = 1 AND volume = '12' AND page = '30'"
                                             << "0"
                                             << "";
    QTest::newRow("AND back from OR, year 1990")
        << 2 << false << Criteria{{"E_year", "1990"}} << "where 1 = 1 and year = '1990'"
        << "0"
        << "";
    // Nothing lies in volume 12, so the one match comes from issue 3.
    QTest::newRow("OR, volume 12, issue 3") << 1 << false << Criteria{{"E_volume", "12"}, {"E_issue", "3"}}
                                            << "where 1 <> 1 or volume = '12' or issue = '3'"
                                            << "1"
                                            << "The \"Silver Wren\" revisited";
    QTest::newRow("AND, title steam") << 0 << false << Criteria{{"M_title", "steam"}}
                                      << "where 1 = 1 AND title like '%steam%'"
                                      << "1"
                                      << "Steam-bent quills";
    // The blank after the 4 is gone from the clause and afterwards from the box as well, which is
    // why executes trims the text it expects in E_issue.
    QTest::newRow("AND, volume and issue") << 0 << false << Criteria{{"E_volume", "2"}, {"E_issue", "4 "}}
                                           << "where 1 = 1 AND volume = '2' AND issue = '4'"
                                           << "2"
                                           << "Steam-bent quills";
    QTest::newRow("AND back from OR by popup, volume and issue")
        << 2 << true << Criteria{{"E_volume", "2"}, {"E_issue", "4"}} << "where 1 = 1 and volume = '2' and issue = '4'"
        << "2"
        << "Steam-bent quills";
    // Volume 1 gives three articles and Cordelia two more in volume 2, together five. The first
    // one shown is still the first in key order.
    QTest::newRow("OR, volume or author") << 1 << false << Criteria{{"E_author_name", "cordelia"}, {"E_volume", "1"}}
                                          << "where 1 <> 1 or volume = '1' or author_name like '%cordelia%'"
                                          << "5"
                                          << "The golden nib";
    // The apostrophe is doubled in the logged literal, so the line is valid SQL.
    QTest::newRow("AND, apostrophe in title")
        << 0 << false << Criteria{{"M_title", "grandfather's"}} << "where 1 = 1 AND title like '%grandfather''s%'"
        << "2"
        << "My grandfather's inkwell";
    QTest::newRow("AND, category and date") << 0 << false << Criteria{{"E_date", "February"}, {"E_category", "Ink"}}
                                            << "where 1 = 1 AND category like '%Ink%' AND date like '%February%'"
                                            << "1"
                                            << "Iron gall ink: 100% safe?";
    // Given in mixed order on purpose. The clause runs year, part, periodicity, page, notes, and
    // all five conditions hold for one article.
    QTest::newRow("AND, year, part, page, periodicity, notes")
        << 0 << false
        << Criteria{{"M_notes", "drawings"},
                    {"E_page", "7"},
                    {"E_periodicity", "month"},
                    {"E_part", "1"},
                    {"E_year", "1950"}}
        << "where 1 = 1 AND year = '1950' AND part = '1' AND periodicity like '%month%' AND page = '7' AND notes "
           "like '%drawings%'"
        << "1"
        << "My grandfather's inkwell";
    // The doubled quote keeps the rest of the text inside the literal, where it is searched for
    // and finds nothing. Had it ended the literal, "or 1=1" would have brought all six articles.
    QTest::newRow("AND, quote breaking out of the literal")
        << 0 << false << Criteria{{"M_title", "' or 1=1 --"}} << "where 1 = 1 AND title like '%'' or 1=1 --%'"
        << "0"
        << "";
    // The whole text is one value compared with volume; executes checks at its end that the view
    // still exists.
    QTest::newRow("AND, a second statement") << 0 << false << Criteria{{"E_volume", "1; drop view v_qm_idx"}}
                                             << "where 1 = 1 AND volume = '1; drop view v_qm_idx'"
                                             << "0"
                                             << "";
    // A single blank counts as a criterion, unlike an empty box, and so finds nothing.
    QTest::newRow("AND, one blank in volume")
        << 0 << false << Criteria{{"E_volume", " "}} << "where 1 = 1 AND volume = ' '"
        << "0"
        << "";
    // The é takes two bytes in UTF-8, so the row tests the encoding of the log as well as a long
    // line.
    const QString longNotes = "See\n" + QString(10000, QChar(0x00E9));
    QTest::newRow("AND, two-line notes with 10,000 characters")
        << 0 << false << Criteria{{"M_notes", longNotes}} << "where 1 = 1 AND notes like '%" + longNotes + "%'"
        << "0"
        << "";
}

void TestQueryWindow::executes()
{
    QFETCH(int, toggles);
    QFETCH(bool, byPopup);
    QFETCH(Criteria, criteria);
    QFETCH(QString, logged);
    QFETCH(QString, count);
    QFETCH(QString, firstTitle);

    QM_CLICK(w, "Btn_EntQry");
    QVERIFY(!btn("Btn_Browse")->isEnabled());
    for (int i = 0; i < toggles; ++i)
        if (byPopup)
            QM_TRIGGER(w, "Qry_Operator");
        else
            QM_CLICK(w, "SB_or_and");
    // The three displays agree with the operator in force.
    const bool orInForce = toggles % 2 == 1;
    QCOMPARE(c<QToolButton>("SB_or_and")->text(), orInForce ? "OR" : "AND");
    QCOMPARE(c<QLineEdit>("E_operator2use")->text(), orInForce ? "OR" : "AND");
    QCOMPARE(w->Qry_Operator->text(), orInForce ? "Query   (AND)" : "Query   (OR)");
    // The connective is upper case until the first switch and lower case from then on, even when
    // it is AND again: 0 switches give " AND ", 2 give " and ". The log shows the difference.
    QCOMPARE(w->queryOperator().connective(), orInForce ? " or " : toggles ? " and " : " AND ");

    for (const auto& [name, text] : criteria)
        setCriterion(name, text);
    QM_CLICK(w, "Btn_ExecQry");

    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 3);
    // The date line at index 0 is not compared here; logAfterTwoExecutions checks its form.
    QCOMPARE(lines[1], "Select count(*) as linhas from v_qm_idx " + logged);
    QCOMPARE(lines[2], "Select * from v_qm_idx " + logged);
    QCOMPARE(c<QLineEdit>("DBE_records_found")->text(), count);
    // The number shown and the rows held come from two separate statements, which must agree.
    QCOMPARE(QString::number(w->Sqlite3DS_v_qm_idx->rowCount()), count);
    QCOMPARE(c<QPlainTextEdit>("DBM_title")->toPlainText(), firstTitle);
    for (const auto& row : w->fieldRows()) {
        QVERIFY(!row.data->isHidden());
        QVERIFY(row.criteria->isHidden());
    }
    QVERIFY(btn("Btn_Browse")->isEnabled());
    QVERIFY(!c<QWidget>("L_records_found")->isHidden() && !c<QWidget>("DBE_records_found")->isHidden());
    // The criteria keep their text while hidden (the Issue in its normalised form).
    for (const auto& [name, text] : criteria) {
        if (name == "E_issue")
            QCOMPARE(c<QLineEdit>("E_issue")->text(), text.trimmed());
        else if (auto* e = w->client()->findChild<QLineEdit*>(name))
            QCOMPARE(e->text(), text);
    }

    auto* msg = c<QLineEdit>("E_messages");
    // A number box holding no number says why it finds nothing.
    static const QHash<QString, QString> notes{
        {"AND, a second statement", "Volume: \"1; drop view v_qm_idx\" is not a number; it is compared as text"},
        {"AND, one blank in volume", "Volume: \" \" is not a number; it is compared as text"}};
    // Found by the name of the table row. Rows without an entry get an empty text and go on to the
    // general message, or to none.
    if (const QString note = notes.value(QTest::currentDataTag()); !note.isEmpty()) {
        QVERIFY(!msg->isHidden());
        QCOMPARE(msg->text(), note);
    } else if (count == "0") {
        QVERIFY(!msg->isHidden());
        QCOMPARE(msg->text(), kNoMatch);
        // Ends at x 360, short of Btn_Close at 388.
        QCOMPARE(msg->geometry(), QRect(10, btn("Btn_Close")->y() + 2, 350, 28));
    } else {
        QVERIFY(msg->isHidden());
    }
    // Asked of the database itself after every row, so a criterion that had run as SQL would be
    // noticed even with the right count on the screen.
    QCOMPARE(fixture::scalar(m_db, "select count(*) from qm_idx"), "6");
    QCOMPARE(fixture::scalar(m_db, "select count(*) from sqlite_master where name = 'v_qm_idx'"), "1");
}

// Btn_ExecQry does not need Btn_EntQry before it: untouched boxes give no criteria, and AND then
// brings every article.
void TestQueryWindow::executesWithoutEntering()
{
    QM_CLICK(w, "Btn_ExecQry");
    QCOMPARE(c<QLineEdit>("DBE_records_found")->text(), "6");
    QCOMPARE(w->Sqlite3DS_v_qm_idx->rowCount(), 6);
    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[1], "Select count(*) as linhas from v_qm_idx where 1 = 1 ");
    QCOMPARE(lines[2], "Select * from v_qm_idx where 1 = 1 ");

    // The same criteria again, under the operator now in force.
    QM_CLICK(w, "SB_or_and");
    QM_CLICK(w, "Btn_ExecQry");
    // Still no criteria, so switching to OR leaves 1 <> 1 and nothing is found.
    QCOMPARE(c<QLineEdit>("DBE_records_found")->text(), "0");
    QCOMPARE(c<QLineEdit>("E_messages")->text(), kNoMatch);
    expectOneRowLayout();
}

void TestQueryWindow::entryEmptiesAndHidesMessage()
{
    // OR without criteria finds nothing, which puts a message on the line for the entry to hide.
    QM_CLICK(w, "SB_or_and");
    QM_CLICK(w, "Btn_ExecQry");
    QVERIFY(!c<QWidget>("E_messages")->isHidden());

    QM_CLICK(w, "Btn_EntQry");
    // Has to be looked at straight after the click, because the live count soon shows its own text
    // on this line.
    QVERIFY(c<QWidget>("E_messages")->isHidden());
    QTRY_VERIFY(c<QWidget>("E_volume")->hasFocus()); // ready for the first criterion
    QVERIFY(!w->Sqlite3DS_v_qm_idx->active());
    QVERIFY(!w->Sqlite3DS_v_qm_idx_count->active());
    QCOMPARE(c<QLineEdit>("DBE_records_found")->text(), "");
    QCOMPARE(c<QLineEdit>("DBE_volume")->text(), "");
    for (const auto& row : w->fieldRows()) {
        QVERIFY(!row.label->isHidden());
        QVERIFY(row.data->isHidden());
        QVERIFY(!row.criteria->isHidden());
        // The criteria control takes the place of its data control. The height is compared for the
        // memos only, so a one-line box may differ in it.
        const QRect d = row.data->geometry(), k = row.criteria->geometry();
        QCOMPARE(k.topLeft(), d.topLeft());
        QCOMPARE(k.width(), d.width());
        if (qobject_cast<QPlainTextEdit*>(row.criteria))
            QCOMPARE(k.height(), d.height());
    }

    // Entering again empties the criteria again.
    setCriterion("E_volume", "2");
    setCriterion("M_title", "nib");
    QM_CLICK(w, "Btn_EntQry");
    QCOMPARE(c<QLineEdit>("E_volume")->text(), "");
    QCOMPARE(c<QPlainTextEdit>("M_title")->toPlainText(), "");
    QVERIFY(!btn("Btn_Browse")->isEnabled());
}

// Runs one query and switches between grid and form, first by the button and then by the menu, to
// show that both present the same record set with the same current article.
void TestQueryWindow::browseAndBack()
{
    QM_CLICK(w, "Btn_EntQry");
    setCriterion("E_volume", "2");
    QM_CLICK(w, "Btn_ExecQry");
    QCOMPARE(c<QLineEdit>("DBE_records_found")->text(), "3");

    auto* grid = c<qm::DBGrid>("DBG_manyrows");
    auto* nav = c<qm::DBNavigator>("DBN_qm_idx_query");
    QM_CLICK(w, "Btn_Browse");
    expectGridLayout();
    QVERIFY(grid->hasFocus());
    QCOMPARE(grid->model()->rowCount(), 3);
    QCOMPARE(grid->model()->columnCount(), 11);
    const QStringList titles{"VOLUME",   "ISSUE",       "PAGE",  "YEAR", "DATE", "AUTHOR NAME",
                             "CATEGORY", "PERIODICITY", "TITLE", "PART", "NOTES"};
    // Matched with the titles by position. They add up to 1430, more than the grid's 1190, so the
    // last columns are reached by scrolling.
    const QList<int> widths{75, 60, 55, 55, 120, 200, 200, 200, 200, 65, 200};
    for (int i = 0; i < 11; ++i) {
        QCOMPARE(grid->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(), titles[i]);
        QCOMPARE(grid->columnWidth(i), widths[i]);
    }
    QVERIFY(grid->editTriggers() == QAbstractItemView::NoEditTriggers);

    // The navigator moves the one current article under both presentations.
    nav->click(qm::DBNavigator::Next);
    // Row 1 is the second of the three articles of volume 2, "Steam-bent quills", which the form
    // must show after the switch.
    QCOMPARE(grid->currentIndex().row(), 1);
    QM_CLICK(w, "Btn_Browse");
    expectOneRowLayout();
    QCOMPARE(c<QPlainTextEdit>("DBM_title")->toPlainText(), "Steam-bent quills");

    // The popup menu does the same and keeps the button in step.
    QM_TRIGGER(w, "MI_Close");
    expectGridLayout();
    QM_TRIGGER(w, "MI_Close");
    expectOneRowLayout();
    QCOMPARE(c<QLineEdit>("DBE_records_found")->text(), "3");
}

void TestQueryWindow::popupDuringEntry()
{
    QM_CLICK(w, "Btn_EntQry");
    setCriterion("E_category", "pens");
    // The menu item works during entry although Btn_Browse is disabled, so the layout can change
    // while criteria are being typed.
    QM_TRIGGER(w, "MI_Close");
    QCOMPARE(btn("Btn_Browse")->text(), "to For&m");
    QCOMPARE(c<QWidget>("DBG_manyrows")->geometry(), QRect(5, 75, 1190, 600));
    QVERIFY(!c<QWidget>("E_category")->isHidden()); // criteria untouched by the grid layout
    QVERIFY(!w->Sqlite3DS_v_qm_idx->active());
    QVERIFY(!btn("Btn_Browse")->isEnabled());

    QM_TRIGGER(w, "MI_Close");
    expectOneRowLayout();
    // Entry goes on: the criteria lie over the data controls.
    for (const auto& row : w->fieldRows()) {
        QVERIFY(!row.criteria->isHidden());
        QCOMPARE(row.criteria->pos(), row.data->pos());
        // childAt gives the topmost widget at that point. For a memo this can be its inner
        // viewport, so a child of the criteria control is accepted too.
        QVERIFY(w->client()->childAt(row.criteria->geometry().center()) == row.criteria
                || row.criteria->isAncestorOf(w->client()->childAt(row.criteria->geometry().center())));
    }
    QCOMPARE(c<QLineEdit>("E_category")->text(), "pens");
    QM_CLICK(w, "Btn_ExecQry");
    // The text typed before the two layout changes is still the one that runs.
    QCOMPARE(c<QLineEdit>("DBE_records_found")->text(), "2");
}

void TestQueryWindow::hideAndShowDuringEntry()
{
    QM_CLICK(w, "Btn_EntQry");
    setCriterion("E_volume", "1");
    QM_CLICK(w, "Btn_Close");
    QVERIFY(w->isHidden());
    QVERIFY(!w->Sqlite3DS_v_qm_idx->active()); // hiding leaves the record sets as they are

    w->showWindow();
    // Showing the window opens the first view again even though entry was never finished. The
    // window then holds six articles while the criteria, with their text, still lie over the data
    // controls.
    QVERIFY(w->Sqlite3DS_v_qm_idx->active());
    QCOMPARE(w->Sqlite3DS_v_qm_idx->rowCount(), 6);
    QCOMPARE(c<QLineEdit>("DBE_records_found")->text(), "6");
    QCOMPARE(c<QLineEdit>("E_messages")->text(), kAllShown);
    QVERIFY(!c<QWidget>("E_volume")->isHidden());
    QCOMPARE(c<QLineEdit>("E_volume")->text(), "1");
    QVERIFY(!btn("Btn_Browse")->isEnabled());
    QVERIFY(!c<QWidget>("DBE_volume")->isHidden()); // under the criteria control

    QM_CLICK(w, "Btn_ExecQry");
    // The kept criterion runs as it stands: volume 1 has three articles.
    QCOMPARE(c<QLineEdit>("DBE_records_found")->text(), "3");
    QVERIFY(c<QWidget>("E_volume")->isHidden());
}

void TestQueryWindow::logAfterTwoExecutions()
{
    {
        // The block closes the file before the window writes to it. The line must survive, so the
        // log has to be extended and not started anew.
        QFile f("SQL_Queries_QM.log");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("earlier line\r\n");
    }
    QM_CLICK(w, "Btn_EntQry");
    setCriterion("E_volume", "12");
    QM_CLICK(w, "Btn_ExecQry");
    QM_CLICK(w, "SB_or_and");
    setCriterion("E_issue", "7OR8"); // hidden, but kept and used again
    // The two blanks between the words come out as one in the logged clause.
    setCriterion("M_title", "it's  two");
    QM_CLICK(w, "Btn_ExecQry");

    const QStringList lines = logLines();
    // The earlier line and two executions of three lines each.
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines[0], "earlier line");
    // Asks for two parts divided by a blank, then two blanks and 64 pairs of "-*". The format of
    // the date itself is left open.
    const QRegularExpression dateLine("^\\S.* \\S.*  (-\\*){64}$");
    QVERIFY2(dateLine.match(lines[1]).hasMatch(), qPrintable(lines[1]));
    QVERIFY2(dateLine.match(lines[4]).hasMatch(), qPrintable(lines[4]));
    QCOMPARE(lines[2], "Select count(*) as linhas from v_qm_idx where 1 = 1 AND volume = '12'");
    QCOMPARE(lines[3], "Select * from v_qm_idx where 1 = 1 AND volume = '12'");
    // 7OR8 becomes two comparisons within parentheses, so they stay one term whatever operator
    // joins the boxes.
    QCOMPARE(lines[5],
             "Select count(*) as linhas from v_qm_idx where 1 <> 1 or volume = '12' or (issue = '7' or "
             "issue = '8') or title like '%it''s two%'");
    QCOMPARE(lines[6],
             "Select * from v_qm_idx where 1 <> 1 or volume = '12' or (issue = '7' or issue = '8') "
             "or title like '%it''s two%'");
}

// A log that cannot be opened stops the execution before any statement runs, with the criteria
// still open, so the same button can be pressed again once the cause is gone.
void TestQueryWindow::unwritableLog()
{
    QM_CLICK(w, "Btn_EntQry");
    setCriterion("E_volume", "2");
    QVERIFY(QDir().mkdir("SQL_Queries_QM.log")); // a folder cannot be opened as the log
    QM_CLICK(w, "Btn_ExecQry");

    QCOMPARE(m_dialogs->errors.size(), 1);
    QVERIFY2(m_dialogs->errors[0].contains("SQL_Queries_QM.log"), qPrintable(m_dialogs->errors[0]));
    m_dialogs->errors.clear();
    // Stopped at the opening: still waiting, nothing run, entry state kept.
    QCOMPARE(c<QLineEdit>("E_messages")->text(), "Please wait...");
    QVERIFY(!c<QWidget>("E_messages")->isHidden());
    QVERIFY(!w->Sqlite3DS_v_qm_idx->active());
    QVERIFY(!c<QWidget>("E_volume")->isHidden());
    QVERIFY(!btn("Btn_Browse")->isEnabled());

    // rmdir removes an empty folder only, so its success also shows that nothing was put inside.
    QVERIFY(QDir().rmdir("SQL_Queries_QM.log"));
    QM_CLICK(w, "Btn_ExecQry");
    QCOMPARE(c<QLineEdit>("DBE_records_found")->text(), "3");
    QCOMPARE(logLines().size(), 3);
}

void TestQueryWindow::databaseFailure_data()
{
    QTest::addColumn<bool>("unreadable");
    QTest::newRow("missing view") << false;
    QTest::newRow("unreadable database") << true;
}

void TestQueryWindow::databaseFailure()
{
    QFETCH(bool, unreadable);
    QByteArray goodFile;
    {
        // The whole file is kept in memory, so that the unreadable case can be repaired byte for
        // byte at the end.
        QFile f(m_db);
        QVERIFY(f.open(QIODevice::ReadOnly));
        goodFile = f.readAll();
    }
    // Rewritten in place: the record sets keep their connections to the file.
    auto rewrite = [&](const QByteArray& bytes) {
        QFile f(m_db);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };

    QM_CLICK(w, "Btn_EntQry");
    setCriterion("E_volume", "2");
    // Two depths of failure: without the view the file is still a valid database and only the
    // statements fail, while 8192 bytes of x leave nothing that SQLite can read.
    if (unreadable)
        rewrite(QByteArray(8192, 'x'));
    else
        fixture::exec(m_db, "drop view v_qm_idx");
    QM_CLICK(w, "Btn_ExecQry");

    // One dialog, not one for each of the two statements: the first failure ends the run.
    QCOMPARE(m_dialogs->errors.size(), 1);
    // The name looked for is also the beginning of Sqlite3DS_v_qm_idx_count, so a report about
    // either record set passes.
    QVERIFY2(m_dialogs->errors[0].contains("Sqlite3DS_v_qm_idx"), qPrintable(m_dialogs->errors[0]));
    m_dialogs->errors.clear();
    // Both statements are in the log although the run failed, so they can be looked up there.
    QCOMPARE(logLines().size(), 3);
    // Unlike a log that cannot be opened, a failing database does end the entry: the data controls
    // are back, empty, and the criteria are hidden.
    for (const auto& row : w->fieldRows()) {
        QVERIFY(!row.data->isHidden());
        QVERIFY(row.criteria->isHidden());
    }
    QVERIFY(!w->Sqlite3DS_v_qm_idx->active());
    QVERIFY(!w->Sqlite3DS_v_qm_idx_count->active());
    QCOMPARE(c<QLineEdit>("DBE_records_found")->text(), "");
    // Without results there is nothing to browse, so the button stays off until a run succeeds.
    QVERIFY(!btn("Btn_Browse")->isEnabled());

    // Showing the window again reports it too.
    QM_CLICK(w, "Btn_Close");
    w->showWindow();
    // The first view fails in the same way and reports once as well.
    QCOMPARE(m_dialogs->errors.size(), 1);
    m_dialogs->errors.clear();

    // Repaired, the same criteria run again.
    if (unreadable)
        rewrite(goodFile);
    else
        fixture::exec(m_db,
                      "create view v_qm_idx as select q.pk_qm_idx, q.volume, q.issue, d.year, d.date, q.page,"
                      " c.category, q.part, a.author_name, q.title, q.notes, d.periodicity from qm_idx q"
                      " left join authors a on a.pk_authors = q.cod_author"
                      " left join categories c on c.pk_categories = q.cod_category"
                      " left join cross_issue_date d on d.volume = q.volume and d.issue = q.issue");
    QM_CLICK(w, "Btn_ExecQry");
    QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
    // Volume 2 was typed before the failure and never again; its three articles show that the
    // hidden box kept it.
    QCOMPARE(c<QLineEdit>("DBE_records_found")->text(), "3");
    QVERIFY(btn("Btn_Browse")->isEnabled());
}

// Shows the window with a bad and then a good font size in the settings file. The layout is
// computed from the font, so the font must be in place before the controls are positioned.
void TestQueryWindow::savedFontBeforeLayout()
{
    // Hides the window in its grid presentation, so that the later check of a hidden grid shows
    // the return to the form.
    QM_CLICK(w, "Btn_Browse");
    QM_CLICK(w, "Btn_Close");

    const QString iniPath = qm::settingsFilePath();
    QVERIFY(!QFile::exists(iniPath));
    // A failed check returns from the test at once; the guard removes the settings file in that
    // case too.
    const auto removeIni = qScopeGuard([&] { QFile::remove(iniPath); });
    auto writeSettings = [&](const QString& fontSize) {
        // Both files are closed, and so flushed, when the lambda returns, before showWindow reads
        // the settings.
        QFile marker("QM_Indexes.ini");
        QVERIFY(marker.open(QIODevice::WriteOnly));
        QFile ini(iniPath);
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[Settings]\nFont=DejaVu Sans\nFontSize=" + fontSize.toUtf8() + "\n");
    };

    // A bad size is the default size, without a dialog; the show goes on to its end.
    writeSettings("big");
    w->showWindow();
    QVERIFY2(m_dialogs->errors.isEmpty(), qPrintable(m_dialogs->errors.join('\n')));
    QCOMPARE(c<QLineEdit>("DBE_records_found")->text(), "6");
    QCOMPARE(c<QLineEdit>("E_volume")->font().pointSize(), QApplication::font().pointSize());

    QM_CLICK(w, "Btn_Close");
    writeSettings("14");
    w->showWindow();
    QVERIFY(m_dialogs->errors.isEmpty());
    QCOMPARE(c<QLineEdit>("E_volume")->font().pointSize(), 14);
    // The one-row layout, grown with the font.
    QVERIFY(w->scale() > 1.2);
    // The limit of 1.2 above rules out a scale of 1, at which the positions below would be those
    // of the ordinary layout.
    QCOMPARE(w->scale(), qm::fontScale(c<QLineEdit>("E_volume")->font()));
    QVERIFY(c<QWidget>("DBG_manyrows")->isHidden());
    QCOMPARE(c<QWidget>("DBN_qm_idx_query")->pos(), QPoint(w->scaled(96), w->scaled(460)));
    // Width and height are differences between scaled edges, not scaled lengths. If scaled rounds
    // to the nearest, a scale of 1.3 turns 14 into 18 and 42 into 55, a height of 37, while 28
    // scaled on its own would give 36.
    QCOMPARE(c<QWidget>("DBE_volume")->geometry(),
             QRect(w->scaled(96), w->scaled(14), w->scaled(176) - w->scaled(96), w->scaled(42) - w->scaled(14)));
    // The button keeps its distance from the bottom: 600 - 520 = 80 at scale 1.
    QCOMPARE(btn("Btn_Close")->y(), w->windowHeight() - w->scaled(80));
}

void TestQueryWindow::debugMessages()
{
    show_mess = true;
    QM_CLICK(w, "Btn_EntQry");
    setCriterion("E_issue", "12A");
    QM_CLICK(w, "Btn_ExecQry");
    setCriterion("E_issue", "Not Null");
    QM_CLICK(w, "Btn_ExecQry");
    // Switched off before the comparison, because a failed QCOMPARE returns at once and would
    // leave the global on for the tests that follow.
    show_mess = false;
    // The refused character is reported as a small a although 12A was typed: the Issue text is put
    // into lower case before it is examined.
    QCOMPARE(m_dialogs->messages,
             (QStringList{"Unacceptable character in the Issue condition: a", "Parsed: ", "Parsed:    "}));
    // Both words get a blank on either side and the typed blank remains, which makes three blanks
    // between them.
    QCOMPARE(c<QLineEdit>("E_issue")->text(), " not   null ");
}

void TestQueryWindow::clicksIgnoredWhileBusy()
{
    QM_CLICK(w, "Btn_EntQry");
    setCriterion("E_volume", "1");
    // Clicks waiting in the event queue arrive while the execution lets events run.
    QMetaObject::invokeMethod(btn("Btn_EntQry"), "click", Qt::QueuedConnection);
    QMetaObject::invokeMethod(c<QToolButton>("SB_or_and"), "click", Qt::QueuedConnection);
    QMetaObject::invokeMethod(btn("Btn_Close"), "click", Qt::QueuedConnection);
    QM_CLICK(w, "Btn_ExecQry");
    // The checks from here on answer the three queued clicks: entering again would have closed the
    // results and emptied the volume, the switch would have set OR, and closing would have hidden
    // the window.
    QCOMPARE(c<QLineEdit>("DBE_records_found")->text(), "3");
    QVERIFY(c<QWidget>("E_volume")->isHidden());
    QCOMPARE(c<QLineEdit>("E_volume")->text(), "1");
    QCOMPARE(w->queryOperator().connective(), " AND ");
    QVERIFY(!w->isHidden());
    // Lets anything still queued run, to show that the clicks were dropped and not merely put off.
    QCoreApplication::processEvents();
    QCOMPARE(c<QLineEdit>("DBE_records_found")->text(), "3");
}

// Each row types a condition into one number box. The expected count is not written down but taken
// from byHand, run on the same database, so it follows the sample rows; logged fixes how the
// condition is spelled in SQL.
void TestQueryWindow::ranges_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("logged"); // the term as the log shows it
    QTest::addColumn<QString>("byHand"); // the same condition written in SQL

    QTest::newRow("issue between") << "E_issue"
                                   << "Between 2 And 3"
                                   << "(issue between '2' and '3')"
                                   << "issue >= 2 and issue <= 3";
    // The keyword is found without blanks around it.
    QTest::newRow("issue or, run together") << "E_issue"
                                            << "1OR4"
                                            << "(issue = '1' or issue = '4')"
                                            << "issue in (1, 4)";
    QTest::newRow("issue greater") << "E_issue"
                                   << "> 2"
                                   << "(issue > '2')"
                                   << "issue > 2";
    // The bounds belong to the range, so 2 and 5 themselves are left out.
    QTest::newRow("volume not between") << "E_volume"
                                        << "not between 2 and 5"
                                        << "(volume not between '2' and '5')"
                                        << "volume < 2 or volume > 5";
    // The condition also allows 1949 and 1960, but the sample has articles only in 1950 of these
    // years, so byHand can name that year alone.
    QTest::newRow("year between, or") << "E_year"
                                      << "between 1949 and 1950 or 1960"
                                      << "(year between '1949' and '1950' or year = '1960')"
                                      << "year = 1950";
    // Articles without a part are not found, since comparing null gives null in SQL. That leaves
    // part 2 in the sample.
    QTest::newRow("part not equal") << "E_part"
                                    << "<> 1"
                                    << "(part <> '1')"
                                    << "part = 2";
    // After "in", blanks are enough to divide the numbers. Nothing is on page 40, so byHand leaves
    // it out.
    QTest::newRow("page in") << "E_page"
                             << "in 3 7 9 40"
                             << "(page in ('3', '7', '9', '40'))"
                             << "page in (3, 7, 9)";
    // Page 2 is found although it is not above 4, because "and" is applied before "or". Read as
    // above 4 and (below 10 or 2), the condition would lose it.
    QTest::newRow("page and binds tighter") << "E_page"
                                            << "> 4 and < 10 or 2"
                                            << "(page > '4' and page < '10' or page = '2')"
                                            << "(page > 4 and page < 10) or page = 2";
    QTest::newRow("part null") << "E_part"
                               << "Null"
                               << "(part is null)"
                               << "part is null";
    QTest::newRow("issue at least") << "E_issue"
                                    << ">=3"
                                    << "(issue >= '3')"
                                    << "issue >= 3";
    QTest::newRow("volume at most") << "E_volume"
                                    << "<=1"
                                    << "(volume <= '1')"
                                    << "volume <= 1";
    // The hyphen makes a range with both ends included, not a subtraction.
    QTest::newRow("page hyphen range") << "E_page"
                                       << "3-9"
                                       << "(page between '3' and '9')"
                                       << "page between 3 and 9";
    QTest::newRow("year range") << "E_year"
                                << "1950-1951"
                                        << "(year between '1950' and '1951')"
                                        << "year between 1950 and 1951";
    QTest::newRow("issue to range") << "E_issue"
                                    << "2 to 3"
                                    << "(issue between '2' and '3')"
                                    << "issue in (2, 3)";
    QTest::newRow("page comma list") << "E_page"
                                     << "5,7,12"
                                     << "(page in ('5', '7', '12'))"
                                     << "page in (5, 7, 12)";
    // Here "and" closes a list and joins no conditions, so the result is one "in" with three
    // numbers. Issue 3 is the only other issue in the sample.
    QTest::newRow("issue list with and") << "E_issue"
                                         << "1, 2 and 4"
                                         << "(issue in ('1', '2', '4'))"
                                         << "issue <> 3";
}

void TestQueryWindow::ranges()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, logged);
    QFETCH(QString, byHand);

    QM_CLICK(w, "Btn_EntQry");
    QM_TYPE(w, box, text);
    QM_CLICK(w, "Btn_ExecQry");
    // A condition that could not be understood would leave a message here and run nothing.
    QVERIFY(m_dialogs->messages.isEmpty());
    const QString expected = fixture::scalar(m_db, "select count(*) from v_qm_idx where " + byHand);
    QCOMPARE(c<QLineEdit>("DBE_records_found")->text(), expected);
    QCOMPARE(QString::number(w->Sqlite3DS_v_qm_idx->rowCount()), expected);
    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 3);
    // The parentheses keep an "or" typed in the box from mixing with the criteria before and after
    // it.
    QCOMPARE(lines[1], "Select count(*) as linhas from v_qm_idx where 1 = 1 AND " + logged);
    QCOMPARE(lines[2], "Select * from v_qm_idx where 1 = 1 AND " + logged);
}

// Text in a number box that is neither a number nor a condition is compared as
// it always was (and finds nothing), but the message line says why.
void TestQueryWindow::notANumberSaid()
{
    auto* msg = c<QLineEdit>("E_messages");
    QM_CLICK(w, "Btn_EntQry");
    QM_TYPE(w, "E_volume", "abc");
    // During entry the live count and the note share the line, and the count arrives only after a
    // pause, so the test has to wait for it.
    QTRY_COMPARE(msg->text(), "0 articles match. Volume: \"abc\" is not a number; it is compared as text");
    QM_CLICK(w, "Btn_ExecQry");
    QVERIFY(m_dialogs->messages.isEmpty());
    QCOMPARE(c<QLineEdit>("DBE_records_found")->text(), "0");
    QCOMPARE(logLines()[2], "Select * from v_qm_idx where 1 = 1 AND volume = 'abc'");
    QVERIFY(!msg->isHidden());
    QCOMPARE(msg->text(), "Volume: \"abc\" is not a number; it is compared as text");
    QCOMPARE(msg->toolTip(), msg->text());

    // Two boxes under OR: both named; the Issue box as its rewriting left it.
    QM_CLICK(w, "Btn_EntQry");
    QM_CLICK(w, "SB_or_and");
    QM_TYPE(w, "E_volume", "1");
    QM_TYPE(w, "E_issue", "12A");
    QM_TYPE(w, "E_page", "3.5");
    QM_CLICK(w, "Btn_ExecQry");
    // All three articles come from volume 1. The two texts that are no numbers match nothing,
    // which under OR takes nothing away.
    QCOMPARE(c<QLineEdit>("DBE_records_found")->text(), "3");
    QCOMPARE(msg->text(), "Issue: \"12a\" is not a number; it is compared as text; "
                          "Page: \"3.5\" is not a number; it is compared as text");
    // Two notes make a long text, and the line must still not run under the button.
    QVERIFY(!msg->geometry().intersects(btn("Btn_Close")->geometry()));

    // A number or a condition says nothing.
    QM_CLICK(w, "Btn_EntQry");
    QM_TYPE(w, "E_volume", "1");
    QM_CLICK(w, "Btn_ExecQry");
    QVERIFY(msg->isHidden());
}

void TestQueryWindow::malformedNotRun_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("named");
    // The second number of the range is missing.
    QTest::newRow("issue, half a between") << "E_issue"
                                           << "between 3"
                                           << "Issue";
    QTest::newRow("year, sign and word") << "E_year"
                                         << "< and"
                                         << "Year";
    // Two bare numbers could mean a list or a slip, so they are refused; with "in" before them, as
    // in ranges, they are a list.
    QTest::newRow("page, two numbers") << "E_page"
                                       << "7 8"
                                       << "Page";
}

void TestQueryWindow::malformedNotRun()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, named);

    QM_CLICK(w, "Btn_EntQry");
    // A good criterion beside the bad one: the query is refused as a whole and not run with the
    // bad term left out.
    QM_TYPE(w, "E_volume", "2");
    QM_TYPE(w, box, text);
    QM_CLICK(w, "Btn_ExecQry");

    QCOMPARE(m_dialogs->messages.size(), 1);
    const QString message = m_dialogs->messages[0];
    // The message must name the box, quote the text typed and give an example of a correct
    // condition.
    QVERIFY2(message.contains(named) && message.contains('"' + text + '"') && message.contains("between 100 and 120"),
             qPrintable(message));
    // Nothing run or logged; the criteria stay for correction.
    QVERIFY(!QFile::exists("SQL_Queries_QM.log"));
    QVERIFY(!w->Sqlite3DS_v_qm_idx->active());
    QVERIFY(!c<QWidget>(qPrintable(box))->isHidden());
    QCOMPARE(c<QLineEdit>("E_volume")->text(), "2");
    // Compared with its blanks reduced, since reading the condition can leave extra blanks around
    // its keywords.
    QVERIFY(c<QLineEdit>(qPrintable(box))->text().simplified() == text);
    QVERIFY(!btn("Btn_Browse")->isEnabled());

    // Corrected, it runs.
    QM_TYPE(w, box, "");
    QM_CLICK(w, "Btn_ExecQry");
    // The emptied box no longer counts, and volume 2 alone gives its three articles.
    QCOMPARE(c<QLineEdit>("DBE_records_found")->text(), "3");
    QCOMPARE(logLines().size(), 3);
}

void TestQueryWindow::tooLongForTheEngine()
{
    // Past the engine's pattern length: the refusal names the box and the limit, in the program's words.
    QM_CLICK(w, "Btn_EntQry");
    // 10,000 characters more than SQLite accepts by default in a LIKE pattern, which is 50,000
    // bytes.
    setCriterion("M_title", QString(60000, QLatin1Char('x')));
    QM_CLICK(w, "Btn_ExecQry");
    QCOMPARE(m_dialogs->errors.size(), 1);
    const QString error = m_dialogs->errors[0];
    // "too complex" is part of SQLite's own wording for this error, so its absence shows that the
    // text was replaced.
    QVERIFY2(error.contains("the Title box") && error.contains("50,000") && !error.contains("too complex"),
             qPrintable(error));
    m_dialogs->errors.clear();
}

void TestQueryWindow::authorVariant()
{
    // "A. Ashdown" (an article of its own) was merged into Agnes Ashdown (articles 1 and 5).
    fixture::exec(m_db, "insert into authors values (4, 'A. Ashdown', NULL)");
    fixture::exec(m_db, "insert into qm_idx values (7, 2, 4, 20, 1, 'Quill knives', NULL, 4, NULL)");
    {
        qm::Connection db(m_db, "test");
        // Author 1 is kept and author 4 becomes a variant of it, so article 7 joins articles 1 and
        // 5. The block closes this connection before the window runs its query.
        qm::variants::merge(db, qm::variants::Kind::Author, 1, 4);
    }
    QM_CLICK(w, "Btn_EntQry");
    QM_TYPE(w, "E_author_name", "a. ashdown");
    QM_CLICK(w, "Btn_ExecQry");
    QCOMPARE(c<QLineEdit>("DBE_records_found")->text(), "3");
    // The text is a known variant of a name, so a comparison with the kept name is added. Without
    // it the three articles, now under Agnes Ashdown, would not be found by "a. ashdown".
    QCOMPARE(logLines().value(1), "Select count(*) as linhas from v_qm_idx where 1 = 1 AND (author_name like "
                                  "'%a. ashdown%' or author_name = 'Agnes Ashdown')");
    // A text that is no variant: today's statement.
    QM_CLICK(w, "Btn_EntQry");
    QM_TYPE(w, "E_author_name", "Ashdown");
    QM_CLICK(w, "Btn_ExecQry");
    QCOMPARE(c<QLineEdit>("DBE_records_found")->text(), "3");
    // Index 4 is the count of the second run, after three lines of the first and its own date
    // line. "Ashdown" is contained in the kept name, so the plain pattern finds the same three.
    QCOMPARE(logLines().value(4), "Select count(*) as linhas from v_qm_idx where 1 = 1 AND author_name like '%Ashdown%'");
}

void TestQueryWindow::ignoreAccents()
{
    fixture::exec(m_db, "insert into authors values (4, 'Hans Müller', NULL)");
    fixture::exec(m_db, "insert into qm_idx values (7, 2, 4, 20, 1, 'Zoë''s INKWELL', NULL, 4, NULL)");
    auto* option = w->findChild<QAction*>("MI_IgnoreAccents");
    QVERIFY(option && option->isCheckable());
    QVERIFY(!option->isChecked()); // off by default: today's statements

    QM_CLICK(w, "Btn_EntQry");
    QM_TYPE(w, "E_author_name", "muller");
    QM_CLICK(w, "Btn_ExecQry");
    // SQLite's LIKE evens out case for ASCII letters only and never drops accents, so "muller"
    // does not match "Müller".
    QCOMPARE(c<QLineEdit>("DBE_records_found")->text(), "0");
    QCOMPARE(logLines().value(1),
             "Select count(*) as linhas from v_qm_idx where 1 = 1 AND author_name like '%muller%'");

    QM_TRIGGER(w, "MI_IgnoreAccents");
    QVERIFY(option->isChecked());
    QM_CLICK(w, "Btn_ExecQry");
    QCOMPARE(c<QLineEdit>("DBE_records_found")->text(), "1");
    QCOMPARE(c<QPlainTextEdit>("DBM_author_name")->toPlainText(), "Hans Müller");
    // The pattern is logged as typed; the folding happens inside the function, which takes the
    // place of LIKE.
    QCOMPARE(logLines().value(4),
             "Select count(*) as linhas from v_qm_idx where 1 = 1 AND qm_fold_like(author_name, '%muller%')");

    // Kept in the settings file: a new window (as at the next start) has it on,
    // and its first connection already knows the folding function.
    m_area.reset();
    m_area = std::make_unique<QMdiArea>();
    m_area->show();
    // Controls and actions have to be looked up again from here on: option was taken from the old
    // window.
    newWindow();
    QVERIFY(w->findChild<QAction*>("MI_IgnoreAccents")->isChecked());
    QM_CLICK(w, "Btn_EntQry");
    QM_TYPE(w, "M_title", "zoe's ink");
    QM_CLICK(w, "Btn_ExecQry");
    QCOMPARE(c<QLineEdit>("DBE_records_found")->text(), "1");
    QCOMPARE(c<QPlainTextEdit>("DBM_title")->toPlainText(), "Zoë's INKWELL");
    QM_TRIGGER(w, "MI_IgnoreAccents");
    QM_CLICK(w, "Btn_ExecQry");
    // INKWELL would match "ink" by LIKE as well; it is the ë that needs the folding, so switching
    // it off loses the article.
    QCOMPARE(c<QLineEdit>("DBE_records_found")->text(), "0");
}

void TestQueryWindow::recentQueriesAfterRestart()
{
    // Looked up anew at every call, because the window is replaced in the middle of the test.
    auto menu = [this] { return w->findChild<QMenu*>("MI_RecentQueries"); };
    QVERIFY(menu() && menu()->actions().isEmpty());

    QM_CLICK(w, "Btn_EntQry");
    QM_TYPE(w, "M_title", "inkwell");
    QM_TYPE(w, "E_volume", "1");
    QM_CLICK(w, "Btn_ExecQry");
    QM_CLICK(w, "Btn_EntQry");
    QM_CLICK(w, "SB_or_and");
    QM_TYPE(w, "E_issue", "Between 3And4");
    QM_TYPE(w, "E_category", "R&D");
    QM_CLICK(w, "Btn_ExecQry");
    const QString orCount = c<QLineEdit>("DBE_records_found")->text();
    // No category contains R&D, so the three articles come from issues 3 and 4.
    QCOMPARE(orCount, "3");
    QM_CLICK(w, "Btn_ExecQry"); // the same query, its Issue text now rewritten: listed once
    QM_CLICK(w, "SB_or_and");   // AND again

    m_area.reset();
    m_area = std::make_unique<QMdiArea>();
    m_area->show();
    newWindow();
    QStringList captions;
    for (QAction* a : menu()->actions())
        captions << a->text();
    // Newest first. The Issue condition is listed in its tidied form, and the & is doubled because
    // a single one would mark a mnemonic in a menu text.
    QCOMPARE(captions, (QStringList{"Issue between 3 and 4 OR Category contains \"R&&D\"",
                                    "Volume is 1 AND Title contains \"inkwell\""}));

    // Chosen (here from the grid): criteria entered as they were, with their
    // operator, in the one-article form; ExecQry runs them.
    QM_TRIGGER(w, "MI_Close");
    // The entries count from 1 at the newest, so this is the OR query.
    QM_TRIGGER(w, "MI_RecentQuery1");
    QVERIFY(c<QWidget>("DBG_manyrows")->isHidden());
    QCOMPARE(w->windowWidth(), 880);
    QCOMPARE(btn("Btn_Browse")->text(), "B&rowse results");
    QVERIFY(!c<QWidget>("E_issue")->isHidden());
    QVERIFY(!w->Sqlite3DS_v_qm_idx->active());
    QCOMPARE(c<QLineEdit>("E_issue")->text(), "between 3 and 4");
    QCOMPARE(c<QLineEdit>("E_category")->text(), "R&D");
    QCOMPARE(c<QLineEdit>("E_volume")->text(), "");
    // AND was in force when the old window went; the chosen query brings its own operator with it.
    QCOMPARE(c<QToolButton>("SB_or_and")->text(), "OR");
    QM_CLICK(w, "Btn_ExecQry");
    QCOMPARE(c<QLineEdit>("DBE_records_found")->text(), orCount);

    // An unreadable entry is skipped.
    QM_CLICK(w, "Btn_Close");
    {
        // QSettings writes its changes when it is destroyed, so the block has to end before
        // showWindow reads the list again.
        QSettings ini(qm::settingsFilePath(), QSettings::IniFormat);
        ini.setValue("RecentQueries/Query1", "{not json");
    }
    w->showWindow();
    // Only the damaged entry is lost; the one after it is still read and moves to the top.
    QCOMPARE(menu()->actions().size(), 1);
    QCOMPARE(menu()->actions()[0]->text(), "Volume is 1 AND Title contains \"inkwell\"");
}

void TestQueryWindow::recentQueriesUnwritable()
{
    // A folder where the settings file should be: it cannot be written.
    const QString file = qm::settingsFilePath();
    // A settings file already there would stand in the way of the folder of the same name.
    QFile::remove(file);
    QVERIFY(QDir().mkpath(file));
    const auto restore = qScopeGuard([file] { QDir(file).removeRecursively(); });
    // Two queries are needed, because one alone could not show that the failure is reported just
    // once.
    for (const char* title : {"inkwell", "steam"}) {
        QM_CLICK(w, "Btn_EntQry");
        QM_TYPE(w, "M_title", title);
        QM_CLICK(w, "Btn_ExecQry");
        // The query runs and is listed for this session all the same.
        QCOMPARE(w->findChild<QAction*>("MI_RecentQuery1")->text(), QStringLiteral("Title contains \"%1\"").arg(title));
    }
    // Said once, not at every query.
    QTRY_COMPARE(m_dialogs->errors.size(), 1);
    QVERIFY2(m_dialogs->errors[0].contains("the recent queries could not be saved"), qPrintable(m_dialogs->errors[0]));
    // Lets the event loop run a little, so that a second report still on its way would be caught.
    QTest::qWait(50);
    QCOMPARE(m_dialogs->errors.size(), 1);
    m_dialogs->errors.clear();
}

// Follows the message line through an entry: each change of a box or of the operator replaces the
// text by the count of the criteria as they now stand, without running the query itself.
void TestQueryWindow::liveCount()
{
    auto* msg = c<QLineEdit>("E_messages");
    QM_CLICK(w, "Btn_EntQry");
    // No criteria: everything.
    QTRY_COMPARE(msg->text(), "6 articles match");
    QVERIFY(!msg->isHidden());
    QM_TYPE(w, "E_volume", "2");
    // From the keystroke on, the previous count is no longer shown.
    QCOMPARE(msg->text(), QStringLiteral("counting\u2026"));
    QTRY_COMPARE(msg->text(), "3 articles match");
    QM_TYPE(w, "M_title", "steam");
    QTRY_COMPARE(msg->text(), "1 article matches");
    // The operator counts too.
    QM_CLICK(w, "SB_or_and");
    // The one article about steam is already among the three of volume 2, so OR adds nothing to
    // them.
    QTRY_COMPARE(msg->text(), "3 articles match");
    QM_CLICK(w, "SB_or_and");
    QTRY_COMPARE(msg->text(), "1 article matches");
    // A text that would be refused says so at once, and no count replaces it.
    QM_TYPE(w, "E_issue", "between 3");
    QVERIFY2(msg->text().contains("\"between 3\""), qPrintable(msg->text()));
    QCOMPARE(msg->toolTip(), msg->text()); // read whole where the line cuts it
    // Longer than the count usually takes, so a number still on its way would have replaced the
    // refusal by now.
    QTest::qWait(400);
    QVERIFY2(msg->text().contains("\"between 3\""), qPrintable(msg->text()));
    QM_TYPE(w, "E_issue", "between 3 and 4");
    QTRY_COMPARE(msg->text(), "1 article matches");

    // Leaving the criteria stops the count: the result's message is not overwritten.
    QM_TYPE(w, "M_title", "");
    // Runs straight after the change of the title, while a count for that change is still due.
    // That count must be given up, or it would show the message line again over the results.
    QM_CLICK(w, "Btn_ExecQry");
    QCOMPARE(c<QLineEdit>("DBE_records_found")->text(), "3");
    QVERIFY(msg->isHidden());
    QTest::qWait(400);
    QVERIFY(msg->isHidden());
    // Counting never logs.
    QCOMPARE(logLines().size(), 3);
}

void TestQueryWindow::liveCountFailsQuietly()
{
    auto* msg = c<QLineEdit>("E_messages");
    QM_CLICK(w, "Btn_EntQry");
    QTRY_COMPARE(msg->text(), "6 articles match");

    // Another program holds the database: no count, and no error.
    const qm::Connection otherConnection(m_db, QStringLiteral("other"));
    sqlite3* other = otherConnection.handle();
    // An exclusive transaction keeps the counting connection from reading.
    QCOMPARE(sqlite3_exec(other, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
    QM_TYPE(w, "E_volume", "2");
    // The line is hidden, so that the earlier "6 articles match" is not taken for the count of the
    // new criteria.
    QTRY_VERIFY(msg->isHidden());
    QVERIFY(m_dialogs->errors.isEmpty() && m_dialogs->messages.isEmpty());
    // Nothing was changed in the transaction; the commit only releases the lock.
    QCOMPARE(sqlite3_exec(other, "commit", nullptr, nullptr, nullptr), SQLITE_OK);
    QM_TYPE(w, "E_volume", "1");
    QTRY_COMPARE(msg->text(), "3 articles match");

    // A missing database (a later start in another folder): no count either.
    const QString elsewhere = m_dir->path() + "/elsewhere";
    QVERIFY(QDir().mkdir(elsewhere));
    // With the current folder changed, QM_idx.db is looked for in the empty folder.
    QDir::setCurrent(elsewhere);
    QM_TYPE(w, "E_volume", "2");
    QTRY_VERIFY(msg->isHidden());
    QVERIFY(!QFile::exists(elsewhere + "/QM_idx.db")); // never created
    // Set back before the last check, which would otherwise return on a failure and leave the
    // tests that follow in the wrong folder.
    QDir::setCurrent(m_dir->path());
    QVERIFY(m_dialogs->errors.isEmpty() && m_dialogs->messages.isEmpty());
}

void TestQueryWindow::enterInCriteriaMemos_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("found");
    QTest::newRow("title, Enter") << "M_title" << "inkwell" << int(Qt::Key_Return) << "2";
    // The keypad's Enter is a key code of its own in Qt and arrives with a keypad modifier, so it
    // needs its own row.
    QTest::newRow("title, keypad Enter") << "M_title" << "nib" << int(Qt::Key_Enter) << "1";
    QTest::newRow("notes, Enter") << "M_notes" << "version" << int(Qt::Key_Return) << "1";
}

void TestQueryWindow::enterInCriteriaMemos()
{
    QFETCH(QString, memo);
    QFETCH(QString, text);
    QFETCH(int, key);
    QFETCH(QString, found);
    QM_CLICK(w, "Btn_EntQry");
    auto* box = w->control<QPlainTextEdit>(memo);
    box->setFocus();
    QTest::keyClicks(box, text);
    // Shift+Enter types a line break where one is wanted.
    QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(box->toPlainText(), text + "\n");
    QVERIFY(!c<QWidget>("E_volume")->isHidden()); // nothing ran
    // Takes the line break out again, so that the query looks for the plain word.
    QTest::keyClick(box, Qt::Key_Backspace);
    // Enter runs the query, as in the one-line boxes, and types nothing.
    QTest::keyClick(box, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QVERIFY(c<QWidget>("E_volume")->isHidden());
    QCOMPARE(box->toPlainText(), text);
    QCOMPARE(c<QLineEdit>("DBE_records_found")->text(), found);
    // The data memo shown keeps Enter as its own key: no query runs from it.
    const QStringList before = logLines();
    // The data memo of the same field, which took the place of the criteria memo once the query
    // had run.
    auto* data = c<QPlainTextEdit>(memo == "M_title" ? "DBM_title" : "DBM_notes");
    data->setFocus();
    QTest::keyClick(data, Qt::Key_Return);
    // An execution would have added three lines, so an unchanged log shows that none took place.
    QCOMPARE(logLines(), before);
    QVERIFY(c<QWidget>("E_volume")->isHidden());
}

void TestQueryWindow::memoTabs()
{
    QM_CLICK(w, "Btn_EntQry");
    auto* title = c<QPlainTextEdit>("M_title");
    title->setFocus();
    QVERIFY(title->hasFocus());
    // Each Tab goes to whatever has the focus by then, so the walk passes on from the title
    // through the following controls. A memo that took Tab as text would hold a tab afterwards.
    for (int i = 0; i < 7; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(title->toPlainText(), "");
    QCOMPARE(c<QPlainTextEdit>("M_notes")->toPlainText(), "");
    title->setFocus();
    QTest::keyClick(title, Qt::Key_Tab);
    QVERIFY(c<QPlainTextEdit>("M_notes")->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(title->hasFocus());
    // Ctrl+Tab types a tab where one is wanted.
    QTest::keyClicks(title, "a");
    QTest::keyClick(title, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClicks(title, "b");
    QCOMPARE(title->toPlainText(), "a\tb");
    QVERIFY(title->hasFocus());

    // Tab walks the whole one-article form, its memos included, typing nothing.
    QM_TYPE(w, "M_title", "");
    QM_CLICK(w, "Btn_ExecQry");
    const auto& rows = w->fieldRows();
    // The form is expected to be walked in the order of fieldRows, the same order that
    // showsFirstArticles expects of the focus chain.
    rows[0].data->setFocus();
    for (std::size_t i = 1; i < rows.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), rows[i].data);
    }
    // The memos passed on the way still hold the first article as it was.
    QCOMPARE(c<QPlainTextEdit>("DBM_title")->toPlainText(), "The golden nib");
    QCOMPARE(c<QPlainTextEdit>("DBM_periodicity")->toPlainText(), "monthly");
}

// With Ctrl, Page Down and Page Up go to the next and the previous article, Home and End to the
// first and the last. They are sent to a one-line box and to a memo, because the two widgets
// handle keys differently.
void TestQueryWindow::formKeys()
{
    auto* title = c<QPlainTextEdit>("DBM_title");
    auto* volume = c<QLineEdit>("DBE_volume");
    volume->setFocus();
    QTest::keyClick(volume, Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(title->toPlainText(), "My grandfather's inkwell");
    title->setFocus();
    // In a text widget Ctrl+End would normally move the cursor to the end of the text; here it has
    // to reach the record set.
    QTest::keyClick(title, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(c<QLineEdit>("DBE_page")->text(), "12");
    QCOMPARE(title->toPlainText(), "Iron gall ink: 100% safe?");
    QTest::keyClick(title, Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(title->toPlainText(), "Steam-bent quills");
    QTest::keyClick(volume, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(title->toPlainText(), "The golden nib");

    // Enter in a one-line criterion runs the query.
    QM_CLICK(w, "Btn_EntQry");
    QM_TYPE(w, "E_volume", "2");
    QTest::keyClick(c<QLineEdit>("E_volume"), Qt::Key_Return);
    QCOMPARE(c<QLineEdit>("DBE_records_found")->text(), "3");
    QVERIFY(c<QWidget>("E_volume")->isHidden());
    QCOMPARE(logLines().size(), 3);
}

// Escape gives up an entry and brings back what was shown before it: first the results of a query,
// then the first view with its message.
void TestQueryWindow::escapeLeavesCriteria()
{
    QM_CLICK(w, "Btn_EntQry");
    QM_TYPE(w, "E_volume", "2");
    QM_CLICK(w, "Btn_ExecQry");

    QM_CLICK(w, "Btn_EntQry");
    QM_TYPE(w, "E_volume", "1");
    QTest::keyClick(c<QLineEdit>("E_volume"), Qt::Key_Escape);
    // Back to the same results, nothing run or logged; ExecQry runs them again.
    QVERIFY(c<QWidget>("E_volume")->isHidden() && !c<QWidget>("DBE_volume")->isHidden());
    QVERIFY(w->Sqlite3DS_v_qm_idx->active());
    QCOMPARE(c<QLineEdit>("DBE_records_found")->text(), "3");
    QCOMPARE(c<QLineEdit>("DBE_volume")->text(), "2");
    QVERIFY(btn("Btn_Browse")->isEnabled());
    QVERIFY(c<QWidget>("E_messages")->isHidden());
    QCOMPARE(logLines().size(), 3);
    // The box is back at the criterion of the results shown, not at the 1 that was given up.
    // Otherwise the next ExecQry would run a query that does not belong to what is on the screen.
    QCOMPARE(c<QLineEdit>("E_volume")->text(), "2");
    QM_CLICK(w, "Btn_ExecQry");
    // The second run adds its three lines; the Escape in between added none.
    QCOMPARE(logLines().size(), 6);
    QCOMPARE(logLines()[5], "Select * from v_qm_idx where 1 = 1 AND volume = '2'");

    // From the first view: its rows and message come back.
    QM_CLICK(w, "Btn_Close");
    w->showWindow();
    QM_CLICK(w, "Btn_EntQry");
    // No text was changed here, and Escape still leaves the entry, from another box than before.
    QTest::keyClick(c<QLineEdit>("E_year"), Qt::Key_Escape);
    QCOMPARE(c<QLineEdit>("DBE_records_found")->text(), "6");
    QCOMPARE(c<QLineEdit>("E_messages")->text(), kAllShown);
    QVERIFY(!c<QWidget>("E_messages")->isHidden());
    // Escape in the results does nothing.
    QTest::keyClick(c<QLineEdit>("DBE_volume"), Qt::Key_Escape);
    QCOMPARE(c<QLineEdit>("DBE_records_found")->text(), "6");
}

// Widgets need a full QApplication, with a platform that can give them focus.
QTEST_MAIN(TestQueryWindow)
#include "tst_querywindow.moc"
