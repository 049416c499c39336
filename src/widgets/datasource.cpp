#include "datasource.h"

namespace qm {

DataSource::DataSource(const QString& name, DataSet* set, QObject* parent) : QObject(parent)
{
    setObjectName(name);
    setDataSet(set);
}

void DataSource::setDataSet(DataSet* set)
{
    if (set == m_set && (set || !m_links.holdsAny()))
        return;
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
        // A set destroyed under its controls leaves them blank, not dangling.
        connect(set, &QObject::destroyed, links, [this] { setDataSet(nullptr); });
    }
    emit dataSetChanged();
}

} // namespace qm
