#pragma once
#include <QStyledItemDelegate>
#include <vector>

namespace qm {

class DataSetModel;

// Paints the grid's rows that are already in the index in a light colour and
// tells why in their tooltip; rows that only look like an entry (probable
// duplicates) in a colour of their own, their tooltip naming what they look
// like. Rows are the data set's visible rows.
class DuplicateMarks : public QStyledItemDelegate {
    Q_OBJECT
public:
    DuplicateMarks(DataSetModel* model, QObject* parent);
    void setMarked(std::vector<bool> rows);
    void setMarked(int row, bool marked);
    bool isMarked(int row) const { return row >= 0 && row < int(m_rows.size()) && m_rows[std::size_t(row)]; }
    int markedCount() const;
    // The probable rows' notes (empty: not probable); an exact mark wins.
    void setProbable(std::vector<QString> notes);
    bool isProbable(int row) const { return !isMarked(row) && !probableNote(row).isEmpty(); }
    QString probableNote(int row) const
    {
        return row >= 0 && row < int(m_notes.size()) ? m_notes[std::size_t(row)] : QString();
    }
    // The tooltip of a marked row.
    static QString toolTip();

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    DataSetModel* m_model;
    std::vector<bool> m_rows;
    std::vector<QString> m_notes;
};

} // namespace qm
