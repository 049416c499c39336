/*
 * Colours the grid rows that are already in the index or resemble something, and explains the
 * colour in a tooltip. Marks and notes are stored by the data set's row number, so painting and
 * tooltips both translate the view's row with setRowOf() before looking it up. An exact mark wins
 * over a probable note in both.
 */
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
    // The list grows on demand: marking row 5 of an empty list makes six flags, the first five
    // false.
    if (row >= int(m_rows.size()))
        m_rows.resize(std::size_t(row) + 1, false);
    m_rows[std::size_t(row)] = marked;
}

void DuplicateMarks::setProbable(std::vector<QString> notes)
{
    m_notes = std::move(notes);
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
    // The base class fills the option from the model first; run later, it could replace the colour
    // chosen here.
    QStyledItemDelegate::initStyleOption(option, index);
    const int row = m_model->setRowOf(index.row());
    if (isMarked(row))
        option->backgroundBrush = QColor(255, 236, 179);
    else if (isProbable(row))
        option->backgroundBrush = QColor(205, 228, 255);
}

bool DuplicateMarks::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                               const QModelIndex& index)
{
    if (event && event->type() == QEvent::ToolTip && index.isValid()) {
        const int row = m_model->setRowOf(index.row());
        if (isMarked(row) || isProbable(row)) {
            QToolTip::showText(event->globalPos(), isMarked(row) ? toolTip() : probableNote(row), view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace qm
