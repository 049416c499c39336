#include "dbgrid.h"
#include "errorreport.h"
#include "fontscale.h"
#include <QEvent>
#include <QHeaderView>
#include <QScopedValueRollback>

namespace qm {

DBGrid::DBGrid(QWidget* parent) : QTableView(parent), m_model(new DataSetModel(this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fontMetrics().height() + 6);
    rows->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    setReadOnly(false);

    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        applyWidths();
        followCursor();
    });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { viewRowChanged(current); });
}

// A hidden grid lays out its header and scroll bars when it is shown: measuring
// every column title at each change of a window still hidden slowed start-up.
void DBGrid::updateGeometries()
{
    if (!isVisible()) {
        m_geometriesPending = true;
        return;
    }
    m_geometriesPending = false;
    QTableView::updateGeometries();
}

void DBGrid::showEvent(QShowEvent* event)
{
    if (m_geometriesPending)
        updateGeometries();
    QTableView::showEvent(event);
}

void DBGrid::bind(DataSource* source)
{
    QObject* links = m_links.renew(this);
    m_source = source;
    if (source) {
        connect(source, &DataSource::dataSetChanged, links,
                [this] { m_model->setDataSet(m_source ? m_source->dataSet() : nullptr); });
        connect(source, &DataSource::currentChanged, links, [this] { followCursor(); });
        connect(source, &QObject::destroyed, links, [this] { m_model->setDataSet(nullptr); });
    }
    m_model->setDataSet(source ? source->dataSet() : nullptr);
}

void DBGrid::setColumns(std::vector<GridColumn> columns)
{
    m_model->setColumns(std::move(columns));
}

void DBGrid::setReadOnly(bool ro)
{
    m_model->setReadOnly(ro);
    setEditTriggers(ro ? QAbstractItemView::NoEditTriggers
                       : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
}

void DBGrid::applyWidths()
{
    // Designed widths, grown with the grid's font as its window's geometry grows.
    const double scale = fontScale(font());
    const auto& cols = m_model->columns();
    for (std::size_t i = 0; i < cols.size(); ++i)
        setColumnWidth(int(i), designedLength(cols[i].width, scale));
}

void DBGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
        applyWidths();
    }
}

void DBGrid::followCursor()
{
    const int row = m_model->currentRow();
    if (row < 0 || row >= m_model->rowCount() || m_model->columnCount() == 0) {
        if (currentIndex().isValid()) {
            QScopedValueRollback<bool> following(m_following, true);
            selectionModel()->clear();
        }
        return;
    }
    if (currentIndex().row() == row)
        return;
    const int column = std::clamp(currentIndex().column(), 0, m_model->columnCount() - 1);
    QScopedValueRollback<bool> following(m_following, true);
    const QModelIndex target = m_model->index(row, column);
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(target);
}

void DBGrid::viewRowChanged(const QModelIndex& current)
{
    if (m_following || !current.isValid())
        return;
    DataSet* set = m_model->dataSet();
    if (!set || !set->active() || current.row() == m_model->currentRow())
        return;
    if (m_model->insertRow() >= 0) {
        // Leaving the new row posts it, which resets the model: not inside the
        // selection model's own signal.
        QMetaObject::invokeMethod(
            this, [this, row = current.row()] { leaveInsertTo(row); }, Qt::QueuedConnection);
        return;
    }
    // Moving may post an open edit, which can be refused: the view then goes
    // back to the set's row.
    if (!guard([&] { set->moveTo(m_model->setRowOf(current.row())); }))
        QMetaObject::invokeMethod(this, &DBGrid::followCursor, Qt::QueuedConnection);
}

void DBGrid::leaveInsertTo(int viewRow)
{
    DataSet* set = m_model->dataSet();
    const int inserted = m_model->insertRow();
    if (set && set->active() && inserted >= 0 && viewRow != inserted) {
        guard([&] {
            // A posted row takes the place before the old current row, so the
            // rows after it keep their places in the view; a dropped one frees its place.
            int target = viewRow;
            if (set->modified())
                set->post();
            else {
                set->cancel();
                if (viewRow > inserted)
                    --target;
            }
            if (target >= 0 && target < set->rowCount())
                set->moveTo(target);
        });
    }
    followCursor();
}

} // namespace qm
