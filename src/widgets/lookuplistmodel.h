#pragma once
#include "db/dataset.h"
#include <QAbstractListModel>
#include <QHash>
#include <vector>

namespace qm {

// The list's rows: read from the open list set on demand (a long list, thousands
// of authors, costs nothing until it is shown or searched), and copied once just
// before that set closes, so the list keeps the rows it read last.
class LookupListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override
    {
        if (parent.isValid())
            return 0;
        return m_live ? m_live->rowCount() : static_cast<int>(m_texts.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return textAt(index.row());
        if (role == Qt::UserRole)
            return keyAt(index.row());
        return {};
    }
    // Follows the open set from now on.
    void follow(const DataSet* set, int keyCol, int textCol)
    {
        beginResetModel();
        m_live = set;
        m_keyCol = keyCol;
        m_textCol = textCol;
        m_texts.clear();
        m_keys.clear();
        m_rowOfKey.clear();
        m_hashed = false;
        endResetModel();
    }
    // The set is about to close: keep its rows.
    void keepRows()
    {
        if (!m_live)
            return;
        const int rows = m_live->rowCount();
        m_texts.reserve(rows);
        m_keys.reserve(rows);
        for (int r = 0; r < rows; ++r) {
            m_texts.push_back(m_live->value(r, m_textCol));
            m_keys.push_back(m_live->value(r, m_keyCol));
        }
        m_live = nullptr;
    }
    void rowChanged(int row)
    {
        m_hashed = false;
        emit dataChanged(index(row), index(row));
    }
    int rowOfKey(const QString& key) const
    {
        if (!m_hashed) {
            m_rowOfKey.clear();
            const int rows = rowCount();
            m_rowOfKey.reserve(rows);
            for (int r = 0; r < rows; ++r) {
                const QString k = keyAt(r);
                if (!m_rowOfKey.contains(k))
                    m_rowOfKey.insert(k, r);
            }
            m_hashed = true;
        }
        return m_rowOfKey.value(key, -1);
    }
    QString keyAt(int row) const
    {
        if (row < 0 || row >= rowCount())
            return {};
        return m_live ? m_live->value(row, m_keyCol) : m_keys[row];
    }

private:
    QString textAt(int row) const { return m_live ? m_live->value(row, m_textCol) : m_texts[row]; }
    const DataSet* m_live = nullptr;
    int m_keyCol = -1;
    int m_textCol = -1;
    std::vector<QString> m_texts;
    std::vector<QString> m_keys;
    mutable QHash<QString, int> m_rowOfKey;
    mutable bool m_hashed = false;
};

} // namespace qm
