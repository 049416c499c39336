/*
 * Checks that bound edits, memos and lookup lists show the current row of a data set and that what
 * the user types or picks reaches the set's edit buffer. Each test opens its own sets from one
 * shared database, puts a DataSource over each, and binds the controls to the sources. Text comes
 * from the set through the source to the control, and keystrokes go back the same way, starting an
 * edit when the set was only browsing. In the assertions fieldText reads the buffer of the current
 * row, while value reads a row as posted, so the two differ until post or cancel.
 */
#include "core/errors.h"
#include "support/scripteddialogs.h"
#include "widgetfixture.h"
#include "widgets/dbedit.h"
#include "widgets/dblookupcombobox.h"
#include "widgets/dbmemo.h"
#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QtTest>

using qm::DataSource;
using qm::DBEdit;
using qm::DBLookupComboBox;
using qm::DBMemo;
using State = qm::DataSet::State;

namespace {

// An edit or a memo, driven alike.
struct BoundText {
    // Owns the control as a plain QWidget, so the tests can send keys to it without knowing which
    // kind it is.
    std::unique_ptr<QWidget> widget;
    // Binding comes before showing, so the control already has its row's text when it gets the
    // focus. The focus is set here because the tests type straight into the widget.
    BoundText(bool memo, DataSource* source, const QString& field)
    {
        if (memo) {
            auto* m = new DBMemo;
            m->bind(source, field);
            widget.reset(m);
        } else {
            auto* e = new DBEdit;
            e->bind(source, field);
            widget.reset(e);
        }
        widget->resize(400, 60);
        widget->show();
        widget->activateWindow();
        widget->setFocus();
    }
    QString text() const
    {
        if (auto* m = qobject_cast<DBMemo*>(widget.get()))
            return m->toPlainText();
        // The constructor makes just two kinds of control, so one that is not a DBMemo must be a
        // DBEdit.
        return static_cast<DBEdit*>(widget.get())->text();
    }
};

} // namespace

class TestBoundControls : public QObject {
    Q_OBJECT
private slots:
    // The sets never write: one database serves every test.
    void initTestCase() { m_db = std::make_unique<wfix::Database>(); }
    void showsCurrentRowAndFollows();
    void typingStartsEdit_data();
    void typingStartsEdit();
    void widthLimitAndAlignment_data();
    void widthLimitAndAlignment();
    void closedSetIgnoresTyping();
    void editShowsValueStart();
    void textAsTyped();
    void countDisplayRebound();
    void lookupShowsAndStoresKey();
    void lookupListFollowsListSet();
    void lookupInCriteriaMode();
    void lookupSortedShortAndSearched();

private:
    // Made once in initTestCase and kept until the test object goes, so it outlives the sets,
    // which are locals of the test functions.
    std::unique_ptr<wfix::Database> m_db;
};

// Follows one set through moving, editing, cancelling, closing, reopening and destruction, with an
// edit and a memo on the same source. The controls are not touched directly: each new text must
// arrive through the source.
void TestBoundControls::showsCurrentRowAndFollows()
{
    auto set = m_db->open(QStringLiteral("authors"));
    DataSource source(QStringLiteral("DS_authors"), set.get());
    DBEdit name;
    name.bind(&source, QStringLiteral("author_name"));
    DBMemo notes;
    notes.bind(&source, QStringLiteral("Notes")); // the column is notes

    QCOMPARE(name.text(), QStringLiteral("Agnes Ashdown"));
    QCOMPARE(notes.toPlainText(), QString());
    set->next();
    QCOMPARE(name.text(), QStringLiteral("Bertram O'Brannagh"));
    QCOMPARE(notes.toPlainText(), QStringLiteral("Irish spelling"));
    // The edit buffer shows, and goes again on cancel.
    set->setFieldText(QStringLiteral("notes"), QStringLiteral("Edited elsewhere"));
    // setFieldText went to the set, not to the memo, and nothing is posted yet, so the memo must
    // be showing the buffer.
    QCOMPARE(notes.toPlainText(), QStringLiteral("Edited elsewhere"));
    set->cancel();
    QCOMPARE(notes.toPlainText(), QStringLiteral("Irish spelling"));
    set->close();
    QCOMPARE(name.text(), QString());
    QCOMPARE(notes.toPlainText(), QString());
    set->open();
    // The set stood on the second row when it was closed; opening it again starts from the first.
    QCOMPARE(name.text(), QStringLiteral("Agnes Ashdown"));
    // The set goes away under its controls: they go blank.
    set.reset();
    QCOMPARE(name.text(), QString());
}

void TestBoundControls::typingStartsEdit_data()
{
    QTest::addColumn<bool>("memo");
    QTest::newRow("edit") << false;
    QTest::newRow("memo") << true;
}

// Runs once for an edit and once for a memo. Text put in by the program and text typed by the user
// both change the control, but just the second may put the set into Edit.
void TestBoundControls::typingStartsEdit()
{
    QFETCH(bool, memo);
    auto set = m_db->open(QStringLiteral("authors"));
    DataSource source(QStringLiteral("DS_authors"), set.get());
    BoundText control(memo, &source, QStringLiteral("author_name"));

    // The program's own refreshes start nothing.
    set->next();
    // Together with the moves around it, this makes the control take new text three times. If it
    // took its own refresh for typing, the state checked below would be Edit.
    set->refresh();
    set->first();
    QCOMPARE(control.text(), QStringLiteral("Agnes Ashdown"));
    QCOMPARE(set->state(), State::Browse);

    QTest::keyClicks(control.widget.get(), QStringLiteral("Zq"));
    QCOMPARE(set->state(), State::Edit);
    QVERIFY(set->modified());
    // Tests for containment because the place of the caret when typing begins is not part of what
    // is checked here.
    QVERIFY2(control.text().contains(QLatin1String("Zq")), qPrintable(control.text()));
    QCOMPARE(set->fieldText(QStringLiteral("author_name")), control.text());
    // Row 0, column 1 is the author's name as posted; the typed text is still in the buffer alone,
    // which is why cancel can bring the old name back.
    QCOMPARE(set->value(0, 1), QStringLiteral("Agnes Ashdown")); // nothing posted yet
    set->cancel();
    QCOMPARE(control.text(), QStringLiteral("Agnes Ashdown"));
}

// Each row names a field, the kind of control, the keys typed, and the length the field must end
// up with. The field's width has to hold in either kind of control.
void TestBoundControls::widthLimitAndAlignment_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("memo");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expectedLength");
    QTest::addColumn<bool>("rightAligned");
    // Longer than the widest limit below, 150, so the length reached is set by the field and not
    // by the amount typed.
    const QString many(160, QLatin1Char('w'));
    QTest::newRow("part: text 10, right-aligned") << "part" << false << many << 10 << true;
    QTest::newRow("notes in an edit: text 150") << "notes" << false << many << 150 << false;
    QTest::newRow("title in a memo: text 100") << "title" << true << many << 100 << false;
    // Nothing is selected before typing, so the 13 digits join the one character already there: 13
    // + 1 = 14. An integer field must not cut them at some assumed width.
    QTest::newRow("page: an integer has no width") << "page" << false << "1234567890123" << 14 << false;
}

void TestBoundControls::widthLimitAndAlignment()
{
    QFETCH(QString, field);
    QFETCH(bool, memo);
    QFETCH(QString, typed);
    QFETCH(int, expectedLength);
    QFETCH(bool, rightAligned);
    auto set = m_db->open(QStringLiteral("qm_idx"), {}, wfix::entryFields());
    DataSource source(QStringLiteral("DS_qm_idx"), set.get());
    BoundText control(memo, &source, field);

    // The two controls keep their alignment in different places: a memo in its document's default
    // text option, an edit in a property of its own.
    Qt::Alignment shown;
    if (auto* m = qobject_cast<DBMemo*>(control.widget.get()))
        shown = m->document()->defaultTextOption().alignment();
    else
        shown = static_cast<DBEdit*>(control.widget.get())->alignment();
    QCOMPARE(bool(shown & Qt::AlignRight), rightAligned);

    QTest::keyClicks(control.widget.get(), typed);
    QCOMPARE(set->fieldText(field).size(), expectedLength);
    // The set must hold the cut text at once, but the control is given time to come to the same
    // text.
    QTRY_COMPARE(control.text(), set->fieldText(field));
}

// Separates two ways in: keystrokes on a closed set are dropped without a word, while
// setTextAsTyped throws, because its caller has to know that nothing was stored.
void TestBoundControls::closedSetIgnoresTyping()
{
    auto set = m_db->open(QStringLiteral("authors"));
    set->close();
    DataSource source(QStringLiteral("DS_authors"), set.get());
    // While it lives, an error box raised by the typing would be recorded here, to be checked
    // after the loop, and not shown.
    ScriptedDialogs dialogs;
    for (bool memo : {false, true}) {
        BoundText control(memo, &source, QStringLiteral("author_name"));
        QTest::keyClicks(control.widget.get(), QStringLiteral("abc"));
        // The typed letters may stand in the control for a moment, but they have to be gone again
        // without the set being opened.
        QTRY_COMPARE(control.text(), QString());
        QVERIFY(!set->active());
    }
    QVERIFY(dialogs.errors.isEmpty());

    // The program asking for it hears why it cannot be done.
    DBEdit edit;
    edit.bind(&source, QStringLiteral("author_name"));
    QVERIFY_THROWS_EXCEPTION(qm::Error, edit.setTextAsTyped(QStringLiteral("abc")));
    set->open();
    // Binding to an unknown column does not throw by itself. The call that wants to store a text
    // does, and it must leave no half-begun edit behind.
    edit.bind(&source, QStringLiteral("no_such_column"));
    QVERIFY_THROWS_EXCEPTION(qm::Error, edit.setTextAsTyped(QStringLiteral("abc")));
    QCOMPARE(set->state(), State::Browse);
}

void TestBoundControls::editShowsValueStart()
{
    // A field with a width: binding sets the edit's limit, which must not move the cursor.
    auto set = m_db->open(QStringLiteral("qm_idx"), {}, wfix::entryFields(), QStringLiteral("pk_qm_idx"));
    DataSource source(QStringLiteral("DS_qm_idx"), set.get());
    DBEdit name;
    name.bind(&source, QStringLiteral("title"));
    // With the text wider than the edit, the cursor decides which part is visible: at the end, the
    // start of the title would be scrolled out of view.
    name.resize(40, 28); // narrower than every title
    name.show();
    QCOMPARE(name.cursorPosition(), 0);
    set->next();
    QCOMPARE(name.text(), QStringLiteral("My grandfather's inkwell"));
    QCOMPARE(name.cursorPosition(), 0);
    set->refresh(); // the same value shown again
    QCOMPARE(name.cursorPosition(), 0);

    // Focused: a row shown starts at the start, a keystroke stays where it was typed.
    name.activateWindow();
    name.setFocus();
    // Moves to the end without selecting, so the x is appended and the cursor must come to rest at
    // the text's full length. If the control showed the buffer again after its own keystroke, the
    // cursor would jump back to 0.
    name.end(false);
    QTest::keyClicks(&name, QStringLiteral("x"));
    QCOMPARE(name.cursorPosition(), int(name.text().size()));
    // The cancel ends the edit, so that the move to the next row has nothing to post.
    set->cancel();
    set->next();
    QCOMPARE(name.cursorPosition(), 0);
}

// Fills fields from the program as if the user had typed them, first into a row being inserted and
// then into one being browsed. The checks read columns by number: 1 is the volume and 2 the issue.
void TestBoundControls::textAsTyped()
{
    auto set = m_db->open(QStringLiteral("qm_idx"), {}, wfix::entryFields(), QStringLiteral("pk_qm_idx"));
    DataSource source(QStringLiteral("DS_qm_idx"), set.get());
    DBEdit volume;
    volume.bind(&source, QStringLiteral("volume"));
    DBEdit issue;
    issue.bind(&source, QStringLiteral("issue"));

    // Into a row being inserted, as the issue picker does.
    set->insert();
    QCOMPARE(volume.text(), QString());
    volume.setTextAsTyped(QStringLiteral("2"));
    issue.setTextAsTyped(QStringLiteral("4"));
    QCOMPARE(volume.text(), QStringLiteral("2"));
    QCOMPARE(set->fieldText(QStringLiteral("issue")), QStringLiteral("4"));
    set->post();
    // After the post, recNo is the place the new row was given, so the test need not know where
    // that is.
    QCOMPARE(set->value(set->recNo(), 1), QStringLiteral("2"));
    QCOMPARE(set->value(set->recNo(), 2), QStringLiteral("4"));

    // Into a browsed row: an edit starts.
    set->last();
    volume.setTextAsTyped(QStringLiteral("9"));
    QCOMPARE(set->state(), State::Edit);
    QCOMPARE(set->fieldText(QStringLiteral("volume")), QStringLiteral("9"));
}

// One read-only edit shows a count while its source changes sets and while it changes sources.
// Both ways must refresh it, and neither may undo its read-only setting.
void TestBoundControls::countDisplayRebound()
{
    auto fixed = m_db->open(QStringLiteral("qm_idx"), QStringLiteral("select 10000 as linhas "));
    auto counted = m_db->open(QStringLiteral("qm_idx"),
                              QStringLiteral("Select count(*) as linhas from v_qm_idx where volume = 2"));
    // A count over no rows still returns one row holding 0, so the edit must show "0" and not go
    // blank.
    auto none =
        m_db->open(QStringLiteral("qm_idx"), QStringLiteral("Select count(*) as linhas from qm_idx where 1 = 0"));
    DataSource first(QStringLiteral("DS_first"), fixed.get());
    DataSource second(QStringLiteral("DS_second"), none.get());
    DBEdit found;
    found.setReadOnly(true); // a display only: the window's choice stays
    found.bind(&first, QStringLiteral("linhas"));
    QCOMPARE(found.text(), QStringLiteral("10000"));
    // The edit stays bound to the same source; the change of set beneath that source has to reach
    // it.
    first.setDataSet(counted.get());
    QCOMPARE(found.text(), QStringLiteral("3"));
    // The column's name is given in capitals here, and must be found all the same.
    found.bind(&second, QStringLiteral("LINHAS"));
    QCOMPARE(found.text(), QStringLiteral("0"));
    // The old source no longer reaches it.
    first.setDataSet(fixed.get());
    // Were the edit still listening to the first source, it would now show 10000.
    QCOMPARE(found.text(), QStringLiteral("0"));
    QVERIFY(found.isReadOnly());
}

// The list stands between two sets: the entry holds the category's key, and the categories give
// the text for it. Moving in the entries selects by key; a choice made by the user writes the key
// back.
void TestBoundControls::lookupShowsAndStoresKey()
{
    auto entries = m_db->open(QStringLiteral("qm_idx"), {}, wfix::entryFields(), QStringLiteral("pk_qm_idx"));
    auto categories = m_db->open(QStringLiteral("categories"));
    DataSource dsEntries(QStringLiteral("DS_qm_idx"), entries.get());
    DataSource dsCategories(QStringLiteral("DS_categories"), categories.get());
    DBLookupComboBox list;
    list.bind(&dsEntries, QStringLiteral("cod_category"));
    // The second argument is the column matched against the entry's key, the third the column
    // whose text is shown.
    list.setListSource(&dsCategories, QStringLiteral("pk_Categories"), QStringLiteral("category"));
    list.show();
    list.setFocus();

    QCOMPARE(list.maxVisibleItems(), 12);
    QCOMPARE(list.count(), 3);
    QCOMPARE(list.currentText(), QStringLiteral("Fountain pens"));
    QCOMPARE(list.keyValue(), QStringLiteral("1"));
    entries->next();
    QCOMPARE(list.currentText(), QStringLiteral("Collector's corner"));
    // The selection changed because the row did, and that must not count as a choice by the user.
    QCOMPARE(entries->state(), State::Browse);

    // The user picks the next category: the key goes into the record.
    QTest::keyClick(&list, Qt::Key_Down);
    QCOMPARE(list.currentText(), QStringLiteral("Inks and pigments"));
    QCOMPARE(entries->state(), State::Edit);
    QCOMPARE(entries->fieldText(QStringLiteral("cod_category")), QStringLiteral("3"));
    entries->post();
    // Row 1, column 4 is the second entry's cod_category. The post stored the key, not the
    // category's text.
    QCOMPARE(entries->value(1, 4), QStringLiteral("3"));
    QCOMPARE(list.keyValue(), QStringLiteral("3"));

    // A key with no row in the list: nothing selected, nothing shown.
    entries->setFieldText(QStringLiteral("cod_category"), QStringLiteral("99"));
    // An index of -1 keeps the list from showing the previous category beside a key that is not
    // its own. The 99 itself stays in the buffer until the cancel below.
    QCOMPARE(list.currentIndex(), -1);
    QCOMPARE(list.currentText(), QString());
    QCOMPARE(list.keyValue(), QString());
    entries->cancel();
    QCOMPARE(list.keyValue(), QStringLiteral("3"));

    // Choosing from the program selects without editing.
    list.setKeyValue(QStringLiteral("1"));
    QCOMPARE(list.currentText(), QStringLiteral("Fountain pens"));
    QCOMPARE(entries->state(), State::Browse);
}

// Changes the set behind the list while the entry stays where it is. The list must read its rows
// again and then look for the entry's key among them.
void TestBoundControls::lookupListFollowsListSet()
{
    auto entries = m_db->open(QStringLiteral("qm_idx"), {}, wfix::entryFields(), QStringLiteral("pk_qm_idx"));
    auto authors = m_db->open(QStringLiteral("authors"), {}, {}, QStringLiteral("pk_authors"));
    DataSource dsEntries(QStringLiteral("DS_qm_idx"), entries.get());
    DataSource dsAuthors(QStringLiteral("DS_authors"), authors.get());
    DBLookupComboBox list;
    list.bind(&dsEntries, QStringLiteral("cod_author"));
    list.setListSource(&dsAuthors, QStringLiteral("pk_authors"), QStringLiteral("author_name"));
    QCOMPARE(list.count(), 3);
    QCOMPARE(list.currentText(), QStringLiteral("Agnes Ashdown"));

    // A name posted in the authors' set shows at once.
    authors->setFieldText(QStringLiteral("author_name"), QStringLiteral("Agnes A. Ashdown"));
    authors->post();
    QCOMPARE(list.itemText(0), QStringLiteral("Agnes A. Ashdown"));
    // The first entry's author is the renamed one, so the selected text has to change along with
    // the item.
    QCOMPARE(list.currentText(), QStringLiteral("Agnes A. Ashdown"));

    // Closed for criteria entry: the list keeps the rows it read last.
    authors->close();
    QCOMPARE(list.count(), 3);
    // A query there restricts the list; the entry's author is then not listed.
    authors->SQL = QStringLiteral("Select * from authors where pk_authors = 2 order by pk_authors");
    // The new SQL was assigned while the set was closed, and this opening reads the rows by it.
    authors->open();
    QCOMPARE(list.count(), 1);
    QCOMPARE(list.itemText(0), QStringLiteral("Bertram O'Brannagh"));
    // The first entry's author is not key 2, so it has no row in the restricted list. The next
    // entry's author is, and the selection comes back by itself.
    QCOMPARE(list.currentIndex(), -1);
    entries->next();
    QCOMPARE(list.currentText(), QStringLiteral("Bertram O'Brannagh"));
}

// With the entries closed there is no record to show or edit, and the list serves to choose a
// search value. Opening the entries gives the list back to the record.
void TestBoundControls::lookupInCriteriaMode()
{
    auto entries = m_db->open(QStringLiteral("qm_idx"), {}, wfix::entryFields(), QStringLiteral("pk_qm_idx"));
    auto authors = m_db->open(QStringLiteral("authors"));
    DataSource dsEntries(QStringLiteral("DS_qm_idx"), entries.get());
    DataSource dsAuthors(QStringLiteral("DS_authors"), authors.get());
    DBLookupComboBox list;
    list.bind(&dsEntries, QStringLiteral("cod_author"));
    list.setListSource(&dsAuthors, QStringLiteral("pk_authors"), QStringLiteral("author_name"));
    list.show();
    list.setFocus();
    ScriptedDialogs dialogs;

    entries->close();
    list.clearSelection(QStringLiteral("Select an author"));
    QCOMPARE(list.currentIndex(), -1);
    QCOMPARE(list.placeholderText(), QStringLiteral("Select an author"));
    QCOMPARE(list.keyValue(), QString());

    // The user picks an author to search for; nothing is edited.
    QTest::keyClick(&list, Qt::Key_Down);
    // From no selection, the first Down reaches row 0 and the second row 1, whose key is 2.
    QTest::keyClick(&list, Qt::Key_Down);
    QCOMPARE(list.keyValue(), QStringLiteral("2"));
    QVERIFY(!entries->active());
    // The list set re-read meanwhile keeps the choice.
    authors->close();
    // Filling the list again could lose the selection, and with the entries closed no record could
    // restore it, so the list itself must keep the user's key.
    authors->open();
    QCOMPARE(list.keyValue(), QStringLiteral("2"));
    QVERIFY(dialogs.errors.isEmpty());

    // The query runs: the list shows the found entry's author again.
    entries->SQL = QStringLiteral("Select * from qm_idx where cod_author = 3");
    entries->open();
    QCOMPARE(list.keyValue(), QStringLiteral("3"));
    // The prompt belongs to the search; left in place, it would show for any later entry without a
    // listed author.
    QCOMPARE(list.placeholderText(), QString());
}

// The query gives row i the key 100 + i: rows 1 to 3 are the three e names, row 4 is Name 27 with
// key 104, and row 30 is Name 1 with key 130. The numbered names are thus stored backwards and
// have to be sorted to come out in rising order.
void TestBoundControls::lookupSortedShortAndSearched()
{
    // Sorting of text can depend on the locale, so it is fixed here before the list is filled. The
    // setting holds for the whole program, not just for this test.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // 30 names stored out of order, some in lower case and with accents.
    auto names = m_db->open(
        QStringLiteral("authors"),
        QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 30) "
                       "select 100 + i as pk_authors, case i when 1 then 'émile zola' when 2 then 'Éva Adams' "
                       "when 3 then 'eve Brown' else 'Name ' || (31 - i) end as author_name from n"));
    auto entries = m_db->open(QStringLiteral("qm_idx"), {}, wfix::entryFields(), QStringLiteral("pk_qm_idx"));
    DataSource dsEntries(QStringLiteral("DS_qm_idx"), entries.get());
    DataSource dsNames(QStringLiteral("DS_authors"), names.get());
    DBLookupComboBox list;
    list.bind(&dsEntries, QStringLiteral("cod_author"));
    list.setListSource(&dsNames, QStringLiteral("pk_authors"), QStringLiteral("author_name"),
                       DBLookupComboBox::Order::ByText);
    list.resize(300, 28);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    // Sorted as a reader sorts: case and accents do not split the e's, numbers by value.
    QCOMPARE(list.count(), 30);
    QCOMPARE(list.itemText(0), QStringLiteral("émile zola"));
    QCOMPARE(list.itemText(1), QStringLiteral("Éva Adams"));
    QCOMPARE(list.itemText(2), QStringLiteral("eve Brown"));
    QCOMPARE(list.itemText(3), QStringLiteral("Name 1"));
    // Three e names come first, so Name 1 is item 3 and Name 9 item 3 + 8 = 11. Compared letter by
    // letter, Name 10 would follow Name 1 directly.
    QCOMPARE(list.itemText(11), QStringLiteral("Name 9"));
    QCOMPARE(list.itemText(12), QStringLiteral("Name 10"));
    list.setKeyValue(QStringLiteral("102"));
    QCOMPARE(list.currentText(), QStringLiteral("Éva Adams"));

    // It drops down 12 rows.
    list.showPopup();
    QAbstractItemView* view = list.view();
    QTRY_VERIFY(view->isVisible());
    const int rowHeight = view->sizeHintForRow(0);
    // A failed check returns from the test, so the division below cannot be by zero.
    QVERIFY(rowHeight > 0);
    // Whole-number division drops a remainder smaller than one row, so a few spare pixels do not
    // upset the count.
    QCOMPARE(view->viewport()->height() / rowHeight, 12);
    list.hidePopup();

    // Typing finds the names that contain the text, in any case; the pick is stored.
    entries->first();
    list.activateWindow();
    list.setFocus();
    list.lineEdit()->selectAll();
    // These letters stand in the middle of "eve Brown" and in the other case, so a match on the
    // beginning or on exact case would find nothing.
    QTest::keyClicks(list.lineEdit(), QStringLiteral("ROWN"));
    QCompleter* completer = list.completer();
    QCOMPARE(completer->completionCount(), 1);
    QCOMPARE(completer->currentCompletion(), QStringLiteral("eve Brown"));
    QTRY_VERIFY(completer->popup()->isVisible());
    // The keys go to the completer's popup, which is open now. Down marks the single match and
    // Return takes it.
    QTest::keyClick(completer->popup(), Qt::Key_Down);
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    QCOMPARE(list.currentText(), QStringLiteral("eve Brown"));
    // The key of row 3 in the query, 100 + 3. It is in the entry's buffer and stays unposted
    // through the steps that follow.
    QCOMPARE(entries->fieldText(QStringLiteral("cod_author")), QStringLiteral("103"));

    // A text that names nobody goes back to the chosen name when the list is left.
    list.lineEdit()->selectAll();
    QTest::keyClicks(list.lineEdit(), QStringLiteral("zzz"));
    QCOMPARE(completer->completionCount(), 0);
    // Leaving the list is what makes it give up the unmatched text.
    list.clearFocus();
    QCOMPARE(list.lineEdit()->text(), QStringLiteral("eve Brown"));
    QCOMPARE(list.keyValue(), QStringLiteral("103"));

    // Escape ends a search at once, its drop-down open or not: the record's own name
    // is back and nothing is stored.
    for (const bool open : {true, false}) {
        list.setFocus();
        list.lineEdit()->selectAll();
        // "name 2" is contained in Name 2 and in Name 20 to Name 27, so the drop-down opens; "zzz"
        // is in no name, so it stays closed.
        QTest::keyClicks(list.lineEdit(), open ? QStringLiteral("name 2") : QStringLiteral("zzz"));
        QTRY_COMPARE(completer->popup()->isVisible(), open);
        // Built by hand, not sent with keyClick, so that the test can ask afterwards whether it
        // was accepted. An Escape left unaccepted would be passed on to the parent widgets, which
        // could act on it as well.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // An open popup receives the keys in place of the line edit, so Escape has to work from
        // either one.
        QApplication::sendEvent(open ? static_cast<QWidget*>(completer->popup()) : list.lineEdit(), &escape);
        QVERIFY(escape.isAccepted());
        QVERIFY(!completer->popup()->isVisible());
        QCOMPARE(list.lineEdit()->text(), QStringLiteral("eve Brown"));
        QCOMPARE(list.keyValue(), QStringLiteral("103"));
        // Escape gives up the search but not the edit in progress: the 103 picked earlier is still
        // in the buffer.
        QCOMPARE(entries->fieldText(QStringLiteral("cod_author")), QStringLiteral("103"));
    }
}

// The test class is declared in this .cpp, so its moc output has to be included at the end for
// Q_OBJECT to link.
QTEST_MAIN(TestBoundControls)
#include "tst_dbcontrols.moc"
