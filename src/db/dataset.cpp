#include "dataset.h"
#include "databaseerror.h"
#include "rowstore.h"
#include <QByteArray>
#include <algorithm>
#include <limits>
#include <numeric>
#include <unordered_map>

namespace qm {

namespace {

using Offset = rowstore::Offset;

// Byte length of the longest prefix of utf8[0, len) that holds at most maxChars
// characters.
int cutUtf8ToChars(const char* utf8, int len, int maxChars)
{
    if (len <= maxChars)
        return len;                       // bytes >= characters: nothing to count
    int chars = 0;
    for (int i = 0; i < len; ++i) {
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
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

QString cutToWidth(const QString& text, const FieldDef& f, DataSet::WidthUnit unit)
{
    if (f.type != FieldDef::Type::Text || (text.size() <= f.size && unit == DataSet::WidthUnit::Characters))
        return text;
    if (unit == DataSet::WidthUnit::Bytes) {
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

} // namespace

struct DataSet::Impl {
    std::vector<FieldDef> declared;
    std::vector<FieldDef> fields;
    WidthUnit widthUnit = WidthUnit::Characters;

    // Each row slot owns (fields + 1) offsets into the arena, its cells lying back
    // to back. An edited row is written again at the end of the arena and its
    // offsets moved there.
    rowstore::Arena arena;
    rowstore::OffsetTable offsets;
    // Stored row -> slot; unused while they are the same (until a row is deleted
    // or inserted before another), so that opening touches no memory for it.
    std::vector<Offset> order;
    bool identity = true;
    std::size_t storedRows = 0;
    std::vector<std::uint8_t> status;      // per slot: RowStatus; empty until a change
    std::size_t pendingRows = 0;           // slots Inserted or Changed (still stored)

    struct Change {
        std::vector<Offset> original;      // the slot's offsets as read
        std::vector<bool> changed;
    };
    std::unordered_map<Offset, Change> changes;   // slot -> change of a Changed row
    std::vector<PendingDelete> deletes;

    Filter filter;
    std::vector<int> visible;              // stored rows shown while filtering or sorted

    std::vector<QString> buffer;           // edit buffer
    std::vector<bool> bufferChanged;
    bool bof = true;
    bool eof = true;
    int loadingCells = 0;
    std::size_t loadingRowBase = 0;        // index in offsets of the row being loaded

    int stride() const { return int(fields.size()) + 1; }
    std::size_t slotCount() const { return fields.empty() ? 0 : offsets.size() / stride(); }

    QString text(Offset b, Offset e) const
    {
        return b == e ? QString() : QString::fromUtf8(arena.at(b), qsizetype(e - b));
    }
    QString cell(Offset slot, int col) const
    {
        const std::size_t base = std::size_t(slot) * stride();
        return text(offsets[base + col], offsets[base + col + 1]);
    }
    bool cellEmpty(Offset slot, int col) const
    {
        const std::size_t base = std::size_t(slot) * stride();
        return offsets[base + col] == offsets[base + col + 1];
    }
    Offset slotOf(std::size_t stored) const { return identity ? Offset(stored) : order[stored]; }
    std::uint8_t statusOf(Offset slot) const { return slot < status.size() ? status[slot] : std::uint8_t(Unchanged); }
    void setStatus(Offset slot, std::uint8_t s)
    {
        if (status.empty())
            status.assign(slotCount(), Unchanged);
        status[slot] = s;
    }
    void materializeOrder()
    {
        if (identity) {
            order.resize(storedRows);
            std::iota(order.begin(), order.end(), Offset(0));
            identity = false;
        }
    }
    // Writes values as a row at the end of the arena into slot (existing or new).
    Offset writeRow(const std::vector<QString>& values, Offset slot, bool newSlot)
    {
        const int n = int(fields.size());
        std::vector<QByteArray> utf8(n);
        std::size_t total = 0;
        for (int c = 0; c < n; ++c) {
            utf8[c] = values[c].toUtf8();
            total += std::size_t(utf8[c].size());
        }
        arena.reserve(total, arena.end());
        std::vector<Offset> offs(n + 1);
        for (int c = 0; c < n; ++c) {
            offs[c] = arena.end();
            arena.put(utf8[c].constData(), std::size_t(utf8[c].size()));
        }
        offs[n] = arena.end();
        if (newSlot) {
            slot = Offset(slotCount());
            for (Offset o : offs)
                offsets.push_back(o);
            if (!status.empty())
                status.push_back(Unchanged);
        } else {
            const std::size_t base = std::size_t(slot) * stride();
            for (int c = 0; c <= n; ++c)
                offsets[base + c] = offs[c];
        }
        return slot;
    }
    std::vector<QString> rowValues(Offset slot) const
    {
        std::vector<QString> v(fields.size());
        for (int c = 0; c < int(fields.size()); ++c)
            v[c] = cell(slot, c);
        return v;
    }
    void clear()
    {
        arena.clear();
        offsets.clear();
        std::vector<Offset>().swap(order);
        identity = true;
        storedRows = 0;
        std::vector<std::uint8_t>().swap(status);
        std::vector<int>().swap(visible);
        changes.clear();
        deletes.clear();
        pendingRows = 0;
        buffer.clear();
        bufferChanged.clear();
        bof = eof = true;
        loadingCells = 0;
    }
};

DataSet::DataSet(const QString& name, QObject* parent) : QObject(parent), d(new Impl)
{
    setObjectName(name);
}

DataSet::~DataSet()
{
    delete d;
}

void DataSet::setDeclaredFields(const std::vector<FieldDef>& fields)
{
    d->declared = fields;
}

const std::vector<FieldDef>& DataSet::declaredFields() const
{
    return d->declared;
}

void DataSet::setWidthUnit(WidthUnit unit)
{
    d->widthUnit = unit;
}

// ---- Loader -------------------------------------------------------------

void DataSet::Loader::setFields(std::vector<FieldDef> fields)
{
    set.d->fields = std::move(fields);
}

void DataSet::Loader::reserve(int, std::size_t)
{
    // The storage grows in blocks that never move: nothing to reserve.
}

void DataSet::Loader::beginRow()
{
    Impl& d = *set.d;
    d.loadingRowBase = d.offsets.size();
    d.offsets.push_back(d.arena.end());
    d.loadingCells = 0;
}

// Appends one cell to the row whose offsets start at rowBase, cut to its field's width.
static inline void appendCell(DataSet::WidthUnit unit, const FieldDef& f, rowstore::Arena& arena,
                              rowstore::OffsetTable& offsets, std::size_t rowBase, const char* utf8, int len)
{
    if (utf8 && len > 0) {
        if (f.type == FieldDef::Type::Text)
            len = unit == DataSet::WidthUnit::Characters ? cutUtf8ToChars(utf8, len, f.size)
                                                         : cutUtf8ToBytes(utf8, len, f.size);
        // The row's cells stay together: when the block is full the row so far moves on.
        const Offset moved = arena.reserve(std::size_t(len), offsets[rowBase]);
        if (moved)
            for (std::size_t i = rowBase; i < offsets.size(); ++i)
                offsets[i] += moved;
        arena.put(utf8, std::size_t(len));
    }
    offsets.push_back(arena.end());
}

void DataSet::Loader::addCell(const char* utf8, int len, bool isNull)
{
    Impl& d = *set.d;
    const int col = d.loadingCells++;
    if (col >= int(d.fields.size()))
        throw Error(QStringLiteral("%1: more values than fields in a row").arg(set.name()));
    appendCell(d.widthUnit, d.fields[col], d.arena, d.offsets, d.loadingRowBase, isNull ? nullptr : utf8, len);
}

static void appendRow(DataSet::WidthUnit unit, const std::vector<FieldDef>& fields, rowstore::Arena& arena,
                      rowstore::OffsetTable& offsets, const char* const* cells, const int* lengths)
{
    const int n = int(fields.size());
    const std::size_t rowBase = offsets.size();
    offsets.push_back(arena.end());
    for (int col = 0; col < n; ++col)
        appendCell(unit, fields[col], arena, offsets, rowBase, cells[col], lengths[col]);
}

void DataSet::Loader::addRow(const char* const* cells, const int* lengths)
{
    Impl& d = *set.d;
    appendRow(d.widthUnit, d.fields, d.arena, d.offsets, cells, lengths);
}

void StoredRows::addRow(const char* const* cells, const int* lengths)
{
    appendRow(DataSet::WidthUnit::Characters, fields, arena, offsets, cells, lengths);
}

bool DataSet::Loader::adopt(StoredRows&& rows)
{
    Impl& d = *set.d;
    // A text cut to another width would differ; an integer field's width cuts nothing.
    const bool same = d.widthUnit == WidthUnit::Characters && rows.fields.size() == d.fields.size()
        && std::equal(rows.fields.begin(), rows.fields.end(), d.fields.begin(), [](const FieldDef& a, const FieldDef& b) {
               return a.type == b.type && (a.type == FieldDef::Type::Integer || a.size == b.size);
           });
    if (!same)
        return false;
    d.arena = std::move(rows.arena);
    d.offsets = std::move(rows.offsets);
    return true;
}

void DataSet::Loader::endRow()
{
    Impl& d = *set.d;
    // A short row is completed with empty values.
    while (d.loadingCells < int(d.fields.size())) {
        ++d.loadingCells;
        d.offsets.push_back(d.arena.end());
    }
}

// ---- opening and closing --------------------------------------------------

void DataSet::open()
{
    if (active())
        return;
    d->clear();
    d->fields.clear();
    Loader loader{*this};
    try {
        doOpen(loader);
    } catch (...) {
        d->clear();
        d->fields.clear();
        throw;
    }
    const std::size_t rows = d->slotCount();
    d->storedRows = rows;
    rebuildVisible();
    m_cursor = rowCount() > 0 ? 0 : -1;
    d->bof = true;
    d->eof = rowCount() == 0;
    m_modified = false;
    setState(State::Browse);
    emit rowsReset();
    emit currentChanged(m_cursor);
    emit opened();
}

void DataSet::close()
{
    if (!active())
        return;
    if (SaveOnClose)
        ApplyUpdates();   // posts an open edit; a refused write throws and the set stays open
    else if (m_state != State::Browse)
        cancel();
    emit aboutToClose();
    clearRows();
    afterClose();
    emit rowsReset();
    emit currentChanged(-1);
    emit closed();
}

void DataSet::clearRows()
{
    m_sortKeys.clear();
    d->clear();
    d->fields.clear();
    m_cursor = -1;
    m_modified = false;
    setState(State::Inactive);
}

void DataSet::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(s);
}

void DataSet::requireActive() const
{
    if (!active())
        throw Error(QStringLiteral("%1: the record set is not open").arg(name()));
}

// ---- fields and values ----------------------------------------------------

int DataSet::fieldCount() const
{
    return int(d->fields.size());
}

const FieldDef& DataSet::field(int col) const
{
    if (col < 0 || col >= fieldCount())
        throw Error(QStringLiteral("%1: no field number %2").arg(name()).arg(col));
    return d->fields[col];
}

int DataSet::fieldIndex(const QString& name) const
{
    for (int c = 0; c < fieldCount(); ++c)
        if (d->fields[c].name.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

bool DataSet::usesVisible() const
{
    return (m_filtered && d->filter) || !m_sortKeys.empty();
}

int DataSet::rowCount() const
{
    return usesVisible() ? int(d->visible.size()) : int(d->storedRows);
}

int DataSet::storedRowOf(int row) const
{
    if (row < 0 || row >= rowCount())
        throw Error(QStringLiteral("%1: no row number %2").arg(name()).arg(row));
    return usesVisible() ? d->visible[row] : row;
}

bool DataSet::bof() const
{
    return d->bof;
}

bool DataSet::eof() const
{
    return d->eof;
}

QString DataSet::value(int row, int col) const
{
    field(col);
    return d->cell(d->slotOf(storedRowOf(row)), col);
}

bool DataSet::isNull(int row, int col) const
{
    field(col);
    return d->cellEmpty(d->slotOf(storedRowOf(row)), col);
}

QString DataSet::fieldText(int col) const
{
    field(col);
    if (m_state == State::Edit || m_state == State::Insert)
        return d->buffer[col];
    if (m_cursor < 0)
        return {};
    return value(m_cursor, col);
}

QString DataSet::fieldText(const QString& fieldName) const
{
    const int col = fieldIndex(fieldName);
    if (col < 0)
        throw Error(QStringLiteral("%1: field not found: %2").arg(name(), fieldName));
    return fieldText(col);
}

QString DataSet::storedValue(int storedRow, int col) const
{
    field(col);
    if (storedRow < 0 || storedRow >= int(d->storedRows))
        throw Error(QStringLiteral("%1: no stored row number %2").arg(name()).arg(storedRow));
    return d->cell(d->slotOf(storedRow), col);
}

void DataSet::storedCellsUtf8(int storedRow, const int* fields, int count, QByteArrayView* cells) const
{
    if (unsigned(storedRow) >= d->storedRows)
        throw Error(QStringLiteral("%1: no stored row number %2").arg(name()).arg(storedRow));
    const std::size_t base = std::size_t(d->slotOf(storedRow)) * d->stride();
    const int n = fieldCount();
    const Offset first = d->offsets[base];
    // A row's cells lie back to back in one run of the arena.
    const char* run = first == d->offsets[base + n] ? nullptr : d->arena.at(first);
    for (int i = 0; i < count; ++i) {
        const int c = fields[i];
        if (unsigned(c) >= unsigned(n))
            field(c);   // throws
        const Offset b = d->offsets[base + c];
        cells[i] = QByteArrayView(run ? run + (b - first) : run, qsizetype(d->offsets[base + c + 1] - b));
    }
}

void DataSet::cellsUtf8(int row, const int* fields, int count, QByteArrayView* cells) const
{
    storedCellsUtf8(storedRowOf(row), fields, count, cells);
}

bool DataSet::storedIsNull(int storedRow, int col) const
{
    return d->cellEmpty(d->slotOf(storedRow), col);
}

int DataSet::storedRowCount() const
{
    return int(d->storedRows);
}

std::vector<FieldDef>& DataSet::mutableFields()
{
    return d->fields;
}

std::size_t DataSet::memoryBytes() const
{
    return d->arena.bytes() + d->offsets.bytes() + d->order.capacity() * sizeof(Offset)
        + d->status.capacity() + d->visible.capacity() * sizeof(int);
}

// ---- navigation -------------------------------------------------------------

// Moving, inserting or refreshing while a row is edited keeps the edit when it
// changed something and drops it otherwise; a value that does not convert stops the move.
void DataSet::leaveEditMode()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    if (m_modified)
        post();
    else
        cancel();
}

void DataSet::first()
{
    requireActive();
    leaveEditMode();
    const int target = rowCount() > 0 ? 0 : -1;
    d->bof = true;
    d->eof = rowCount() == 0;
    if (target != m_cursor) {
        m_cursor = target;
        emit currentChanged(m_cursor);
    }
}

void DataSet::last()
{
    requireActive();
    leaveEditMode();
    const int target = rowCount() - 1;
    d->eof = true;
    d->bof = rowCount() == 0;
    if (target != m_cursor) {
        m_cursor = target;
        emit currentChanged(m_cursor);
    }
}

void DataSet::next()
{
    requireActive();
    leaveEditMode();
    if (m_cursor + 1 >= rowCount()) {
        d->eof = true;
        return;
    }
    ++m_cursor;
    d->bof = false;
    d->eof = false;
    emit currentChanged(m_cursor);
}

void DataSet::prior()
{
    requireActive();
    leaveEditMode();
    if (m_cursor <= 0) {
        d->bof = true;
        return;
    }
    --m_cursor;
    d->bof = false;
    d->eof = false;
    emit currentChanged(m_cursor);
}

void DataSet::moveTo(int row)
{
    requireActive();
    leaveEditMode();
    if (rowCount() == 0)
        return;
    row = std::clamp(row, 0, rowCount() - 1);
    d->bof = false;
    d->eof = false;
    if (row != m_cursor) {
        m_cursor = row;
        emit currentChanged(m_cursor);
    }
}

// ---- editing ------------------------------------------------------------------

void DataSet::emitWholeBuffer()
{
    for (int c = 0; c < fieldCount(); ++c)
        emit editBufferChanged(c);
}

void DataSet::edit()
{
    requireActive();
    if (m_state != State::Browse)
        return;
    if (rowCount() == 0) {
        startInsert();
        return;
    }
    d->buffer = d->rowValues(d->slotOf(storedRowOf(m_cursor)));
    d->bufferChanged.assign(d->fields.size(), false);
    m_modified = false;
    setState(State::Edit);
}

void DataSet::insert()
{
    requireActive();
    leaveEditMode();
    startInsert();
}

void DataSet::startInsert()
{
    d->buffer.assign(d->fields.size(), QString());
    d->bufferChanged.assign(d->fields.size(), false);
    for (int c = 0; c < fieldCount(); ++c)
        if (d->fields[c].autoIncrement)
            d->buffer[c] = newKeyValue();
    m_modified = false;
    setState(State::Insert);
    emitWholeBuffer();
}

void DataSet::setFieldText(int col, const QString& text)
{
    requireActive();
    const FieldDef& f = field(col);
    if (m_state == State::Browse)
        edit();
    const QString cut = cutToWidth(text, f, d->widthUnit);
    if (d->buffer[col] == cut)
        return;
    d->buffer[col] = cut;
    d->bufferChanged[col] = true;
    m_modified = true;
    emit editBufferChanged(col);
}

void DataSet::setFieldText(const QString& fieldName, const QString& text)
{
    const int col = fieldIndex(fieldName);
    if (col < 0)
        throw Error(QStringLiteral("%1: field not found: %2").arg(name(), fieldName));
    setFieldText(col, text);
}

void DataSet::validateBuffer()
{
    for (int c = 0; c < fieldCount(); ++c) {
        const FieldDef& f = d->fields[c];
        if (f.type != FieldDef::Type::Integer || !d->bufferChanged[c] || d->buffer[c].trimmed().isEmpty())
            continue;
        bool ok = false;
        const qlonglong v = d->buffer[c].toLongLong(&ok, 10);
        if (!ok)
            throw ConversionError(QStringLiteral("%1: \"%2\" is not a valid integer value for the field %3")
                                      .arg(name(), d->buffer[c], f.name));
        d->buffer[c] = QString::number(v);
    }
    // Only blanks in an integer field: no value.
    for (int c = 0; c < fieldCount(); ++c)
        if (d->fields[c].type == FieldDef::Type::Integer && d->bufferChanged[c] && d->buffer[c].trimmed().isEmpty())
            d->buffer[c].clear();
}

void DataSet::post()
{
    requireActive();
    if (m_state == State::Browse)
        return;
    if (m_state == State::Edit && !m_modified) {
        d->buffer.clear();
        setState(State::Browse);
        return;
    }
    validateBuffer();

    if (m_state == State::Edit) {
        const Offset slot = d->slotOf(storedRowOf(m_cursor));
        if (d->statusOf(slot) == Unchanged) {
            Impl::Change ch;
            const std::size_t base = std::size_t(slot) * d->stride();
            for (int c = 0; c < d->stride(); ++c)
                ch.original.push_back(d->offsets[base + c]);
            ch.changed = d->bufferChanged;
            d->changes.emplace(slot, std::move(ch));
            d->setStatus(slot, Changed);
            ++d->pendingRows;
        } else if (d->statusOf(slot) == Changed) {
            auto& changed = d->changes[slot].changed;
            for (std::size_t c = 0; c < changed.size(); ++c)
                changed[c] = changed[c] || d->bufferChanged[c];
        }
        d->writeRow(d->buffer, slot, false);
        d->buffer.clear();
        m_modified = false;
        setState(State::Browse);
        emit rowChanged(m_cursor);
        emit AfterPost();
        return;
    }

    // Insert: the new row goes before the current one (at the end of an empty set).
    const Offset slot = d->writeRow(d->buffer, 0, true);
    d->setStatus(slot, Inserted);
    ++d->pendingRows;
    const int row = std::max(m_cursor, 0);
    const int stored = m_cursor >= 0 ? storedRowOf(m_cursor) : int(d->storedRows);
    if (!d->identity || stored != int(d->storedRows)) {
        d->materializeOrder();
        d->order.insert(d->order.begin() + stored, slot);
    }
    ++d->storedRows;
    if (usesVisible()) {
        for (int& s : d->visible)
            if (s >= stored)
                ++s;
        d->visible.insert(d->visible.begin() + row, stored);
    }
    d->buffer.clear();
    m_modified = false;
    m_cursor = row;
    d->bof = d->eof = false;
    newRowPosted();
    setState(State::Browse);
    emit rowsReset();
    emit currentChanged(m_cursor);
    emit AfterPost();
}

void DataSet::cancel()
{
    requireActive();
    if (m_state == State::Browse)
        return;
    d->buffer.clear();
    d->bufferChanged.clear();
    m_modified = false;
    setState(State::Browse);
    emitWholeBuffer();
}

void DataSet::deleteRecord()
{
    requireActive();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    if (rowCount() == 0 || m_cursor < 0)
        return;
    const int stored = storedRowOf(m_cursor);
    const Offset slot = d->slotOf(stored);
    if (d->statusOf(slot) != Inserted) {
        // A changed row is deleted by the key it was read with.
        PendingDelete del;
        const int n = fieldCount();
        del.values.resize(n);
        del.nulls.resize(n);
        const auto ch = d->changes.find(slot);
        for (int c = 0; c < n; ++c) {
            if (ch != d->changes.end()) {
                del.values[c] = d->text(ch->second.original[c], ch->second.original[c + 1]);
            } else {
                del.values[c] = d->cell(slot, c);
            }
            del.nulls[c] = del.values[c].isEmpty();
        }
        d->deletes.push_back(std::move(del));
    }
    if (d->statusOf(slot) != Unchanged) {
        --d->pendingRows;
        d->setStatus(slot, Unchanged);
    }
    d->changes.erase(slot);
    d->materializeOrder();
    d->order.erase(d->order.begin() + stored);
    --d->storedRows;
    if (usesVisible()) {
        d->visible.erase(d->visible.begin() + m_cursor);
        for (int& s : d->visible)
            if (s > stored)
                --s;
    }
    if (m_cursor >= rowCount())
        m_cursor = rowCount() - 1;
    d->bof = m_cursor <= 0;
    d->eof = rowCount() == 0;
    emit rowsReset();
    emit currentChanged(m_cursor);
    emit AfterDelete();
}

void DataSet::refresh()
{
    requireActive();
    leaveEditMode();
    rebuildVisible();
    if (m_cursor >= rowCount())
        m_cursor = rowCount() - 1;
    if (m_cursor < 0 && rowCount() > 0)
        m_cursor = 0;
    emit rowsReset();
    emit currentChanged(m_cursor);
}

// ---- filtering ------------------------------------------------------------------

void DataSet::rebuildVisible()
{
    d->visible.clear();
    if (!usesVisible())
        return;
    const bool filtering = m_filtered && d->filter;
    for (int s = 0; s < int(d->storedRows); ++s)
        if (!filtering || d->filter(*this, s))
            d->visible.push_back(s);
    sortRows(*this, d->visible, m_sortKeys);
}

void DataSet::setSortKeys(SortKeys keys)
{
    requireActive();
    for (const SortKey& key : keys)
        field(key.field);
    leaveEditMode();
    const int current = m_cursor >= 0 ? storedRowOf(m_cursor) : -1;
    m_sortKeys = std::move(keys);
    rebuildVisible();
    if (current >= 0) {
        if (usesVisible())
            m_cursor = int(std::find(d->visible.begin(), d->visible.end(), current) - d->visible.begin());
        else
            m_cursor = current;
    }
    d->bof = m_cursor <= 0;
    d->eof = rowCount() == 0;
    emit rowsReset();
    emit currentChanged(m_cursor);
}

void DataSet::setFilter(Filter filter)
{
    d->filter = std::move(filter);
    if (m_filtered)
        setFiltered(true);
}

void DataSet::setFiltered(bool on)
{
    if (active())
        leaveEditMode();
    m_filtered = on;
    if (!active())
        return;
    rebuildVisible();
    m_cursor = rowCount() > 0 ? 0 : -1;
    d->bof = true;
    d->eof = rowCount() == 0;
    emit rowsReset();
    emit currentChanged(m_cursor);
}

// ---- pending changes ------------------------------------------------------------

bool DataSet::hasPendingChanges() const
{
    return d->pendingRows > 0 || !d->deletes.empty();
}

bool DataSet::ApplyUpdates()
{
    if (!active())
        return true;      // closing discarded or wrote everything: nothing is pending
    leaveEditMode();
    if (!hasPendingChanges())
        return true;
    if (!doApplyUpdates())
        return false;
    forgetPendingChanges();
    return true;
}

const std::vector<DataSet::PendingDelete>& DataSet::pendingDeletes() const
{
    return d->deletes;
}

std::vector<int> DataSet::storedRowsWithStatus(RowStatus status) const
{
    std::vector<int> rows;
    if (status != Unchanged && d->pendingRows == 0)
        return rows;
    for (int s = 0; s < int(d->storedRows); ++s)
        if (d->statusOf(d->slotOf(s)) == status)
            rows.push_back(s);
    return rows;
}

std::vector<bool> DataSet::changedFields(int storedRow) const
{
    const auto it = d->changes.find(d->slotOf(storedRow));
    if (it == d->changes.end())
        return std::vector<bool>(d->fields.size(), d->statusOf(d->slotOf(storedRow)) == Inserted);
    return it->second.changed;
}

QString DataSet::originalValue(int storedRow, int col) const
{
    const auto it = d->changes.find(d->slotOf(storedRow));
    if (it == d->changes.end())
        return storedValue(storedRow, col);
    return d->text(it->second.original[col], it->second.original[col + 1]);
}

void DataSet::forgetPendingChanges()
{
    std::vector<std::uint8_t>().swap(d->status);
    d->changes.clear();
    d->deletes.clear();
    d->pendingRows = 0;
}

} // namespace qm
