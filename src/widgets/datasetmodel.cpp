/*
 * Presents a DataSet to Qt views as a flat table, with one extra row while the set is inserting.
 * The set's signals drive it: changes of shape go through reset() and remap(), which cache the
 * field of each column, the row count and the insert row, while smaller ones announce changed or
 * appended rows. data() and setData() translate view positions through those caches but read and
 * write the set itself, so the caches must be refreshed whenever the set's shape changes.
 */
#include "datasetmodel.h"
#include "errorreport.h"

namespace qm {

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

void DataSetModel::setDataSet(DataSet* set)
{
    m_set = set;
    if (!set) {
        m_links.drop();
    } else {
        // Opening and closing reset the rows too: one reset each (a grid measures
        // its header again at every reset).
        QObject* links = m_links.renew(this);
        connect(set, &DataSet::rowsReset, links, [this] { reset(); });
        connect(set, &DataSet::rowChanged, links, [this](int row) { rowDataChanged(row); });
        // Rows still arriving go in at the end: the view keeps its place and selection.
        connect(set, &DataSet::rowsAppended, links, [this](int first, int count) { rowsAppended(first, count); });
        // The current row shows the edit buffer while editing and the stored
        // row again after post or cancel.
        connect(set, &DataSet::editBufferChanged, links, [this] { rowDataChanged(currentRow()); });
        connect(set, &DataSet::stateChanged, links, [this] { stateChanged(); });
        connect(set, &QObject::destroyed, links, [this] { reset(); });
    }
    reset();
}

void DataSetModel::setColumns(std::vector<GridColumn> columns)
{
    m_columns = std::move(columns);
    reset();
}

void DataSetModel::reset()
{
    beginResetModel();
    // The caches change only between the begin and end calls, so views drop their old indexes
    // before the new shape applies.
    remap();
    endResetModel();
}

void DataSetModel::remap()
{
    const bool open = m_set && m_set->active();
    m_fieldOfColumn.clear();
    // Without configured columns each field gets its own column. With them, a closed set keeps the
    // columns, mapped to -1, so the titles stay while the rows go.
    if (m_columns.empty()) {
        const int n = open ? m_set->fieldCount() : 0;
        for (int c = 0; c < n; ++c)
            m_fieldOfColumn.push_back(c);
    } else {
        for (const GridColumn& col : m_columns)
            m_fieldOfColumn.push_back(open ? m_set->fieldIndex(col.field) : -1);
    }
    m_cols = int(m_fieldOfColumn.size());
    m_rows = open ? m_set->rowCount() : 0;
    m_insertRow = -1;
    if (open && m_set->state() == DataSet::State::Insert) {
        // The new row stands at the current record, pushing that one down: with 5 rows and recNo()
        // 2, the insert row is 2 and m_rows becomes 6. A negative recNo() is raised to 0.
        m_insertRow = std::max(m_set->recNo(), 0);
        ++m_rows;
    }
}

void DataSetModel::rowsAppended(int first, int count)
{
    // Appending in place holds only when view rows equal set rows and the new ones start right at
    // the known end; otherwise everything is mapped again. With 100 rows, first 100 and count 50
    // announce rows 100 to 149.
    if (m_insertRow >= 0 || first != m_rows) {
        reset();
        return;
    }
    beginInsertRows({}, m_rows, m_rows + count - 1);
    m_rows += count;
    endInsertRows();
}

void DataSetModel::stateChanged()
{
    // Compares the set's state with the cached insert row, so a full reset happens only when that
    // row appears or vanishes.
    const bool inserting = m_set && m_set->state() == DataSet::State::Insert;
    if (inserting != (m_insertRow >= 0))
        reset(); // the inserted row comes or goes
    else
        rowDataChanged(currentRow());
}

int DataSetModel::setRowOf(int viewRow) const
{
    // With the insert row at 2, view rows 0 and 1 map to themselves, 2 gives -1 because the set
    // has no stored row for it, and 3 gives 2.
    if (m_insertRow < 0 || viewRow < m_insertRow)
        return viewRow;
    return viewRow == m_insertRow ? -1 : viewRow - 1;
}

int DataSetModel::currentRow() const
{
    if (!m_set || !m_set->active())
        return -1;
    // This is a view row, unlike recNo(), which counts the set's stored rows.
    if (m_insertRow >= 0)
        return m_insertRow;
    return m_set->recNo();
}

int DataSetModel::fieldOfColumn(int column) const
{
    if (column < 0 || column >= int(m_fieldOfColumn.size()))
        return -1;
    return m_fieldOfColumn[std::size_t(column)];
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_cols;
}

bool DataSetModel::editingRow(int viewRow) const
{
    // During an insert only the new row is backed by the edit buffer. Otherwise m_set is
    // dereferenced unchecked, so callers test it first.
    if (m_insertRow >= 0)
        return viewRow == m_insertRow;
    return m_set->state() == DataSet::State::Edit && viewRow == m_set->recNo();
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int field = fieldOfColumn(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        if (!m_set || !m_set->active() || field < 0 || field >= m_set->fieldCount())
            return QString();
        // The edit buffer comes before the stored value, so typed but unposted text is what the
        // view shows.
        if (editingRow(index.row()))
            return m_set->fieldText(field);
        const int row = setRowOf(index.row());
        if (row < 0 || row >= m_set->rowCount())
            return QString();
        return m_set->value(row, field);
    }
    case Qt::TextAlignmentRole: {
        // The column is within m_columns because checkIndex() bounds it by m_cols, which remap()
        // took from the same list.
        if (!m_columns.empty())
            return QVariant::fromValue(m_columns[std::size_t(index.column())].alignment);
        if (m_set && m_set->active() && field >= 0 && field < m_set->fieldCount())
            return QVariant::fromValue(m_set->field(field).alignment | Qt::AlignVCenter);
        return {};
    }
    default: return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Vertical) {
        // Rows are numbered by their place in the set, from 1: with the insert row at 2 the
        // headers read 1, 2, *, 3.
        if (role == Qt::DisplayRole && section >= 0 && section < m_rows)
            return section == m_insertRow ? QVariant(QStringLiteral("*")) : QVariant(setRowOf(section) + 1);
        return {};
    }
    if (section < 0 || section >= m_cols)
        return {};
    if (!m_columns.empty()) {
        const GridColumn& col = m_columns[std::size_t(section)];
        if (role == Qt::DisplayRole)
            return col.title + sortMark(fieldOfColumn(section));
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(col.titleAlignment);
        return {};
    }
    // No columns are configured here, so the section number is the field index itself.
    if (role == Qt::DisplayRole && m_set && m_set->active() && section < m_set->fieldCount())
        return m_set->field(section).name + sortMark(section);
    return {};
}

// A title of a column the set is sorted by shows the direction and, with more
// than one key, the key's rank: "YEAR ▲1".
QString DataSetModel::sortMark(int field) const
{
    if (!m_set || field < 0)
        return {};
    const SortKeys& keys = m_set->sortKeys();
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (keys[k].field == field) {
            const QString arrow = keys[k].descending ? QStringLiteral(" \u25BC") : QStringLiteral(" \u25B2");
            return keys.size() > 1 ? arrow + QString::number(k + 1) : arrow;
        }
    }
    return {};
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Columns without a field stay read-only. The row is not considered here; setData() turns down
    // rows that cannot be edited at the moment.
    if (!m_readOnly && fieldOfColumn(index.column()) >= 0)
        f |= Qt::ItemIsEditable;
    return f;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || m_readOnly || !index.isValid()
        || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const int field = fieldOfColumn(index.column());
    if (!m_set || !m_set->active() || field < 0)
        return false;
    const int row = setRowOf(index.row());
    if (!editingRow(index.row()) && (m_insertRow >= 0 || row < 0 || row >= m_set->rowCount()))
        return false; // another row than the one being inserted
    const QString text = value.toString();
    // Called from a view's editor: errors are reported here, never thrown into Qt.
    return guard([&] {
        // The set takes text for its current record, so it must be moved to the edited row before
        // the field is compared or written.
        if (!editingRow(index.row()) && row != m_set->recNo())
            m_set->moveTo(row);
        // Closing an editor without changing its text writes nothing to the field.
        if (m_set->fieldText(field) != text)
            m_set->setFieldText(field, text);
    });
}

void DataSetModel::rowDataChanged(int row)
{
    // Absorbs the -1 that currentRow() gives when there is no current row; without columns the
    // last index would be column -1.
    if (row < 0 || row >= m_rows || m_cols == 0)
        return;
    emit dataChanged(index(row, 0), index(row, m_cols - 1));
}

} // namespace qm
