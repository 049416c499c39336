#include "duplicatemarks.h"
#include "widgets/datasetmodel.h"
#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>
#include <algorithm>

namespace qm {

DuplicateMarks::DuplicateMarks(DataSetModel* model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}

void DuplicateMarks::setMarked(std::vector<bool> rows)
{
    m_rows = std::move(rows);
}

void DuplicateMarks::setMarked(int row, bool marked)
{
    if (row < 0)
        return;
    if (row >= int(m_rows.size()))
        m_rows.resize(std::size_t(row) + 1, false);
    m_rows[std::size_t(row)] = marked;
}

int DuplicateMarks::markedCount() const
{
    return int(std::count(m_rows.begin(), m_rows.end(), true));
}

QString DuplicateMarks::toolTip()
{
    return QStringLiteral("Already in the index (same issue, volume, page, part and title): the import skips this row");
}

void DuplicateMarks::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (isMarked(m_model->setRowOf(index.row())))
        option->backgroundBrush = QColor(255, 236, 179);
}

bool DuplicateMarks::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                               const QModelIndex& index)
{
    if (event && event->type() == QEvent::ToolTip && index.isValid() && isMarked(m_model->setRowOf(index.row()))) {
        QToolTip::showText(event->globalPos(), toolTip(), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace qm
