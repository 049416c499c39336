#pragma once
#include <QTableView>
#include "datasetmodel.h"
#include "datasource.h"

namespace qm {

// A grid over a data source: columns with title, field, width and alignment;
// the current row follows the set's cursor and moving in the grid moves it.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);
    void bind(DataSource* source);
    void setColumns(std::vector<GridColumn> columns);
    void setReadOnly(bool ro);
    DataSetModel* dataModel() const { return m_model; }

private:
    DataSetModel* m_model;
    DataSource* m_source = nullptr;
};

} // namespace qm
