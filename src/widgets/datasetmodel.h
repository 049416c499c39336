#pragma once
#include <QAbstractTableModel>
#include <QPointer>
#include <vector>
#include "connectionscope.h"
#include "db/dataset.h"

namespace qm {

// Table model over a data set: asks the set only for the rows a view shows.
struct GridColumn {
    QString title;
    QString field;
    int width = 64;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::Alignment titleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
};

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(QObject* parent = nullptr);
    void setDataSet(DataSet* set);
    DataSet* dataSet() const { return m_set; }
    // Without columns every field of the set is a column titled by its name.
    void setColumns(std::vector<GridColumn> columns);
    const std::vector<GridColumn>& columns() const { return m_columns; }
    void setReadOnly(bool ro) { m_readOnly = ro; }
    bool isReadOnly() const { return m_readOnly; }
    // The set's field shown in a column (-1 when none).
    int fieldOfColumn(int column) const;
    // A row being inserted is not among the set's rows until posted; the model
    // shows it as a row of its own before the set's current row.
    int insertRow() const { return m_insertRow; } // -1 when not inserting
    int setRowOf(int viewRow) const;              // -1 for the inserted row
    int currentRow() const;                       // the cursor's row, -1 when none

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    QPointer<DataSet> m_set;
    std::vector<GridColumn> m_columns;
    std::vector<int> m_fieldOfColumn;
    bool m_readOnly = false;
    // Counts as last announced to views: the set may already have changed when
    // its signal arrives, and a view must never hear of rows it was not told about.
    int m_rows = 0;
    int m_cols = 0;
    int m_insertRow = -1;
    ConnectionScope m_links;
    void remap();
    void reset();
    void rowDataChanged(int row);
    bool editingRow(int viewRow) const;
    void rowsAppended(int first, int count);
    void stateChanged();
    QString sortMark(int field) const;
};

} // namespace qm
