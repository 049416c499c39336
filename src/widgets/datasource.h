#pragma once
#include <QObject>
#include <QPointer>
#include "connectionscope.h"
#include "db/dataset.h"

namespace qm {

// Joins a data set to its data-aware controls; controls bind by column name.
// The data set may be changed at run time (the count display is rebound).
//
// The source repeats the signals of whichever set it holds, so a control
// connects once to its source and follows a replaced set without rewiring.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(const QString& name, DataSet* set = nullptr, QObject* parent = nullptr);
    ~DataSource() override;
    DataSet* dataSet() const { return m_set; }
    void setDataSet(DataSet* set);
    // The set is there and open.
    bool active() const { return m_set && m_set->active(); }

signals:
    void dataSetChanged();
    // The held set's signals, repeated.
    void opened();
    void aboutToClose();
    void closed();
    void stateChanged(qm::DataSet::State state);
    void currentChanged(int row);
    void rowChanged(int row);
    void rowsReset();
    void editBufferChanged(int col);
    void rowsAppended(int first, int count);
    void loadingChanged(bool loading);

private:
    // While an action waits for the rest of the rows the cursor says so.
    void showWaiting(bool waiting);
    bool m_waitCursor = false;
    QPointer<DataSet> m_set;
    ConnectionScope m_links;
};

} // namespace qm
