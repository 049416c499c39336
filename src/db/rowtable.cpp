/*
 * Keeps a table's rows as runs of UTF-8 in an arena plus fields + 1 offsets per row, and tracks
 * edits, deletions and the visible order on top. A stored row number leads through slotOf to a
 * slot, and slot times stride to the row's offsets; a cell is the bytes between two neighbouring
 * offsets. Rows are loaded with beginRow, addCell and endRow, or with addRow, and count as stored
 * only after finishLoading. Edits append a fresh copy of the row and repoint its slot, so the
 * bytes first read stay available to originalValue and removeRow. Inserting and removing renumber
 * later stored rows, in m_visible too.
 */
#include "rowtable.h"
#include <QByteArray>
#include <algorithm>
#include <numeric>

namespace qm {

namespace {

using Offset = rowstore::Offset;

// Byte length of the longest prefix of utf8[0, len) that holds at most maxChars
// characters.
int cutUtf8ToChars(const char* utf8, int len, int maxChars)
{
    if (len <= maxChars)
        return len; // bytes >= characters: nothing to count
    int chars = 0;
    for (int i = 0; i < len; ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted. With C3 A9 61 62
        // and maxChars 2, C3 and 61 are counted, and 62 would be the third, so the result is 3.
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
            if (chars == maxChars)
                return i;
            ++chars;
        }
    }
    return len;
}

// Byte length of the longest prefix of at most maxBytes that ends on a character boundary.
int cutUtf8ToBytes(const char* utf8, int len, int maxBytes)
{
    if (len <= maxBytes)
        return len;
    int end = std::max(maxBytes, 0);
    // utf8[end] is the first byte dropped; if it continues a character, the cut would split that
    // character. With 61 C3 A9 and maxBytes 2, end steps from 2 to 1 and only 61 is kept.
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

// Appends one cell to the row whose offsets start at rowBase, cut to its field's width.
inline void appendCell(RowTable::WidthUnit unit, const FieldDef& f, rowstore::Arena& arena,
                       rowstore::OffsetTable& offsets, std::size_t rowBase, const char* utf8, int len)
{
    // A null or zero-length cell adds no bytes: its end offset equals its start, so null and empty
    // text are stored alike.
    if (utf8 && len > 0) {
        if (f.type == FieldDef::Type::Text)
            len = unit == RowTable::WidthUnit::Characters ? cutUtf8ToChars(utf8, len, f.size)
                                                          : cutUtf8ToBytes(utf8, len, f.size);
        // The row's cells stay together: when the block is full the row so far moves on.
        const Offset moved = arena.reserve(std::size_t(len), offsets[rowBase]);
        // Offsets already pushed for this row, its start included, must follow the bytes. If a row
        // begun at position 2,097,000 now begins at 2,097,152, moved is 152 and each of them rises
        // by 152.
        if (moved)
            for (std::size_t i = rowBase; i < offsets.size(); ++i)
                offsets[i] += moved;
        arena.put(utf8, std::size_t(len));
    }
    // This one offset is both the end of this cell and the start of the next, which is why a row
    // has one offset more than it has fields.
    offsets.push_back(arena.end());
}

} // namespace

QString RowTable::cutToWidth(const QString& text, const FieldDef& f, WidthUnit unit)
{
    // A QString has at least as many UTF-16 units as characters, so a short one fits without
    // counting. That does not hold for bytes: "éé" has 2 units but takes 4 bytes in UTF-8.
    if (f.type != FieldDef::Type::Text || (text.size() <= f.size && unit == WidthUnit::Characters))
        return text;
    if (unit == WidthUnit::Bytes) {
        const QByteArray utf8 = text.toUtf8();
        return QString::fromUtf8(utf8.constData(), cutUtf8ToBytes(utf8.constData(), int(utf8.size()), f.size));
    }
    // Characters are code points: a surrogate pair counts once and is never split.
    int chars = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate())
            continue;
        if (chars == f.size)
            return text.left(i);
        ++chars;
    }
    return text;
}

void RowTable::clear()
{
    m_arena.clear();
    m_offsets.clear();
    // Swapping with an empty vector gives the memory back; clear() alone would keep the capacity.
    std::vector<Offset>().swap(m_order);
    m_identity = true;
    m_storedRows = 0;
    std::vector<std::uint8_t>().swap(m_status);
    std::vector<int>().swap(m_visible);
    m_filtering = false;
    m_sortKeys.clear();
    m_changes.clear();
    m_deletes.clear();
    m_pendingRows = 0;
    m_loadingCells = 0;
}

// ---- loading ----------------------------------------------------------------

void RowTable::beginRow()
{
    // Taken before the push, so it is the index of the row's first offset, from which appendCell
    // shifts the offsets if the row moves.
    m_loadingRowBase = m_offsets.size();
    m_offsets.push_back(m_arena.end());
    m_loadingCells = 0;
}

bool RowTable::addCell(const char* utf8, int len)
{
    // The count goes up for surplus cells too; they are dropped, and endRow then finds nothing to
    // fill in.
    const int col = m_loadingCells++;
    if (col >= int(m_fields.size()))
        return false;
    appendCell(m_widthUnit, m_fields[col], m_arena, m_offsets, m_loadingRowBase, utf8, len);
    return true;
}

void RowTable::endRow()
{
    // Every slot must have exactly stride() offsets, since slots are found by multiplication: with
    // 3 fields, slot 2 owns offsets 8 to 11. One missing offset would misalign all later rows.
    while (m_loadingCells < int(m_fields.size())) {
        ++m_loadingCells;
        m_offsets.push_back(m_arena.end());
    }
}

// Works without the loading state of beginRow and addCell; cells and lengths must have an entry
// for each field.
void RowTable::addRow(const char* const* cells, const int* lengths)
{
    const int n = int(m_fields.size());
    const std::size_t rowBase = m_offsets.size();
    m_offsets.push_back(m_arena.end());
    for (int col = 0; col < n; ++col)
        appendCell(m_widthUnit, m_fields[col], m_arena, m_offsets, rowBase, cells[col], lengths[col]);
}

// ---- stored rows ---------------------------------------------------------------

std::vector<QString> RowTable::rowValues(int stored) const
{
    const Offset slot = slotOf(stored);
    std::vector<QString> v(m_fields.size());
    for (int c = 0; c < int(m_fields.size()); ++c)
        v[c] = cell(slot, c);
    return v;
}

void RowTable::cellsUtf8(int stored, const int* fields, int count, QByteArrayView* cells) const
{
    const std::size_t base = std::size_t(slotOf(std::size_t(stored))) * stride();
    // A row without any bytes never asks the arena for an address, as its position may have no
    // memory behind it. Its cells become null views of length 0.
    const Offset first = m_offsets[base];
    // A row's cells lie back to back in one run of the arena.
    const char* run = first == m_offsets[base + m_fields.size()] ? nullptr : m_arena.at(first);
    for (int i = 0; i < count; ++i) {
        const Offset b = m_offsets[base + fields[i]];
        cells[i] = QByteArrayView(run ? run + (b - first) : run, qsizetype(m_offsets[base + fields[i] + 1] - b));
    }
}

void RowTable::setStatus(Offset slot, std::uint8_t s)
{
    // The first status set creates the vector with an entry per slot. For an insert, writeRow has
    // already added the new slot's offsets, so slotCount() includes it.
    if (m_status.empty())
        m_status.assign(slotCount(), Unchanged);
    m_status[slot] = s;
}

void RowTable::materializeOrder()
{
    if (m_identity) {
        m_order.resize(m_storedRows);
        std::iota(m_order.begin(), m_order.end(), Offset(0));
        m_identity = false;
    }
}

// Writes values as a row at the end of the arena into slot (existing or new).
RowTable::Offset RowTable::writeRow(const std::vector<QString>& values, Offset slot, bool newSlot)
{
    const int n = int(m_fields.size());
    std::vector<QByteArray> utf8(n);
    std::size_t total = 0;
    for (int c = 0; c < n; ++c) {
        utf8[c] = values[c].toUtf8();
        total += std::size_t(utf8[c].size());
    }
    // Room for the whole row is reserved at once, so no put below can run out of it and the cells
    // lie in one run, as cellsUtf8 needs. Offsets are taken only afterwards, so a move to a new
    // block needs no correction.
    m_arena.reserve(total, m_arena.end());
    std::vector<Offset> offs(n + 1);
    for (int c = 0; c < n; ++c) {
        offs[c] = m_arena.end();
        m_arena.put(utf8[c].constData(), std::size_t(utf8[c].size()));
    }
    offs[n] = m_arena.end();
    if (newSlot) {
        slot = Offset(slotCount());
        for (Offset o : offs)
            m_offsets.push_back(o);
        if (!m_status.empty())
            m_status.push_back(Unchanged);
    } else {
        // Only the offsets are replaced. The old bytes stay in the arena, where the offsets kept
        // in Change::original still point.
        const std::size_t base = std::size_t(slot) * stride();
        for (int c = 0; c <= n; ++c)
            m_offsets[base + c] = offs[c];
    }
    return slot;
}

// ---- changes -------------------------------------------------------------------

void RowTable::writeChanged(int stored, const std::vector<QString>& values, const std::vector<bool>& changedCols)
{
    const Offset slot = slotOf(stored);
    // The offsets as read must be saved before writeRow replaces them, and only at the first
    // change. Later changes just merge their flags: {1,0,0} and then {0,0,1} give {1,0,1}. An
    // inserted row stays Inserted and records no change.
    if (statusOf(slot) == Unchanged) {
        Change ch;
        const std::size_t base = std::size_t(slot) * stride();
        for (int c = 0; c < stride(); ++c)
            ch.original.push_back(m_offsets[base + c]);
        ch.changed = changedCols;
        m_changes.emplace(slot, std::move(ch));
        setStatus(slot, Changed);
        ++m_pendingRows;
    } else if (statusOf(slot) == Changed) {
        auto& changed = m_changes[slot].changed;
        for (std::size_t c = 0; c < changed.size(); ++c)
            changed[c] = changed[c] || changedCols[c];
    }
    writeRow(values, slot, false);
}

void RowTable::insertRow(const std::vector<QString>& values, int stored, int visibleRow)
{
    const Offset slot = writeRow(values, 0, true);
    setStatus(slot, Inserted);
    ++m_pendingRows;
    // A row appended while slots and stored numbers agree keeps them so: after slots 0 to 4 it
    // gets slot 5 and stored number 5. Otherwise the order is written out first, still without the
    // new row, and the slot is put in.
    if (!m_identity || stored != int(m_storedRows)) {
        materializeOrder();
        m_order.insert(m_order.begin() + stored, slot);
    }
    ++m_storedRows;
    if (mapped()) {
        // Existing entries are renumbered before the new one goes in, or it would be shifted as
        // well. Inserting stored row 2 at visible row 1 turns {4,1,2} into {5,1,3} and then
        // {5,2,1,3}.
        for (int& s : m_visible)
            if (s >= stored)
                ++s;
        m_visible.insert(m_visible.begin() + visibleRow, stored);
    }
}

void RowTable::removeRow(int stored, int visibleRow)
{
    const Offset slot = slotOf(stored);
    // An inserted row was never read from the source, so removing it leaves no pending delete.
    if (statusOf(slot) != Inserted) {
        // A changed row is deleted by the key it was read with.
        PendingDelete del;
        const int n = int(m_fields.size());
        del.values.resize(n);
        del.nulls.resize(n);
        const auto ch = m_changes.find(slot);
        for (int c = 0; c < n; ++c) {
            if (ch != m_changes.end()) {
                del.values[c] = text(ch->second.original[c], ch->second.original[c + 1]);
            } else {
                del.values[c] = cell(slot, c);
            }
            del.nulls[c] = del.values[c].isEmpty();
        }
        m_deletes.push_back(std::move(del));
    }
    // m_pendingRows counts only rows still stored, so a changed or inserted row leaves the count
    // here; a changed one lives on as its entry in m_deletes.
    if (statusOf(slot) != Unchanged) {
        --m_pendingRows;
        setStatus(slot, Unchanged);
    }
    m_changes.erase(slot);
    // Needed even for the last row: its slot remains in m_offsets, so with 5 rows, removing row 4
    // and appending another gives slot 5 for stored row 4.
    materializeOrder();
    m_order.erase(m_order.begin() + stored);
    --m_storedRows;
    if (mapped()) {
        // visibleRow must be the place where stored is shown. Its entry goes first, then higher
        // numbers close the gap: removing stored row 2 at visible row 1 turns {5,2,1,3} into
        // {5,1,3} and then {4,1,2}.
        m_visible.erase(m_visible.begin() + visibleRow);
        for (int& s : m_visible)
            if (s > stored)
                --s;
    }
}

void RowTable::overwrite(int stored, int col, const QString& value)
{
    // The whole row is written again because its cells must lie back to back. Status and m_changes
    // are untouched, so a changed row still reports the original value it was read with.
    std::vector<QString> values = rowValues(stored);
    values[col] = value;
    writeRow(values, slotOf(stored), false);
}

std::vector<int> RowTable::storedRowsWithStatus(RowStatus status) const
{
    std::vector<int> rows;
    // With nothing pending no row can be Inserted or Changed, which spares the scan; Unchanged
    // rows must still be collected.
    if (status != Unchanged && m_pendingRows == 0)
        return rows;
    for (int s = 0; s < int(m_storedRows); ++s)
        if (statusOf(slotOf(s)) == status)
            rows.push_back(s);
    return rows;
}

std::vector<bool> RowTable::changedFields(int stored) const
{
    const auto it = m_changes.find(slotOf(stored));
    // Without a recorded change, an inserted row counts as changed in every field and an unchanged
    // row in none.
    if (it == m_changes.end())
        return std::vector<bool>(m_fields.size(), statusOf(slotOf(stored)) == Inserted);
    return it->second.changed;
}

QString RowTable::originalValue(int stored, int col) const
{
    const auto it = m_changes.find(slotOf(stored));
    if (it == m_changes.end())
        return value(stored, col);
    return text(it->second.original[col], it->second.original[col + 1]);
}

void RowTable::forgetPendingChanges()
{
    // With no statuses, statusOf takes every slot as Unchanged. The current values stay, and the
    // next writeChanged records them as the originals.
    std::vector<std::uint8_t>().swap(m_status);
    m_changes.clear();
    m_deletes.clear();
    m_pendingRows = 0;
}

// ---- visible rows ----------------------------------------------------------------

void RowTable::showAll()
{
    m_visible.clear();
    m_filtering = false;
    // Without keys m_visible stays empty and mapped() is false, so visible and stored numbers are
    // the same.
    if (!m_sortKeys.empty()) {
        m_visible.resize(m_storedRows);
        std::iota(m_visible.begin(), m_visible.end(), 0);
        sortRows(*this, m_visible, m_sortKeys);
    }
}

void RowTable::showWhere(const std::function<bool(int stored)>& keep)
{
    m_visible.clear();
    // Set even if keep accepts every row or none: an empty m_visible then means that nothing is
    // shown, not that everything is.
    m_filtering = true;
    for (int s = 0; s < int(m_storedRows); ++s)
        if (keep(s))
            m_visible.push_back(s);
    sortRows(*this, m_visible, m_sortKeys);
}

int RowTable::visibleRowOf(int stored) const
{
    if (!mapped())
        return stored >= 0 && stored < int(m_storedRows) ? stored : -1;
    const auto it = std::find(m_visible.begin(), m_visible.end(), stored);
    return it == m_visible.end() ? -1 : int(it - m_visible.begin());
}

// Orders the rows the filter already keeps: a new order hides or shows nothing.
void RowTable::setSortKeys(SortKeys keys)
{
    m_sortKeys = std::move(keys);
    if (m_filtering) {
        // Ascending numbers are the stored order, so sortRows starts from the list showWhere would
        // give it and not from the previous order.
        std::sort(m_visible.begin(), m_visible.end());
        sortRows(*this, m_visible, m_sortKeys);
    } else {
        showAll();
    }
}

std::size_t RowTable::memoryBytes() const
{
    // Counts capacity rather than use; recorded changes and pending deletes are left out.
    return m_arena.bytes() + m_offsets.bytes() + m_order.capacity() * sizeof(Offset) + m_status.capacity()
           + m_visible.capacity() * sizeof(int);
}

} // namespace qm
