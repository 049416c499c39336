// The one form builder: every control of a table made as designed, bound to its
// field, and found again by name; a name not built fails loudly.
#include "core/errors.h"
#include "widgetfixture.h"
#include "widgets/datasource.h"
#include "widgets/dbedit.h"
#include "widgets/dbgrid.h"
#include "widgets/dblookupcombobox.h"
#include "widgets/dbmemo.h"
#include "widgets/dbnavigator.h"
#include "widgets/formbuilder.h"
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using qm::ControlKind;

// Builds controls from tables on a client widget that is never shown, so checks on visibility use
// isHidden(), which reports a control's own hidden state, rather than isVisible(), which would be
// false for them all.
class TestFormBuilder : public QObject {
    Q_OBJECT
private slots:
    void buildsTheTable();
    void bindsDataControls();
    void missingOrOtherKindFails();
};

void TestFormBuilder::buildsTheTable()
{
    QWidget client;
    // An empty binding that fills the binding position in a table row, so that the flags after it
    // can be given for controls with no data source.
    const qm::ControlBinding none;
    // A row reads name, kind, geometry, text, tool tip, binding, flags, and trailing parts may be
    // left out. M_default passes a null rectangle, meaning that no geometry was designed. The
    // flags are combined with |, as in Centred and ReadOnly on E_start.
    const qm::BuiltControls built = qm::buildControls(
        &client,
        {
            {"L_fixed", ControlKind::Label, {612, 8, 127, 21}, "Your query found:"},
            {"Btn_Go", ControlKind::Button, {457, 439, 90, 33}, "&Go", "Go now"},
            {"SB_or_and", ControlKind::ToolButton, {374, 439, 55, 33}, "AND", "Toggle"},
            {"E_start", ControlKind::Edit, {165, 12, 80, 28}, "E_start", "Start", none, qm::Centred | qm::ReadOnly},
            {"E_right", ControlKind::Edit, {0, 0, 100, 28}, {}, {}, none, qm::RightAligned | qm::Hidden},
            {"M_memo", ControlKind::Memo, {0, 0, 100, 77}, "two\nlines", {}, none, qm::TabMovesFocus | qm::Disabled},
            {"PB_bar", ControlKind::ProgressBar, {0, 565, 923, 20}},
            {"M_default", ControlKind::Memo, QRect()},
        });
    // Made in table order: later controls lie on top.
    QStringList order;
    // Qt keeps children in the order they were added, which is also their stacking order. The
    // comparison is exact, so an extra direct child made by the builder would fail it too.
    for (QObject* o : client.children())
        order << o->objectName();
    QCOMPARE(order,
             (QStringList{"L_fixed", "Btn_Go", "SB_or_and", "E_start", "E_right", "M_memo", "PB_bar", "M_default"}));

    auto* label = built.get<QLabel>("L_fixed");
    QCOMPARE(label->geometry(), QRect(612, 8, 127, 21));
    QCOMPARE(label->text(), QStringLiteral("Your query found:"));
    auto* button = built.get<QPushButton>("Btn_Go");
    QCOMPARE(button->geometry(), QRect(457, 439, 90, 33));
    QCOMPARE(button->text(), QStringLiteral("&Go"));
    QCOMPARE(button->toolTip(), QStringLiteral("Go now"));
    auto* tool = built.get<QToolButton>("SB_or_and");
    QCOMPARE(tool->geometry(), QRect(374, 439, 55, 33));
    QCOMPARE(tool->text(), QStringLiteral("AND"));
    QCOMPARE(tool->toolTip(), QStringLiteral("Toggle"));
    auto* start = built.get<QLineEdit>("E_start");
    QCOMPARE(start->geometry(), QRect(165, 12, 80, 28));
    QCOMPARE(start->text(), QStringLiteral("E_start"));
    QCOMPARE(start->toolTip(), QStringLiteral("Start"));
    // Centred means centred both ways, while RightAligned below sets the horizontal alignment
    // alone.
    QCOMPARE(start->alignment(), Qt::AlignCenter);
    QVERIFY(start->isReadOnly());
    QVERIFY(!start->isHidden());
    auto* right = built.get<QLineEdit>("E_right");
    QCOMPARE(right->alignment(), Qt::AlignRight);
    QVERIFY(right->isHidden());
    // Each flag must act on its own: E_right is hidden but still editable, whereas E_start is
    // read-only but not hidden.
    QVERIFY(!right->isReadOnly());
    auto* memo = built.get<QPlainTextEdit>("M_memo");
    QCOMPARE(memo->geometry(), QRect(0, 0, 100, 77));
    QCOMPARE(memo->toPlainText(), QStringLiteral("two\nlines"));
    // With this set, Tab leaves the memo instead of inserting a tab character.
    QVERIFY(memo->tabChangesFocus());
    QVERIFY(!memo->isEnabled());
    QCOMPARE(built.get<QProgressBar>("PB_bar")->geometry(), QRect(0, 565, 923, 20));
    // No designed geometry: Qt's default, for a layout to manage.
    QCOMPARE(built.get<QPlainTextEdit>("M_default")->geometry(), QPlainTextEdit(&client).geometry());
}

void TestFormBuilder::bindsDataControls()
{
    // Locals are destroyed in reverse order, so the client and its controls go first, then the
    // source, the set and the database they were built on. Keep the declarations in this order.
    wfix::Database db;
    // The explicit ordering makes the current record after opening predictable.
    auto set = db.open(QStringLiteral("qm_idx"), QStringLiteral("select * from qm_idx order by pk_qm_idx"),
                       wfix::entryFields(), QStringLiteral("pk_qm_idx"));
    qm::DataSource source(QStringLiteral("DS_qm_idx"), set.get());
    QWidget client;
    // A binding is a source plus a field name. The navigator and the grid leave the field empty
    // because they work on the whole set, and DBE_unbound leaves out both.
    const qm::BuiltControls built = qm::buildControls(
        &client, {
                     {"DBE_volume", ControlKind::DataEdit, {100, 14, 80, 28}, {}, {}, {&source, "volume"}},
                     {"DBM_title", ControlKind::DataMemo, {100, 178, 770, 80}, {}, {}, {&source, "title"}},
                     {"DBLCB_author", ControlKind::Lookup, {100, 123, 500, 28}, {}, {}, {&source, "cod_author"}},
                     {"DBN_qm_idx", ControlKind::Navigator, {100, 358, 305, 33}, {}, {}, {&source, {}}},
                     {"DBG_qm_idx", ControlKind::Grid, {0, 0, 307, 206}, {}, "Pick one", {&source, {}}, qm::Hidden},
                     {"DBE_unbound", ControlKind::DataEdit, {732, 5, 75, 28}, {}, {}, {}, qm::ReadOnly},
                 });
    auto* volume = built.get<qm::DBEdit>("DBE_volume");
    QCOMPARE(volume->dataSource(), &source);
    QCOMPARE(volume->fieldName(), QStringLiteral("volume"));
    // The text is there as soon as buildControls() returns, without showing the window or running
    // the event loop: binding alone must load the current record.
    QCOMPARE(volume->text(), set->fieldText(set->fieldIndex(QStringLiteral("volume"))));
    QCOMPARE(volume->geometry(), QRect(100, 14, 80, 28));
    auto* title = built.get<qm::DBMemo>("DBM_title");
    QCOMPARE(title->toPlainText(), set->fieldText(set->fieldIndex(QStringLiteral("title"))));
    QCOMPARE(built.get<qm::DBLookupComboBox>("DBLCB_author")->geometry(), QRect(100, 123, 500, 28));
    QCOMPARE(built.get<qm::DBNavigator>("DBN_qm_idx")->geometry(), QRect(100, 358, 305, 33));
    auto* grid = built.get<qm::DBGrid>("DBG_qm_idx");
    QCOMPARE(grid->toolTip(), QStringLiteral("Pick one"));
    QVERIFY(grid->isHidden());
    // The grid was built hidden, yet its model must already hold a row for each record.
    QCOMPARE(grid->model()->rowCount(), set->rowCount());
    auto* unbound = built.get<qm::DBEdit>("DBE_unbound");
    // An empty binding leaves the control without a source, but its flags still apply.
    QCOMPARE(unbound->dataSource(), nullptr);
    QVERIFY(unbound->isReadOnly());
}

void TestFormBuilder::missingOrOtherKindFails()
{
    QWidget client;
    const qm::BuiltControls built = qm::buildControls(&client, {{"E_volume", ControlKind::Edit, {0, 0, 100, 28}}});
    QLineEdit* edit = nullptr;
    // fill() takes the wanted control type from the pointer passed in, so the caller names no
    // template argument.
    built.fill(edit, QStringLiteral("E_volume"));
    QVERIFY(edit);
    QPushButton* button = nullptr;
    // "E_volme" matches nothing, while "E_volume" exists as a QLineEdit and is asked for as a
    // QPushButton. Both must raise the same error, so a wrong type cannot pass as a null pointer.
    for (const char* name : {"E_volme", "E_volume"}) { // a misspelt name, a name of another kind
        try {
            built.fill(button, QString::fromLatin1(name));
            // Reached when fill() returns without throwing; QFAIL then leaves the test function.
            QFAIL("no error");
        } catch (const qm::Error& e) {
            // The message carries the requested name, which is what lets a maintainer find the bad
            // entry.
            QCOMPARE(e.message(), QStringLiteral("Internal error: no control named ") + QLatin1String(name));
        }
    }
}

QTEST_MAIN(TestFormBuilder)
#include "tst_formbuilder.moc"
