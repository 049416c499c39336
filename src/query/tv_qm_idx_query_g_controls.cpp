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

void paintCriteria(QWidget* w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, kCriteriaColour);
    w->setPalette(p);
}

} // namespace

void Tv_qm_idx_query_g::buildFromTable()
{
    const std::vector<qm::ControlSpec> design = controlTable();
    const qm::BuiltControls built = qm::buildControls(client(), design);
    fillMembers(built);
    for (const FieldRow& r : m_rows)
        paintCriteria(r.criteria);

    DBG_manyrows->setReadOnly(true);
    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    DBG_manyrows->setColumns({
        {QStringLiteral("VOLUME"), QStringLiteral("volume"), 75, Qt::AlignCenter, Qt::AlignCenter},
        {QStringLiteral("ISSUE"), QStringLiteral("issue"), 60, left, left},
        {QStringLiteral("PAGE"), QStringLiteral("page"), 55, left, left},
        {QStringLiteral("YEAR"), QStringLiteral("year"), 55, left, left},
        {QStringLiteral("DATE"), QStringLiteral("date"), 120, left, left},
        {QStringLiteral("AUTHOR NAME"), QStringLiteral("author_name"), 200, left, left},
        {QStringLiteral("CATEGORY"), QStringLiteral("category"), 200, left, left},
        {QStringLiteral("PERIODICITY"), QStringLiteral("periodicity"), 200, left, left},
        {QStringLiteral("TITLE"), QStringLiteral("title"), 200, left, left},
        {QStringLiteral("PART"), QStringLiteral("part"), 65, left, left},
        {QStringLiteral("NOTES"), QStringLiteral("notes"), 200, left, left},
    });
    new qm::SortHeader(DBG_manyrows->horizontalHeader(), DBG_manyrows->dataModel());
    // Several rows can be chosen for copying; the current one stays the set's row.
    DBG_manyrows->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

std::vector<qm::ControlSpec> Tv_qm_idx_query_g::controlTable() const
{
    using K = qm::ControlKind;
    const qm::ControlBinding none;
    auto field = [this](const char* name) { return qm::ControlBinding{DS_v_qm_idx, QLatin1String(name)}; };
    // The single-record area, in the order the clause takes the criteria: each
    // label and data control, the data controls' fields as the clause's columns.
    std::vector<qm::ControlSpec> t = {
        {"L_volume", K::Label, qm::at(12, 17), "Volume:"},
        {"DBE_volume", K::DataEdit, {96, 14, 80, 28}, {}, {}, field("volume")},
        {"L_issue", K::Label, qm::at(12, 44), "Issue:"},
        {"DBE_issue", K::DataEdit, {96, 41, 80, 28}, {}, {}, field("issue")},
        {"L_year", K::Label, qm::at(12, 71), "Year:"},
        {"DBE_year", K::DataEdit, {96, 68, 80, 28}, {}, {}, field("year")},
        {"L_part", K::Label, qm::at(12, 99), "Part:"},
        {"DBE_part", K::DataEdit, {96, 96, 80, 28}, {}, {}, field("part")},
        {"L_periodicity", K::Label, qm::at(12, 127), "Periodicity:"},
        {"DBM_periodicity", K::DataMemo, {96, 124, 400, 25}, {}, {}, field("periodicity"), qm::TabMovesFocus},
        {"L_page", K::Label, qm::at(12, 154), "Page:"},
        {"DBE_page", K::DataEdit, {96, 151, 80, 28}, {}, {}, field("page")},
        {"L_author_name", K::Label, qm::at(12, 181), "Author(s):"},
        {"DBM_author_name", K::DataMemo, {96, 178, 770, 25}, {}, {}, field("author_name"), qm::TabMovesFocus},
        {"L_category", K::Label, qm::at(12, 208), "Category:"},
        {"DBM_category", K::DataMemo, {96, 205, 770, 25}, {}, {}, field("category"), qm::TabMovesFocus},
        {"L_date", K::Label, qm::at(12, 235), "Date:"},
        {"DBM_date", K::DataMemo, {96, 232, 150, 25}, {}, {}, field("date"), qm::TabMovesFocus},
        {"L_article_title", K::Label, qm::at(12, 259), "Title:"},
        {"DBM_title", K::DataMemo, {96, 259, 770, 80}, {}, {}, field("title"), qm::TabMovesFocus},
        {"L_notes", K::Label, qm::at(12, 341), "Notes:"},
        {"DBM_notes", K::DataMemo, {96, 341, 770, 80}, {}, {}, field("notes"), qm::TabMovesFocus},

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

        // The criteria controls, over their data controls' places: made after them
        // so that they lie on top.
        {"E_volume", K::Edit, {96, 14, 80, 28}, {}, {}, none, qm::Hidden},
        {"E_issue", K::Edit, {96, 41, 80, 28}, {}, {}, none, qm::Hidden},
        {"E_year", K::Edit, {96, 68, 80, 28}, {}, {}, none, qm::Hidden},
        {"E_part", K::Edit, {96, 96, 80, 28}, {}, {}, none, qm::Hidden},
        {"E_periodicity", K::Edit, {96, 124, 400, 25}, {}, {}, none, qm::Hidden},
        {"E_page", K::Edit, {96, 151, 80, 28}, {}, {}, none, qm::Hidden},
        {"E_author_name", K::Edit, {96, 178, 770, 25}, {}, {}, none, qm::Hidden},
        {"E_category", K::Edit, {96, 205, 770, 25}, {}, {}, none, qm::Hidden},
        {"E_date", K::Edit, {96, 232, 150, 25}, {}, {}, none, qm::Hidden},
        {"M_title", K::Memo, {96, 259, 770, 80}, {}, {}, none, qm::TabMovesFocus | qm::Hidden},
        {"M_notes", K::Memo, {96, 341, 770, 80}, {}, {}, none, qm::TabMovesFocus | qm::Hidden},

        {"E_messages", K::Edit, {13, 421, 80, 28}, {}, {}, none, qm::Centred | qm::ReadOnly | qm::Hidden},
        {"DBG_manyrows", K::Grid, {105, 517, 712, 184}, {}, {}, {DS_v_qm_idx, {}}, qm::Hidden},
    };
    return t;
}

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

    // In the order the clause takes the criteria.
    m_rows = {{
        {L_volume, DBE_volume, E_volume},
        {L_issue, DBE_issue, E_issue},
        {L_year, DBE_year, E_year},
        {L_part, DBE_part, E_part},
        {L_periodicity, DBM_periodicity, E_periodicity},
        {L_page, DBE_page, E_page},
        {L_author_name, DBM_author_name, E_author_name},
        {L_category, DBM_category, E_category},
        {L_date, DBM_date, E_date},
        {L_article_title, DBM_title, M_title},
        {L_notes, DBM_notes, M_notes},
    }};
}

void Tv_qm_idx_query_g::setTabOrder()
{
    // The navigator comes first but its buttons take no focus: the chain starts
    // at the data controls.
    QList<QWidget*> order;
    for (const FieldRow& r : m_rows)
        order << r.data;
    order << DBE_records_found << E_operator2use;
    for (const FieldRow& r : m_rows)
        order << r.criteria;
    order << E_messages << Btn_EntQry << Btn_ExecQry << Btn_Close << DBG_manyrows << Btn_Browse;
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}
