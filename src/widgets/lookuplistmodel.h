#pragma once
#include "db/dataset.h"
#include <QAbstractListModel>
#include <QCollator>
#include <QHash>
#include <algorithm>
#include <numeric>
#include <vector>

namespace qm {

// The list's rows: read from the open list set on demand (a long list, thousands
// of authors, costs nothing until it is shown or searched), and copied once just
// before that set closes, so the list keeps the rows it read last. Sorted by
// text, the rows are read through an order taken once per reading.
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
    // Follows the open set from now on; sorted: by text in the user's locale
    // (numbers by value), equal texts in the set's order.
    void follow(const DataSet* set, int keyCol, int textCol, bool sorted = false)
    {
        beginResetModel();
        m_live = set;
        m_keyCol = keyCol;
        m_textCol = textCol;
        m_texts.clear();
        m_keys.clear();
        m_rowOfKey.clear();
        m_hashed = false;
        m_order.clear();
        if (sorted)
            sortByText();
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
            m_texts.push_back(m_live->value(setRow(r), m_textCol));
            m_keys.push_back(m_live->value(setRow(r), m_keyCol));
        }
        m_live = nullptr;
        m_order.clear();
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
        return m_live ? m_live->value(setRow(row), m_keyCol) : m_keys[row];
    }
    bool sorted() const { return !m_order.empty(); }

private:
    QString textAt(int row) const { return m_live ? m_live->value(setRow(row), m_textCol) : m_texts[row]; }
    int setRow(int row) const { return m_order.empty() ? row : m_order[row]; }
    void sortByText()
    {
        const int rows = m_live->rowCount();
        // The C locale would sort by code point, accented names after the rest.
        const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
        QCollator collator(locale);
        collator.setNumericMode(true);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<QCollatorSortKey> sortKeys;
        sortKeys.reserve(rows);
        for (int r = 0; r < rows; ++r)
            sortKeys.push_back(collator.sortKey(m_live->value(r, m_textCol)));
        m_order.resize(rows);
        std::iota(m_order.begin(), m_order.end(), 0);
        std::stable_sort(m_order.begin(), m_order.end(),
                         [&](int a, int b) { return sortKeys[a].compare(sortKeys[b]) < 0; });
    }
    const DataSet* m_live = nullptr;
    int m_keyCol = -1;
    int m_textCol = -1;
    std::vector<QString> m_texts;
    std::vector<QString> m_keys;
    std::vector<int> m_order; // sorted: the set's row of each list row
    mutable QHash<QString, int> m_rowOfKey;
    mutable bool m_hashed = false;
};

} // namespace qm
