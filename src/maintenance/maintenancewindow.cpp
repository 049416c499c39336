#include "maintenancewindow.h"
#include "widgets/controlfactory.h"
#include "db/databaseerror.h"
#include "db/dbpath.h"
#include "widgets/dbcontrols.h"
#include "widgets/dialogs.h"
#include "widgets/errorreport.h"
#include "widgets/placement.h"
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace qm {

namespace {

QPushButton* makeButton(QWidget* parent, const char* name, const char* caption, const char* hint, int w, int h)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromUtf8(name));
    b->setToolTip(QString::fromUtf8(hint));
    b->resize(w, h);
    return b;
}

} // namespace

MaintenanceWindow::MaintenanceWindow(const QString& objectName, const QString& caption,
                                     MaintenanceDescriptor descriptor, QWidget* parent)
    : FormWindow(objectName, caption, parent), m_desc(std::move(descriptor))
{
    m_set = new RecordSet(QStringLiteral("Sqlite3DS_") + m_desc.table, this);
    m_set->TableName = m_desc.table;
    m_set->PrimaryKey = m_desc.key;
    m_set->AutoIncrementKey = true;
    m_set->SaveOnClose = m_desc.saveOnClose;
    if (!m_desc.fields.empty())
        m_set->setDeclaredFields(m_desc.fields);
    m_source = new DataSource(QStringLiteral("DS_") + m_desc.table, m_set, this);

    m_navigator = new DBNavigator(client());
    m_navigator->setObjectName(QStringLiteral("DBN_") + m_desc.table);
    m_navigator->bind(m_source);
    m_navigator->resize(305, 33);

    Btn_EntQry = makeButton(client(), "Btn_EntQry", "&EntQry",
                            "Clean all the fields and accept the new criteria for the next query", 91, 33);
    Btn_ExecQry = makeButton(client(), "Btn_ExecQry", "ExecQr&y",
                             "Execute the query with previously defined criteria or no criteria at all", 75, 33);
    Btn_Close = makeButton(client(), "Btn_Close", "&Close", "Hide this form", 104, 33);
    connect(Btn_EntQry, &QPushButton::clicked, this, [this] { guard([this] { Btn_EntQryClick(); }); });
    connect(Btn_ExecQry, &QPushButton::clicked, this, [this] { guard([this] { Btn_ExecQryClick(); }); });
    connect(Btn_Close, &QPushButton::clicked, this, [this] { guard([this] { Btn_CloseClick(); }); });

    // The designed size, until the first show sets it again.
    setWindowSize(m_desc.showWidth, m_desc.showHeight);
}

QLabel* MaintenanceWindow::makeLabel(const QString& name, const QString& caption, int left, int top)
{
    return qm::makeLabel(client(), name, caption, left, top);
}

DBEdit* MaintenanceWindow::makeDBEdit(const QString& name, const QString& field, int left, int top, int width,
                                      int height)
{
    auto* e = new DBEdit(client());
    e->setObjectName(name);
    e->setGeometry(left, top, width, height);
    e->bind(m_source, field);
    return e;
}

DBMemo* MaintenanceWindow::makeDBMemo(const QString& name, const QString& field, int left, int top, int width,
                                      int height)
{
    auto* m = new DBMemo(client());
    m->setObjectName(name);
    m->setGeometry(left, top, width, height);
    m->bind(m_source, field);
    return m;
}

QLineEdit* MaintenanceWindow::makeEdit(const QString& name, int height)
{
    auto* e = new QLineEdit(client());
    e->setObjectName(name);
    e->resize(e->width(), height);
    e->hide();
    return e;
}

QPlainTextEdit* MaintenanceWindow::makeMemo(const QString& name, int height)
{
    auto* m = new QPlainTextEdit(client());
    m->setObjectName(name);
    m->resize(m->width(), height);
    m->setTabChangesFocus(true);
    m->hide();
    return m;
}

void MaintenanceWindow::chainTabOrder(const std::vector<QWidget*>& widgets)
{
    for (std::size_t i = 1; i < widgets.size(); ++i)
        QWidget::setTabOrder(widgets[i - 1], widgets[i]);
}

void MaintenanceWindow::finishSetup()
{
    m_pairs.clear();
    for (const CriterionPair& p : m_desc.criteria) {
        ResolvedPair r;
        r.pair = &p;
        r.criteria = control<QWidget>(p.criteriaControl);
        if (!p.dataControl.isEmpty())
            r.data = control<QWidget>(p.dataControl);
        m_pairs.push_back(r);
    }
    if (!m_desc.deleteNameControl.isEmpty())
        control<QWidget>(m_desc.deleteNameControl);
    if (m_desc.saveOnClose) {
        m_navigator->beforeAction = [this](DBNavigator::Button b) { return navigatorBeforeAction(b); };
        m_navigator->onClick = [this](DBNavigator::Button b) { navigatorClick(b); };
    }
}

void MaintenanceWindow::pointAtDatabase(RecordSet* set, const QString& table)
{
    set->close();
    set->setFileName(databasePath());
    set->TableName = table;
}

void MaintenanceWindow::FormCreate()
{
    const MainBounds mb = mainBounds();
    setWindowTop(mb.height - windowHeight() + 400);
    setWindowLeft(mb.width - windowWidth() + 200);
    // A database that cannot be opened is reported; the window is still made,
    // with its record set closed, and a later ExecQry may open it.
    guard([this] {
        pointAtDatabase(m_set, m_desc.table);
        m_set->open();
    });
    centreClose(Btn_Close, 50);
}

void MaintenanceWindow::placeForShow()
{
    // Size constraints of a fixed border would stop the new size.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (m_desc.showPreWidth > 0)
        setWindowSize(m_desc.showPreWidth, windowHeight());
    placeOnMain(m_desc.showTopOffset, m_desc.showWidth, m_desc.showHeight);
    if (m_desc.fixedBorder)
        setFixedSize(size());
    centreClose(Btn_Close, 50);
}

void MaintenanceWindow::FormShow()
{
    // The record set is left alone: a window shown again keeps its mode, query,
    // current record and criteria.
    placeForShow();
    LoadDefaultValues();
}

bool MaintenanceWindow::enteringCriteria() const
{
    for (const ResolvedPair& p : m_pairs)
        if (p.data)
            return !p.criteria->isHidden();
    return false;
}

QString MaintenanceWindow::textOf(const QWidget* w)
{
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (auto* m = qobject_cast<const QPlainTextEdit*>(w))
        return m->toPlainText();
    throw Error(QStringLiteral("Internal error: %1 holds no text").arg(w->objectName()));
}

void MaintenanceWindow::setTextOf(QWidget* w, const QString& text)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        m->setPlainText(text);
    else
        throw Error(QStringLiteral("Internal error: %1 holds no text").arg(w->objectName()));
}

void MaintenanceWindow::swapToCriteria()
{
    for (const ResolvedPair& p : m_pairs) {
        if (!p.data)
            continue;
        p.data->hide();
        const QRect g = p.data->geometry();
        const int height = p.pair->takeHeight ? g.height() : p.criteria->height();
        p.criteria->setGeometry(g.left(), g.top(), g.width(), height);
        setTextOf(p.criteria, QString());
        p.criteria->show();
    }
}

void MaintenanceWindow::swapToData()
{
    for (const ResolvedPair& p : m_pairs) {
        if (!p.data)
            continue;
        p.data->show();
        p.criteria->hide();
    }
}

QString MaintenanceWindow::whereClause(QStringList& params) const
{
    // Each value is bound, never spliced into the text: quotes and line breaks are
    // searched as typed; in a substring criterion % and _ keep their LIKE meaning.
    QString where = m_desc.clauseStart;
    params.clear();
    for (const ResolvedPair& p : m_pairs) {
        const QString text = textOf(p.criteria);
        if (text.isEmpty())
            continue;
        params << (p.pair->kind == CriterionPair::Kind::Substring ? QLatin1Char('%') + text + QLatin1Char('%')
                                                                  : text);
        where += p.pair->fragment + QLatin1Char('?') + QString::number(params.size());
    }
    return where;
}

void MaintenanceWindow::runQuery(const QString& sql, const QStringList& params)
{
    // Closing writes what saves on close; a refused write throws here and leaves
    // the record set open with its changes and its previous statement.
    m_set->close();
    m_set->SQL = sql;
    m_set->Params = params;
    m_set->open();
}

void MaintenanceWindow::Btn_EntQryClick()
{
    m_set->close();
    swapToCriteria();
}

void MaintenanceWindow::Btn_ExecQryClick()
{
    QStringList params;
    const QString where = whereClause(params);
    swapToData();
    runQuery(m_desc.queryPrefix + where + m_desc.querySuffix, params);
}

void MaintenanceWindow::Btn_CloseClick() { hideWindow(); }

void MaintenanceWindow::closeRecordSets() { m_set->close(); }

bool MaintenanceWindow::navigatorBeforeAction(DBNavigator::Button button)
{
    if (button != DBNavigator::Delete)
        return true;
    // Nothing current (and no new row to drop): nothing to delete.
    if (!m_set->active() || (m_set->state() != DataSet::State::Insert && m_set->recNo() < 0))
        return false;
    if (m_desc.deleteQuestion.isEmpty())
        return true;
    const QString name = textOf(control<QWidget>(m_desc.deleteNameControl));
    return dialogs().question(this, m_desc.deleteQuestion + name, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

void MaintenanceWindow::navigatorClick(DBNavigator::Button button)
{
    if (button != DBNavigator::Post)
        return;
    // Closing writes this post and every change pending before it; reopening runs
    // the current query again with its first row current.
    m_set->close();
    m_set->open();
}

} // namespace qm
