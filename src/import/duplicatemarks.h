#pragma once
#include <QStyledItemDelegate>
#include <vector>

namespace qm {

class DataSetModel;

// Paints the grid's rows that are already in the index in a light colour and
// tells why in their tooltip. Rows are the data set's visible rows.
class DuplicateMarks : public QStyledItemDelegate {
    Q_OBJECT
public:
    DuplicateMarks(DataSetModel* model, QObject* parent);
    void setMarked(std::vector<bool> rows);
    void setMarked(int row, bool marked);
    bool isMarked(int row) const { return row >= 0 && row < int(m_rows.size()) && m_rows[std::size_t(row)]; }
    int markedCount() const;
    // The tooltip of a marked row.
    static QString toolTip();

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    DataSetModel* m_model;
    std::vector<bool> m_rows;
};

} // namespace qm
