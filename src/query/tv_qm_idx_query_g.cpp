/*
 * Runs the query window: it opens the first 10000 articles, lays criteria over the one-article
 * form, turns them into statements and shows the matches in that form or in a grid. Two record
 * sets, one for the rows and one for their count, get matching statements and are opened together.
 * EntQry closes both and shows the criteria boxes; ExecQry normalises the Issue text, builds and
 * logs the statements and opens both again. m_busy keeps the handlers here from starting inside
 * one another while pending events run, and m_grid decides which captions are drawn.
 */
#include "tv_qm_idx_query_g.h"
#include "db/viewfields.h"
#include "db/dbpath.h"
#include "db/countwords.h"
#include "db/recordset.h"
#include "db/sqlite.h"
#include "query/criteriawords.h"
#include "query/criteriaquery.h"
#include "query/livecount.h"
#include "query/querylog.h"
#include "widgets/controlfactory.h"
#include "widgets/appglobals.h"
#include "widgets/datasource.h"
#include "widgets/dbedit.h"
#include "widgets/dbgrid.h"
#include "widgets/guardedconnect.h"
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

// The ampersand marks the button's mnemonic letter, R here and M in the next caption. The menu
// captions carry none, so they are constants of their own.
const QString kBrowseCaption = QStringLiteral("B&rowse results");
const QString kFormCaption = QStringLiteral("to For&m");
const QString kMenuBrowse = QStringLiteral("Browse results");
const QString kMenuForm = QStringLiteral("to Form");
const QString kFirstRowsMessage = QStringLiteral(
    "Presenting only first 10000 articles. If you want to see all records please execute a query without criteria.");
const QString kNoMatchMessage = QStringLiteral("No records found obeying Your conditions.");

// The first view when the whole index is fewer articles than its cap.
QString presentingAllMessage(int articles)
{
    return QStringLiteral("Presenting all ") + qm::countOf(articles, QStringLiteral("article"), QStringLiteral("articles"));
}

// RAII for the busy flag.
struct BusyScope {
    bool& flag;
    // Does not nest: an inner scope would clear the flag while the outer one still runs, so
    // handlers test busy() before making one.
    explicit BusyScope(bool& f) : flag(f) { flag = true; }
    // Runs on every way out, the early return for malformed criteria and an exception included. A
    // flag left true would make the guarded handlers ignore their clicks from then on.
    ~BusyScope() { flag = false; }
};

} // namespace

Tv_qm_idx_query_g::Tv_qm_idx_query_g(QWidget* parent)
    : qm::FormWindow(QStringLiteral("v_qm_idx_query_g"), QStringLiteral("Query the QM Index"), parent)
{
    m_recentWrites.setMaxThreadCount(1);
    createControls();
    // Needs the controls and menu actions made just above, since setOperator writes to
    // Qry_Operator, E_operator2use and SB_or_and.
    FormCreate();
}

Tv_qm_idx_query_g::~Tv_qm_idx_query_g()
{
    // The recent queries asked for are written before the window goes.
    m_recentWrites.waitForDone();
}

// The order matters: record sets first, then the data sources over them, then the controls bound
// to those, then the menu, and the connections last, because they need the buttons and actions to
// exist.
void Tv_qm_idx_query_g::createControls()
{
    QWidget* c = client();
    setWindowSize(880, 600);

    Sqlite3DS_v_qm_idx = new qm::RecordSet(QStringLiteral("Sqlite3DS_v_qm_idx"), this);
    Sqlite3DS_v_qm_idx->TableName = QStringLiteral("v_qm_idx");
    Sqlite3DS_v_qm_idx->setDeclaredFields(qm::viewFields());
    Sqlite3DS_v_qm_idx_count = new qm::RecordSet(QStringLiteral("Sqlite3DS_v_qm_idx_count"), this);
    Sqlite3DS_v_qm_idx_count->TableName = QStringLiteral("v_qm_idx");
    // The first rows and the count show at once; the rest follow while the window answers.
    Sqlite3DS_v_qm_idx->setReadInBackground(true);
    Sqlite3DS_v_qm_idx_count->setReadInBackground(true);
    DS_v_qm_idx = new qm::DataSource(QStringLiteral("DS_v_qm_idx"), Sqlite3DS_v_qm_idx, this);
    DS_v_qm_idx_count = new qm::DataSource(QStringLiteral("DS_v_qm_idx_count"), Sqlite3DS_v_qm_idx_count, this);

    buildFromTable();

    // The popup menu on the window's background.
    PM_Query_G = qm::named(new QMenu(c), "PM_Query_G");
    PM_Query_G->setToolTipsVisible(true);
    MI_Close = qm::named(PM_Query_G->addAction(kMenuBrowse), "MI_Close");
    Qry_Operator = qm::named(PM_Query_G->addAction(m_operator.popupCaption()), "Qry_Operator");
    Qry_Operator->setToolTip(QStringLiteral("To chose the operator to be used in the next query (OR or AND)."));
    addExtraPopupItems();
    addResultItems();
    addFindItem();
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
    wireExtras();
    wireFind();

    setTabOrder();
}

void Tv_qm_idx_query_g::FormCreate()
{
    setOperator(qm::QueryOperator());
}

// Starts over at each showing: whatever query ran before, both sets are closed, pointed at the
// current database path and given the first view's statements.
void Tv_qm_idx_query_g::FormShow()
{
    forgetQuickSearch();
    Sqlite3DS_v_qm_idx->close();
    Sqlite3DS_v_qm_idx->setFileName(qm::databasePath());
    Sqlite3DS_v_qm_idx->TableName = QStringLiteral("v_qm_idx");
    Sqlite3DS_v_qm_idx->SQL = QStringLiteral("select * from v_qm_idx order by pk_qm_idx limit 10000");
    // This statement has no placeholders, so values left by an earlier query must not stay with
    // it.
    Sqlite3DS_v_qm_idx->Params.clear();
    m_resultWords = QStringLiteral("The first 10000 articles");

    // The first view counts the rows it shows, at most 10000, never the whole index.
    Sqlite3DS_v_qm_idx_count->close();
    Sqlite3DS_v_qm_idx_count->setFileName(qm::databasePath());
    Sqlite3DS_v_qm_idx_count->TableName = QStringLiteral("v_qm_idx");
    DBE_records_found->bind(DS_v_qm_idx_count, QStringLiteral("linhas"));
    // The limit belongs to the inner select. Put on the count itself it would limit the single
    // result row, not the rows counted. As written, 250000 articles give 10000 and 420 give 420.
    Sqlite3DS_v_qm_idx_count->SQL =
        QStringLiteral("select count(*) as linhas from (select 1 from v_qm_idx limit 10000)");
    Sqlite3DS_v_qm_idx_count->Params.clear();
    qm::RecordSet::openTogether({Sqlite3DS_v_qm_idx, Sqlite3DS_v_qm_idx_count});

    // A query without matches moves this line beside Close and narrows it to 350, so the first
    // view sets its top and width again.
    E_messages->move(E_messages->x(), scaled(kMessageTop));
    E_messages->resize(scaled(670), E_messages->height());
    E_messages->setText(kFirstRowsMessage);
    E_messages->show();
    // Fewer rows than the cap are the whole index.
    Sqlite3DS_v_qm_idx->whenLoaded([this] {
        // Asked only once the set is loaded, since a set still being read has not reached its
        // final row count. 420 rows change the message; exactly 10000 keep it, as the set alone
        // cannot tell whether more articles exist.
        const int shown = Sqlite3DS_v_qm_idx->rowCount();
        if (shown < 10000)
            E_messages->setText(presentingAllMessage(shown));
    });

    using N = qm::DBNavigator;
    DBN_qm_idx_query->setVisibleButtons({N::First, N::Prior, N::Next, N::Last, N::Cancel, N::Refresh});

    LoadDefaultValues();
    // Each showing begins in the one-article form, even if the window was closed in the grid.
    ShowOneRow();
    loadRecentQueries();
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
    // EntQry pressed again during an entry keeps the first snapshot. A second one would record the
    // message line as hidden and the browse button as disabled, and Escape would bring back that
    // state.
    if (!entering()) {
        // What Escape goes back to (the criteria keep theirs in the overlay).
        m_beforeEntry = {true, E_messages->text(), E_messages->geometry(), !E_messages->isHidden(),
                         Btn_Browse->isEnabled()};
    }
    Btn_Browse->setEnabled(false);
    // Lets the disabled button be drawn before the sets close. A click handled here finds m_busy
    // set and is ignored.
    QCoreApplication::processEvents();

    Sqlite3DS_v_qm_idx->close();
    Sqlite3DS_v_qm_idx_count->close();
    E_messages->hide();

    m_criteria.enter();
    m_criteria.first()->setFocus();
    requestLiveCount(false); // the count of no criteria at all
}

void Tv_qm_idx_query_g::showIssueNormalisation(const qm::IssueNormalisation& issue)
{
    // The debug message depends on show_mess, but the normalised text is written back either way.
    if (issue.rejected && show_mess)
        qm::dialogs().message(this,
                              QStringLiteral("Unacceptable character in the Issue condition: ") + issue.rejectedChar);
    E_issue->setText(issue.issueText);
}

qm::CriteriaTexts Tv_qm_idx_query_g::criteriaTexts() const
{
    const QStringList list = m_criteria.texts();
    qm::CriteriaTexts texts;
    // value() gives an empty text past the end of the list, so a shorter list leaves the remaining
    // criteria empty.
    for (int i = 0; i < qm::CriterionCount; ++i)
        texts[i] = list.value(i);
    return texts;
}

void Tv_qm_idx_query_g::Btn_ExecQryClick()
{
    if (busy())
        return;
    BusyScope scope(m_busy);
    // The Issue text normalised once and the statements built once, from the criteria as typed.
    const qm::CriteriaTexts typed = criteriaTexts();
    const qm::IssueNormalisation issue = qm::Parse_num_field(typed[qm::CIssue]);
    // Two copies are kept: the normalised one feeds the statements and the words describing the
    // results, the typed one goes to rememberQuery at the end.
    qm::CriteriaTexts texts = typed;
    texts[qm::CIssue] = issue.issueText;
    const qm::CriteriaQuery built =
        qm::buildCriteriaQuery(m_operator, texts, ignoreAccents(), authorKeptName(texts[qm::CAuthorName]));
    // Refused before anything is closed, logged or given a new statement, so the criteria stay up
    // for correction and the record sets are untouched.
    if (!built.ok()) {
        // The Issue text is rewritten as every execution rewrites it.
        showIssueNormalisation(issue);
        refuseMalformed(built);
        return;
    }
    // A live count still under way belongs to the entry that is now ending.
    m_liveCount->cancel();
    E_messages->setText(QStringLiteral("Please wait..."));
    E_messages->show();

    qm::QueryLog log;
    log.open();

    // Pending events run here so that the wait line can be painted. The criteria were read and the
    // statements built before this point, so a keystroke handled now cannot change the query.
    QCoreApplication::processEvents();
    E_messages->hide();

    showIssueNormalisation(issue);
    if (show_mess)
        qm::dialogs().message(this, QStringLiteral("Parsed: ") + issue.result);
    const qm::BuiltQuery& q = built.query;

    DBE_records_found->bind(DS_v_qm_idx_count, QStringLiteral("linhas"));
    // Statement, values and names come from the same BuiltQuery and must be replaced together, or
    // values would be bound to another statement's placeholders.
    Sqlite3DS_v_qm_idx_count->SQL = q.boundCountStatement;
    Sqlite3DS_v_qm_idx_count->Params = q.params;
    Sqlite3DS_v_qm_idx_count->ParamNames = q.paramNames;

    log.writeLine(qm::QueryLog::dateLine(QDateTime::currentDateTime()));
    log.writeLine(qm::collapseDoubleBlanks(q.countStatement));

    L_records_found->show();
    DBE_records_found->show();

    Sqlite3DS_v_qm_idx->SQL = q.boundDataStatement;
    Sqlite3DS_v_qm_idx->Params = q.params;
    Sqlite3DS_v_qm_idx->ParamNames = q.paramNames;
    // Both statements are written and the log closed before the sets are opened, so a failure to
    // open comes after the logging.
    log.writeLine(qm::collapseDoubleBlanks(q.dataStatement));
    log.close();

    m_criteria.leave();

    // Taken now: the criteria and the operator may change before the matches are printed.
    m_resultWords = qm::criteriaInWords(m_operator.connective(), texts);
    forgetQuickSearch();
    // ExecQry can be pressed without EntQry, with the sets still open on the previous query. They
    // are closed so that openTogether starts from the new statements.
    Sqlite3DS_v_qm_idx->close();
    Sqlite3DS_v_qm_idx_count->close();
    qm::RecordSet::openTogether({Sqlite3DS_v_qm_idx, Sqlite3DS_v_qm_idx_count});

    E_messages->hide();
    // Copied by value into the callback: the count is read in the background, so the callback may
    // run after this method has returned and built is gone.
    const QStringList notes = built.notes;
    Sqlite3DS_v_qm_idx_count->whenLoaded([this, notes] {
        if (Sqlite3DS_v_qm_idx_count->fieldText(QStringLiteral("linhas")) == QLatin1String("0")) {
            E_messages->setGeometry(scaled(10), Btn_Close->y() + scaled(2), scaled(350), E_messages->height());
            E_messages->setText(kNoMatchMessage);
            E_messages->show();
        }
        // A number box compared as text finds nothing: never without a word.
        if (!notes.isEmpty())
            showResultMessage(notes.join(QStringLiteral("; ")));
    });
    Btn_Browse->setEnabled(true);
    // The executed query is now what the window shows, so the snapshot taken at EntQry is dropped
    // and cannot be restored over it.
    m_beforeEntry = {};
    rememberQuery(typed, issue);
}

void Tv_qm_idx_query_g::Btn_BrowseClick()
{
    if (busy())
        return;
    if (m_grid) {
        ShowOneRow();
    } else {
        ShowManyRows();
        // MI_CloseOnclick switches layouts in the same way but does not ask for the focus.
        DBG_manyrows->setFocus();
    }
}

void Tv_qm_idx_query_g::MI_CloseOnclick()
{
    if (busy())
        return;
    if (m_grid)
        ShowOneRow();
    else
        ShowManyRows();
}

// The captions name the layout a click leads to, not the one on screen, so m_grid must be set
// before this is called.
void Tv_qm_idx_query_g::drawBrowseMode()
{
    Btn_Browse->setText(m_grid ? kFormCaption : kBrowseCaption);
    MI_Close->setText(m_grid ? kMenuForm : kMenuBrowse);
}

void Tv_qm_idx_query_g::Btn_CloseClick()
{
    if (busy())
        return;
    m_liveCount->cancel();
    // Comes before the wait below, so that a write it asks for is also finished when the window
    // hides.
    rememberFind();
    // A set still reading is of no use to anyone now; a finished one stays as it is.
    if (Sqlite3DS_v_qm_idx->loading() || Sqlite3DS_v_qm_idx_count->loading())
        closeRecordSets();
    // A closed window's recent queries are in the file, for whoever reads it next.
    m_recentWrites.waitForDone();
    hideWindow();
}

// The operator and its three displays change together here. Assigning m_operator alone would leave
// the menu, the box and the button showing the old one.
void Tv_qm_idx_query_g::setOperator(const qm::QueryOperator& op)
{
    m_operator = op;
    Qry_Operator->setText(op.popupCaption());
    E_operator2use->setText(op.display());
    SB_or_and->setText(op.display());
}

void Tv_qm_idx_query_g::toggleOperator()
{
    qm::QueryOperator op = m_operator;
    op.toggle();
    setOperator(op);
    criteriaEdited(); // the count under the new operator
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
    // The size is set first because the centring reads windowWidth(), and keepWithinScreen comes
    // last because it works on the final position.
    setWindowLeft(qm::centredLeft(main.width, windowWidth()) + scaled(50));
    setWindowTop(main.top + scaled(20));
    keepWithinScreen();

    centreClose(Btn_Close, 80);
    DBN_qm_idx_query->move(scaled(96), scaled(460));
    DBG_manyrows->resize(scaled(712), DBG_manyrows->height());
    DBG_manyrows->hide();

    for (const qm::CriteriaOverlay::Field& f : m_criteria.fields()) {
        f.label->show();
        f.data->show();
    }

    // Read back after the navigator has moved, so the operator button, EntQry, ExecQry and Browse
    // share its top.
    const int navTop = DBN_qm_idx_query->y();
    SB_or_and->move(scaled(380), navTop);
    Btn_EntQry->move(scaled(455), navTop);
    Btn_ExecQry->move(Btn_EntQry->x() + scaled(100), navTop);
    SB_or_and->show();
    Btn_EntQry->show();
    Btn_ExecQry->show();

    Btn_Browse->setGeometry(scaled(720), navTop, scaled(150), Btn_Browse->height());
    m_grid = false;
    drawBrowseMode();

    L_records_found->move(scaled(640), L_records_found->y());
    DBE_records_found->move(scaled(720), DBE_records_found->y());
    L_found->move(scaled(805), L_found->y());
    L_operator_used->move(scaled(588), L_operator_used->y());
    E_operator2use->move(scaled(725), E_operator2use->y());
    L_quick_search->move(scaled(200), L_quick_search->y());
    // In design units the box runs from 245 to 570 and so ends before the operator label at 588;
    // widening it means moving that label too.
    E_quick_search->setGeometry(scaled(245), E_quick_search->y(), scaled(325), E_quick_search->height());
}

void Tv_qm_idx_query_g::ShowManyRows()
{
    setWindowSize(1200, 760);
    const qm::MainBounds main = qm::mainBounds();
    setWindowLeft(qm::centredLeft(main.width, windowWidth()) + scaled(50));
    setWindowTop(main.top + scaled(25));
    keepWithinScreen();

    for (const qm::CriteriaOverlay::Field& f : m_criteria.fields()) {
        f.label->hide();
        f.data->hide();
    }
    // The criteria boxes lie over the fields just hidden, so the buttons for entering and running
    // them go as well and return with ShowOneRow.
    SB_or_and->hide();
    Btn_EntQry->hide();
    Btn_ExecQry->hide();

    DBG_manyrows->setGeometry(scaled(5), scaled(75), scaled(1190), scaled(600));
    DBG_manyrows->show();

    // Measured from the grid's bottom: 75 + 600 + 30 puts the navigator at 705 in the 760 high
    // window. Close and Browse then take their top from it.
    DBN_qm_idx_query->move(scaled(15), DBG_manyrows->y() + DBG_manyrows->height() + scaled(30));
    Btn_Close->move(Btn_Close->x(), DBN_qm_idx_query->y());
    Btn_Browse->setGeometry(scaled(775), DBN_qm_idx_query->y(), scaled(150), Btn_Browse->height());
    m_grid = true;
    drawBrowseMode();

    L_records_found->move(scaled(880), L_records_found->y());
    DBE_records_found->move(scaled(965), DBE_records_found->y());
    L_found->move(scaled(1045), L_found->y());
    L_operator_used->move(scaled(838), L_operator_used->y());
    E_operator2use->move(scaled(975), E_operator2use->y());
    // Above the grid, clear of the count and the operator.
    L_quick_search->move(scaled(15), L_quick_search->y());
    E_quick_search->setGeometry(scaled(60), E_quick_search->y(), scaled(500), E_quick_search->height());
}

void Tv_qm_idx_query_g::closeRecordSets()
{
    qm::guard([this] { rememberFind(); });
    Sqlite3DS_v_qm_idx->close();
    Sqlite3DS_v_qm_idx_count->close();
}
