/*
 * Carries out undo and redo of recorded operations and shows the history in a window, with the
 * operations above and the row changes of the selected one below. The undo and redo functions hand
 * their work to runStep, which waits for a worker thread and then announces the result through
 * history::tellApplied. The window listens to the history's notifier and reads its list again, so
 * its undo button needs no refresh of its own. The record filter in m_table and m_key governs both
 * grids. The operations must be read first, because the lower grid and the undo button follow the
 * current row.
 */
#include "tqm_history.h"
#include "maintenancewindow.h"
#include "core/errors.h"
#include "db/dbpath.h"
#include "db/history.h"
#include "db/historychanges.h"
#include "db/recordset.h"
#include "db/sqlite.h"
#include "widgets/appglobals.h"
#include "widgets/backgroundwork.h"
#include "widgets/datasource.h"
#include "widgets/dbgrid.h"
#include "widgets/guardedconnect.h"
#include <QApplication>
#include <QScopedValueRollback>
#include <functional>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

Tqm_history* qm_history = nullptr;

namespace qm {
namespace {

// The window the keyboard is in, when it is a maintenance window in the middle
// of an edit or an insert: Ctrl+Z there is the typing's, not the history's.
bool editUnderWay()
{
    // Focus normally sits in a field deep inside a window, so the parents are climbed. The first
    // maintenance window met decides, even when it is only browsing; with no focus, or none found,
    // the answer is false.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (auto* window = qobject_cast<MaintenanceWindow*>(w))
            return window->recordSet()->state() == DataSet::State::Edit
                   || window->recordSet()->state() == DataSet::State::Insert;
    return false;
}

// Throws rather than returning a flag, so the undo and redo functions stop before they open the
// database or start a worker.
void refuseReadOnly()
{
    if (indexReadOnly())
        throw Error(readOnlyReason());
}

// Runs an undo or redo on a worker thread (a whole import takes seconds) while the
// frame waits behind a window-modal progress dialog, then tells the windows.
void runStep(const QString& caption, const std::function<HistoryApplied()>& step)
{
    // A key pressed again before the dialog shows waits for the step under way.
    static bool running = false;
    // Undo and redo share this one flag, so a second request of either kind returns here and is
    // not queued.
    if (running)
        return;
    // Resets the flag on an exception too; otherwise one failed step would block undo and redo for
    // the rest of the run.
    QScopedValueRollback<bool> busy(running, true);
    HistoryApplied applied;
    runInBackground(QApplication::activeWindow(), {caption, QStringLiteral("Progress_History"), 300, {}},
                    [&](const WorkProgress&) { applied = step(); });
    // Called after the wait and outside the step, so the windows are told on the calling thread
    // and not on the worker.
    history::tellApplied(applied);
}

} // namespace

void undoLastOperation()
{
    if (editUnderWay())
        return;
    refuseReadOnly();
    std::optional<HistoryEntry> entry;
    {
        // The connection lives only in this block, so it is gone before the worker starts writing
        // to the same database. The entry is declared outside to outlive it.
        Connection conn(databasePath(), QStringLiteral("History"), Connection::Access::ReadOnly);
        entry = history::undoCandidate(conn.handle());
    }
    if (!entry)
        return;
    const QString path = databasePath();
    // The path and id are captured by value: the worker relies on no local variable here, and
    // undoes exactly the operation named in the caption.
    runStep(QStringLiteral("Undoing %1…").arg(entry->summary), [path, id = entry->id] { return history::undo(path, id); });
}

void redoLastOperation()
{
    if (editUnderWay())
        return;
    refuseReadOnly();
    std::optional<HistoryEntry> entry;
    {
        // As in undo, the reading connection must end before the step runs.
        Connection conn(databasePath(), QStringLiteral("History"), Connection::Access::ReadOnly);
        entry = history::redoCandidate(conn.handle());
    }
    if (!entry)
        return;
    const QString path = databasePath();
    runStep(QStringLiteral("Redoing %1…").arg(entry->summary), [path, id = entry->id] { return history::redo(path, id); });
}

// Makes no check for an edit under way and looks up no candidate, since the caller names the
// operation. With only an id at hand, the progress caption stays general.
void undoHistoryOperation(qint64 id)
{
    refuseReadOnly();
    const QString path = databasePath();
    runStep(QStringLiteral("Undoing the operation…"), [path, id] { return history::undo(path, id); });
}

UndoRedoCaptions undoRedoCaptions()
{
    UndoRedoCaptions c{QStringLiteral("Undo"), QStringLiteral("Redo")};
    // Without a database file there is nothing to open: the plain captions are returned with both
    // flags false.
    if (!QFileInfo::exists(databasePath()))
        return c;
    Connection conn(databasePath(), QStringLiteral("History"), Connection::Access::ReadOnly);
    // Affects only the flags. With a candidate summarised as "import" on a read-only index, the
    // caption is still "Undo import" but canUndo stays false.
    const bool writable = !indexReadOnly() && QFileInfo(databasePath()).isWritable();
    if (const auto u = history::undoCandidate(conn.handle())) {
        c.undo += QLatin1Char(' ') + u->summary;
        c.canUndo = writable;
    }
    if (const auto r = history::redoCandidate(conn.handle())) {
        c.redo += QLatin1Char(' ') + r->summary;
        c.canRedo = writable;
    }
    return c;
}

} // namespace qm

namespace {

// The trailing space matters, because readOperations appends its where and order by clauses
// directly. The state is an empty text for an operation in effect, which is what enableUndo tests.
const char* const kOperations =
    "select id, datetime(at, 'localtime') as at, user, window, summary, rows, "
    "case when undone > 0 then 'undone' else '' end as state from qm_history ";

} // namespace

Tqm_history::Tqm_history(QWidget* parent)
    : qm::FormWindow(QStringLiteral("qm_history"), QStringLiteral("History"), parent)
{
    Sqlite3DS_history = new qm::RecordSet(QStringLiteral("Sqlite3DS_history"), this);
    Sqlite3DS_history->TableName = QStringLiteral("qm_history");
    Sqlite3DS_history->setReadOnly(QStringLiteral("The history changes only by Undo and Redo."));
    DS_history = new qm::DataSource(QStringLiteral("DS_history"), Sqlite3DS_history, this);
    Sqlite3DS_history_changes = new qm::HistoryChangesSet(QStringLiteral("Sqlite3DS_history_changes"), this);
    Sqlite3DS_history_changes->setReadOnly(QStringLiteral("The history changes only by Undo and Redo."));
    DS_history_changes = new qm::DataSource(QStringLiteral("DS_history_changes"), Sqlite3DS_history_changes, this);

    using K = qm::ControlKind;
    const qm::BuiltControls built = qm::buildControls(
        client(),
        {
            {"L_since", K::Label, qm::at(10, 8), "History"},
            {"DBG_operations", K::Grid, {10, 30, 880, 220}, {}, {}, {DS_history, {}}},
            {"L_changes", K::Label, qm::at(10, 258), "Row changes of the selected operation:"},
            {"DBG_changes", K::Grid, {10, 280, 880, 170}, {}, {}, {DS_history_changes, {}}},
            {"Btn_UndoOperation", K::Button, {10, 460, 190, 33}, "&Undo this operation",
             "Revert the selected operation, when no later operation changed its rows"},
            {"Btn_AllOperations", K::Button, {210, 460, 150, 33}, "&All operations",
             "List every operation again, not only those of one record", {}, qm::Hidden},
            {"Btn_Close", K::Button, {0, 0, 104, 33}, "&Close", "Hide this form"},
        });
    // The names must match those in the table above, and the members hold no usable pointer until
    // filled, so this comes before the grids are set up and the buttons connected.
    built.fill(L_since, "L_since");
    built.fill(DBG_operations, "DBG_operations");
    built.fill(L_changes, "L_changes");
    built.fill(DBG_changes, "DBG_changes");
    built.fill(Btn_UndoOperation, "Btn_UndoOperation");
    built.fill(Btn_AllOperations, "Btn_AllOperations");
    built.fill(Btn_Close, "Btn_Close");
    DBG_operations->setReadOnly(true);
    DBG_changes->setReadOnly(true);
    // The second text of each column is a field name, so it must match a column or alias of
    // kOperations.
    DBG_operations->setColumns({{QStringLiteral("No."), QStringLiteral("id"), 50},
                                {QStringLiteral("Time"), QStringLiteral("at"), 140},
                                {QStringLiteral("User"), QStringLiteral("user"), 80},
                                {QStringLiteral("Window"), QStringLiteral("window"), 90},
                                {QStringLiteral("Summary"), QStringLiteral("summary"), 390},
                                {QStringLiteral("Rows"), QStringLiteral("rows"), 60},
                                {QStringLiteral("State"), QStringLiteral("state"), 60}});
    DBG_changes->setColumns({{QStringLiteral("Table"), QStringLiteral("table"), 100},
                             {QStringLiteral("Key"), QStringLiteral("key"), 60},
                             {QStringLiteral("Change"), QStringLiteral("change"), 60},
                             {QStringLiteral("Before"), QStringLiteral("before"), 320},
                             {QStringLiteral("After"), QStringLiteral("after"), 320}});
    qm::connectGuarded(Btn_UndoOperation, &QPushButton::clicked, this, &Tqm_history::Btn_UndoOperationClick);
    qm::connectGuarded(Btn_AllOperations, &QPushButton::clicked, this, &Tqm_history::Btn_AllOperationsClick);
    qm::connectGuarded(Btn_Close, &QPushButton::clicked, this, &Tqm_history::Btn_CloseClick);
    qm::connectGuarded(DS_history, &qm::DataSource::currentChanged, this, [this] {
        showChanges();
        enableUndo();
    });
    // What is recorded, undone or redone elsewhere is listed at once.
    qm::connectGuarded(qm::history::notifier(), &qm::history::Notifier::changed, this, [this] {
        // A hidden window can skip the reading, since FormShow reads the list anew.
        if (isVisible())
            readOperations();
    });
    setWindowSize(900, 510);
    Btn_UndoOperation->setEnabled(false);
}

void Tqm_history::FormShow()
{
    placeOnMain(20, 900, 510);
    // The Close button is built at 0, 0 and gets its real place here.
    centreClose(Btn_Close, 45);
    LoadDefaultValues();
    readOperations();
}

void Tqm_history::showRecord(const QString& table, qint64 key)
{
    m_table = table;
    m_key = key;
    // A window already on screen is read again here, with the new filter already set; a hidden one
    // leaves the reading to FormShow.
    if (isVisible())
        readOperations();
    showWindow();
}

void Tqm_history::readOperations()
{
    const QString path = qm::databasePath();
    // Both sets are closed before anything is decided, so the early return below leaves empty
    // grids instead of the rows of an earlier reading.
    Sqlite3DS_history->close();
    Sqlite3DS_history_changes->close();
    Btn_AllOperations->setVisible(!m_table.isEmpty());
    QString since;
    bool recorded = false;
    if (QFileInfo::exists(path)) {
        qm::Connection conn(path, QStringLiteral("History"), qm::Connection::Access::ReadOnly);
        recorded = qm::history::exists(conn.handle());
        since = qm::history::since(conn.handle());
    }
    // Holds both when the file does not exist and when it exists without a history.
    if (!recorded) {
        L_since->setText(QStringLiteral("No history is recorded in this index yet: changes are recorded from the "
                                        "first one this version of the program writes."));
        L_since->adjustSize(); // its designed size is that of its first, short text
        enableUndo();
        return;
    }
    QString heading = QStringLiteral("Changes recorded since %1, newest first.").arg(since);
    Sqlite3DS_history->setFileName(path);
    Sqlite3DS_history->SQL = QString::fromUtf8(kOperations);
    // Parameters of an earlier record filter would otherwise remain with a statement that has no
    // placeholders.
    Sqlite3DS_history->Params.clear();
    if (!m_table.isEmpty()) {
        Sqlite3DS_history->SQL +=
            QStringLiteral("where id in (select op from qm_history_rows where tbl = ?1 and key = ?2) ");
        // The order follows the placeholders: the table's code is ?1, the key ?2.
        Sqlite3DS_history->Params = {QString::number(qm::history::tableCode(m_table)), QString::number(m_key)};
        // The key fills %1 first, then the two texts fill %2 and %3 in a single pass, so a percent
        // sign in one is not taken for a placeholder. Key 42 of authors gives "Changes of record
        // 42 of authors recorded since …".
        heading = QStringLiteral("Changes of record %1 of %2 recorded since %3, newest first.")
                      .arg(m_key)
                      .arg(m_table, since);
    }
    Sqlite3DS_history->SQL += QStringLiteral("order by id desc");
    L_since->setText(heading);
    L_since->adjustSize();
    Sqlite3DS_history->open();
    showChanges();
    enableUndo();
}

void Tqm_history::showChanges()
{
    // Without a current operation the lower grid is emptied, so it never keeps the changes of one
    // no longer selected.
    if (!Sqlite3DS_history->active() || Sqlite3DS_history->recNo() < 0) {
        Sqlite3DS_history_changes->close();
        return;
    }
    const qint64 op = Sqlite3DS_history->fieldText(QStringLiteral("id")).toLongLong();
    Sqlite3DS_history_changes->setFileName(qm::databasePath());
    Sqlite3DS_history_changes->showOperation(op, m_table, m_key);
}

void Tqm_history::enableUndo()
{
    const bool current = Sqlite3DS_history->active() && Sqlite3DS_history->recNo() >= 0;
    // The state is read only when there is a current row.
    const bool undone = current && !Sqlite3DS_history->fieldText(QStringLiteral("state")).isEmpty();
    Btn_UndoOperation->setEnabled(current && !undone && !qm::indexReadOnly()
                                  && QFileInfo(qm::databasePath()).isWritable());
    Btn_UndoOperation->setToolTip(qm::indexReadOnly() ? qm::readOnlyReason()
                                                      : QStringLiteral("Revert the selected operation, when no later "
                                                                       "operation changed its rows"));
}

void Tqm_history::Btn_UndoOperationClick()
{
    if (!Sqlite3DS_history->active() || Sqlite3DS_history->recNo() < 0)
        return;
    // Kept before the undo, because the list is read again during it and the current row may then
    // be another. It stays a text to be compared with the rows' values below.
    const QString id = Sqlite3DS_history->fieldText(QStringLiteral("id"));
    qm::undoHistoryOperation(id.toLongLong());
    // The list was read again (the history told of the change): the same operation stays selected.
    for (int row = 0; row < Sqlite3DS_history->rowCount(); ++row)
        if (Sqlite3DS_history->value(row, Sqlite3DS_history->fieldIndex(QStringLiteral("id"))) == id) {
            Sqlite3DS_history->moveTo(row);
            break;
        }
}

void Tqm_history::Btn_AllOperationsClick()
{
    // An empty table name is what means no filter; the key is then not used in the operations'
    // query.
    m_table.clear();
    m_key = 0;
    readOperations();
}

void Tqm_history::Btn_CloseClick()
{
    // The record filter is left as it is, so the window lists the same record when shown again,
    // until all operations or another record are asked for.
    hideWindow();
}
