#pragma once
#include "fielddef.h"
#include "roworder.h"
#include "rowstore.h"
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace qm {

// The rows of a data set: their fields, their values stored compactly (one text
// arena, offsets per cell, because the index holds ~180,000 articles), the
// changes not yet written, and which stored rows the filter shows in which order.
//
// Stored rows are numbered 0.. in the set's order; visible rows are the stored
// rows the filter keeps (all of them when no filter is in use), in the order of
// the sort keys (the stored order when there are none).
class RowTable {
public:
    // How a text field's width counts: characters, or bytes (a delimited-text file).
    enum class WidthUnit { Characters, Bytes };
    enum RowStatus : std::uint8_t { Unchanged = 0, Inserted = 1, Changed = 2 };
    // A deleted row as it was read: what the write deletes it by.
    struct PendingDelete {
        std::vector<QString> values;
        std::vector<bool> nulls;
    };

    void setWidthUnit(WidthUnit unit) { m_widthUnit = unit; }
    WidthUnit widthUnit() const { return m_widthUnit; }
    void setFields(std::vector<FieldDef> fields) { m_fields = std::move(fields); }
    const std::vector<FieldDef>& fields() const { return m_fields; }
    std::vector<FieldDef>& mutableFields() { return m_fields; }
    // Drops every row, change, the visible mapping and its order; the fields stay.
    void clear();

    // Loading, one row after another; finishLoading makes the rows stored rows.
    void beginRow();
    bool addCell(const char* utf8, int len); // a null utf8 is no value; false past the last field
    void endRow();                           // a short row is completed with empty values
    void addRow(const char* const* cells, const int* lengths);
    void finishLoading() { m_storedRows = slotCount(); }

    // Stored rows.
    int storedRowCount() const { return int(m_storedRows); }
    QString value(int stored, int col) const { return cell(slotOf(stored), col); }
    bool isNull(int stored, int col) const { return cellEmpty(slotOf(stored), col); }
    std::vector<QString> rowValues(int stored) const;
    // The UTF-8 bytes of the given fields of a stored row, unchecked, valid until
    // the rows change.
    void cellsUtf8(int stored, const int* fields, int count, QByteArrayView* cells) const;
    // Text cut to a field's width, as a stored value would be.
    static QString cutToWidth(const QString& text, const FieldDef& f, WidthUnit unit);

    // Changes. A changed row keeps the values it was read with; an inserted row
    // goes in at a stored position (and, while filtering or sorted, at a visible position).
    void writeChanged(int stored, const std::vector<QString>& values, const std::vector<bool>& changedCols);
    void insertRow(const std::vector<QString>& values, int stored, int visibleRow);
    void removeRow(int stored, int visibleRow);
    // Replaces one value of a stored row without making it a change.
    void overwrite(int stored, int col, const QString& value);
    bool hasPendingChanges() const { return m_pendingRows > 0 || !m_deletes.empty(); }
    const std::vector<PendingDelete>& pendingDeletes() const { return m_deletes; }
    std::vector<int> storedRowsWithStatus(RowStatus status) const;
    std::vector<bool> changedFields(int stored) const;
    QString originalValue(int stored, int col) const;
    void forgetPendingChanges();

    // Visible rows, each time put in the order of the sort keys.
    void showAll();
    void showWhere(const std::function<bool(int stored)>& keep);
    int visibleCount() const { return mapped() ? int(m_visible.size()) : int(m_storedRows); }
    int storedRowOf(int visibleRow) const { return mapped() ? m_visible[visibleRow] : visibleRow; }
    int visibleRowOf(int stored) const; // -1 when the row is not visible
    // Orders the visible rows (fields checked by the caller); no keys: stored order.
    void setSortKeys(SortKeys keys);
    const SortKeys& sortKeys() const { return m_sortKeys; }

    // Bytes held for rows (for the memory benchmark).
    std::size_t memoryBytes() const;

private:
    using Offset = rowstore::Offset;
    struct Change {
        std::vector<Offset> original; // the slot's offsets as read
        std::vector<bool> changed;
    };

    int stride() const { return int(m_fields.size()) + 1; }
    std::size_t slotCount() const { return m_fields.empty() ? 0 : m_offsets.size() / stride(); }
    QString text(Offset b, Offset e) const
    {
        return b == e ? QString() : QString::fromUtf8(m_arena.at(b), qsizetype(e - b));
    }
    QString cell(Offset slot, int col) const
    {
        const std::size_t base = std::size_t(slot) * stride();
        return text(m_offsets[base + col], m_offsets[base + col + 1]);
    }
    bool cellEmpty(Offset slot, int col) const
    {
        const std::size_t base = std::size_t(slot) * stride();
        return m_offsets[base + col] == m_offsets[base + col + 1];
    }
    Offset slotOf(std::size_t stored) const { return m_identity ? Offset(stored) : m_order[stored]; }
    std::uint8_t statusOf(Offset slot) const
    {
        return slot < m_status.size() ? m_status[slot] : std::uint8_t(Unchanged);
    }
    void setStatus(Offset slot, std::uint8_t s);
    void materializeOrder();
    Offset writeRow(const std::vector<QString>& values, Offset slot, bool newSlot);
    bool mapped() const { return m_filtering || !m_sortKeys.empty(); }

    std::vector<FieldDef> m_fields;
    WidthUnit m_widthUnit = WidthUnit::Characters;

    // Each row slot owns (fields + 1) offsets into the arena, its cells lying back
    // to back. An edited row is written again at the end of the arena and its
    // offsets moved there.
    rowstore::Arena m_arena;
    rowstore::OffsetTable m_offsets;
    // Stored row -> slot; unused while they are the same (until a row is deleted
    // or inserted before another), so that opening touches no memory for it.
    std::vector<Offset> m_order;
    bool m_identity = true;
    std::size_t m_storedRows = 0;
    std::vector<std::uint8_t> m_status;           // per slot: RowStatus; empty until a change
    std::size_t m_pendingRows = 0;                // slots Inserted or Changed (still stored)
    std::unordered_map<Offset, Change> m_changes; // slot -> change of a Changed row
    std::vector<PendingDelete> m_deletes;

    bool m_filtering = false;
    std::vector<int> m_visible; // stored rows shown while filtering or sorted
    SortKeys m_sortKeys;

    int m_loadingCells = 0;
    std::size_t m_loadingRowBase = 0; // index in m_offsets of the row being loaded
};

} // namespace qm
