/*
 * Swapping sets, first binding and the loss of a destroyed set all run through setDataSet, which
 * settles the wait cursor, stores the set, rewires the signals and then announces the change. Most
 * signals are passed straight on, but waiting and read failures are handled here and go no
 * further.
 */
#include "datasource.h"
#include "errorreport.h"
#include <QCursor>
#include <QGuiApplication>

namespace qm {

DataSource::DataSource(const QString& name, DataSet* set, QObject* parent) : QObject(parent)
{
    setObjectName(name);
    setDataSet(set);
}

DataSource::~DataSource()
{
    // The override cursor belongs to the whole application and would outlast this source.
    showWaiting(false);
}

void DataSource::setDataSet(DataSet* set)
{
    // When a set is destroyed, the QPointer is already null as its signal arrives, so null equals
    // null here; links still held show that the loss has yet to be announced.
    if (set == m_set && (set || !m_links.holdsAny()))
        return;
    showWaiting(false);
    m_set = set;
    if (!set) {
        m_links.drop();
    } else {
        QObject* links = m_links.renew(this);
        connect(set, &DataSet::opened, links, [this] { emit opened(); });
        connect(set, &DataSet::aboutToClose, links, [this] { emit aboutToClose(); });
        connect(set, &DataSet::closed, links, [this] { emit closed(); });
        connect(set, &DataSet::stateChanged, links, [this](DataSet::State s) { emit stateChanged(s); });
        connect(set, &DataSet::currentChanged, links, [this](int row) { emit currentChanged(row); });
        connect(set, &DataSet::rowChanged, links, [this](int row) { emit rowChanged(row); });
        connect(set, &DataSet::rowsReset, links, [this] { emit rowsReset(); });
        connect(set, &DataSet::editBufferChanged, links, [this](int col) { emit editBufferChanged(col); });
        connect(set, &DataSet::rowsAppended, links, [this](int first, int count) { emit rowsAppended(first, count); });
        connect(set, &DataSet::loadingChanged, links, [this](bool loading) { emit loadingChanged(loading); });
        connect(set, &DataSet::waitingChanged, links, [this](bool waiting) { showWaiting(waiting); });
        // Rows read after the set opened fail outside any handler: told here.
        connect(set, &DataSet::readFailed, links, [](std::exception_ptr error) {
            guard([&error] { std::rethrow_exception(error); });
        });
        // A set destroyed under its controls leaves them blank, not dangling.
        connect(set, &QObject::destroyed, links, [this] { setDataSet(nullptr); });
    }
    // Comes last, so listeners that call dataSet() already find the new one.
    emit dataSetChanged();
}

void DataSource::showWaiting(bool waiting)
{
    // Qt stacks override cursors: true sent twice would push two, and a single false would leave
    // one showing.
    if (waiting == m_waitCursor)
        return;
    m_waitCursor = waiting;
    if (waiting)
        QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    else
        QGuiApplication::restoreOverrideCursor();
}

} // namespace qm
