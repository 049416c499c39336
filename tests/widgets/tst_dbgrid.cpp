/*
 * Checks the grid and its model over a data set: which cells, titles and widths they show, how an
 * edit travels, and how the current row is kept the same on both sides. Edits go through the model
 * into the set's buffer and show there before they are posted. A row being inserted takes a place
 * of its own in the model, which shifts the rows after it by one until the insert is cancelled.
 * Leaving such a row in the grid makes the set post it, drop it if untouched, or refuse the move.
 * Tests that click or type wait until the window is exposed.
 */
#include "support/scripteddialogs.h"
#include "widgetfixture.h"
#include "widgets/dbedit.h"
#include "widgets/dblookupcombobox.h"
#include "widgets/dbmemo.h"
#include "widgets/dbgrid.h"
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QtTest>

using qm::DataSetModel;
using qm::DataSource;
using qm::DBGrid;
using qm::GridColumn;
using State = qm::DataSet::State;

namespace {

constexpr int kTitle = 5; // the title's column among the entry's fields

// A cell without data gives an invalid variant, whose string is empty, so such a cell can be
// compared with QString().
QString cell(const QAbstractItemModel& m, int row, int col)
{
    return m.data(m.index(row, col), Qt::DisplayRole).toString();
}

// visualRect is in the viewport's coordinates, and the viewport is the widget that receives an
// item view's mouse events. The row must be scrolled into view for the click to land on it.
void clickRow(DBGrid& grid, int row)
{
    const QRect r = grid.visualRect(grid.model()->index(row, 0));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, r.center());
}

} // namespace

class TestGrid : public QObject {
    Q_OBJECT
private slots:
    // The sets never write: one database serves every test.
    void initTestCase() { m_db = std::make_unique<wfix::Database>(); }
    void modelPassesTester();
    void columnsTitlesWidthsAlignment();
    void editingShowsBufferAndNewRow();
    void readOnly();
    void followsCursorBothWays();
    void leavingNewRowPostsIt();
    void hiddenGridLaysOutWhenShown();

private:
    std::unique_ptr<wfix::Database> m_db;
    // Opens a new set at each call, so rows posted or deleted by one test do not appear in
    // another.
    std::unique_ptr<qm::RecordSet> entries()
    {
        return m_db->open(QStringLiteral("qm_idx"), {}, wfix::entryFields(), QStringLiteral("pk_qm_idx"));
    }
};

// Takes the model through the changes a set can make to it, without a view. The row counts checked
// here are half of the test; the other half is the tester, which checks the model's signals
// against its contents at each step.
void TestGrid::modelPassesTester()
{
    auto set = entries();
    auto other = m_db->open(QStringLiteral("authors"));
    DataSetModel model;
    // The QtTest mode turns an inconsistency into a failure of this test. Declared after the
    // model, the tester is also destroyed before it.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setDataSet(set.get());
    QCOMPARE(model.rowCount(), 6);
    QCOMPARE(model.columnCount(), 9);
    QCOMPARE(model.headerData(kTitle, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("title"));

    set->next();
    set->setFieldText(kTitle, QStringLiteral("Edited"));
    set->post();
    set->insert();
    // The row being inserted counts at once: 6 + 1 = 7. Posting turns it into a stored row, so the
    // count stays 7 and must not become 8.
    QCOMPARE(model.rowCount(), 7);
    set->setFieldText(kTitle, QStringLiteral("New"));
    set->post();
    QCOMPARE(model.rowCount(), 7);
    set->insert();
    set->cancel();
    set->last();
    set->deleteRecord();
    // The cancelled insert went back from 8 to 7, and the deletion leaves 7 - 1 = 6.
    QCOMPARE(model.rowCount(), 6);
    set->setFilter([](const qm::DataSet& s, int row) { return s.storedValue(row, 1) == QLatin1String("2"); });
    set->setFiltered(true);
    QCOMPARE(model.rowCount(), 2);
    set->setFiltered(false);
    set->refresh();
    model.setColumns(
        {{QStringLiteral("TITLE"), QStringLiteral("title")}, {QStringLiteral("X"), QStringLiteral("nothing")}});
    // The second column names no field of the set but is still counted, so a layout keeps its
    // shape whatever the query returns.
    QCOMPARE(model.columnCount(), 2);
    set->close();
    QCOMPARE(model.rowCount(), 0);
    set->open();
    model.setDataSet(other.get());
    // An empty list brings back the set's own fields as columns, three for the authors.
    model.setColumns({});
    QCOMPARE(model.columnCount(), 3);
    other.reset(); // the set goes away under the model
    QCOMPARE(model.rowCount(), 0);
}

// Gives the grid its columns before it has a set. One column names a field in another case and one
// names a field that does not exist; the first must find its data, the second stay empty and
// closed to editing.
void TestGrid::columnsTitlesWidthsAlignment()
{
    auto set = m_db->open(QStringLiteral("v_qm_idx"), QStringLiteral("select * from v_qm_idx order by pk_qm_idx"));
    DataSource source(QStringLiteral("DS_v_qm_idx"), set.get());
    DBGrid grid;
    grid.setColumns({
        {QStringLiteral("VOLUME"), QStringLiteral("volume"), 75, Qt::AlignHCenter | Qt::AlignVCenter},
        {QStringLiteral("AUTHOR NAME"), QStringLiteral("Author_Name"), 200},
        {QStringLiteral("GONE"), QStringLiteral("no_such_column"), 40},
    });
    grid.bind(&source);
    const QAbstractItemModel& m = *grid.model();

    QCOMPARE(m.columnCount(), 3);
    QCOMPARE(m.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("AUTHOR NAME"));
    QCOMPARE(cell(m, 1, 1), QStringLiteral("Bertram O'Brannagh"));
    QCOMPARE(cell(m, 1, 2), QString());
    QVERIFY(!(m.flags(m.index(1, 2)) & Qt::ItemIsEditable));
    QCOMPARE(m.data(m.index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignHCenter | Qt::AlignVCenter);
    // Widths hold across closing and opening, and titles stay while closed.
    set->close();
    QCOMPARE(m.rowCount(), 0);
    QCOMPARE(m.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("VOLUME"));
    set->open();
    // Closing and reopening could reset the header's sections, so the widths are read again after
    // both.
    QCOMPARE(grid.columnWidth(0), 75);
    QCOMPARE(grid.columnWidth(1), 200);
    QCOMPARE(grid.columnWidth(2), 40);
    QCOMPARE(grid.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
}

void TestGrid::editingShowsBufferAndNewRow()
{
    auto set = entries();
    DataSource source(QStringLiteral("DS_qm_idx"), set.get());
    DBGrid grid;
    grid.bind(&source);
    grid.resize(700, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    const QAbstractItemModel& m = *grid.model();

    // Typing into a cell of the grid edits the record.
    set->moveTo(2);
    // The set and the grid are put on the same row first, so that the edit below starts in that
    // record without a move.
    grid.setCurrentIndex(m.index(2, kTitle));
    QTest::keyClick(&grid, Qt::Key_F2);
    // F2 opens the cell's editor and gives it the focus, which is how the test gets hold of it.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Typed in the grid"));
    QTest::keyClick(editor, Qt::Key_Return); // the view commits on its next turn
    QTRY_COMPARE(set->state(), State::Edit);
    QCOMPARE(set->fieldText(kTitle), QStringLiteral("Typed in the grid"));
    QCOMPARE(cell(m, 2, kTitle), QStringLiteral("Typed in the grid"));
    // The cell shows the buffer while the set's stored row still has the old title, so cancel
    // needs no re-reading.
    QCOMPARE(set->value(2, kTitle), QStringLiteral("My grandfather's inkwell"));
    set->cancel();
    QCOMPARE(cell(m, 2, kTitle), QStringLiteral("My grandfather's inkwell"));

    // A new row shows before the current one until it is posted there.
    set->moveTo(1);
    // The new row takes row 1 and moves entry 2 to row 2. The grid's current row must stay with
    // the new row.
    set->insert();
    QCOMPARE(m.rowCount(), 7);
    QCOMPARE(grid.currentIndex().row(), 1);
    QCOMPARE(cell(m, 1, 0), QStringLiteral("7")); // its new key
    QCOMPARE(cell(m, 2, 0), QStringLiteral("2"));
    QVERIFY(grid.model()->setData(m.index(1, kTitle), QStringLiteral("Brand new")));
    QCOMPARE(set->fieldText(kTitle), QStringLiteral("Brand new"));
    set->post();
    QCOMPARE(m.rowCount(), 7);
    QCOMPARE(cell(m, 1, kTitle), QStringLiteral("Brand new"));
    // Once posted, the row is found in the set at the very place where the grid showed it, so
    // nothing jumps under the user.
    QCOMPARE(set->value(1, kTitle), QStringLiteral("Brand new"));
    set->insert();
    set->cancel();
    QCOMPARE(m.rowCount(), 7);
    QCOMPARE(cell(m, 1, kTitle), QStringLiteral("Brand new"));
}

// Read-only has to hold in two places: the view opens no editor, and the model refuses setData by
// itself, so a caller that goes round the view is stopped too.
void TestGrid::readOnly()
{
    auto set = entries();
    DataSource source(QStringLiteral("DS_qm_idx"), set.get());
    DBGrid grid;
    grid.bind(&source);
    grid.setReadOnly(true);
    QAbstractItemModel& m = *grid.model();
    QVERIFY(!(m.flags(m.index(0, kTitle)) & Qt::ItemIsEditable));
    QVERIFY(!m.setData(m.index(0, kTitle), QStringLiteral("No")));
    QCOMPARE(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(set->state(), State::Browse);
    grid.setReadOnly(false);
    QVERIFY(m.flags(m.index(0, kTitle)) & Qt::ItemIsEditable);
}

// Moves the cursor now from the set and now from the grid by mouse and keys. The edit on the same
// source shows that a move made in the grid reaches the other controls too.
void TestGrid::followsCursorBothWays()
{
    auto set = entries();
    DataSource source(QStringLiteral("DS_qm_idx"), set.get());
    DBGrid grid;
    grid.bind(&source);
    qm::DBEdit title;
    title.bind(&source, QStringLiteral("title"));
    grid.resize(700, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    QCOMPARE(grid.currentIndex().row(), 0);
    set->moveTo(3);
    QCOMPARE(grid.currentIndex().row(), 3);
    clickRow(grid, 1);
    QCOMPARE(set->recNo(), 1);
    QCOMPARE(title.text(), QStringLiteral("My grandfather's inkwell"));
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(set->recNo(), 2);
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    // Row 5 is the last of six, counted from 0.
    QCOMPARE(set->recNo(), 5);
    QCOMPARE(title.text(), QStringLiteral("Iron gall ink: 100% safe?"));
    // Reopening puts both on the first row.
    set->close();
    // A closed set has no row to stand on, so the grid must not keep an index into rows that are
    // gone.
    QVERIFY(!grid.currentIndex().isValid());
    set->open();
    QCOMPARE(grid.currentIndex().row(), 0);
}

// Clicks away from a new row three times: with a bad value, with a good one, and with nothing
// entered. The refused move has to leave both the grid and the set on the new row with its text
// intact.
void TestGrid::leavingNewRowPostsIt()
{
    auto set = entries();
    DataSource source(QStringLiteral("DS_qm_idx"), set.get());
    DBGrid grid;
    grid.bind(&source);
    grid.resize(700, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QAbstractItemModel& m = *grid.model();
    ScriptedDialogs dialogs;

    set->moveTo(1);
    set->insert();
    // A volume that is not a number: leaving the row is refused and reported.
    QVERIFY(m.setData(m.index(1, 1), QStringLiteral("abc")));
    clickRow(grid, 3);
    // The refusal may be handled after the click has returned, so the report and the return to row
    // 1 are both waited for.
    QTRY_COMPARE(dialogs.errors.size(), 1);
    QTRY_COMPARE(grid.currentIndex().row(), 1);
    QCOMPARE(set->state(), State::Insert);
    QCOMPARE(set->fieldText(1), QStringLiteral("abc"));

    QVERIFY(m.setData(m.index(1, 1), QStringLiteral("3")));
    // The rows are now entry 1, the new one, entry 2 and entry 3, numbered from 0.
    clickRow(grid, 3); // the row of entry 3, after the new one
    QTRY_COMPARE(set->state(), State::Browse);
    QCOMPARE(set->rowCount(), 7);
    QCOMPARE(set->value(1, 1), QStringLiteral("3"));
    QCOMPARE(set->value(set->recNo(), 0), QStringLiteral("3"));
    QCOMPARE(grid.currentIndex().row(), 3);

    // An untouched new row is dropped; the clicked row is still the one reached.
    set->insert();     // before entry 3, now row 3
    // Row 3 is the new one and entry 3 is row 4, so entry 4 is row 5. Dropping the new row moves
    // entry 4 up to row 4, which is why the check below asks for its key and not its row number.
    clickRow(grid, 5); // entry 4
    QTRY_COMPARE(set->state(), State::Browse);
    QCOMPARE(set->rowCount(), 7);
    QCOMPARE(set->value(set->recNo(), 0), QStringLiteral("4"));
    // Still the one report from the refused volume: dropping an untouched row is no error.
    QCOMPARE(dialogs.errors.size(), 1);
}

// A grid in a hidden window gets its rows and columns while hidden and lays out
// its header and scroll bars when the window is shown.
void TestGrid::hiddenGridLaysOutWhenShown()
{
    auto set = entries();
    DataSource source(QStringLiteral("DS_qm_idx"), set.get());
    QWidget window;
    window.resize(400, 200);
    // The window owns the grid as its parent and, being declared after the source and the set, is
    // destroyed before them.
    auto* grid = new DBGrid(&window);
    grid->setGeometry(0, 0, 300, 90);
    grid->bind(&source);
    // The columns come after the binding here, so both have reached the grid before it is ever
    // shown.
    grid->setColumns({{QStringLiteral("TITLE"), QStringLiteral("title"), 250}});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const int headerHeight = grid->horizontalHeader()->height();
    QVERIFY(headerHeight > 0);
    // The viewport has to begin below the frame and the header. If the header had not been laid
    // out, the first row would lie beneath it.
    QCOMPARE(grid->viewport()->geometry().top(), grid->frameWidth() + headerHeight);
    QVERIFY(grid->verticalScrollBar()->maximum() > 0); // 6 rows do not fit in 90 pixels
}

QTEST_MAIN(TestGrid)
#include "tst_dbgrid.moc"
