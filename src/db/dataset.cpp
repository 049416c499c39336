/*
 * Holds rows in memory behind a cursor, with one edit buffer, a filter, sort keys and a record of
 * changes not yet written. Rows come in through Loader, inside open or later by appendRows, until
 * endLoading or a stop ends the reading. Callers count visible rows; storedRowOf turns such a
 * number into the row's place in the table, which filter and sorting leave alone. edit or insert
 * fills the buffer, post moves it into the table, and ApplyUpdates hands the pending changes to
 * doApplyUpdates. Operations that need the whole set either wait for the reading or queue
 * themselves with whenLoaded.
 */
#include "dataset.h"
#include "core/errors.h"
#include <algorithm>

namespace qm {

// The buffer has one text per field while a row is edited or inserted and is emptied when that
// ends. bof and eof are kept apart from the cursor because a step past the end sets eof while the
// cursor stays on the last row.
struct DataSet::Impl {
    std::vector<FieldDef> declared;
    RowTable rows;
    Filter filter;
    std::vector<QString> buffer; // edit buffer
    std::vector<bool> bufferChanged;
    bool bof = true;
    bool eof = true;

    // The declared fields and the filter survive, so a set opened again is filtered as before.
    void clear()
    {
        rows.clear();
        buffer.clear();
        bufferChanged.clear();
        bof = eof = true;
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
    d->rows.setWidthUnit(unit);
}

// ---- Loader -------------------------------------------------------------

void DataSet::Loader::setFields(std::vector<FieldDef> fields)
{
    set.d->rows.setFields(std::move(fields));
}

void DataSet::Loader::beginRow()
{
    set.d->rows.beginRow();
}

void DataSet::Loader::addCell(const char* utf8, int len, bool isNull)
{
    // A null cell goes in as a null pointer whatever utf8 holds, which keeps it distinct from an
    // empty text.
    if (!set.d->rows.addCell(isNull ? nullptr : utf8, len))
        throw Error(QStringLiteral("%1: more values than fields in a row").arg(set.name()));
}

void DataSet::Loader::addRow(const char* const* cells, const int* lengths)
{
    set.d->rows.addRow(cells, lengths);
}

void DataSet::Loader::endRow()
{
    set.d->rows.endRow();
}

// ---- opening and closing --------------------------------------------------

void DataSet::open()
{
    if (active())
        return;
    d->clear();
    d->rows.setFields({});
    Loader loader{*this};
    try {
        // doOpen may deliver all the rows, or call beginLoading and return early; m_loading then
        // tells the rest of open that more will come.
        doOpen(loader);
    } catch (...) {
        // The reading is stopped before the rows are cleared, so nothing is added to a table
        // already given up. The state was never changed, so the set is still inactive for the
        // caller.
        if (m_loading) {
            stopReading();
            m_loading = false;
        }
        d->clear();
        d->rows.setFields({});
        throw;
    }
    if (m_loading && m_filtered && d->filter)
        waitForRows(); // a filter needs every row at once
    // The cursor and flags are set from the visible rows before the state changes, so whoever
    // hears stateChanged finds a usable current row.
    d->rows.finishLoading();
    rebuildVisible();
    m_cursor = rowCount() > 0 ? 0 : -1;
    d->bof = true;
    d->eof = rowCount() == 0;
    m_modified = false;
    setState(State::Browse);
    emit rowsReset();
    emit currentChanged(m_cursor);
    if (m_loading)
        emit loadingChanged(true);
    emit opened();
}

void DataSet::close()
{
    if (!active())
        return;
    if (SaveOnClose)
        ApplyUpdates(); // posts an open edit; a refused write throws and the set stays open
    else if (m_state != State::Browse)
        cancel();
    if (m_loading) { // closing says enough: no word of the reading's end
        stopReading();
        m_loading = false;
        dropWaitingActions();
    }
    // Sent while the rows and the cursor still stand, the last moment at which a listener can read
    // them. afterClose runs when they are gone and the state is Inactive.
    emit aboutToClose();
    clearRows();
    afterClose();
    emit rowsReset();
    emit currentChanged(-1);
    emit closed();
}

// ---- rows arriving after open -------------------------------------------------

void DataSet::beginLoading()
{
    // The flag stays set after open until endLoading, stopLoading or close clears it.
    m_loading = true;
}

void DataSet::appendRows(const std::function<void(Loader&)>& fill)
{
    Loader loader{*this};
    if (!active()) { // still inside open
        // open itself finishes the table, sets the cursor and sends the signals once doOpen is
        // through, so here the rows are only stored.
        fill(loader);
        return;
    }
    const int before = rowCount();
    fill(loader);
    d->rows.finishLoading();
    if (d->rows.sortKeys().size() || (m_filtered && d->filter))
        rebuildVisible();
    const int after = rowCount();
    // The count is of visible rows: going from 100 to 4196 reports 4096 rows from row 100 on. A
    // piece that adds no visible row is not announced.
    if (after <= before)
        return;
    emit rowsAppended(before, after - before);
    // A set that opened without a visible row has no cursor yet and gets one with its first rows.
    // Otherwise the cursor stays where the user put it, and during an insert it is left alone
    // because post takes the new row's place from it.
    if (m_cursor < 0 && m_state == State::Browse) {
        m_cursor = 0;
        d->bof = true;
        d->eof = false;
        emit currentChanged(m_cursor);
    }
}

void DataSet::endLoading(std::exception_ptr error)
{
    // An end that comes after stopLoading or close has nothing left to report.
    if (!m_loading)
        return;
    // Cleared before the waiting actions run: last and setSortKeys test this flag and would
    // otherwise queue themselves again instead of doing their work.
    m_loading = false;
    if (!active()) { // still inside open: it fails, or goes on as if every row had been there
        if (error)
            std::rethrow_exception(error);
        return;
    }
    emit loadingChanged(false);
    if (error) {
        dropWaitingActions();
        emit readFailed(error);
        return;
    }
    std::vector<std::function<void()>> actions;
    // Taken out of the member first, so the loop does not walk a list that an action could change.
    actions.swap(m_whenLoaded);
    for (const auto& action : actions) {
        // Run from the events: what one throws is told, never thrown into them.
        try {
            action();
        } catch (...) {
            emit readFailed(std::current_exception());
        }
    }
    if (!actions.empty())
        emit waitingChanged(false);
}

void DataSet::whenLoaded(std::function<void()> action)
{
    // Run at once, the action throws to the caller; run later from endLoading, its error goes out
    // by readFailed.
    if (!m_loading) {
        action();
        return;
    }
    m_whenLoaded.push_back(std::move(action));
    // Only the first action in the queue is announced: three queued actions give one
    // waitingChanged(true) and, when they have run or been dropped, one waitingChanged(false).
    if (m_whenLoaded.size() == 1)
        emit waitingChanged(true);
}

void DataSet::completeLoading()
{
    if (m_loading)
        waitForRows();
}

void DataSet::stopLoading()
{
    if (!m_loading)
        return;
    // The set stays open with the rows read so far; the queued actions are dropped because they
    // counted on the whole set.
    stopReading();
    m_loading = false;
    dropWaitingActions();
    emit loadingChanged(false);
}

void DataSet::dropWaitingActions()
{
    if (m_whenLoaded.empty())
        return;
    m_whenLoaded.clear();
    emit waitingChanged(false);
}

void DataSet::clearRows()
{
    d->clear();
    d->rows.setFields({});
    m_cursor = -1;
    m_modified = false;
    // The state changes last, so a listener to stateChanged finds the set already empty.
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
    return int(d->rows.fields().size());
}

const FieldDef& DataSet::field(int col) const
{
    if (col < 0 || col >= fieldCount())
        throw Error(QStringLiteral("%1: no field number %2").arg(name()).arg(col));
    return d->rows.fields()[col];
}

int DataSet::fieldIndex(const QString& name) const
{
    // Names match without regard to case, and the first match wins.
    for (int c = 0; c < fieldCount(); ++c)
        if (d->rows.fields()[c].name.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

int DataSet::rowCount() const
{
    return d->rows.visibleCount();
}

int DataSet::storedRowOf(int row) const
{
    if (row < 0 || row >= rowCount())
        throw Error(QStringLiteral("%1: no row number %2").arg(name()).arg(row));
    return d->rows.storedRowOf(row);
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
    // Called only for its range check, which throws for a bad column before the table is asked.
    field(col);
    return d->rows.value(storedRowOf(row), col);
}

void DataSet::rowUtf8(int row, const int* cols, int count, QByteArrayView* cells) const
{
    // All columns are checked before the row is read, so a bad one throws with cells untouched.
    for (int i = 0; i < count; ++i)
        field(cols[i]);
    d->rows.cellsUtf8(storedRowOf(row), cols, count, cells);
}

bool DataSet::isNull(int row, int col) const
{
    field(col);
    return d->rows.isNull(storedRowOf(row), col);
}

QString DataSet::fieldText(int col) const
{
    field(col);
    // A row being inserted is not in the table yet, so the buffer is the only place to read it
    // from.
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

// Takes the stored number, not the visible one, so a filter can look at rows that are not shown at
// the moment.
QString DataSet::storedValue(int storedRow, int col) const
{
    field(col);
    if (storedRow < 0 || storedRow >= d->rows.storedRowCount())
        throw Error(QStringLiteral("%1: no stored row number %2").arg(name()).arg(storedRow));
    return d->rows.value(storedRow, col);
}

int DataSet::storedRowCount() const
{
    return d->rows.storedRowCount();
}

std::vector<FieldDef>& DataSet::mutableFields()
{
    return d->rows.mutableFields();
}

std::size_t DataSet::memoryBytes() const
{
    return d->rows.memoryBytes();
}

// ---- navigation -------------------------------------------------------------

// Moving, inserting or refreshing while a row is edited keeps the edit when it
// changed something and drops it otherwise; a value that does not convert stops the move.
void DataSet::leaveEditMode()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    // post can throw and leave the row in editing, so callers come here before they touch the
    // cursor. Posting an insert also adds a row, so row counts are to be taken afterwards.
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
    // The last row is not known until the reading ends, so the move is queued and the cursor stays
    // for now.
    if (m_loading) {
        whenLoaded([this] { last(); });
        return;
    }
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
    // With 5 rows and the cursor on 4, 4 + 1 >= 5 holds: the cursor stays and eof is set. An empty
    // set (cursor -1, 0 rows) ends here too.
    if (m_cursor + 1 >= rowCount()) {
        d->eof = !m_loading; // more rows may still come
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
    // A number outside the set goes to the nearest end: 10 in a set of 5 rows gives row 4. Both
    // flags are cleared even there, unlike with first and last.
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

void DataSet::requireWritable()
{
    if (!m_readOnlyReason.isEmpty())
        throw Error(QStringLiteral("%1: %2").arg(name(), m_readOnlyReason));
    // A change works on the whole set: stored positions and keys stay sound.
    completeLoading();
}

void DataSet::setReadOnly(const QString& reason)
{
    m_readOnlyReason = reason;
}

void DataSet::edit()
{
    requireActive();
    // Comes before the test for an empty set, since it completes the reading and may bring the
    // first rows.
    requireWritable();
    if (m_state != State::Browse)
        return;
    // With no row to edit, editing starts a new one, so the state afterwards can be Insert.
    if (rowCount() == 0) {
        startInsert();
        return;
    }
    // The edit works on a copy; the table keeps the old values until post, which is why cancel
    // only has to drop the buffer.
    d->buffer = d->rows.rowValues(storedRowOf(m_cursor));
    d->bufferChanged.assign(d->rows.fields().size(), false);
    m_modified = false;
    setState(State::Edit);
}

void DataSet::insert()
{
    requireActive();
    requireWritable();
    leaveEditMode();
    startInsert();
}

void DataSet::startInsert()
{
    // The cursor is not moved: post puts the new row where it stands, and cancel leaves the
    // earlier row current.
    d->buffer.assign(d->rows.fields().size(), QString());
    d->bufferChanged.assign(d->rows.fields().size(), false);
    for (int c = 0; c < fieldCount(); ++c)
        if (d->rows.fields()[c].autoIncrement)
            d->buffer[c] = newKeyValue();
    // Keys filled in above do not count as a change, so moving away from an untouched new row
    // drops it.
    m_modified = false;
    setState(State::Insert);
    emitWholeBuffer();
}

void DataSet::setFieldText(int col, const QString& text)
{
    requireActive();
    requireWritable();
    const FieldDef& f = field(col);
    // On an empty set this starts an insert. Either way the buffer has a text per field from here
    // on.
    if (m_state == State::Browse)
        edit();
    const QString cut = RowTable::cutToWidth(text, f, d->rows.widthUnit());
    // Compared after cutting, so text that differs only beyond the field's width is no change. The
    // set may stay in Edit unmodified, which leaveEditMode later cancels.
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

void DataSet::setFieldCheck(FieldCheck check)
{
    m_fieldCheck = std::move(check);
}

void DataSet::validateBuffer()
{
    // The check sees the texts as typed, before integers are rewritten below. Fields not changed
    // are skipped, so an odd value already stored does not block an edit of another field.
    if (m_fieldCheck)
        for (int c = 0; c < fieldCount(); ++c) {
            if (!d->bufferChanged[c])
                continue;
            const QString refused = m_fieldCheck(*this, c, d->buffer[c]);
            if (!refused.isEmpty())
                throw ConversionError(refused);
        }
    for (int c = 0; c < fieldCount(); ++c) {
        const FieldDef& f = d->rows.fields()[c];
        // A changed integer is rewritten in plain form: "007" becomes "7". "12a", or a number too
        // large for 64 bits, throws.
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
        if (d->rows.fields()[c].type == FieldDef::Type::Integer && d->bufferChanged[c]
            && d->buffer[c].trimmed().isEmpty())
            d->buffer[c].clear();
}

void DataSet::post()
{
    requireActive();
    if (m_state == State::Browse)
        return;
    // An unchanged edit ends without rowChanged or AfterPost. An insert goes on even when
    // unmodified, so an explicit post stores the new row.
    if (m_state == State::Edit && !m_modified) {
        d->buffer.clear();
        setState(State::Browse);
        return;
    }
    // Throws before the table is touched, leaving the row in editing so that the value can be
    // corrected.
    validateBuffer();

    if (m_state == State::Edit) {
        d->rows.writeChanged(storedRowOf(m_cursor), d->buffer, d->bufferChanged);
        d->buffer.clear();
        m_modified = false;
        // The state must leave Edit before rowChanged is sent: in Edit, fieldText reads the
        // buffer, which is empty by now.
        setState(State::Browse);
        emit rowChanged(m_cursor);
        emit AfterPost();
        return;
    }

    // Insert: the new row goes before the current one (at the end of an empty set).
    const int row = std::max(m_cursor, 0);
    // With the cursor on visible row 2, stored as 7, the new row takes stored place 7 and visible
    // place 2. With no visible row but 7 stored ones behind a filter, it takes stored place 7 and
    // visible place 0.
    const int stored = m_cursor >= 0 ? storedRowOf(m_cursor) : d->rows.storedRowCount();
    d->rows.insertRow(d->buffer, stored, row);
    d->buffer.clear();
    m_modified = false;
    m_cursor = row;
    d->bof = d->eof = false;
    // Runs with the cursor on the new row but the state still Insert and the buffer empty, so its
    // values must be read by row number, not by fieldText.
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
    // Sent in Browse state, so views that read the fields again get the stored values back.
    emitWholeBuffer();
}

void DataSet::deleteRecord()
{
    requireActive();
    requireWritable();
    // The unposted row is all there is to delete; the row under the cursor stays.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    if (rowCount() == 0 || m_cursor < 0)
        return;
    const int stored = storedRowOf(m_cursor);
    d->rows.removeRow(stored, m_cursor);
    // Deleting row 4 of 5 leaves 4 rows and moves the cursor to 3; deleting the only row leaves it
    // at -1. Elsewhere the number stays and the following row becomes current.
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
    completeLoading();
    leaveEditMode();
    // Nothing is read anew: the filter is applied again to the stored rows. The cursor keeps its
    // number, cut to the new count, and so may stand on another row.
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
    if (!m_filtered || !d->filter)
        d->rows.showAll();
    else
        d->rows.showWhere([this](int stored) { return d->filter(*this, stored); });
}

void DataSet::setSortKeys(SortKeys keys)
{
    requireActive();
    if (m_loading) {
        whenLoaded([this, keys] { setSortKeys(keys); });
        return;
    }
    // Every key is checked before anything changes, so a bad field number leaves the old order in
    // place.
    for (const SortKey& key : keys)
        field(key.field);
    leaveEditMode();
    // The cursor follows its row, not its number: if stored row 7 comes first in the new order,
    // the cursor goes to 0. Taken after leaveEditMode, which may add a row and move the cursor.
    const int current = m_cursor >= 0 ? storedRowOf(m_cursor) : -1;
    d->rows.setSortKeys(std::move(keys));
    if (current >= 0)
        m_cursor = d->rows.visibleRowOf(current);
    d->bof = m_cursor <= 0;
    d->eof = rowCount() == 0;
    emit rowsReset();
    emit currentChanged(m_cursor);
}

const SortKeys& DataSet::sortKeys() const
{
    return d->rows.sortKeys();
}

void DataSet::setFilter(Filter filter)
{
    d->filter = std::move(filter);
    // Applies the new filter at once; with filtering off it is only kept for later.
    if (m_filtered)
        setFiltered(true);
}

void DataSet::setFiltered(bool on)
{
    if (active()) {
        // An open edit is posted while the cursor still matches the visible rows, and an error
        // there leaves the filtering switch as it was.
        completeLoading();
        leaveEditMode();
    }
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
    return d->rows.hasPendingChanges();
}

bool DataSet::ApplyUpdates()
{
    if (!active())
        return true; // closing discarded or wrote everything: nothing is pending
    // Posts an open edit first, so it is among the pending changes tested next.
    leaveEditMode();
    if (!hasPendingChanges())
        return true;
    // On a refusal the pending changes are kept, so a later call can try again.
    if (!doApplyUpdates())
        return false;
    forgetPendingChanges();
    return true;
}

const std::vector<DataSet::PendingDelete>& DataSet::pendingDeletes() const
{
    return d->rows.pendingDeletes();
}

std::vector<int> DataSet::storedRowsWithStatus(RowStatus status) const
{
    return d->rows.storedRowsWithStatus(status);
}

std::vector<bool> DataSet::changedFields(int storedRow) const
{
    return d->rows.changedFields(storedRow);
}

QString DataSet::originalValue(int storedRow, int col) const
{
    return d->rows.originalValue(storedRow, col);
}

void DataSet::setWrittenValue(int storedRow, int col, const QString& value)
{
    d->rows.overwrite(storedRow, col, value);
    const int row = d->rows.visibleRowOf(storedRow);
    // Views know rows by visible number, so a row hidden by the filter is changed without a
    // signal.
    if (row >= 0)
        emit rowChanged(row);
}

void DataSet::forgetPendingChanges()
{
    d->rows.forgetPendingChanges();
}

} // namespace qm
