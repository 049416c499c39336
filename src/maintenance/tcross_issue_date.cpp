/*
 * Sets up the window that maintains the cross_issue_date table, where each record describes one
 * issue. The descriptor and the control design go to qm::MaintenanceWindow, as strings that must
 * name the same columns and controls. Unlike the rest of the layout, the Date box has no fixed
 * width: when the window is shown, it is measured against the dates in the record set. A popup
 * item passes the current issue's fields to a printed list of contents.
 */
#include "tcross_issue_date.h"
#include "results/reports.h"
#include "widgets/controlfactory.h"
#include "widgets/dbedit.h"
#include "widgets/dbmemo.h"
#include "widgets/formbuilder.h"
#include "widgets/guardedconnect.h"
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <cmath>

Tcross_issue_date* cross_issue_date = nullptr;

namespace {

// The Date box as designed; fitDateBox widens it to its longest value.
constexpr QRect kDateBox(112, 98, 80, 28);
// Has to agree with showWidth in the descriptor, since fitDateBox works out the Date box's
// greatest width from it.
constexpr int kDesignWidth = 815;
// The memos end at 112 + 690 = 802, which leaves 815 - 802 = 13.
constexpr int kRightMargin = 13; // the memos' right edge

qm::MaintenanceDescriptor crossIssueDateDescriptor()
{
    using K = qm::FieldDesign::Kind;
    using T = qm::FieldDef::Type;
    qm::MaintenanceDescriptor d;
    d.table = QStringLiteral("cross_issue_date");
    d.key = QStringLiteral("pk_cross_issue_date");
    d.fields = {
        {QStringLiteral("pk_cross_issue_date"), T::Integer, 0, true},
        {QStringLiteral("volume"), T::Integer, 0},
        {QStringLiteral("year"), T::Integer, 0},
        {QStringLiteral("issue"), T::Integer, 0},
        {QStringLiteral("date"), T::Text, 255},
        {QStringLiteral("periodicity"), T::Text, 255},
        {QStringLiteral("notes"), T::Text, 255},
    };
    d.clauseStart = QStringLiteral(" where 1 = 1 ");
    d.queryPrefix = QStringLiteral("Select * from cross_issue_date ");
    // Sorting by volume and then issue keeps the issues of one volume together.
    d.querySuffix = QStringLiteral(" order by volume, issue ");
    // The key is not among the criteria, as this window has no control for it.
    d.criteria = {
        {"volume", K::Number, "DBE_volume", "E_volume"},
        {"issue", K::Number, "DBE_issue", "E_issue"},
        {"year", K::Number, "DBE_year", "E_year"},
        // A "contains" criterion in a one-line edit: any date text containing it.
        {"date", K::Text, "DBE_date", "E_date"},
        {"periodicity", K::Memo, "DBM_periodicity", "M_periodicity"},
        {"notes", K::Memo, "DBM_notes", "M_notes"},
    };
    d.fixedBorder = true;
    d.showTopOffset = 50;
    d.showWidth = 815;
    d.showHeight = 375;
    return d;
}

} // namespace

Tcross_issue_date::Tcross_issue_date(QWidget* parent)
    : qm::MaintenanceWindow(QStringLiteral("cross_issue_date"), QStringLiteral("Cross Issue by date  (maintenance)"),
                            crossIssueDateDescriptor(), parent)
{
    Sqlite3DS_cross_issue_date = recordSet();
    DS_cross_issue_date = dataSource();

    using K = qm::ControlKind;
    const qm::ControlBinding none;
    // A short name for the bindings below, which copy the pointer; it must already be set here.
    qm::DataSource* ds = DS_cross_issue_date;
    std::vector<qm::ControlDesign> design = sharedControls({112, 274}, {487, 274}, {607, 274});
    design.insert(design.end(),
                  {
                      {"L_volume", K::Label, qm::at(14, 17), "Volume:"},
                      {"DBE_volume", K::DataEdit, {112, 14, 80, 28}, {}, {}, {ds, "volume"}},
                      {"L_issue", K::Label, qm::at(14, 45), "Issue:"},
                      {"DBE_issue", K::DataEdit, {112, 42, 80, 28}, {}, {}, {ds, "issue"}},
                      {"L_year", K::Label, qm::at(14, 73), "Year:"},
                      {"DBE_year", K::DataEdit, {112, 70, 80, 28}, {}, {}, {ds, "year"}},
                      {"L_date", K::Label, qm::at(14, 101), "Date:"},
                      {"DBE_date", K::DataEdit, kDateBox, {}, {}, {ds, "date"}},
                      {"L_periodicity", K::Label, qm::at(14, 127), "Periodicity:"},
                      {"DBM_periodicity", K::DataMemo, {112, 127, 690, 25}, {}, {}, {ds, "periodicity"}},
                      {"L_notes", K::Label, qm::at(14, 152), "Notes:"},
                      {"DBM_notes", K::DataMemo, {112, 152, 690, 77}, {}, {}, {ds, "notes"}},
                      {"E_volume", K::Edit, {0, 0, 100, 28}, {}, {}, none, qm::Hidden},
                      {"E_issue", K::Edit, {0, 0, 100, 28}, {}, {}, none, qm::Hidden},
                      {"E_year", K::Edit, {0, 0, 100, 28}, {}, {}, none, qm::Hidden},
                      {"E_date", K::Edit, {0, 0, 100, 28}, {}, {}, none, qm::Hidden},
                      {"M_periodicity", K::Memo, {0, 0, 100, 26}, {}, {}, none, qm::TabMovesFocus | qm::Hidden},
                      {"M_notes", K::Memo, {0, 0, 100, 77}, {}, {}, none, qm::TabMovesFocus | qm::Hidden},
                  });
    const qm::BuiltControls built = buildWindow(design);
    // Volume and issue are limited; year is an integer field too but is not in this list.
    limitToCountingNumbers({QStringLiteral("volume"), QStringLiteral("issue")});
    DBN_cross_issue_date = navigator();
    built.fill(L_volume, "L_volume");
    built.fill(DBE_volume, "DBE_volume");
    built.fill(L_issue, "L_issue");
    built.fill(DBE_issue, "DBE_issue");
    built.fill(L_year, "L_year");
    built.fill(DBE_year, "DBE_year");
    built.fill(L_date, "L_date");
    built.fill(DBE_date, "DBE_date");
    built.fill(L_periodicity, "L_periodicity");
    built.fill(DBM_periodicity, "DBM_periodicity");
    built.fill(L_notes, "L_notes");
    built.fill(DBM_notes, "DBM_notes");
    built.fill(E_volume, "E_volume");
    built.fill(E_issue, "E_issue");
    built.fill(E_year, "E_year");
    built.fill(E_date, "E_date");
    built.fill(M_periodicity, "M_periodicity");
    built.fill(M_notes, "M_notes");

    // Every pointer named here must have been filled above, because the list copies their values.
    chainTabOrder({DBM_periodicity, DBN_cross_issue_date, DBM_notes, DBE_volume, Btn_EntQry, Btn_ExecQry, E_volume,
                   M_notes, M_periodicity, Btn_Close, DBE_issue, E_issue, DBE_year, E_year, DBE_date, E_date});
    // The item's state is set from within this lambda, which finds the action through this; the
    // action itself is created just below.
    PM_cross_issue_date = addPopupMenu(QStringLiteral("PM_cross_issue_date"), [this] {
        MI_IssueContents->setEnabled(hasCurrentRecord());
    });
    MI_IssueContents = qm::named(PM_cross_issue_date->addAction(QStringLiteral("Issue contents…")), "MI_IssueContents");
    qm::connectGuarded(MI_IssueContents, &QAction::triggered, this, &Tcross_issue_date::MI_IssueContentsClick);
    FormCreate();
}

// The base class goes first, then the Date box is measured from the rows the record set holds by
// then. A longer date entered later widens the box only when this runs again.
void Tcross_issue_date::FormShow()
{
    qm::MaintenanceWindow::FormShow();
    fitDateBox();
}

// Finds the widest date in screen pixels, adds margins and frame, converts the sum to design units
// and keeps it between 80 and 815 - 112 - 13 = 690. At a scale of 1.25, a need of 150 pixels
// becomes 120 units; a need of 75 pixels becomes 60 and is raised to 80.
void Tcross_issue_date::fitDateBox()
{
    const QFontMetrics fm(DBE_date->font());
    int widest = 0;
    const qm::RecordSet* set = Sqlite3DS_cross_issue_date;
    // With no active set or no such column, col is -1 and nothing is measured, so widest stays 0.
    const int col = set->active() ? set->fieldIndex(QStringLiteral("date")) : -1;
    if (col >= 0) {
        // Only the longest texts are measured: a few thousand issues stay cheap.
        std::vector<QString> values;
        // The first pass collects the texts and finds the greatest length; measuring has to wait
        // until that is known.
        qsizetype longest = 0;
        values.reserve(set->rowCount());
        for (int row = 0; row < set->rowCount(); ++row) {
            values.push_back(set->value(row, col));
            longest = std::max(longest, values.back().size());
        }
        // In a proportional font a slightly shorter text can be the wider one, so those up to four
        // characters short of the longest are measured too. If the longest has 20 characters,
        // texts of 16 or more count.
        for (const QString& v : values)
            if (v.size() + 4 >= longest)
                widest = std::max(widest, fm.horizontalAdvance(v));
    }
    // The text and the edit's own margins and frame around it.
    QStyleOptionFrame opt;
    // Gives the style the edit's own font, state and palette, so the size it computes is for this
    // widget.
    opt.initFrom(DBE_date);
    opt.lineWidth = DBE_date->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, DBE_date);
    const int needed =
        DBE_date->style()
            ->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(widest + 2 * 2 + 4, fm.height()), DBE_date)
            .width();
    // Font and style measure in screen pixels, while placeDesigned takes design units. Rounding up
    // keeps the last pixel of the text from being cut.
    const int designed = static_cast<int>(std::ceil(needed / scale()));
    const int width = std::clamp(designed, kDateBox.width(), kDesignWidth - kDateBox.left() - kRightMargin);
    const QRect box(kDateBox.topLeft(), QSize(width, kDateBox.height()));
    qm::placeDesigned(DBE_date, box);
    // The search box gets the same rectangle as the data box, so the two must be placed together.
    qm::placeDesigned(E_date, box);
}

void Tcross_issue_date::MI_IssueContentsClick()
{
    // Without a current record there are no fields to report on; the method is public, so it can't
    // rely on the menu item being disabled.
    if (!hasCurrentRecord())
        return;
    const qm::RecordSet& set = *Sqlite3DS_cross_issue_date;
    // Captures set by reference, which is enough because the lambda is used only within this
    // method.
    const auto text = [&set](const char* field) { return set.fieldText(QLatin1String(field)); };
    // The five texts are passed by position, so their order matters as much as their names.
    previewReport(qm::issueContents(set.fileName(),
                                    {text("volume"), text("issue"), text("year"), text("date"), text("periodicity")}),
                  QStringLiteral("PrintPreview_issue_contents"));
}
