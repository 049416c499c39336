#include "tv_qm_idx_query_g.h"
#include "db/dbpath.h"
#include "db/recordset.h"
#include "query/querylog.h"
#include "widgets/controlfactory.h"
#include "widgets/appglobals.h"
#include "widgets/datasource.h"
#include "widgets/dbedit.h"
#include "widgets/dbmemo.h"
#include "widgets/formbuilder.h"
#include "widgets/guardedconnect.h"
#include "widgets/dbgrid.h"
#include "widgets/dbnavigator.h"
#include "widgets/dialogs.h"
#include "widgets/placement.h"
#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

Tv_qm_idx_query_g* v_qm_idx_query_g = nullptr;

namespace {

const QColor kCriteriaColour(0xFF, 0xFF, 0x80);   // light yellow
const QString kBrowseCaption = QStringLiteral("B&rowse results");
const QString kFormCaption = QStringLiteral("to For&m");
const QString kMenuBrowse = QStringLiteral("Browse results");
const QString kMenuForm = QStringLiteral("to Form");
const QString kFirstRowsMessage = QStringLiteral(
    "Presenting only first 10000 articles. If you want to see all records please execute a query without criteria.");
const QString kNoMatchMessage = QStringLiteral("No records found obeying Your conditions.");

void paintCriteria(QWidget* w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, kCriteriaColour);
    w->setPalette(p);
}

// RAII for the busy flag.
struct BusyScope {
    bool& flag;
    explicit BusyScope(bool& f) : flag(f) { flag = true; }
    ~BusyScope() { flag = false; }
};

QString criterionText(const QWidget* w)
{
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    return static_cast<const QPlainTextEdit*>(w)->toPlainText();
}

void clearCriterion(QWidget* w)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->clear();
    else
        static_cast<QPlainTextEdit*>(w)->clear();
}

} // namespace

Tv_qm_idx_query_g::Tv_qm_idx_query_g(QWidget* parent)
    : qm::FormWindow(QStringLiteral("v_qm_idx_query_g"), QStringLiteral("Query the QM Index"), parent)
{
    createControls();
    FormCreate();
}

Tv_qm_idx_query_g::~Tv_qm_idx_query_g() = default;

void Tv_qm_idx_query_g::createControls()
{
    QWidget* c = client();
    setWindowSize(880, 600);

    Sqlite3DS_v_qm_idx = new qm::RecordSet(QStringLiteral("Sqlite3DS_v_qm_idx"), this);
    Sqlite3DS_v_qm_idx->TableName = QStringLiteral("v_qm_idx");
    using FT = qm::FieldDef::Type;
    Sqlite3DS_v_qm_idx->setDeclaredFields({
        {QStringLiteral("pk_qm_idx"), FT::Integer, 0},
        {QStringLiteral("volume"), FT::Integer, 0},
        {QStringLiteral("issue"), FT::Integer, 0},
        {QStringLiteral("year"), FT::Integer, 0},
        {QStringLiteral("date"), FT::Text, 255},
        {QStringLiteral("page"), FT::Integer, 0},
        {QStringLiteral("category"), FT::Text, 60},
        {QStringLiteral("part"), FT::Integer, 0},
        {QStringLiteral("author_name"), FT::Text, 60},
        {QStringLiteral("title"), FT::Text, 100},
        {QStringLiteral("notes"), FT::Text, 150},
        {QStringLiteral("periodicity"), FT::Text, 255},
    });
    Sqlite3DS_v_qm_idx_count = new qm::RecordSet(QStringLiteral("Sqlite3DS_v_qm_idx_count"), this);
    Sqlite3DS_v_qm_idx_count->TableName = QStringLiteral("v_qm_idx");
    DS_v_qm_idx = new qm::DataSource(QStringLiteral("DS_v_qm_idx"), Sqlite3DS_v_qm_idx, this);
    DS_v_qm_idx_count = new qm::DataSource(QStringLiteral("DS_v_qm_idx_count"), Sqlite3DS_v_qm_idx_count, this);

    const std::vector<qm::ControlSpec> specs = controlTable();
    const qm::BuiltControls built = qm::buildControls(c, specs);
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

    // The popup menu on the window's background.
    PM_Query_G = qm::named(new QMenu(c), "PM_Query_G");
    PM_Query_G->setToolTipsVisible(true);
    MI_Close = qm::named(PM_Query_G->addAction(kMenuBrowse), "MI_Close");
    Qry_Operator = qm::named(PM_Query_G->addAction(qm::popupSwitchToOr()), "Qry_Operator");
    Qry_Operator->setToolTip(QStringLiteral("To chose the operator to be used in the next query (OR or AND)."));
    c->setContextMenuPolicy(Qt::CustomContextMenu);
    qm::connectGuarded(c, &QWidget::customContextMenuRequested, this,
                       [this](const QPoint& pos) { PM_Query_G->popup(client()->mapToGlobal(pos)); });

    qm::connectGuarded(Btn_EntQry, &QPushButton::clicked, this, &Tv_qm_idx_query_g::Btn_EntQryClick);
    qm::connectGuarded(Btn_ExecQry, &QPushButton::clicked, this, &Tv_qm_idx_query_g::Btn_ExecQryClick);
    qm::connectGuarded(Btn_Browse, &QPushButton::clicked, this, &Tv_qm_idx_query_g::Btn_BrowseClick);
    qm::connectGuarded(Btn_Close, &QPushButton::clicked, this, &Tv_qm_idx_query_g::Btn_CloseClick);
    qm::connectGuarded(SB_or_and, &QToolButton::clicked, this, &Tv_qm_idx_query_g::Btn_SB_or_andClick);
    qm::connectGuarded(MI_Close, &QAction::triggered, this, &Tv_qm_idx_query_g::MI_CloseOnclick);
    qm::connectGuarded(Qry_Operator, &QAction::triggered, this, &Tv_qm_idx_query_g::MI_QueryOperator);

    setTabOrder();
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
        {"DBM_periodicity", K::DataMemo, {96, 124, 400, 25}, {}, {}, field("periodicity")},
        {"L_page", K::Label, qm::at(12, 154), "Page:"},
        {"DBE_page", K::DataEdit, {96, 151, 80, 28}, {}, {}, field("page")},
        {"L_author_name", K::Label, qm::at(12, 181), "Author(s):"},
        {"DBM_author_name", K::DataMemo, {96, 178, 770, 25}, {}, {}, field("author_name")},
        {"L_category", K::Label, qm::at(12, 208), "Category:"},
        {"DBM_category", K::DataMemo, {96, 205, 770, 25}, {}, {}, field("category")},
        {"L_date", K::Label, qm::at(12, 235), "Date:"},
        {"DBM_date", K::DataMemo, {96, 232, 150, 25}, {}, {}, field("date")},
        {"L_article_title", K::Label, qm::at(12, 259), "Title:"},
        {"DBM_title", K::DataMemo, {96, 259, 770, 80}, {}, {}, field("title")},
        {"L_notes", K::Label, qm::at(12, 341), "Notes:"},
        {"DBM_notes", K::DataMemo, {96, 341, 770, 80}, {}, {}, field("notes")},

        {"DBN_qm_idx_query", K::Navigator, {96, 439, 230, 33}, {}, {}, {DS_v_qm_idx, {}}},
        {"Btn_EntQry", K::Button, {457, 439, 90, 33}, "&EntQry",
         "Clean all the fields and accept the new criteria for the next query"},
        {"Btn_ExecQry", K::Button, {570, 439, 90, 33}, "ExecQr&y",
         "Execute the query with previously defined criteria or no criteria at all"},
        {"SB_or_and", K::ToolButton, {374, 439, 55, 33}, "AND",
         "Toggle between the AND and OR logical operators in the queries. "
         "For more information please see the help file."},
        {"Btn_Browse", K::Button, {704, 381, 130, 30}, "B&rowse results", "Show the data in a grid"},
        {"Btn_Close", K::Button, {388, 487, 104, 33}, "&Close", "Hide this form"},

        {"L_records_found", K::Label, qm::at(640, 8), "Presenting:"},
        // A display; typing would edit the count in memory.
        {"DBE_records_found", K::DataEdit, {698, 5, 75, 28}, {}, {}, {DS_v_qm_idx_count, "linhas"}, qm::ReadOnly},
        {"L_found", K::Label, qm::at(789, 8), "articles"},
        {"L_operator_used", K::Label, qm::at(588, 39), "Operator to be used:"},
        {"E_operator2use", K::Edit, {725, 35, 55, 28}, {},
         "This is the comparison operator to be used in the next query.", none, qm::Centred | qm::ReadOnly},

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
        {"M_title", K::Memo, {96, 259, 770, 80}, {}, {}, none, qm::Hidden},
        {"M_notes", K::Memo, {96, 341, 770, 80}, {}, {}, none, qm::Hidden},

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

void Tv_qm_idx_query_g::FormCreate()
{
    setOperatorState(qm::QueryOperator::atCreation());
}

void Tv_qm_idx_query_g::FormShow()
{
    Sqlite3DS_v_qm_idx->close();
    Sqlite3DS_v_qm_idx->setFileName(qm::databasePath());
    Sqlite3DS_v_qm_idx->TableName = QStringLiteral("v_qm_idx");
    Sqlite3DS_v_qm_idx->SQL = QStringLiteral("select * from v_qm_idx order by pk_qm_idx limit 10000");
    Sqlite3DS_v_qm_idx->Params.clear();
    Sqlite3DS_v_qm_idx->open();

    // The first view shows a fixed count instead of counting the whole index.
    Sqlite3DS_v_qm_idx_count->close();
    Sqlite3DS_v_qm_idx_count->setFileName(qm::databasePath());
    Sqlite3DS_v_qm_idx_count->TableName = QStringLiteral("v_qm_idx");
    DBE_records_found->bind(DS_v_qm_idx_count, QStringLiteral("linhas"));
    Sqlite3DS_v_qm_idx_count->SQL = QStringLiteral("select 10000 as linhas ");
    Sqlite3DS_v_qm_idx_count->Params.clear();
    Sqlite3DS_v_qm_idx_count->open();

    E_messages->move(E_messages->x(), 575);
    E_messages->resize(670, E_messages->height());
    E_messages->setText(kFirstRowsMessage);
    E_messages->show();

    using N = qm::DBNavigator;
    DBN_qm_idx_query->setVisibleButtons({N::First, N::Prior, N::Next, N::Last, N::Cancel, N::Refresh});

    LoadDefaultValues();
    ShowOneRow();
    MI_Close->setText(kMenuBrowse);
}

void Tv_qm_idx_query_g::LoadDefaultValues()
{
    qm::FormWindow::LoadDefaultValues();
    // Controls are placed by hand: labels take the size of their text in the new font.
    for (QLabel* l : client()->findChildren<QLabel*>()) {
        if (auto* caption = dynamic_cast<qm::CaptionLabel*>(l))
            caption->fitCaption();
        else
            l->adjustSize();
    }
}

void Tv_qm_idx_query_g::Btn_EntQryClick()
{
    if (busy())
        return;
    BusyScope scope(m_busy);
    Btn_Browse->setEnabled(false);
    QCoreApplication::processEvents();

    Sqlite3DS_v_qm_idx->close();
    Sqlite3DS_v_qm_idx_count->close();
    E_messages->hide();

    for (const FieldRow& r : m_rows) {
        r.data->hide();
        const QRect g = r.data->geometry();
        const bool memo = qobject_cast<QPlainTextEdit*>(r.criteria) != nullptr;
        r.criteria->setGeometry(g.left(), g.top(), g.width(), memo ? g.height() : r.criteria->height());
        clearCriterion(r.criteria);
        r.criteria->show();
        r.criteria->raise();
    }
}

QString Tv_qm_idx_query_g::Parse_num_field()
{
    const qm::IssueNormalisation n = qm::Parse_num_field(E_issue->text());
    if (n.rejected && show_mess)
        qm::dialogs().message(this, QStringLiteral("Unacceptable character in the Issue condition: ") + n.rejectedChar);
    E_issue->setText(n.issueText);
    return n.result;
}

qm::CriteriaTexts Tv_qm_idx_query_g::criteriaTexts() const
{
    qm::CriteriaTexts texts;
    for (int i = 0; i < qm::CriterionCount; ++i)
        texts[i] = criterionText(m_rows[i].criteria);
    return texts;
}

void Tv_qm_idx_query_g::Btn_ExecQryClick()
{
    if (busy())
        return;
    BusyScope scope(m_busy);
    E_messages->setText(QStringLiteral("Please wait..."));
    E_messages->show();

    qm::QueryLog log;
    log.open();

    QCoreApplication::processEvents();
    E_messages->hide();

    // The clause start follows the popup caption; the Issue text is normalised first.
    const QString parse_result = Parse_num_field();
    if (show_mess)
        qm::dialogs().message(this, QStringLiteral("Parsed: ") + parse_result);
    const qm::BuiltQuery q = qm::buildQuery(QryOperator, Qry_Operator->text(), criteriaTexts());

    DBE_records_found->bind(DS_v_qm_idx_count, QStringLiteral("linhas"));
    Sqlite3DS_v_qm_idx_count->SQL = q.boundCountStatement;
    Sqlite3DS_v_qm_idx_count->Params = q.params;

    log.writeLine(qm::QueryLog::dateLine(QDateTime::currentDateTime()));
    log.writeLine(qm::collapseDoubleBlanks(q.countStatement));

    L_records_found->show();
    DBE_records_found->show();

    Sqlite3DS_v_qm_idx->SQL = q.boundDataStatement;
    Sqlite3DS_v_qm_idx->Params = q.params;
    log.writeLine(qm::collapseDoubleBlanks(q.dataStatement));
    log.close();

    for (const FieldRow& r : m_rows) {
        r.data->show();
        r.criteria->hide();
    }

    Sqlite3DS_v_qm_idx->close();
    Sqlite3DS_v_qm_idx_count->close();
    Sqlite3DS_v_qm_idx->open();
    Sqlite3DS_v_qm_idx_count->open();

    E_messages->hide();
    if (DBE_records_found->text() == QLatin1String("0")) {
        E_messages->setGeometry(10, Btn_Close->y() + 2, 350, E_messages->height());
        E_messages->setText(kNoMatchMessage);
        E_messages->show();
    }
    Btn_Browse->setEnabled(true);
}

void Tv_qm_idx_query_g::Btn_BrowseClick()
{
    if (busy())
        return;
    if (Btn_Browse->text() == kBrowseCaption) {
        ShowManyRows();
        Btn_Browse->setGeometry(775, DBN_qm_idx_query->y(), 150, Btn_Browse->height());
        Btn_Browse->setText(kFormCaption);
        DBG_manyrows->setFocus();
        MI_Close->setText(kMenuForm);
    } else {
        ShowOneRow();
        DBN_qm_idx_query->move(96, DBN_qm_idx_query->y());
        Btn_Browse->setGeometry(720, DBN_qm_idx_query->y(), 150, Btn_Browse->height());
        Btn_Browse->setText(kBrowseCaption);
        MI_Close->setText(kMenuBrowse);
    }
}

void Tv_qm_idx_query_g::MI_CloseOnclick()
{
    if (busy())
        return;
    if (Btn_Browse->text() == kBrowseCaption) {
        MI_Close->setText(kMenuForm);
        Btn_Browse->setText(kFormCaption);
        ShowManyRows();
        Btn_Browse->setGeometry(775, DBN_qm_idx_query->y(), 150, Btn_Browse->height());
    } else if (Btn_Browse->text() == kFormCaption) {
        MI_Close->setText(kMenuBrowse);
        Btn_Browse->setText(kBrowseCaption);
        ShowOneRow();
    }
}

void Tv_qm_idx_query_g::Btn_CloseClick()
{
    if (busy())
        return;
    hideWindow();   // the record sets stay as they are
}

qm::QueryOperator Tv_qm_idx_query_g::operatorState() const
{
    return {QryOperator, Qry_Operator->text(), E_operator2use->text(), SB_or_and->text()};
}

void Tv_qm_idx_query_g::setOperatorState(const qm::QueryOperator& op)
{
    QryOperator = op.QryOperator;
    Qry_Operator->setText(op.popupCaption);
    E_operator2use->setText(op.display);
    SB_or_and->setText(op.buttonCaption);
}

void Tv_qm_idx_query_g::toggleOperator()
{
    qm::QueryOperator op = operatorState();
    op.toggle();
    setOperatorState(op);
}

void Tv_qm_idx_query_g::Btn_SB_or_andClick()
{
    if (busy())
        return;
    toggleOperator();
}

void Tv_qm_idx_query_g::MI_QueryOperator()
{
    if (busy())
        return;
    toggleOperator();
}

void Tv_qm_idx_query_g::ShowOneRow()
{
    setWindowSize(880, 600);
    const qm::MainBounds main = qm::mainBounds();
    setWindowLeft(qm::centredLeft(main.width, windowWidth()) + 50);
    setWindowTop(main.top + 20);

    centreClose(Btn_Close, 80);
    DBN_qm_idx_query->move(96, 460);
    DBG_manyrows->resize(712, DBG_manyrows->height());
    DBG_manyrows->hide();

    for (const FieldRow& r : m_rows) {
        r.label->show();
        r.data->show();
    }

    const int navTop = DBN_qm_idx_query->y();
    SB_or_and->move(380, navTop);
    Btn_EntQry->move(455, navTop);
    Btn_ExecQry->move(Btn_EntQry->x() + 100, navTop);
    SB_or_and->show();
    Btn_EntQry->show();
    Btn_ExecQry->show();

    Btn_Browse->setGeometry(720, navTop, 150, Btn_Browse->height());
    Btn_Browse->setText(kBrowseCaption);

    L_records_found->move(640, L_records_found->y());
    DBE_records_found->move(720, DBE_records_found->y());
    L_found->move(805, L_found->y());
    L_operator_used->move(588, L_operator_used->y());
    E_operator2use->move(725, E_operator2use->y());
}

void Tv_qm_idx_query_g::ShowManyRows()
{
    setWindowSize(1200, 760);
    const qm::MainBounds main = qm::mainBounds();
    setWindowLeft(qm::centredLeft(main.width, windowWidth()) + 50);
    setWindowTop(main.top + 25);

    for (const FieldRow& r : m_rows) {
        r.label->hide();
        r.data->hide();
    }
    SB_or_and->hide();
    Btn_EntQry->hide();
    Btn_ExecQry->hide();

    DBG_manyrows->setGeometry(5, 75, 1190, 600);
    DBG_manyrows->show();

    DBN_qm_idx_query->move(15, DBG_manyrows->y() + DBG_manyrows->height() + 30);
    Btn_Close->move(Btn_Close->x(), DBN_qm_idx_query->y());

    L_records_found->move(880, L_records_found->y());
    DBE_records_found->move(965, DBE_records_found->y());
    L_found->move(1045, L_found->y());
    L_operator_used->move(838, L_operator_used->y());
    E_operator2use->move(975, E_operator2use->y());
}

void Tv_qm_idx_query_g::closeRecordSets()
{
    Sqlite3DS_v_qm_idx->close();
    Sqlite3DS_v_qm_idx_count->close();
}
