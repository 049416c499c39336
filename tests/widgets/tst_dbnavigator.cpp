/*
 * Drives a DBNavigator against record sets opened from one shared test database, and checks which
 * buttons it enables, what a click does to the set and how questions and errors are reported.
 * Tests that need data open their own set, wrap it in a DataSource and bind the navigator to that,
 * so later changes to the set must show in the buttons. The state tests compare a string of
 * enabled names. The click tests use beforeAction, onClick and scripted dialogs to pin down the
 * sequence: question, hook, action, handler.
 */
#include "core/errors.h"
#include "support/scripteddialogs.h"
#include "widgetfixture.h"
#include "widgets/dbnavigator.h"
#include <QToolButton>
#include <QtTest>

using qm::DataSource;
using qm::DBNavigator;
using State = qm::DataSet::State;

namespace {

// Joins the names in button-index order, so an expected string must list them in that same order.
// With nothing enabled the result is an empty string.
QString enabledButtons(const DBNavigator& nav)
{
    QStringList on;
    for (int i = 0; i < DBNavigator::kButtonCount; ++i)
        if (nav.button(DBNavigator::Button(i))->isEnabled())
            on << nav.button(DBNavigator::Button(i))->objectName();
    return on.join(QLatin1Char(' '));
}

// Each value is turned into a real set state by enabledByState(). FirstRow has no case in the
// switch there, because a freshly opened set already stands on its first row.
enum class Situation { NoSource, Closed, Replaced, FirstRow, MiddleRow, LastRow, Editing, Inserting, Empty, SingleRow };

} // namespace

class TestNavigator : public QObject {
    Q_OBJECT
private slots:
    // The sets never write: one database serves every test.
    void initTestCase() { m_db = std::make_unique<wfix::Database>(); }
    void buttonsAreNamedFlatAndTakeNoFocus();
    void enabledByState_data();
    void enabledByState();
    void visibleButtonsAndMouseClick();
    void deleteQuestions_data();
    void deleteQuestions();
    void errorsAreReportedAndEditKept();

private:
    // Created in initTestCase(), before any test function runs, and shared by them all. A test
    // that left changes in the database would upset the row counts and first rows the others
    // expect.
    std::unique_ptr<wfix::Database> m_db;
};

void TestNavigator::buttonsAreNamedFlatAndTakeNoFocus()
{
    DBNavigator nav;
    // The order must match the values of DBNavigator::Button, since names[i] is compared with
    // button i.
    const QStringList names = {"First",  "Prior", "Next", "Last",   "Insert",
                               "Delete", "Edit",  "Post", "Cancel", "Refresh"};
    for (int i = 0; i < DBNavigator::kButtonCount; ++i) {
        QToolButton* b = nav.button(DBNavigator::Button(i));
        QCOMPARE(b->objectName(), names[i]);
        QCOMPARE(nav.findChild<QToolButton*>(names[i]), b);
        QVERIFY(!b->toolTip().isEmpty());
        // Without focus on click, the keyboard focus stays in the field the user was editing when
        // a button is pressed.
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        QVERIFY(b->autoRaise());
    }
}

void TestNavigator::enabledByState_data()
{
    QTest::addColumn<Situation>("situation");
    QTest::addColumn<QString>("enabled");
    QTest::newRow("no data source") << Situation::NoSource << "";
    QTest::newRow("set closed") << Situation::Closed << "";
    QTest::newRow("source given a closed set") << Situation::Replaced << "";
    QTest::newRow("first row") << Situation::FirstRow << "Next Last Insert Delete Edit Refresh";
    QTest::newRow("middle row") << Situation::MiddleRow << "First Prior Next Last Insert Delete Edit Refresh";
    QTest::newRow("last row") << Situation::LastRow << "First Prior Insert Delete Edit Refresh";
    // The edit starts on the first row, so First and Prior stay off. Edit gives way to Post and
    // Cancel.
    QTest::newRow("editing") << Situation::Editing << "Next Last Insert Delete Post Cancel Refresh";
    // The insert starts from the middle row, which is why all four movement buttons are expected
    // here but not in the editing case.
    QTest::newRow("inserting") << Situation::Inserting << "First Prior Next Last Insert Delete Post Cancel Refresh";
    QTest::newRow("empty set") << Situation::Empty << "Insert Refresh";
    QTest::newRow("single row") << Situation::SingleRow << "Insert Delete Edit Refresh";
}

void TestNavigator::enabledByState()
{
    QFETCH(Situation, situation);
    QFETCH(QString, enabled);
    QString sql;
    // The condition is false for every row, which gives an open set with no records. Cases that
    // set no sql pass a null string to open().
    if (situation == Situation::Empty)
        sql = QStringLiteral("select * from authors where 1 = 0");
    else if (situation == Situation::SingleRow)
        sql = QStringLiteral("select * from authors where pk_authors = 2");
    auto set = m_db->open(QStringLiteral("authors"), sql, {}, QStringLiteral("pk_authors"));
    DataSource source(QStringLiteral("DS_authors"), set.get());
    qm::RecordSet unopened(QStringLiteral("Sqlite3DS_other"));
    DBNavigator nav;
    if (situation != Situation::NoSource)
        nav.bind(&source);
    // The state changes after bind(), so the buttons must follow the set and not just reflect what
    // it was when bound. The table holds three authors, so one next() from the first row reaches
    // the middle one.
    switch (situation) {
    case Situation::Closed: set->close(); break;
    case Situation::Replaced: source.setDataSet(&unopened); break;
    case Situation::MiddleRow: set->next(); break;
    case Situation::LastRow: set->last(); break;
    // Setting a field's text is enough to start editing: no edit() call comes first, yet Post and
    // Cancel are expected to be on.
    case Situation::Editing: set->setFieldText(1, QStringLiteral("Changed")); break;
    case Situation::Inserting:
        set->next();
        set->insert();
        break;
    default: break;
    }
    QCOMPARE(enabledButtons(nav), enabled);
}

void TestNavigator::visibleButtonsAndMouseClick()
{
    auto set = m_db->open(QStringLiteral("authors"));
    DataSource source(QStringLiteral("DS_authors"), set.get());
    DBNavigator nav;
    nav.bind(&source);
    nav.resize(230, 33);
    nav.setVisibleButtons({DBNavigator::First, DBNavigator::Prior, DBNavigator::Next, DBNavigator::Last,
                           DBNavigator::Cancel, DBNavigator::Refresh});
    // isVisible() is false for a child of a window not yet shown, so the navigator must be on
    // screen before its visible buttons are collected.
    nav.show();
    QVERIFY(QTest::qWaitForWindowExposed(&nav));
    QStringList shown;
    for (int i = 0; i < DBNavigator::kButtonCount; ++i)
        if (nav.button(DBNavigator::Button(i))->isVisible())
            shown << nav.button(DBNavigator::Button(i))->objectName();
    QCOMPARE(shown.join(QLatin1Char(' ')), QStringLiteral("First Prior Next Last Cancel Refresh"));

    QList<DBNavigator::Button> clicked;
    nav.onClick = [&](DBNavigator::Button b) { clicked << b; };
    QTest::mouseClick(nav.button(DBNavigator::Next), Qt::LeftButton);
    // Record numbers count from zero: the set opens on row 0 and one click on Next leaves it on 1.
    QCOMPARE(set->recNo(), 1);
    QCOMPARE(clicked, QList<DBNavigator::Button>{DBNavigator::Next});
    // The set closes under the navigator: a click does nothing at all.
    set->close();
    // Calls click() directly, because a mouse click on a disabled button would be swallowed by Qt
    // and would not test the check inside click() itself.
    nav.click(DBNavigator::First);
    QCOMPARE(clicked.size(), 1);
}

// A hookCalls of 0 in the first row fixes the order: the standard question comes first, and the
// window's hook is not asked once the user has cancelled.
void TestNavigator::deleteQuestions_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("hookAllows");
    QTest::addColumn<int>("hookCalls");
    QTest::addColumn<QString>("firstAuthorAfter");
    QTest::newRow("cancel at the standard question") << int(QMessageBox::Cancel) << true << 0 << "Agnes Ashdown";
    QTest::newRow("OK, then the window's question says no") << int(QMessageBox::Ok) << false << 1 << "Agnes Ashdown";
    QTest::newRow("OK, and the window's question says yes")
        << int(QMessageBox::Ok) << true << 1 << "Bertram O'Brannagh";
}

void TestNavigator::deleteQuestions()
{
    QFETCH(int, answer);
    QFETCH(bool, hookAllows);
    QFETCH(int, hookCalls);
    QFETCH(QString, firstAuthorAfter);
    auto set = m_db->open(QStringLiteral("authors"), {}, {}, QStringLiteral("pk_authors"));
    DataSource source(QStringLiteral("DS_authors"), set.get());
    DBNavigator nav;
    nav.bind(&source);
    int calls = 0;
    QList<DBNavigator::Button> clicked;
    // Returning false vetoes the action; for Delete the answer is hookAllows. The check sits in
    // its own void lambda because QCOMPARE leaves by a plain return, which a function returning
    // bool does not allow.
    nav.beforeAction = [&](DBNavigator::Button b) {
        ++calls;
        // The record about to go is still the current one when the window asks.
        [&] { QCOMPARE(set->fieldText(QStringLiteral("author_name")), QStringLiteral("Agnes Ashdown")); }();
        return b != DBNavigator::Delete || hookAllows;
    };
    nav.onClick = [&](DBNavigator::Button b) { clicked << b; };
    ScriptedDialogs dialogs;
    // The answer travels through the test table as an int and is turned back into a button here.
    dialogs.answers = {QMessageBox::StandardButton(answer)};

    nav.click(DBNavigator::Delete);

    QCOMPARE(dialogs.questions, QStringList{QStringLiteral("Delete record?")});
    QCOMPARE(calls, hookCalls);
    QCOMPARE(set->value(0, 1), firstAuthorAfter);
    // Deletion is read off the expected first author: when Agnes Ashdown goes, Bertram O'Brannagh
    // moves up to row 0 and the count drops from 3 to 2.
    const bool deleted = firstAuthorAfter != QLatin1String("Agnes Ashdown");
    QCOMPARE(set->rowCount(), deleted ? 2 : 3);
    // The deletion stays pending in the set and is not written, so the next data row opens the
    // shared database with three authors again.
    QCOMPARE(set->hasPendingChanges(), deleted);
    QCOMPARE(clicked, deleted ? QList<DBNavigator::Button>{DBNavigator::Delete} : QList<DBNavigator::Button>{});
    QVERIFY(dialogs.errors.isEmpty());
}

void TestNavigator::errorsAreReportedAndEditKept()
{
    auto set = m_db->open(QStringLiteral("qm_idx"), {}, wfix::entryFields(), QStringLiteral("pk_qm_idx"));
    DataSource source(QStringLiteral("DS_qm_idx"), set.get());
    DBNavigator nav;
    nav.bind(&source);
    int clicks = 0;
    nav.onClick = [&](DBNavigator::Button) { ++clicks; };
    ScriptedDialogs dialogs;

    // A volume that is not a number: Post is refused, the user's text stays.
    nav.click(DBNavigator::Edit);
    QCOMPARE(set->state(), State::Edit);
    // The set accepts the text as typed; the number is checked when Post is clicked.
    set->setFieldText(QStringLiteral("volume"), QStringLiteral("twelve"));
    nav.click(DBNavigator::Post);
    QCOMPARE(dialogs.errors.size(), 1);
    QVERIFY2(dialogs.errors[0].contains(QLatin1String("twelve")) && dialogs.errors[0].contains(QLatin1String("volume")),
             qPrintable(dialogs.errors[0]));
    QCOMPARE(set->state(), State::Edit);
    QCOMPARE(set->fieldText(QStringLiteral("volume")), QStringLiteral("twelve"));
    // Post stays available so the user can correct the text and try again.
    QVERIFY(nav.button(DBNavigator::Post)->isEnabled());
    QCOMPARE(clicks, 1); // Edit only

    // A window's hook that throws: reported, and the action is not done.
    nav.beforeAction = [](DBNavigator::Button) -> bool { throw qm::Error(QStringLiteral("hook failed")); };
    // The hook runs before the set is touched, so its exception leaves the edit open. click()
    // reports the error rather than letting it escape to the caller.
    nav.click(DBNavigator::Cancel);
    QCOMPARE(dialogs.errors.size(), 2);
    QCOMPARE(dialogs.errors[1], QStringLiteral("hook failed"));
    QCOMPARE(set->state(), State::Edit);
    QCOMPARE(clicks, 1);

    // The click handler's own error is reported after the action was done.
    nav.beforeAction = nullptr;
    // Now the error comes from the other side of the action: Cancel has already dropped "twelve",
    // so the set is back in Browse with the stored volume 1, and the error is the third one
    // reported.
    nav.onClick = [](DBNavigator::Button) { throw qm::Error(QStringLiteral("handler failed")); };
    nav.click(DBNavigator::Cancel);
    QCOMPARE(set->state(), State::Browse);
    QCOMPARE(set->fieldText(QStringLiteral("volume")), QStringLiteral("1"));
    QCOMPARE(dialogs.errors.size(), 3);
    QCOMPARE(enabledButtons(nav), QStringLiteral("Next Last Insert Delete Edit Refresh"));
}

QTEST_MAIN(TestNavigator)
#include "tst_dbnavigator.moc"
