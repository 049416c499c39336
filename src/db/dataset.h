#pragma once
#include "fielddef.h"
#include "rowtable.h"
#include <QObject>
#include <QString>
#include <QStringList>
#include <Qt>
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

namespace qm {

// In-memory data set: fields, rows of text values (a RowTable), a cursor, a
// state, an edit buffer and the filter.
//
// A subclass loads the rows (doOpen) and writes the pending changes (doApplyUpdates).
// Every mutating call throws qm::Error on misuse (e.g. editing a closed set).
class DataSet : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit DataSet(const QString& name, QObject* parent = nullptr);
    ~DataSet() override;

    // Fields a window declares; when empty, fields come from the result.
    void setDeclaredFields(const std::vector<FieldDef>& fields);
    const std::vector<FieldDef>& declaredFields() const;

    // Opening and closing. open() on an open set does nothing. close() with
    // SaveOnClose writes first; a refused write throws and leaves the set open.
    // Without SaveOnClose an open edit is cancelled. A closed set has no fields.
    void open();
    void close();
    bool active() const { return m_state != State::Inactive; }
    State state() const { return m_state; }

    // Fields, matched by name without regard to case (-1 when absent).
    int fieldCount() const;
    const FieldDef& field(int col) const;
    int fieldIndex(const QString& name) const;

    // Visible rows (after the filter). Row numbers are 0-based positions among them.
    int rowCount() const;
    int recNo() const { return m_cursor; } // -1 when empty or closed
    bool isEmpty() const { return rowCount() == 0; }
    bool bof() const;
    bool eof() const; // true after next() past the last row

    QString value(int row, int col) const; // "" for no value
    bool isNull(int row, int col) const;
    // The UTF-8 bytes of the given fields of a row as stored, valid until the rows
    // change: for writing many rows out without decoding and encoding each value.
    void rowUtf8(int row, const int* cols, int count, QByteArrayView* cells) const;
    // The current row's value; while editing or inserting, the edit buffer.
    QString fieldText(int col) const;
    QString fieldText(const QString& name) const;

    // Navigation; each posts nothing and fails nothing on an empty set. Moving
    // while editing posts the edit first (or cancels it when nothing changed).
    void first();
    void prior();
    void next();
    void last();
    void moveTo(int row);

    // Editing. setFieldText starts an edit of the current row when browsing
    // (or of a new row when the set is empty). Text fields are cut to their width.
    // While inserting, the new row is not yet among the rows: fieldText reads it
    // from the edit buffer, and post() places it before the current row.
    void edit();
    void insert();
    void setFieldText(int col, const QString& text);
    void setFieldText(const QString& name, const QString& text);
    // Posting checks that every integer field holds a whole number (or nothing)
    // and throws ConversionError naming the field otherwise, before anything is kept.
    void post();
    // A further check of each value typed, run by post() before anything is kept:
    // returns why the text is refused (naming the row and field), empty when it is
    // accepted. The refusal is thrown as ConversionError.
    using FieldCheck = std::function<QString(const DataSet& set, int col, const QString& text)>;
    void setFieldCheck(FieldCheck check);
    void cancel();
    void deleteRecord();
    void refresh();                              // redisplays the cached rows
    bool modified() const { return m_modified; } // the edit buffer differs from the row

    // Filtering: rows for which the predicate is false are not visible.
    using Filter = std::function<bool(const DataSet&, int storedRow)>;
    void setFilter(Filter filter);
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }
    // Value of a stored row (ignoring the filter) for filter predicates.
    QString storedValue(int storedRow, int col) const;

    // An order over the rows in memory (no keys: the order they were read in),
    // kept under a filter; the current row stays current. Closing forgets it.
    void setSortKeys(SortKeys keys);
    const SortKeys& sortKeys() const;

    // Pending changes.
    bool hasPendingChanges() const;
    bool ApplyUpdates(); // posts an open edit first; throws on a refused write

    QString name() const { return objectName(); }
    bool SaveOnClose = false;
    // A set that must not change (the index is another copy's to write): every
    // edit, insert and delete throws qm::Error with the reason. Empty: writable.
    void setReadOnly(const QString& reason);
    bool readOnly() const { return !m_readOnlyReason.isEmpty(); }
    QString readOnlyReason() const { return m_readOnlyReason; }

    // Bytes held for rows (for the memory benchmark).
    std::size_t memoryBytes() const;

    // Rows still arriving after open (a record set reading in the background):
    // rowCount() counts those in so far. Last and a sort wait for the rest; an
    // edit, an insert, a delete or a filter first takes the rest in.
    bool loading() const { return m_loading; }
    // Runs action once every row is in: now when none is awaited, else when the
    // last arrives. Dropped when the set closes or the reading fails.
    void whenLoaded(std::function<void()> action);
    // Takes the rest of the rows in now, waiting for them.
    void completeLoading();
    // Stops the reading: the rows in so far stay, nothing more arrives.
    void stopLoading();

signals:
    void opened();
    // The rows are still there: the last moment to copy what must outlive the close.
    void aboutToClose();
    void closed();
    void stateChanged(qm::DataSet::State state);
    void currentChanged(int row); // cursor moved
    void rowChanged(int row);     // a row's values changed (posted or edited)
    void rowsReset();             // rows loaded, filtered, inserted or deleted
    // What fieldText(col) shows changed without the cursor moving: a typed value,
    // or every field when an insert starts or an edit or insert is cancelled.
    void editBufferChanged(int col);
    void AfterPost();
    void AfterDelete();
    // Rows read after open were added at the end: visible rows first.. first+count-1.
    void rowsAppended(int first, int count);
    void loadingChanged(bool loading);
    // An action waits for the rest of the rows (whenLoaded), or no longer does.
    void waitingChanged(bool waiting);
    // Reading the rest of the rows failed (or an action run after it threw):
    // the rows read so far stay; the error is for the user.
    void readFailed(std::exception_ptr error);

public:
    // Filled by a subclass's doOpen.
    struct Loader {
        DataSet& set;
        void setFields(std::vector<FieldDef> fields);
        void beginRow();
        void addCell(const char* utf8, int len, bool isNull); // cut to field width here
        void endRow();
        // A whole row at once, one value per field: a null pointer is no value.
        void addRow(const char* const* cells, const int* lengths);
    };
    // How a text field's width counts: characters, or bytes (a delimited-text file).
    using WidthUnit = RowTable::WidthUnit;

protected:
    // Subclass hooks.
    virtual void doOpen(Loader& loader) = 0;
    // Writes pending changes. Returns false when nothing could be written for a
    // reason that is not an error (no key). Throws on a refused write.
    virtual bool doApplyUpdates() = 0;
    virtual QString newKeyValue() { return {}; } // value for an auto-increment key of a new row
    virtual void newRowPosted() {}               // a new row was posted (the next key counts up)
    virtual void afterClose() {}
    void setWidthUnit(WidthUnit unit);

    // For a subclass whose rows keep coming after doOpen returns: beginLoading
    // in doOpen, appendRows as they arrive (inside doOpen too), endLoading when
    // all are in (with the error when the reading failed).
    void beginLoading();
    void appendRows(const std::function<void(Loader&)>& fill);
    void endLoading(std::exception_ptr error = {});
    // Blocks until the subclass has called endLoading.
    virtual void waitForRows() {}
    // Stops the reading: nothing more arrives.
    virtual void stopReading() {}

    // For subclasses writing changes.
    using RowStatus = RowTable::RowStatus;
    static constexpr RowStatus Unchanged = RowTable::Unchanged;
    static constexpr RowStatus Inserted = RowTable::Inserted;
    static constexpr RowStatus Changed = RowTable::Changed;
    using PendingDelete = RowTable::PendingDelete;
    const std::vector<PendingDelete>& pendingDeletes() const;
    std::vector<int> storedRowsWithStatus(RowStatus status) const;
    void forgetPendingChanges();
    int storedRowCount() const;
    // For a changed row: which fields the user changed, and their values as read.
    std::vector<bool> changedFields(int storedRow) const;
    QString originalValue(int storedRow, int col) const;
    std::vector<FieldDef>& mutableFields();
    // A value the write settled (a new row's key): shown as the row's value,
    // not a change of its own.
    void setWrittenValue(int storedRow, int col, const QString& value);

private:
    friend struct Loader;
    struct Impl;
    Impl* d;
    State m_state = State::Inactive;
    int m_cursor = -1;
    bool m_modified = false;
    bool m_filtered = false;
    bool m_loading = false;
    std::vector<std::function<void()>> m_whenLoaded;
    void dropWaitingActions();
    void setState(State s);
    void requireActive() const;
    void requireWritable();
    QString m_readOnlyReason;
    FieldCheck m_fieldCheck;
    void leaveEditMode();
    void startInsert();
    int storedRowOf(int row) const;
    void rebuildVisible();
    void validateBuffer();
    void emitWholeBuffer();
    void clearRows();
};

} // namespace qm
