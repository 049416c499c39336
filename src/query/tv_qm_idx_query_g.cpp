#include "tv_qm_idx_query_g.h"
#include "db/dbpath.h"
#include "db/recordset.h"
#include "query/querylog.h"
#include "widgets/controlfactory.h"
#include "widgets/appglobals.h"
#include "widgets/datasource.h"
#include "widgets/dbcontrols.h"
#include "widgets/dbgrid.h"
#include "widgets/dbnavigator.h"
#include "widgets/dialogs.h"
#include "widgets/errorreport.h"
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

    // The single-record area, in the order the clause takes the criteria.
    struct RowDesign {
        QLabel** label; const char* labelName; const char* caption; int labelLeft, labelTop;
        const char* dataName; bool memo; QRect geometry;
        const char* criteriaName; bool criteriaMemo;
    };
    const RowDesign design[qm::CriterionCount] = {
        {&L_volume, "L_volume", "Volume:", 12, 17, "DBE_volume", false, {96, 14, 80, 28}, "E_volume", false},
        {&L_issue, "L_issue", "Issue:", 12, 44, "DBE_issue", false, {96, 41, 80, 28}, "E_issue", false},
        {&L_year, "L_year", "Year:", 12, 71, "DBE_year", false, {96, 68, 80, 28}, "E_year", false},
        {&L_part, "L_part", "Part:", 12, 99, "DBE_part", false, {96, 96, 80, 28}, "E_part", false},
        {&L_periodicity, "L_periodicity", "Periodicity:", 12, 127, "DBM_periodicity", true, {96, 124, 400, 25},
         "E_periodicity", false},
        {&L_page, "L_page", "Page:", 12, 154, "DBE_page", false, {96, 151, 80, 28}, "E_page", false},
        {&L_author_name, "L_author_name", "Author(s):", 12, 181, "DBM_author_name", true, {96, 178, 770, 25},
         "E_author_name", false},
        {&L_category, "L_category", "Category:", 12, 208, "DBM_category", true, {96, 205, 770, 25}, "E_category",
         false},
        {&L_date, "L_date", "Date:", 12, 235, "DBM_date", true, {96, 232, 150, 25}, "E_date", false},
        {&L_article_title, "L_article_title", "Title:", 12, 259, "DBM_title", true, {96, 259, 770, 80}, "M_title",
         true},
        {&L_notes, "L_notes", "Notes:", 12, 341, "DBM_notes", true, {96, 341, 770, 80}, "M_notes", true},
    };
    for (int i = 0; i < qm::CriterionCount; ++i) {
        const RowDesign& d = design[i];
        *d.label = qm::makeLabel(c, d.labelName, d.caption, d.labelLeft, d.labelTop);
        const QString field = QLatin1String(qm::criterionDefs()[i].column);
        QWidget* data;
        if (d.memo) {
            auto* m = qm::named(new qm::DBMemo(c), d.dataName);
            m->bind(DS_v_qm_idx, field);
            data = m;
        } else {
            auto* e = qm::named(new qm::DBEdit(c), d.dataName);
            e->bind(DS_v_qm_idx, field);
            data = e;
        }
        data->setGeometry(d.geometry);
        m_rows[i] = {*d.label, data, nullptr};
    }
    DBE_volume = static_cast<qm::DBEdit*>(m_rows[qm::CVolume].data);
    DBE_issue = static_cast<qm::DBEdit*>(m_rows[qm::CIssue].data);
    DBE_year = static_cast<qm::DBEdit*>(m_rows[qm::CYear].data);
    DBE_part = static_cast<qm::DBEdit*>(m_rows[qm::CPart].data);
    DBM_periodicity = static_cast<qm::DBMemo*>(m_rows[qm::CPeriodicity].data);
    DBE_page = static_cast<qm::DBEdit*>(m_rows[qm::CPage].data);
    DBM_author_name = static_cast<qm::DBMemo*>(m_rows[qm::CAuthorName].data);
    DBM_category = static_cast<qm::DBMemo*>(m_rows[qm::CCategory].data);
    DBM_date = static_cast<qm::DBMemo*>(m_rows[qm::CDate].data);
    DBM_title = static_cast<qm::DBMemo*>(m_rows[qm::CTitle].data);
    DBM_notes = static_cast<qm::DBMemo*>(m_rows[qm::CNotes].data);

    DBN_qm_idx_query = qm::named(new qm::DBNavigator(c), "DBN_qm_idx_query");
    DBN_qm_idx_query->bind(DS_v_qm_idx);
    DBN_qm_idx_query->setGeometry(96, 439, 230, 33);

    Btn_EntQry = qm::makeButton(c, "Btn_EntQry", "&EntQry", {457, 439, 90, 33},
                        "Clean all the fields and accept the new criteria for the next query");
    Btn_ExecQry = qm::makeButton(c, "Btn_ExecQry", "ExecQr&y", {570, 439, 90, 33},
                         "Execute the query with previously defined criteria or no criteria at all");
    SB_or_and = qm::named(new QToolButton(c), "SB_or_and");
    SB_or_and->setText(QStringLiteral("AND"));
    SB_or_and->setGeometry(374, 439, 55, 33);
    SB_or_and->setToolTip(QStringLiteral("Toggle between the AND and OR logical operators in the queries. "
                                         "For more information please see the help file."));
    Btn_Browse = qm::makeButton(c, "Btn_Browse", "B&rowse results", {704, 381, 130, 30}, "Show the data in a grid");
    Btn_Close = qm::makeButton(c, "Btn_Close", "&Close", {388, 487, 104, 33}, "Hide this form");

    L_records_found = qm::makeLabel(c, "L_records_found", "Presenting:", 640, 8);
    DBE_records_found = qm::named(new qm::DBEdit(c), "DBE_records_found");
    DBE_records_found->setGeometry(698, 5, 75, 28);
    DBE_records_found->setReadOnly(true);   // a display; typing would edit the count in memory
    DBE_records_found->bind(DS_v_qm_idx_count, QStringLiteral("linhas"));
    L_found = qm::makeLabel(c, "L_found", "articles", 789, 8);

    L_operator_used = qm::makeLabel(c, "L_operator_used", "Operator to be used:", 588, 39);
    E_operator2use = qm::named(new QLineEdit(c), "E_operator2use");
    E_operator2use->setGeometry(725, 35, 55, 28);
    E_operator2use->setAlignment(Qt::AlignCenter);
    E_operator2use->setReadOnly(true);
    E_operator2use->setToolTip(QStringLiteral("This is the comparison operator to be used in the next query."));

    // Criteria controls come after the data controls so that they lie on top.
    for (int i = 0; i < qm::CriterionCount; ++i) {
        const RowDesign& d = design[i];
        QWidget* w;
        if (d.criteriaMemo)
            w = qm::named(new QPlainTextEdit(c), d.criteriaName);
        else
            w = qm::named(new QLineEdit(c), d.criteriaName);
        w->setGeometry(d.geometry);
        paintCriteria(w);
        w->hide();
        m_rows[i].criteria = w;
    }
    E_volume = static_cast<QLineEdit*>(m_rows[qm::CVolume].criteria);
    E_issue = static_cast<QLineEdit*>(m_rows[qm::CIssue].criteria);
    E_year = static_cast<QLineEdit*>(m_rows[qm::CYear].criteria);
    E_part = static_cast<QLineEdit*>(m_rows[qm::CPart].criteria);
    E_periodicity = static_cast<QLineEdit*>(m_rows[qm::CPeriodicity].criteria);
    E_page = static_cast<QLineEdit*>(m_rows[qm::CPage].criteria);
    E_author_name = static_cast<QLineEdit*>(m_rows[qm::CAuthorName].criteria);
    E_category = static_cast<QLineEdit*>(m_rows[qm::CCategory].criteria);
    E_date = static_cast<QLineEdit*>(m_rows[qm::CDate].criteria);
    M_title = static_cast<QPlainTextEdit*>(m_rows[qm::CTitle].criteria);
    M_notes = static_cast<QPlainTextEdit*>(m_rows[qm::CNotes].criteria);

    E_messages = qm::named(new QLineEdit(c), "E_messages");
    E_messages->setGeometry(13, 421, 80, 28);
    E_messages->setAlignment(Qt::AlignCenter);
    E_messages->setReadOnly(true);
    E_messages->hide();

    DBG_manyrows = qm::named(new qm::DBGrid(c), "DBG_manyrows");
    DBG_manyrows->bind(DS_v_qm_idx);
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
    DBG_manyrows->setGeometry(105, 517, 712, 184);
    DBG_manyrows->hide();

    // The popup menu on the window's background.
    PM_Query_G = qm::named(new QMenu(c), "PM_Query_G");
    PM_Query_G->setToolTipsVisible(true);
    MI_Close = qm::named(PM_Query_G->addAction(kMenuBrowse), "MI_Close");
    Qry_Operator = qm::named(PM_Query_G->addAction(qm::popupSwitchToOr()), "Qry_Operator");
    Qry_Operator->setToolTip(QStringLiteral("To chose the operator to be used in the next query (OR or AND)."));
    c->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(c, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PM_Query_G->popup(client()->mapToGlobal(pos)); });

    connect(Btn_EntQry, &QPushButton::clicked, this, &Tv_qm_idx_query_g::Btn_EntQryClick);
    connect(Btn_ExecQry, &QPushButton::clicked, this, &Tv_qm_idx_query_g::Btn_ExecQryClick);
    connect(Btn_Browse, &QPushButton::clicked, this, &Tv_qm_idx_query_g::Btn_BrowseClick);
    connect(Btn_Close, &QPushButton::clicked, this, &Tv_qm_idx_query_g::Btn_CloseClick);
    connect(SB_or_and, &QToolButton::clicked, this, &Tv_qm_idx_query_g::Btn_SB_or_andClick);
    connect(MI_Close, &QAction::triggered, this, &Tv_qm_idx_query_g::MI_CloseOnclick);
    connect(Qry_Operator, &QAction::triggered, this, &Tv_qm_idx_query_g::MI_QueryOperator);

    setTabOrder();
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
    QryOperator = QStringLiteral(" AND ");
    E_operator2use->setText(QStringLiteral("AND"));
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
    qm::guard([this] {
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
    });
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
    qm::guard([this] {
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
    });
}

void Tv_qm_idx_query_g::Btn_BrowseClick()
{
    if (busy())
        return;
    qm::guard([this] {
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
    });
}

void Tv_qm_idx_query_g::MI_CloseOnclick()
{
    if (busy())
        return;
    qm::guard([this] {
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
    });
}

void Tv_qm_idx_query_g::Btn_CloseClick()
{
    if (busy())
        return;
    qm::guard([this] { hideWindow(); });   // the record sets stay as they are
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
    qm::guard([this] { toggleOperator(); });
}

void Tv_qm_idx_query_g::MI_QueryOperator()
{
    if (busy())
        return;
    qm::guard([this] { toggleOperator(); });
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
