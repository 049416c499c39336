#pragma once
#include <QPointer>
#include <QTableView>
#include "datasetmodel.h"
#include "datasource.h"
#include "connectionscope.h"

namespace qm {

// A grid over a data source: columns with title, field, width and alignment;
// the current row follows the set's cursor and moving in the grid moves it.
// Rows have one fixed height and nothing is sized to its contents, so a grid
// over the whole index reads only the rows on screen.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);
    void bind(DataSource* source);
    DataSource* dataSource() const { return m_source; }
    void setColumns(std::vector<GridColumn> columns);
    void setReadOnly(bool ro);
    bool isReadOnly() const { return m_model->isReadOnly(); }
    DataSetModel* dataModel() const { return m_model; }

protected:
    void updateGeometries() override;
    void showEvent(QShowEvent* event) override;
    // A new font: rows as tall as its lines, columns grown with it.
    void changeEvent(QEvent* event) override;

private:
    DataSetModel* m_model;
    QPointer<DataSource> m_source; // QPointer: a source may go before its grid
    ConnectionScope m_links;
    bool m_following = false; // moving the view to the cursor, not the cursor to the view
    bool m_geometriesPending = false;
    void followCursor();
    void applyWidths();
    void viewRowChanged(const QModelIndex& current);
    void leaveInsertTo(int viewRow);
};

} // namespace qm
