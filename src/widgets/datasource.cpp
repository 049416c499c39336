#include "datasource.h"

namespace qm {

DataSource::DataSource(const QString& name, DataSet* set, QObject* parent)
    : QObject(parent)
{
    setObjectName(name);
    setDataSet(set);
}

void DataSource::setDataSet(DataSet* set)
{
    if (set == m_set && (set || m_links.isEmpty()))
        return;
    for (const auto& c : std::as_const(m_links))
        disconnect(c);
    m_links.clear();
    m_set = set;
    if (set) {
        m_links = {
            connect(set, &DataSet::opened, this, &DataSource::opened),
            connect(set, &DataSet::aboutToClose, this, &DataSource::aboutToClose),
            connect(set, &DataSet::closed, this, &DataSource::closed),
            connect(set, &DataSet::stateChanged, this, &DataSource::stateChanged),
            connect(set, &DataSet::currentChanged, this, &DataSource::currentChanged),
            connect(set, &DataSet::rowChanged, this, &DataSource::rowChanged),
            connect(set, &DataSet::rowsReset, this, &DataSource::rowsReset),
            connect(set, &DataSet::editBufferChanged, this, &DataSource::editBufferChanged),
            // A set destroyed under its controls leaves them blank, not dangling.
            connect(set, &QObject::destroyed, this, [this] { setDataSet(nullptr); }),
        };
    }
    emit dataSetChanged();
}

} // namespace qm
