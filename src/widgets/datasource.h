#pragma once
#include <QObject>
#include <QPointer>
#include "db/dataset.h"

namespace qm {

// Joins a data set to its data-aware controls; controls bind by column name.
// The data set may be changed at run time (the count display is rebound).
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(const QString& name, DataSet* set = nullptr, QObject* parent = nullptr);
    DataSet* dataSet() const { return m_set; }
    void setDataSet(DataSet* set);

signals:
    void dataSetChanged();

private:
    QPointer<DataSet> m_set;
};

} // namespace qm
