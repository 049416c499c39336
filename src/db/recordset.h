#pragma once
#include "dataset.h"
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <vector>
#include <memory>

struct sqlite3;

namespace qm {

class Connection; // sqlite.h: RAII over sqlite3*
class BackgroundReader;
class DatabaseError;
struct ResultColumn;

// A data set over the SQLite database: opened on SQL or on a whole table,
// with its own connection (kept while FileName is unchanged). Pending changes
// go to TableName in one transaction (deletes, updates, inserts), keyed by
// PrimaryKey, with every value bound as a parameter.
class RecordSet : public DataSet {
    Q_OBJECT
public:
    explicit RecordSet(const QString& name, QObject* parent = nullptr);
    ~RecordSet() override; // closes (and with SaveOnClose writes); errors are swallowed here only

    // Settings. FileName may only change while closed (throws qm::Error otherwise).
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& path);
    QString TableName;
    QString SQL;
    // Values bound, as text, to the ?1, ?2, ... placeholders of SQL when it opens:
    // criteria reach the engine as values, never as SQL text.
    QStringList Params;
    // What each value of Params is to the user ("the notes box"), where the window
    // knows: a criterion the engine refuses by its size is named by it.
    QStringList ParamNames;
    QString PrimaryKey;
    bool AutoIncrementKey = false;
    // Every write of pending changes is one operation of the index's history,
    // filed under this window ("Authors"; the set's name when empty) and summed up
    // by the values of these fields ("Post in Authors: A → B").
    QString HistoryWindow;
    QStringList HistoryNameFields;

    // Runs the first statement of sql on the own connection (opened on FileName
    // when the set has not been opened yet). Prepare errors throw DatabaseError; an
    // error while stepping only becomes lastResultCode() (SQLITE_OK on success),
    // as direct statements always did.
    void ExecuteDirect(const QString& sql);
    // The same with values bound as text (?1, ?2, ...; an empty text binds NULL,
    // or '' with emptyIsText, as the import stages its values);
    // step errors throw DatabaseError as well, because the caller checks every result.
    void executeBound(const QString& sql, const QStringList& values, bool emptyIsText = false);
    // Runs sql and throws DatabaseError on any failure (prepare or step).
    void executeChecked(const QString& sql);
    // The first column of every row sql gives, its values bound as text: read on
    // the set's own connection, so inside a transaction the set has begun.
    QStringList selectColumn(const QString& sql, const QStringList& values);
    // The set's own connection (opened on FileName when needed), for a write made
    // one operation of the history (HistoryOperation, history.h).
    sqlite3* connectionHandle();
    int lastResultCode() const { return m_lastResultCode; }
    QString lastErrorMessage() const;

    // The key a new row is offered: the highest key of TableName (at the last
    // opening, when a row is started and when rows are written) plus one,
    // counting up per new row. A row's final key is settled when it is written.
    qint64 nextKey() const { return m_nextKey; }

    // How long a statement waits for another program's lock before it is refused.
    void setBusyTimeout(int ms);

    // Run on every connection the set takes, before its first statement (to
    // register SQL functions, say). Throwing refuses the connection. With
    // background reading it also runs on the reading thread's connection.
    std::function<void(sqlite3*)> initConnection;

    // Reads the rows on a thread of its own: open() returns with every row when
    // they come within a moment, else with the first ones (a screenful), and the
    // rest arrive as the events run (rowsAppended). Statement errors are thrown
    // by open() as ever; an error while reading the rest is readFailed.
    void setReadInBackground(bool on) { m_background = on; }
    bool readsInBackground() const { return m_background; }
    // Opens the sets together: each starts reading, then one wait serves them all
    // (at most waitMs; a command repeated as the user types waits less), and once
    // each has its first rows, at most wholeWaitMs for the rest.
    static void openTogether(std::initializer_list<RecordSet*> sets, int waitMs = kFirstRowsWaitMs,
                             int wholeWaitMs = kWholeSetWaitMs);
    // How long open() waits for every row before it returns with what is there.
    static constexpr int kWholeSetWaitMs = 15;
    static constexpr int kFirstRowsWaitMs = 20;

protected:
    void doOpen(Loader& loader) override;
    void openRows(Loader& loader);
    void startReading(Loader& loader);
    void waitForRows() override;
    void stopReading() override;
    bool doApplyUpdates() override;
    QString newKeyValue() override;
    void newRowPosted() override;

private:
    // Takes in what the reading thread handed over; true when it has ended.
    bool takeRows();
    // Waits until every set has its rows, or its first rows and a moment passed.
    static void settle(const std::vector<RecordSet*>& sets, int waitMs = kFirstRowsWaitMs,
                       int wholeWaitMs = kWholeSetWaitMs);
    struct Layout {
        std::vector<int> source; // the result column each field reads
        int keyCol = -1;         // the auto-increment key field
    };
    Layout setFields(Loader& loader, const std::vector<ResultColumn>& columns);
    Connection& connection();
    QString m_fileName;
    std::unique_ptr<Connection> m_conn;
    int m_lastResultCode = 0;
    QString m_lastErrorMessage;
    int m_busyTimeoutMs; // set in the constructor: Connection::kBusyTimeoutMs
    void computeNextKey(int keyCol);
    // A refusal the user can act on, in the program's words: a locked file named,
    // a criterion too large for the engine named with the engine's limit.
    [[noreturn]] void rethrowInProgramWords(const DatabaseError& e);
    qint64 highestKey(const QString& keyName); // of TableName; 0 when it is empty
    // The one line the history keeps for the pending changes.
    QString historySummary(const std::vector<int>& changed, const std::vector<int>& inserted) const;
    qint64 m_nextKey = 1;
    bool m_background = false;
    bool m_settleOnOpen = true;
    bool m_settling = false; // a reading error is thrown, not told
    bool m_firstTaken = false;
    Layout m_layout;
    std::vector<ResultColumn> m_columns;
    std::unique_ptr<BackgroundReader> m_reader;
};

} // namespace qm
