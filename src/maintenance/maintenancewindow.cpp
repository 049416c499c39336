/*
 * Joins one table's record set to a form that edits, browses and queries it. Rows are read late:
 * creation only points the set at the database and raises m_rowsDeferred, which the first show or
 * query lowers. A query runs from the criteria texts through a bound WHERE clause to a close and
 * reopen of the set, and the overlay swaps the two groups of controls around it. Posts, undo and
 * changes from other windows also reopen the set and then look for the former record by its key,
 * because row numbers may have shifted.
 */
#include "maintenancewindow.h"
#include "tqm_history.h"
#include "db/history.h"
#include "core/errors.h"
#include "db/dbpath.h"
#include "db/numberlimits.h"
#include "db/sqlite.h"
#include "tqm_variants.h"
#include "results/reportprintout.h"
#include "widgets/appglobals.h"
#include "widgets/dialogs.h"
#include "widgets/errorreport.h"
#include "widgets/guardedconnect.h"
#include "widgets/placement.h"
#include <QAbstractItemView>
#include <QAction>
#include <QKeyEvent>
#include <QMdiArea>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

namespace qm {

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
    // Each write is one operation of the history, under the window's short name.
    m_set->HistoryWindow = caption.section(QStringLiteral("  ("), 0, 0);
    // A table not named here falls through to volume, issue and date, so a window over a new table
    // without those columns needs a branch of its own.
    if (m_desc.table == QLatin1String("authors"))
        m_set->HistoryNameFields = {QStringLiteral("author_name")};
    else if (m_desc.table == QLatin1String("categories"))
        m_set->HistoryNameFields = {QStringLiteral("category")};
    else if (m_desc.table == QLatin1String("qm_idx"))
        m_set->HistoryNameFields = {QStringLiteral("title")};
    else
        m_set->HistoryNameFields = {QStringLiteral("volume"), QStringLiteral("issue"), QStringLiteral("date")};
    m_source = new DataSource(QStringLiteral("DS_") + m_desc.table, m_set, this);
    connectGuarded(history::notifier(), &history::Notifier::applied, this,
                   [this](const HistoryApplied& what) { historyApplied(what.tables); });
    // Follows every close the set reports, including those inside a query or a reopen, so
    // listeners may be told when nothing was pending.
    if (m_desc.saveOnClose)
        connect(m_set, &DataSet::closed, this, &MaintenanceWindow::recordsWritten);

    // The designed size, until the first show sets it again.
    setWindowSize(m_desc.showWidth, m_desc.showHeight);
}

// buildWindow() looks these controls up again by the same object names, so a name changed here
// must change there too. Close has no position yet because centreClose() gives it one.
std::vector<ControlDesign> MaintenanceWindow::sharedControls(QPoint navigator, QPoint entQry, QPoint execQry) const
{
    using K = ControlKind;
    return {
        {QStringLiteral("DBN_") + m_desc.table, K::Navigator, {navigator, QSize(305, 33)}, {}, {}, {m_source, {}}},
        {QStringLiteral("Btn_EntQry"),
         K::Button,
         {entQry, QSize(91, 33)},
         QStringLiteral("&EntQry"),
         QStringLiteral("Clean all the fields and accept the new criteria for the next query")},
        {QStringLiteral("Btn_ExecQry"),
         K::Button,
         {execQry, QSize(75, 33)},
         QStringLiteral("ExecQr&y"),
         QStringLiteral("Execute the query with previously defined criteria or no criteria at all")},
        {QStringLiteral("Btn_Close"),
         K::Button,
         {0, 0, 104, 33},
         QStringLiteral("&Close"),
         QStringLiteral("Hide this form")},
    };
}

void MaintenanceWindow::chainTabOrder(const std::vector<QWidget*>& widgets)
{
    for (std::size_t i = 1; i < widgets.size(); ++i)
        QWidget::setTabOrder(widgets[i - 1], widgets[i]);
}

BuiltControls MaintenanceWindow::buildWindow(const std::vector<ControlDesign>& design)
{
    BuiltControls built = buildControls(client(), design);
    built.fill(m_navigator, QStringLiteral("DBN_") + m_desc.table);
    built.fill(Btn_EntQry, QStringLiteral("Btn_EntQry"));
    built.fill(Btn_ExecQry, QStringLiteral("Btn_ExecQry"));
    built.fill(Btn_Close, QStringLiteral("Btn_Close"));
    connectGuarded(Btn_EntQry, &QPushButton::clicked, this, &MaintenanceWindow::Btn_EntQryClick);
    connectGuarded(Btn_ExecQry, &QPushButton::clicked, this, &MaintenanceWindow::Btn_ExecQryClick);
    connectGuarded(Btn_Close, &QPushButton::clicked, this, &MaintenanceWindow::Btn_CloseClick);

    // The overlay pairs the built controls with the descriptor's criteria, in that order.
    // whereClause() and criteriaNames() later index its texts by the same positions.
    m_overlay = CriteriaOverlay(built, m_desc.criteria);
    // The result is dropped on purpose: the lookup throws for an unknown name, so a wrong
    // descriptor fails while the window is built and not at the first delete.
    if (!m_desc.deleteNameControl.isEmpty())
        control<QWidget>(m_desc.deleteNameControl);
    // Ctrl+PageDown, Ctrl+PageUp, Ctrl+Home and Ctrl+End step through the records
    // from every control but a grid, which has these keys for its own rows.
    for (QObject* child : client()->children()) {
        // children() lists direct children only, so a control nested inside another one gets no
        // filter from this loop.
        auto* control = qobject_cast<QWidget*>(child);
        if (control && !qobject_cast<QAbstractItemView*>(control))
            control->installEventFilter(this);
    }
    // Has to follow the creation of the overlay, whose fields makeReadOnly() walks through.
    if (indexReadOnly())
        makeReadOnly(readOnlyReason());
    // With saveOnClose false neither hook is set: the delete question and the write after a post
    // or delete are then left to the derived window.
    if (m_desc.saveOnClose) {
        m_navigator->beforeAction = [this](DBNavigator::Button b) { return navigatorBeforeAction(b); };
        m_navigator->onClick = [this](DBNavigator::Button b) { navigatorClick(b); };
    }
    return built;
}

void MaintenanceWindow::limitToCountingNumbers(const QStringList& fields, const QStringList& mayBeEmpty)
{
    // An empty result accepts the value, any other text is the refusal shown to the user. The
    // lists are captured by value because the check outlives this call. With "issue" in fields,
    // "0" is refused; blanks pass only if "issue" is in mayBeEmpty as well.
    m_set->setFieldCheck([fields, mayBeEmpty](const DataSet& set, int col, const QString& text) {
        const QString name = set.field(col).name;
        if (!fields.contains(name, Qt::CaseInsensitive))
            return QString();
        if (text.trimmed().isEmpty() && mayBeEmpty.contains(name, Qt::CaseInsensitive))
            return QString();
        if (isCountingNumber(text))
            return QString();
        // One arg() call with four values replaces them in a single pass, so a "%1" typed by the
        // user appears as typed. The cut at 40 characters keeps a long entry from swamping the
        // message.
        return QStringLiteral("%1: the field %2 must hold %3, not \"%4\".")
            .arg(set.name(), name, countingNumberRule(), text.left(40));
    });
}

void MaintenanceWindow::makeReadOnly(const QString& reason)
{
    // Criteria stay typable: only the data-aware controls refuse, saying why.
    m_set->setReadOnly(reason);
    // Controls that are neither line edits nor plain-text edits are passed over and get no
    // tooltip; for them the refusal rests on the record set alone.
    for (const CriteriaOverlay::Field& f : m_overlay.fields()) {
        if (auto* e = qobject_cast<QLineEdit*>(f.data))
            e->setReadOnly(true);
        else if (auto* m = qobject_cast<QPlainTextEdit*>(f.data))
            m->setReadOnly(true);
        else
            continue;
        f.data->setToolTip(reason);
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
    // A provisional place: each show positions the window again through placeForShow().
    const MainBounds mb = mainBounds();
    setWindowTop(mb.height - windowHeight() + 400);
    setWindowLeft(mb.width - windowWidth() + 200);
    pointAtDatabase(m_set, m_desc.table);
    m_rowsDeferred = true;
    centreClose(Btn_Close, 50);
}

void MaintenanceWindow::readDeferredRows()
{
    if (!m_rowsDeferred)
        return;
    // Lowered before the attempt, so a failed open is reported once and not again at every show.
    m_rowsDeferred = false;
    // A database that cannot be opened is reported; the record set stays closed,
    // and a later ExecQry may open it.
    guard([this] { m_set->open(); });
}

void MaintenanceWindow::readAgain()
{
    if (m_rowsDeferred || !m_set->active())
        return; // read at the next show or query anyway
    reopenOnCurrentRecord();
}

void MaintenanceWindow::reopenOnCurrentRecord()
{
    // The key must be taken before close(), while the current row can still be read. Without a key
    // column or a current row it stays empty, and the set is reopened without a search.
    const int keyCol = m_set->fieldIndex(m_desc.key);
    const QString key = keyCol >= 0 && m_set->recNo() >= 0 ? m_set->fieldText(keyCol) : QString();
    m_set->close();
    m_set->open();
    if (key.isEmpty())
        return;
    // Rows may still be arriving after open(), so the search waits for the load to end. If the key
    // is on row 3 of the new result, the set moves to 3; if it is absent, the position that open()
    // gave remains.
    m_set->whenLoaded([this, keyCol, key] {
        for (int row = 0; row < m_set->rowCount(); ++row) {
            if (m_set->value(row, keyCol) == key) {
                m_set->moveTo(row);
                return;
            }
        }
    });
}

void MaintenanceWindow::addVariantItems(QMenu* menu, variants::Kind kind, QWidget* nameControl)
{
    m_variantKind = kind;
    m_variantNameControl = nameControl;
    // Taken once, as the base text for showVariantsTip(). Call this after buildWindow(), which may
    // have put the read-only reason into the tooltip; taken earlier, that reason would be lost at
    // the next refresh.
    m_nameTip = nameControl->toolTip();
    QAction* find = menu->addAction(QStringLiteral("Find variants…"));
    find->setObjectName(QStringLiteral("MI_FindVariants"));
    connectGuarded(find, &QAction::triggered, this, [this, kind] {
        QMdiArea* area = mdiArea();
        variantsWindow(area)->showFor(kind);
    });
    m_removeVariantMenu = menu->addMenu(QStringLiteral("Remove variant"));
    m_removeVariantMenu->setObjectName(QStringLiteral("PM_RemoveVariant"));
    m_removeVariantMenu->menuAction()->setObjectName(QStringLiteral("MI_RemoveVariant"));
    // Filled each time the menu is about to show, as the current record may have changed since the
    // last time.
    connect(menu, &QMenu::aboutToShow, this, [this] { guard([this] { fillRemoveVariantMenu(); }); });
    connect(m_set, &DataSet::opened, this, [this] { guard([this] { readVariants(); }); });
    connect(m_set, &DataSet::currentChanged, this, &MaintenanceWindow::showVariantsTip);
    connect(m_set, &DataSet::closed, this, &MaintenanceWindow::showVariantsTip);
}

void MaintenanceWindow::readVariants()
{
    // Emptied before the read, so that a failing query leaves no spellings from an earlier state
    // in the map.
    m_variants.clear();
    if (!m_variantKind)
        return;
    // Read apart from the record set: its connection may be reading rows in the background.
    Connection db(m_set->fileName(), m_set->name(), Connection::Access::ReadOnly);
    // Grouped by the key of the record they were merged into, which lets currentVariants() answer
    // from memory as the user moves between records.
    for (const variants::Variant& v : variants::variantsOf(db.handle(), *m_variantKind))
        m_variants[v.kept].push_back(v);
    showVariantsTip();
}

QStringList MaintenanceWindow::currentVariants() const
{
    QStringList spellings;
    if (!hasCurrentRecord())
        return spellings;
    const qint64 key = m_set->fieldText(m_desc.key).toLongLong();
    for (const variants::Variant& v : m_variants.value(key))
        spellings << v.spelling;
    return spellings;
}

void MaintenanceWindow::showVariantsTip()
{
    if (!m_variantNameControl)
        return;
    const QStringList spellings = currentVariants();
    // Starts from the saved tooltip every time; adding to the displayed one would pile up the
    // spellings of earlier records. With "Read only" saved and the spellings "Color" and "Colour",
    // the tip is "Read only", a line break, then "Also written: Color; Colour".
    QString tip = m_nameTip;
    if (!spellings.isEmpty()) {
        if (!tip.isEmpty())
            tip += QLatin1Char('\n');
        tip += QStringLiteral("Also written: ") + spellings.join(QStringLiteral("; "));
    }
    m_variantNameControl->setToolTip(tip);
}

void MaintenanceWindow::fillRemoveVariantMenu()
{
    if (!m_removeVariantMenu)
        return;
    m_removeVariantMenu->clear();
    std::vector<variants::Variant> list;
    if (hasCurrentRecord())
        list = m_variants.value(m_set->fieldText(m_desc.key).toLongLong());
    for (const variants::Variant& v : list) {
        QAction* item = m_removeVariantMenu->addAction(v.spelling);
        item->setObjectName(QStringLiteral("MI_RemoveVariant_%1").arg(v.id));
        // The variant is captured by value: the list is local and gone by the time the item is
        // chosen.
        connectGuarded(item, &QAction::triggered, this, [this, v] { removeVariant(v); });
    }
    m_removeVariantMenu->setEnabled(!list.empty() && !indexReadOnly());
}

void MaintenanceWindow::removeVariant(const variants::Variant& variant)
{
    // Checked here as well as in the menu's enabled state, so the refusal doesn't depend on how
    // the call came about.
    if (indexReadOnly())
        throw Error(readOnlyReason());
    const QString name = textOf(control<QWidget>(m_desc.deleteNameControl));
    const QString question =
        QStringLiteral("Remove the variant \"%1\" of \"%2\"? An import then takes \"%1\" as a name of its own.")
            .arg(variant.spelling, name);
    if (dialogs().question(this, question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    {
        // The inner block ends the writing connection before readVariants() opens its own
        // read-only one.
        Connection db(m_set->fileName(), m_set->name());
        variants::removeVariant(db, variant.id);
    }
    readVariants();
}

void MaintenanceWindow::placeForShow()
{
    // Size constraints of a fixed border would stop the new size.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The width has to be in place before placeOnMain() works out Left from it. With showPreWidth
    // at 0 the present width is used.
    if (m_desc.showPreWidth > 0)
        setWindowSize(m_desc.showPreWidth, designHeight());
    placeOnMain(m_desc.showTopOffset, m_desc.showWidth, m_desc.showHeight);
    // Fixed only after the final size is set, since size() is what gets frozen. Close is centred
    // last, when the width is settled.
    if (m_desc.fixedBorder)
        setFixedSize(size());
    centreClose(Btn_Close, 50);
}

void MaintenanceWindow::FormShow()
{
    // The record set is left alone: a window shown again keeps its mode, query,
    // current record and criteria.
    readDeferredRows();
    placeForShow();
    LoadDefaultValues();
}

bool MaintenanceWindow::enteringCriteria() const
{
    return m_overlay.entering();
}

WhereClause MaintenanceWindow::whereClause() const
{
    std::vector<Criterion> criteria;
    const QStringList texts = m_overlay.texts();
    for (std::size_t i = 0; i < m_desc.criteria.size(); ++i) {
        const FieldDesign& f = m_desc.criteria[i];
        // Every fragment is prefixed with " and", so the clause start must already hold a
        // condition, as " where 1 = 1" does. With no criteria filled in, that start alone selects
        // every row.
        criteria.push_back({QStringLiteral(" and") + f.fragment(), texts[qsizetype(i)], f.match(), {}});
    }
    return buildWhereClause(m_desc.clauseStart, criteria);
}

QStringList MaintenanceWindow::criteriaNames() const
{
    // In the order of the clause's values: one per criterion with text.
    QStringList names;
    const QStringList texts = m_overlay.texts();
    for (std::size_t i = 0; i < m_desc.criteria.size(); ++i) {
        // Must skip exactly the criteria that bind no value, or a message would blame the wrong
        // box. With three criteria of which the first and third are filled, value 2 belongs to the
        // third box.
        if (texts[qsizetype(i)].isEmpty())
            continue;
        names << QStringLiteral("the %1 box").arg(m_desc.criteria[i].column);
    }
    return names;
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
    // Lowers the deferred flag even though the set is closed next; left raised, the following show
    // would open the set in the middle of entering criteria.
    readDeferredRows();
    // Closing precedes the swap: if the pending write is refused, the exception leaves the
    // data-aware controls in place with the user's changes.
    m_set->close();
    m_overlay.enter();
    focusFirstCriterion();
}

void MaintenanceWindow::focusFirstCriterion()
{
    if (QWidget* first = m_overlay.first())
        first->setFocus();
}

void MaintenanceWindow::Btn_ExecQryClick()
{
    readDeferredRows();
    beforeQuery();
    // Read after beforeQuery(), which may still change the criteria, and before the overlay puts
    // the data-aware controls back for the rows to come.
    const WhereClause where = whereClause();
    m_overlay.leave();
    m_set->ParamNames = criteriaNames();
    // The parts are joined without separators, so each brings its own blanks: "Select * from
    // authors " + " where 1 = 1" + " order by pk_authors".
    runQuery(m_desc.queryPrefix + where.bound + m_desc.querySuffix, where.params);
    afterQuery(where.bound, where.params);
}

void MaintenanceWindow::Btn_CloseClick()
{
    hideWindow();
}

void MaintenanceWindow::closeRecordSets()
{
    m_set->close();
}

// False cancels the navigator's action. Buttons other than Delete pass at once.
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

// Runs after the navigator has acted, so a delete is already pending in the set here. Dropping a
// new, unwritten row may leave nothing pending, and then nothing is written or announced.
void MaintenanceWindow::navigatorClick(DBNavigator::Button button)
{
    if (button == DBNavigator::Delete) {
        // A confirmed delete is written at once, as a post is: a crash cannot lose
        // it, and another copy of the program sees it at its next query.
        if (m_set->hasPendingChanges()) {
            m_set->ApplyUpdates();
            // Emitted by hand because a delete leaves the set open. A post needs no such line: its
            // reopen closes the set, and the constructor ties that signal to recordsWritten().
            emit recordsWritten();
        }
        return;
    }
    if (button != DBNavigator::Post)
        return;
    // The write comes first, so that the key read below is the one the row was
    // written with (another writer may have taken the key it was offered).
    // Reopening then runs the current query again; the record just posted stays
    // current when the query still finds it, the first row otherwise.
    m_set->ApplyUpdates();
    reopenOnCurrentRecord();
}

bool MaintenanceWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_navigator)
        return FormWindow::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl must be the only modifier: Ctrl+Shift+End still selects text in an edit, and keypad
    // keys, which Qt marks with a modifier of their own, go on to the control.
    if (key->modifiers() != Qt::ControlModifier)
        return FormWindow::eventFilter(watched, event);
    DBNavigator::Button button;
    switch (key->key()) {
    case Qt::Key_PageDown: button = DBNavigator::Next; break;
    case Qt::Key_PageUp: button = DBNavigator::Prior; break;
    case Qt::Key_Home: button = DBNavigator::First; break;
    case Qt::Key_End: button = DBNavigator::Last; break;
    default: return FormWindow::eventFilter(watched, event);
    }
    // As the navigator's own button: nothing while it is disabled.
    if (m_navigator->button(button)->isEnabled())
        m_navigator->click(button);
    // The key is consumed even when the button is disabled, so at the last record Ctrl+End does
    // not suddenly move the text cursor instead.
    return true;
}

QMenu* MaintenanceWindow::addPopupMenu(const QString& name, const std::function<void()>& aboutToShow)
{
    auto* menu = new QMenu(client());
    menu->setObjectName(name);
    client()->setContextMenuPolicy(Qt::CustomContextMenu);
    m_recordHistory = menu->addAction(QStringLiteral("History of this record"));
    m_recordHistory->setObjectName(QStringLiteral("MI_RecordHistory"));
    qm::connectGuarded(m_recordHistory, &QAction::triggered, this, &MaintenanceWindow::MI_RecordHistoryClick);
    // The callback is copied into the handler and called without a test, so it must hold a
    // function: an empty std::function throws when called. It runs after the history item is set,
    // and may therefore override that item's state.
    qm::connectGuarded(client(), &QWidget::customContextMenuRequested, this, [this, menu, aboutToShow](const QPoint& pos) {
        m_recordHistory->setEnabled(hasCurrentRecord());
        aboutToShow();
        menu->popup(client()->mapToGlobal(pos));
    });
    return menu;
}

void MaintenanceWindow::MI_RecordHistoryClick()
{
    // Repeated here because the method is public and can be reached without the menu that disables
    // the item.
    if (!hasCurrentRecord())
        return;
    if (!qm_history)
        throw Error(QStringLiteral("The History window could not be created at start-up."));
    qm_history->showRecord(m_desc.table, m_set->fieldText(m_desc.key).toLongLong());
}

void MaintenanceWindow::historyApplied(const QStringList& tables)
{
    if (!tables.contains(m_desc.table) || !m_set->active() || m_set->state() != DataSet::State::Browse)
        return;
    const int keyCol = m_set->fieldIndex(m_desc.key);
    // The row number is kept beside the key, as the fallback when the record no longer exists.
    const int row = m_set->recNo();
    const QString key = row >= 0 && keyCol >= 0 ? m_set->fieldText(keyCol) : QString();
    m_set->close();
    m_set->open();
    m_set->whenLoaded([this, keyCol, key, row] {
        // Needed before the clamp below, whose upper bound would be -1 for an empty result, less
        // than its lower bound.
        if (m_set->rowCount() == 0)
            return;
        // An empty key skips the search. If row 9 of ten was removed, clamp(9, 0, 8) selects the
        // new last row; a removed row 4 gives way to the one that followed it, and -1 becomes row
        // 0.
        for (int r = 0; r < m_set->rowCount() && !key.isEmpty(); ++r)
            if (m_set->value(r, keyCol) == key) {
                m_set->moveTo(r);
                return;
            }
        // The record is gone (an insert undone): its neighbour.
        m_set->moveTo(std::clamp(row, 0, m_set->rowCount() - 1));
    });
}

bool MaintenanceWindow::hasCurrentRecord() const
{
    return m_set->active() && m_set->recNo() >= 0 && m_set->state() != DataSet::State::Insert;
}

void MaintenanceWindow::previewReport(const Report& report, const QString& previewName)
{
    ReportPrintout printout(report);
    QPrintPreviewDialog preview(this);
    preview.setObjectName(previewName);
    preview.setWindowTitle(report.title);
    // The signal can come several times, as the preview asks for its pages anew when settings
    // change. Capturing the local printout by reference works because exec() returns only once the
    // dialog is finished, and the dialog is destroyed before the printout.
    qm::connectGuarded(&preview, &QPrintPreviewDialog::paintRequested, this,
                       [&printout](QPrinter* printer) { printout.print(printer); });
    preview.exec();
}

} // namespace qm
