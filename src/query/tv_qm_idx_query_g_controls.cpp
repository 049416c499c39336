// The query window's controls: its control table and the members filled from it.
#include "tv_qm_idx_query_g.h"
#include "widgets/dbedit.h"
#include "widgets/dbgrid.h"
#include "widgets/dbmemo.h"
#include "widgets/dbnavigator.h"
#include "widgets/formbuilder.h"
#include "widgets/sortheader.h"
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

const QColor kCriteriaColour(0xFF, 0xFF, 0x80); // light yellow

// Changes a copy of the widget's own palette and only its Base role, the background of text entry,
// so the text and selection colours stay as they were.
void paintCriteria(QWidget* w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, kCriteriaColour);
    w->setPalette(p);
}

} // namespace

void Tv_qm_idx_query_g::buildFromTable()
{
    const std::vector<qm::ControlDesign> design = controlTable();
    const qm::BuiltControls built = qm::buildControls(client(), design);
    // The control members have no value until this call; everything below that uses DBG_manyrows,
    // and the layouts and connections made later, depend on it.
    fillMembers(built);
    // From here on fields() gives the label, data control and criteria box of each field. The
    // layouts and the tab order walk this list instead of naming the members one by one.
    m_criteria = qm::CriteriaOverlay(built, qm::articleFields());
    for (const qm::CriteriaOverlay::Field& f : m_criteria.fields())
        paintCriteria(f.criteria);

    DBG_manyrows->setReadOnly(true);
    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    // The grid's own order and widths; each title is its field's column in words.
    struct GridPlace {
        qm::CriterionIndex field;
        int width;
        Qt::Alignment align;
    };
    // The row order is the column order on screen and is free to differ from the field table. The
    // widths add up to 1430 while ShowManyRows makes the grid 1190 wide, so the columns do not all
    // fit side by side at these widths.
    const GridPlace places[] = {
        {qm::CVolume, 75, Qt::AlignCenter},
        {qm::CIssue, 60, left},
        {qm::CPage, 55, left},
        {qm::CYear, 55, left},
        {qm::CDate, 120, left},
        {qm::CAuthorName, 200, left},
        {qm::CCategory, 200, left},
        {qm::CPeriodicity, 200, left},
        {qm::CTitle, 200, left},
        {qm::CPart, 65, left},
        {qm::CNotes, 200, left},
    };
    std::vector<qm::GridColumn> columns;
    for (const GridPlace& p : places) {
        // Looked up by criterion index, so articleFields() must stay in the order of
        // CriterionIndex, whatever order the grid uses.
        const qm::FieldDesign& f = qm::articleFields()[p.field];
        columns.push_back({qm::fieldWords(f).toUpper(), f.column, p.width, p.align, p.align});
    }
    DBG_manyrows->setColumns(columns);
    new qm::SortHeader(DBG_manyrows->horizontalHeader(), DBG_manyrows->dataModel());
    // Several rows can be chosen for copying; the current one stays the set's row.
    DBG_manyrows->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

// The bindings copy DS_v_qm_idx and DS_v_qm_idx_count as they are now, so createControls has to
// make both data sources before the table is asked for.
std::vector<qm::ControlDesign> Tv_qm_idx_query_g::controlTable() const
{
    using K = qm::ControlKind;
    // Fills the binding's place for controls without a data source. The initialisers go by
    // position, so the slot cannot be skipped when flags follow it.
    const qm::ControlBinding none;
    // The single-record area, in the order of the field table: each field's label
    // (its caption from the table) and data control. Number fields have one-line
    // data controls; Tab leaves the memos.
    struct FieldPlace {
        // Three units below the top of a one-line data control, as 17 against 14 in the first row,
        // and level with it for the two tall memos at 259 and 341.
        int labelTop;
        QRect data; // the criteria control lies over it while criteria are entered
    };
    // Row i places field i of articleFields(), so both must keep the same order. The array has its
    // full size whatever is listed: a field added without a row here would get an empty rectangle
    // at the top left corner. The tall memos leave a gap of two, 259 + 80 = 339 against the next
    // top at 341.
    static const FieldPlace places[qm::CriterionCount] = {
        {17, {96, 14, 80, 28}},    {44, {96, 41, 80, 28}},    {71, {96, 68, 80, 28}},    {99, {96, 96, 80, 28}},
        {127, {96, 124, 400, 25}}, {154, {96, 151, 80, 28}},  {181, {96, 178, 770, 25}}, {208, {96, 205, 770, 25}},
        {235, {96, 232, 150, 25}}, {259, {96, 259, 770, 80}}, {341, {96, 341, 770, 80}},
    };
    // The commands, the count and the operator, the message line and the grid.
    const std::vector<qm::ControlDesign> others = {
        {"DBN_qm_idx_query", K::Navigator, {96, 439, 230, 33}, {}, {}, {DS_v_qm_idx, {}}},
        {"Btn_EntQry",
         K::Button,
         {457, 439, 90, 33},
         "&EntQry",
         "Clean all the fields and accept the new criteria for the next query"},
        {"Btn_ExecQry",
         K::Button,
         {570, 439, 90, 33},
         "ExecQr&y",
         "Execute the query with previously defined criteria or no criteria at all"},
        {"SB_or_and",
         K::ToolButton,
         {374, 439, 55, 33},
         "AND",
         "Toggle between the AND and OR logical operators in the queries. "
         "For more information please see the help file."},
        {"Btn_Browse", K::Button, {704, 381, 130, 30}, "B&rowse results", "Show the data in a grid"},
        {"Btn_Close", K::Button, {388, 487, 104, 33}, "&Close", "Hide this form"},

        {"L_records_found", K::Label, qm::at(640, 8), "Presenting:"},
        // A display; typing would edit the count in memory.
        {"DBE_records_found", K::DataEdit, {698, 5, 75, 28}, {}, {}, {DS_v_qm_idx_count, "linhas"}, qm::ReadOnly},
        {"L_found", K::Label, qm::at(789, 8), "articles"},
        {"L_operator_used", K::Label, qm::at(588, 39), "Operator to be used:"},
        {"E_operator2use",
         K::Edit,
         {725, 35, 55, 28},
         {},
         "This is the comparison operator to be used in the next query.",
         none,
         qm::Centred | qm::ReadOnly},

        // The Find box, right of the short number boxes (moved above the grid by the grid layout).
        {"L_quick_search", K::Label, qm::at(200, 17), "Find:"},
        {"E_quick_search",
         K::Edit,
         {245, 14, 325, 28},
         {},
         "Words over every field of every article, ranked (Ctrl+K): muller inkwell, \"golden nib\", -ledger, "
         "title:nib, 1951, 12/57. Escape goes back to the query's matches."},

        {"E_messages", K::Edit, {13, 421, 80, 28}, {}, {}, none, qm::Centred | qm::ReadOnly | qm::Hidden},
        {"DBG_manyrows", K::Grid, {105, 517, 712, 184}, {}, {}, {DS_v_qm_idx, {}}, qm::Hidden},
    };

    const auto& fields = qm::articleFields();
    std::vector<qm::ControlDesign> t;
    for (int i = 0; i < qm::CriterionCount; ++i) {
        const qm::FieldDesign& f = fields[i];
        // Decides the data control only; the criteria box below is chosen by another test.
        const bool number = f.kind == qm::FieldDesign::Kind::Number;
        t.push_back({f.labelControl, K::Label, qm::at(12, places[i].labelTop), f.label});
        t.push_back({f.dataControl,
                     number ? K::DataEdit : K::DataMemo,
                     places[i].data,
                     {},
                     {},
                     {DS_v_qm_idx, f.column},
                     number ? 0u : unsigned(qm::TabMovesFocus)});
    }
    t.insert(t.end(), others.begin(), others.end());
    // The criteria controls, in their data controls' places: made last so that
    // they lie on top of everything, the grid included.
    for (int i = 0; i < qm::CriterionCount; ++i) {
        const qm::FieldDesign& f = fields[i];
        // Not the opposite of the Number test above. A field that is neither Number nor Memo, such
        // as the author name, shows its data in a memo (DBM_author_name) but takes its criterion
        // in a one-line box (E_author_name). Only title and notes have memos for both.
        const bool memo = f.kind == qm::FieldDesign::Kind::Memo;
        // Takes the data control's own rectangle, so the box covers it exactly, and has no
        // binding, so what is typed as a criterion does not go into the article's record.
        t.push_back({f.criteriaControl,
                     memo ? K::Memo : K::Edit,
                     places[i].data,
                     {},
                     {},
                     none,
                     memo ? qm::TabMovesFocus | qm::Hidden : unsigned(qm::Hidden)});
    }
    return t;
}

// Connects the table's controls to the members by name, so a name here must be spelled as in the
// control table or, for the fields, as in articleFields(). The members have no initial value: one
// declared in the header but left out here would be an unset pointer. The popup menu and its
// actions are not in the table; createControls sees to them.
void Tv_qm_idx_query_g::fillMembers(const qm::BuiltControls& built)
{
    built.fill(L_volume, "L_volume");
    built.fill(L_issue, "L_issue");
    built.fill(L_year, "L_year");
    built.fill(L_part, "L_part");
    built.fill(L_periodicity, "L_periodicity");
    built.fill(L_page, "L_page");
    built.fill(L_author_name, "L_author_name");
    built.fill(L_category, "L_category");
    built.fill(L_date, "L_date");
    built.fill(L_article_title, "L_article_title");
    built.fill(L_notes, "L_notes");
    // The declared types follow controlTable's choices: DBE_ members for Number fields, DBM_
    // members for the others. Changing a field's kind changes the control that is made, so the
    // member's type must change with it.
    built.fill(DBE_volume, "DBE_volume");
    built.fill(DBE_issue, "DBE_issue");
    built.fill(DBE_year, "DBE_year");
    built.fill(DBE_part, "DBE_part");
    built.fill(DBM_periodicity, "DBM_periodicity");
    built.fill(DBE_page, "DBE_page");
    built.fill(DBM_author_name, "DBM_author_name");
    built.fill(DBM_category, "DBM_category");
    built.fill(DBM_date, "DBM_date");
    built.fill(DBM_title, "DBM_title");
    built.fill(DBM_notes, "DBM_notes");
    built.fill(E_volume, "E_volume");
    built.fill(E_issue, "E_issue");
    built.fill(E_year, "E_year");
    built.fill(E_part, "E_part");
    built.fill(E_periodicity, "E_periodicity");
    built.fill(E_page, "E_page");
    built.fill(E_author_name, "E_author_name");
    built.fill(E_category, "E_category");
    built.fill(E_date, "E_date");
    built.fill(M_title, "M_title");
    built.fill(M_notes, "M_notes");
    built.fill(DBN_qm_idx_query, "DBN_qm_idx_query");
    built.fill(Btn_EntQry, "Btn_EntQry");
    built.fill(Btn_ExecQry, "Btn_ExecQry");
    built.fill(SB_or_and, "SB_or_and");
    built.fill(Btn_Browse, "Btn_Browse");
    built.fill(Btn_Close, "Btn_Close");
    built.fill(L_records_found, "L_records_found");
    built.fill(DBE_records_found, "DBE_records_found");
    built.fill(L_found, "L_found");
    built.fill(L_operator_used, "L_operator_used");
    built.fill(E_operator2use, "E_operator2use");
    built.fill(E_messages, "E_messages");
    built.fill(DBG_manyrows, "DBG_manyrows");
    built.fill(L_quick_search, "L_quick_search");
    built.fill(E_quick_search, "E_quick_search");
}

void Tv_qm_idx_query_g::setTabOrder()
{
    // The navigator comes first but its buttons take no focus: the chain starts
    // at the data controls.
    QList<QWidget*> order;
    for (const qm::CriteriaOverlay::Field& f : m_criteria.fields())
        order << f.data;
    order << DBE_records_found << E_operator2use << E_quick_search;
    // Data controls and criteria boxes form two separate runs of one chain. Qt passes over hidden
    // widgets when Tab is pressed, so the boxes can keep their places while results are shown.
    for (const qm::CriteriaOverlay::Field& f : m_criteria.fields())
        order << f.criteria;
    order << E_messages << Btn_EntQry << Btn_ExecQry << Btn_Close << DBG_manyrows << Btn_Browse;
    // Links neighbours pair by pair from the front: A, B, C gives (A, B) and then (B, C). The
    // order of the calls matters, since each puts its second widget right after its first. The
    // call is qualified because this class's own setTabOrder() without arguments hides the static
    // one of QWidget.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}
