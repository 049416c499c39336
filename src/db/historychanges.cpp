/*
 * Feeds a DataSet with the row changes of one recorded operation, over a read-only connection made
 * on first need. The change of a single table row is answered whole inside doOpen; a full
 * operation goes through a ChangeReader, whose first rows are added at once while the rest come
 * through readMore, run from the event loop by zero-delay timers. m_reader is the state these
 * steps share: readMore and waitForRows do nothing without it.
 */
#include "historychanges.h"
#include "history.h"
#include "sqlite.h"
#include <QTimer>
#include <climits>

namespace qm {

namespace {

// A screenful at once, then pieces of this size between events.
constexpr int kFirstRows = 200;
constexpr int kPieceRows = 2000;

// The cells follow the field order set in doOpen. They only point into the byte arrays, so those
// stay in a local array until addRow returns.
void addChange(DataSet::Loader& loader, const RowChange& c)
{
    const QByteArray values[] = {c.table.toUtf8(), QByteArray::number(c.key), c.kind.toUtf8(), c.before.toUtf8(),
                                 c.after.toUtf8()};
    const char* cells[5];
    int lengths[5];
    for (int i = 0; i < 5; ++i) {
        cells[i] = values[i].constData();
        lengths[i] = int(values[i].size());
    }
    loader.addRow(cells, lengths);
}

} // namespace

HistoryChangesSet::HistoryChangesSet(const QString& name, QObject* parent) : DataSet(name, parent) {}

HistoryChangesSet::~HistoryChangesSet() = default;

void HistoryChangesSet::setFileName(const QString& path)
{
    if (path == m_path)
        return;
    // The reader works on this connection's handle, so reading has to stop before the connection
    // goes.
    close();
    m_conn.reset();
    m_path = path;
}

void HistoryChangesSet::showOperation(qint64 op, const QString& table, qint64 key)
{
    close();
    m_op = op;
    m_table = table;
    m_key = key;
    open();
}

void HistoryChangesSet::doOpen(Loader& loader)
{
    using T = FieldDef::Type;
    loader.setFields({{QStringLiteral("table"), T::Text, 20},
                      {QStringLiteral("key"), T::Integer, 0},
                      {QStringLiteral("change"), T::Text, 10},
                      {QStringLiteral("before"), T::Text, 65536},
                      {QStringLiteral("after"), T::Text, 65536}});
    m_reader.reset();
    if (m_op <= 0)
        return;
    if (!m_conn)
        m_conn = std::make_unique<Connection>(m_path, name(), Connection::Access::ReadOnly);
    // recordChanges returns that row's changes from every operation, so those of other operations
    // are left out here.
    if (!m_table.isEmpty()) {
        for (const RowChange& c : history::recordChanges(m_conn->handle(), m_table, m_key))
            if (c.op == m_op)
                addChange(loader, c);
        return;
    }
    m_reader = std::make_unique<history::ChangeReader>(m_conn->handle(), m_op);
    // An operation of 5,000 changes shows 200 at once, then pieces of 2,000, 2,000 and 800.
    if (readPiece(loader, kFirstRows)) {
        m_reader.reset();
        return;
    }
    // Must come before the timer fires, since readMore gives up unless loading() holds.
    beginLoading();
    QTimer::singleShot(0, this, &HistoryChangesSet::readMore);
}

bool HistoryChangesSet::readPiece(Loader& loader, int count)
{
    RowChange c;
    for (int i = 0; i < count; ++i) {
        if (!m_reader->next(c))
            return true;
        addChange(loader, c);
    }
    // Exactly count changes also end here: the next piece then finds none and reports the end.
    return false;
}

void HistoryChangesSet::readMore()
{
    // A timer already set can still fire after stopReading or waitForRows has dropped the reader.
    if (!loading() || !m_reader)
        return;
    bool done = false;
    try {
        appendRows([this, &done](Loader& loader) { done = readPiece(loader, kPieceRows); });
    } catch (...) {
        // An exception must not escape into the event loop, so endLoading is handed it instead.
        m_reader.reset();
        endLoading(std::current_exception());
        return;
    }
    if (done) {
        m_reader.reset();
        endLoading();
        return;
    }
    QTimer::singleShot(0, this, &HistoryChangesSet::readMore);
}

void HistoryChangesSet::waitForRows()
{
    if (!m_reader)
        return;
    bool done = false;
    try {
        appendRows([this, &done](Loader& loader) { done = readPiece(loader, INT_MAX); });
    } catch (...) {
        m_reader.reset();
        endLoading(std::current_exception());
        return;
    }
    m_reader.reset();
    endLoading();
}

void HistoryChangesSet::stopReading()
{
    m_reader.reset();
}

} // namespace qm
