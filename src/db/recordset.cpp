/*
 * Reads a SELECT, or a whole table, into the rows of a DataSet and writes the pending edits back
 * to SQLite as one operation. Opening takes one of two ways: openRows reads everything at once,
 * while startReading hands the statement to a BackgroundReader whose pieces takeRows appends,
 * called from a queued call or from the polling in settle and waitForRows. Both go through
 * setFields, whose layout says which result column feeds each field and which field is the counted
 * key. doApplyUpdates writes deletions, then changes, then insertions, and settles new keys inside
 * that write. The connection is made on first use and kept until the file name changes.
 */
#include "recordset.h"
#include "backgroundreader.h"
#include "history.h"
#include "core/errors.h"
#include "sqlite.h"
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <cstdio>

namespace qm {

namespace {

// Names cannot be bound as parameters, so those put into a statement's text are quoted here. An
// inner quote is doubled: a"b becomes "a""b".
QString quoteIdentifier(const QString& name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// The field a result column makes when no fields are declared: "INT" anywhere
// in the declared type makes an integer; otherwise text of the width in "(n)",
// 255 when none is given.
FieldDef fieldOf(const ResultColumn& col)
{
    FieldDef f;
    f.name = col.name;
    if (!col.declared) {
        // A computed column (count(*), ifnull(...), max(...)) declares nothing: its
        // first value decides.
        f.type = col.firstIsInteger ? FieldDef::Type::Integer : FieldDef::Type::Text;
        return f;
    }
    const QString type = QString::fromUtf8(col.declaredType).toUpper();
    // Tested before the width, so "INT(11)" is an integer and its 11 is not read as a text size.
    if (type.contains(QLatin1String("INT"))) {
        f.type = FieldDef::Type::Integer;
        return f;
    }
    // Only the first number after a bracket counts: "VARCHAR( 40 )" gives 40 and "DECIMAL(10,2)"
    // gives 10. A zero, or a number too large for an int, leaves the default size.
    static const QRegularExpression width(QStringLiteral("\\(\\s*(\\d+)"));
    const auto m = width.match(type);
    if (m.hasMatch()) {
        bool ok = false;
        const int n = m.captured(1).toInt(&ok);
        if (ok && n > 0)
            f.size = n;
    }
    return f;
}

} // namespace

RecordSet::RecordSet(const QString& name, QObject* parent)
    : DataSet(name, parent), m_busyTimeoutMs(Connection::kBusyTimeoutMs)
{
}

RecordSet::~RecordSet()
{
    // The windows close their record sets before the program ends; this is the
    // last resort, and a destructor must not throw. Nobody is told of a dying set.
    blockSignals(true);
    // The reader's callback holds a pointer to this set, so the reader goes before anything else
    // is taken down.
    m_reader.reset(); // stops the reading and waits for its thread
    try {
        close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: pending changes not written: %s\n", qPrintable(name()), e.what());
    }
}

// The same path again keeps the connection; another one drops it, and the next call of
// connection() opens the new file. It is refused while open because the rows held came from the
// old file and their edits would be written to the new one.
void RecordSet::setFileName(const QString& path)
{
    if (active())
        throw Error(QStringLiteral("%1: the database file cannot change while the record set is open").arg(name()));
    if (path == m_fileName)
        return;
    m_conn.reset();
    m_fileName = path;
}

// The value is kept as well as applied, so a connection made later gets it too.
void RecordSet::setBusyTimeout(int ms)
{
    m_busyTimeoutMs = ms;
    if (m_conn)
        m_conn->setBusyTimeout(ms);
}

Connection& RecordSet::connection()
{
    if (!m_conn) {
        if (m_fileName.isEmpty())
            throw Error(QStringLiteral("%1: no database file is set").arg(name()));
        auto conn = std::make_unique<Connection>(m_fileName, name());
        conn->setBusyTimeout(m_busyTimeoutMs);
        if (initConnection)
            initConnection(conn->handle());
        // Kept only once initConnection has succeeded: if that throws, m_conn stays empty and the
        // next call starts afresh instead of using a half-prepared connection.
        m_conn = std::move(conn);
    }
    return *m_conn;
}

sqlite3* RecordSet::connectionHandle()
{
    return connection().handle();
}

QString RecordSet::lastErrorMessage() const
{
    return m_lastErrorMessage;
}

// Every path through here throws, and callers count on it: doApplyUpdates would otherwise run on
// into its success steps. A lock stays a DatabaseError with its full code, the two size refusals
// become an Error that names the box to shorten, and anything else is thrown on as it came.
void RecordSet::rethrowInProgramWords(const DatabaseError& e)
{
    // The low byte of an extended result code is the primary one: SQLITE_BUSY_SNAPSHOT, 517, gives
    // 5, which is SQLITE_BUSY.
    const int code = e.code() & 0xff;
    const QString engine = e.engineMessage();
    sqlite3* db = m_conn ? m_conn->handle() : nullptr;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        throw DatabaseError(name(), e.code(),
                            QStringLiteral("the index %1 is locked: another program holds it and did not let it go "
                                           "within %2 seconds (%3)")
                                .arg(QDir::toNativeSeparators(QFileInfo(m_fileName).absoluteFilePath()))
                                .arg(m_busyTimeoutMs / 1000.0)
                                .arg(engine));
    // The box a size refusal is about: the longest value for a pattern, the one
    // giving the most values for a condition.
    auto boxOf = [this](bool longest) {
        // Stays -1 when there are no parameters; ParamNames.value(-1) then falls back to the
        // general wording. Lengths are compared in UTF-8 bytes, the unit of the engine's limit.
        // For a condition, the names A, B, B, B score 1, 3, 3, 3, and the first B wins because
        // only a larger score replaces the best.
        int best = -1;
        qsizetype bestSize = -1;
        for (int i = 0; i < Params.size(); ++i) {
            const qsizetype size =
                longest ? Params[i].toUtf8().size() : qsizetype(ParamNames.count(ParamNames.value(i)));
            if (size > bestSize) {
                best = i;
                bestSize = size;
            }
        }
        return best;
    };
    if (engine.contains(QLatin1String("LIKE or GLOB pattern too complex"))) {
        const int at = boxOf(true);
        // A new limit of -1 changes nothing and returns the one in force.
        const int limit = db ? sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1) : 50000;
        const QString box = ParamNames.value(at, QStringLiteral("a text criterion"));
        // Two characters are taken off for the wildcards of a "%...%" pattern: "%abc%" is reported
        // as 3 characters.
        throw Error(QStringLiteral("%1: %2 holds a text too long to search for (%3 characters); a text criterion "
                                   "may be at most %4 bytes long. Shorten it and run the query again.")
                        .arg(name(), box)
                        .arg(at >= 0 ? Params[at].size() - 2 : 0)
                        .arg(QLocale(QLocale::English).toString(limit)));
    }
    if (engine.contains(QLatin1String("Expression tree is too large"))) {
        const int at = boxOf(false);
        const int limit = db ? sqlite3_limit(db, SQLITE_LIMIT_EXPR_DEPTH, -1) : 1000;
        const QString box = ParamNames.value(at, QStringLiteral("the boxes"));
        throw Error(QStringLiteral("%1: the criteria in %2 make a condition too large for the database engine, which "
                                   "takes at most %3 terms in one list or chain of criteria. Use a range (from-to) "
                                   "or fewer values, and run the query again.")
                        .arg(name(), box)
                        .arg(limit));
    }
    throw e;
}

// Only engine errors are reworded. A missing field, a NUL in a criterion or an empty statement
// already carries its own message and passes straight through.
void RecordSet::doOpen(Loader& loader)
{
    try {
        if (m_background)
            startReading(loader);
        else
            openRows(loader);
    } catch (const DatabaseError& e) {
        rethrowInProgramWords(e);
    }
}

void RecordSet::startReading(Loader& loader)
{
    const QString sql = SQL.trimmed().isEmpty() ? QStringLiteral("Select * from ") + TableName : SQL;
    for (const QString& p : Params)
        if (p.contains(QChar(0)))
            throw Error(QStringLiteral("%1: a criterion holds a NUL character, which cannot be searched for. "
                                       "Remove it and run the query again.")
                            .arg(name()));
    {
        // Prepared here as well: a statement the engine refuses is refused by open(),
        // and the fields are known before the first row.
        Statement st(connection().handle(), sql, name());
        if (st.isEmptyStatement())
            throw Error(QStringLiteral("%1: there is no statement to open").arg(name()));
        // No row has been stepped yet, hence false: a computed column starts as text, and takeRows
        // corrects its type when the first values arrive.
        m_columns = describeColumns(st.get(), false);
    }
    m_layout = setFields(loader, m_columns);
    computeNextKey(m_layout.keyCol);
    // The reader is made once and serves later openings too. The queued call makes takeRows run in
    // the event loop of this object's thread, whichever thread the reader calls from, so the rows
    // are not changed from two threads at once.
    if (!m_reader)
        m_reader = std::make_unique<BackgroundReader>(name(), [this] {
            QMetaObject::invokeMethod(
                this, [this] { takeRows(); }, Qt::QueuedConnection);
        });
    m_firstTaken = false;
    // Comes before the reader starts, because takeRows treats a set that is not loading as
    // finished and would leave the rows untaken.
    beginLoading();
    // The reader is given the file's path and initConnection, not this set's connection, along
    // with the source columns so that its pieces hold cells in field order.
    m_reader->start({m_conn->path(), sql, Params, m_layout.source, initConnection});
    // openTogether switches this off for its sets, so that they are waited for together and not
    // one after the other.
    if (m_settleOnOpen)
        settle({this});
}

// Moves what the reader has gathered so far into the rows without waiting for more. Returns true
// when there is nothing left to wait for, false while the reading goes on. A queued call that
// arrives after the loading has ended finds loading() false and does nothing.
bool RecordSet::takeRows()
{
    if (!loading() || !m_reader)
        return true;
    BackgroundReader::Taken t = m_reader->take();
    // Runs once per opening, on the first batch that brings value types, and before that batch's
    // rows are appended below.
    if (!m_firstTaken && !t.firstIsInteger.empty()) {
        m_firstTaken = true;
        // A computed column (count(*)) declares no type: its first value decides, as
        // when the rows are read at once.
        if (declaredFields().empty()) {
            std::vector<FieldDef>& fields = mutableFields();
            for (std::size_t f = 0; f < fields.size() && f < m_layout.source.size(); ++f) {
                const std::size_t c = std::size_t(m_layout.source[f]);
                if (c < m_columns.size() && !m_columns[c].declared && c < t.firstIsInteger.size())
                    fields[f].type = t.firstIsInteger[c] ? FieldDef::Type::Integer : FieldDef::Type::Text;
            }
        }
    }
    if (!t.pieces.empty()) {
        appendRows([&t](Loader& loader) {
            std::vector<const char*> cells;
            std::vector<int> lengths;
            // A piece holds its cells' text end to end, with one length per cell, row by row; a
            // negative length is a null. With 2 columns, the text "abcxy" and the lengths 3, -1,
            // 0, 2 give the rows ("abc", null) and ("", "xy"). The cells have no terminator of
            // their own, so the lengths must go along with the pointers. The pointers lead into t,
            // which outlives this call.
            for (const RowPiece& piece : t.pieces) {
                cells.resize(std::size_t(piece.columns));
                lengths.resize(std::size_t(piece.columns));
                const char* at = piece.text.constData();
                for (std::size_t i = 0; i < piece.lengths.size(); i += std::size_t(piece.columns)) {
                    for (int c = 0; c < piece.columns; ++c) {
                        const int len = piece.lengths[i + std::size_t(c)];
                        cells[std::size_t(c)] = len < 0 ? nullptr : at;
                        lengths[std::size_t(c)] = std::max(len, 0);
                        at += std::max(len, 0);
                    }
                    loader.addRow(cells.data(), lengths.data());
                }
            }
        });
    }
    if (!t.done)
        return false;
    std::exception_ptr error;
    if (t.errorCode != 0) {
        m_lastResultCode = t.errorCode;
        m_lastErrorMessage = t.errorMessage;
        try {
            // Thrown and caught on the spot, to get the reworded error as an exception_ptr that
            // can be thrown or passed on.
            rethrowInProgramWords(DatabaseError(name(), t.errorCode, t.errorMessage));
        } catch (...) {
            error = std::current_exception();
        }
        // Still within the opening: it fails as an opening always failed.
        if (m_settling && active()) {
            stopLoading();
            std::rethrow_exception(error);
        }
    }
    // Outside the settling, an error is not thrown from here, since the caller may be the event
    // loop; it is handed to endLoading, and a null pointer means the reading ended well. Rows
    // appended before the error have already been added.
    endLoading(error);
    return true;
}

// Has no overall time limit: it takes, waits at most 50 ms for more, and takes again until the
// reading has ended. The reader exists inside the loop, because takeRows returns true without one.
void RecordSet::waitForRows()
{
    while (!takeRows())
        m_reader->waitForMore(std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
}

void RecordSet::stopReading()
{
    if (m_reader)
        m_reader->stop();
}

// Opens the sets one after the other without settling, then lets them share a single wait: three
// slow sets cost one waitMs, not three. A set that was read at once is no longer loading, and
// settle passes over it. If the shared wait fails, the sets are closed again before the error goes
// on.
void RecordSet::openTogether(std::initializer_list<RecordSet*> sets, int waitMs, int wholeWaitMs)
{
    std::vector<RecordSet*> started;
    for (RecordSet* set : sets) {
        set->m_settleOnOpen = false;
        try {
            set->open();
        } catch (...) {
            // Put back on the failing path as well, or a later open() of this set alone would
            // return without waiting for its first rows.
            set->m_settleOnOpen = true;
            throw;
        }
        set->m_settleOnOpen = true;
        started.push_back(set);
    }
    try {
        settle(started, waitMs, wholeWaitMs);
    } catch (...) {
        for (RecordSet* set : started)
            set->close();
        throw;
    }
}

// Every row when they come soon (a small index, a narrow query: as if read at
// once); otherwise the first rows of each, so the window answers again at once.
void RecordSet::settle(const std::vector<RecordSet*>& sets, int waitMs, int wholeWaitMs)
{
    using Clock = std::chrono::steady_clock;
    // While m_settling is up, takeRows throws a reading error out to whoever is opening. The
    // destructor lowers it on every way out, including that throw, so later errors go to
    // endLoading again.
    struct Settling {
        const std::vector<RecordSet*>& sets;
        explicit Settling(const std::vector<RecordSet*>& s) : sets(s)
        {
            for (RecordSet* set : sets)
                set->m_settling = true;
        }
        ~Settling()
        {
            for (RecordSet* set : sets)
                set->m_settling = false;
        }
    } settling(sets);
    const auto start = Clock::now();
    // Two deadlines, the shorter never after the longer. With waitMs 400 and wholeWaitMs 150, sets
    // that all have rows are let go unfinished at 150 ms; if one still has none, the wait goes on
    // to 400 ms at most.
    const auto whole = start + std::chrono::milliseconds(std::min(wholeWaitMs, waitMs));
    const auto first = start + std::chrono::milliseconds(waitMs);
    for (;;) {
        bool allDone = true;
        bool allStarted = true;
        RecordSet* waiting = nullptr;
        for (RecordSet* set : sets) {
            if (!set->loading())
                continue;
            if (set->takeRows())
                continue;
            allDone = false;
            // Only sets still reading are asked for a first row; one that finished empty does not
            // hold the others up.
            if (!set->m_firstTaken || set->rowCount() == 0)
                allStarted = false;
            if (!waiting)
                waiting = set;
        }
        const auto now = Clock::now();
        if (allDone || now >= first || (allStarted && now >= whole))
            return;
        // waiting is set here, since allDone would have returned otherwise. The wait watches one
        // reader only, so it is cut to 2 ms to let the loop collect from the others as well.
        waiting->m_reader->waitForMore(std::min(allStarted ? whole : first, now + std::chrono::milliseconds(2)));
    }
}

void RecordSet::openRows(Loader& loader)
{
    const QString sql = SQL.trimmed().isEmpty() ? QStringLiteral("Select * from ") + TableName : SQL;
    sqlite3* db = connection().handle();
    Statement st(db, sql, name());
    if (st.isEmptyStatement())
        throw Error(QStringLiteral("%1: there is no statement to open").arg(name()));
    for (int i = 0; i < Params.size(); ++i) {
        // The engine's LIKE reads a pattern up to a NUL only: "%\0x%" would match everything.
        if (Params[i].contains(QChar(0)))
            throw Error(QStringLiteral("%1: a criterion holds a NUL character, which cannot be searched for. "
                                       "Remove it and run the query again.")
                            .arg(name()));
        // Parameters are numbered from 1: Params[0] is bound to ?1.
        st.bindExactText(i + 1, Params[i]);
    }

    // The first step comes before the fields are made, because a computed column takes its type
    // from the first row. That row is not lost: rc goes on to readRows, which starts from it.
    int rc = st.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        st.fail(rc);
    const Layout layout = setFields(loader, describeColumns(st.get(), rc == SQLITE_ROW));
    readRows(st, rc, layout.source,
             [&loader](const char* const* cells, const int* lengths) { loader.addRow(cells, lengths); });
    // Done after the rows are read, as computeNextKey goes by the rows themselves when no table is
    // named.
    computeNextKey(layout.keyCol);
}

// Each field reads one result column: the declared fields by name, otherwise
// every column with its type from the declaration.
RecordSet::Layout RecordSet::setFields(Loader& loader, const std::vector<ResultColumn>& columns)
{
    Layout layout;
    std::vector<FieldDef> fields;
    if (!declaredFields().empty()) {
        // The declared fields set the order, and result columns nobody declared are left out.
        // Declared name, id over the columns id, title, NAME gives the source 2, 0. When two
        // columns share a name, the first is taken.
        for (const FieldDef& decl : declaredFields()) {
            int found = -1;
            for (int c = 0; c < int(columns.size()) && found < 0; ++c)
                if (decl.name.compare(columns[c].name, Qt::CaseInsensitive) == 0)
                    found = c;
            if (found < 0)
                throw Error(QStringLiteral("%1: field not found: %2").arg(name(), decl.name));
            fields.push_back(decl);
            layout.source.push_back(found);
        }
    } else {
        for (int c = 0; c < int(columns.size()); ++c) {
            fields.push_back(fieldOf(columns[c]));
            layout.source.push_back(c);
        }
    }
    for (int i = 0; i < int(fields.size()); ++i) {
        FieldDef& f = fields[i];
        // A field can be counted by its own declaration or by being the integer PrimaryKey while
        // AutoIncrementKey is on. The first such field becomes keyCol.
        if (AutoIncrementKey && !PrimaryKey.isEmpty() && f.type == FieldDef::Type::Integer
            && f.name.compare(PrimaryKey, Qt::CaseInsensitive) == 0)
            f.autoIncrement = true;
        if (f.autoIncrement && layout.keyCol < 0)
            layout.keyCol = i;
    }
    loader.setFields(std::move(fields));
    return layout;
}

// The next key follows the highest key of the whole table, not of the rows read,
// so that a new row never takes the key of a row the query left out.
void RecordSet::computeNextKey(int keyCol)
{
    m_nextKey = 1;
    if (keyCol < 0)
        return;
    const QString keyName = PrimaryKey.isEmpty() ? field(keyCol).name : PrimaryKey;
    if (TableName.trimmed().isEmpty()) {
        // Nothing names the table: the rows read are all there is to go by.
        qint64 highest = 0;
        for (int r = 0; r < storedRowCount(); ++r)
            highest = std::max(highest, storedValue(r, keyCol).toLongLong());
        m_nextKey = highest + 1;
        return;
    }
    m_nextKey = highestKey(keyName) + 1;
}

// Asked on this set's own connection, so within doApplyUpdates it already sees the deletions made
// earlier in the same write.
qint64 RecordSet::highestKey(const QString& keyName)
{
    Statement st(
        connection().handle(),
        QStringLiteral("select max(%1) from %2").arg(quoteIdentifier(keyName), quoteIdentifier(TableName.trimmed())),
        name());
    return st.firstInt64();
}

QString RecordSet::newKeyValue()
{
    // Another writer (the import, another copy of the program) may have added
    // rows since the opening: the key offered follows them. The key written is
    // settled when the row is written, so a failed look here changes nothing.
    const int keyCol = PrimaryKey.isEmpty() ? -1 : fieldIndex(PrimaryKey);
    // Looks only through a connection that already exists: offering a key does not open the
    // database.
    if (keyCol >= 0 && field(keyCol).autoIncrement && !TableName.trimmed().isEmpty() && m_conn) {
        try {
            // The count never goes back. If keys 8 and 9 were given to rows not yet written, the
            // table's highest is still 7, but m_nextKey is 10 and 10 is offered.
            m_nextKey = std::max(m_nextKey, highestKey(field(keyCol).name) + 1);
        } catch (const DatabaseError&) {
        }
    }
    return QString::number(m_nextKey);
}

// The count moves on only here; newKeyValue does not use up the key it offers, so a new row that
// is given up leaves its number free.
void RecordSet::newRowPosted()
{
    ++m_nextKey;
}

namespace {

// An empty value is written as NULL, whatever the field's type. Text in an integer field that is
// not a whole number, such as "12a", is bound as text so that what was typed is not lost.
void bindValue(Statement& st, int index, const FieldDef& f, const QString& value)
{
    if (value.isEmpty()) {
        st.bindNull(index);
        return;
    }
    if (f.type == FieldDef::Type::Integer) {
        bool ok = false;
        const qint64 v = value.toLongLong(&ok);
        if (ok) {
            st.bindInt64(index, v);
            return;
        }
    }
    st.bindExactText(index, value);
}

} // namespace

bool RecordSet::doApplyUpdates()
{
    const int keyCol = PrimaryKey.isEmpty() ? -1 : fieldIndex(PrimaryKey);
    const std::vector<int> changed = storedRowsWithStatus(Changed);
    const std::vector<int> inserted = storedRowsWithStatus(Inserted);
    // Without a key field nothing can pick the row to change or delete, so the whole post is
    // declined before anything is written. Insertions alone need no key and go through.
    if (keyCol < 0 && (!changed.empty() || !pendingDeletes().empty()))
        return false;

    sqlite3* db = connection().handle();
    const QString table = quoteIdentifier(TableName.trimmed());
    const QString key = keyCol >= 0 ? quoteIdentifier(field(keyCol).name) : QString();
    std::vector<qint64> keys; // per inserted row, the key it is written with
    try {
        // Everything up to commit() belongs to this one operation. The summary is made from the
        // pending rows, before any of them is written.
        HistoryOperation operation(db, HistoryWindow.isEmpty() ? name() : HistoryWindow,
                                   historySummary(changed, inserted), name());
        // Deletions go first, so that a unique value held by a deleted row is free for a changed
        // or new row in the same post.
        if (!pendingDeletes().empty()) {
            Statement del(db, QStringLiteral("delete from %1 where %2 = ?1").arg(table, key), name());
            for (const PendingDelete& row : pendingDeletes()) {
                // One prepared statement serves all the rows; the engine refuses new bindings on a
                // statement that has been stepped until it is reset.
                sqlite3_reset(del.get());
                bindValue(del, 1, field(keyCol), row.values[keyCol]);
                del.run();
            }
        }
        for (int r : changed) {
            // Only what the user changed is written: a stored text longer than its
            // field, cut on reading, stays whole unless the user edited it.
            const std::vector<bool> which = changedFields(r);
            QStringList sets;
            std::vector<int> cols;
            for (int c = 0; c < fieldCount(); ++c)
                if (which[c]) {
                    cols.push_back(c);
                    // The size already counts the column just added, so numbering starts at 1. Two
                    // edited fields a and b give "a" = ?1, "b" = ?2, and the key in the where
                    // clause takes ?3.
                    sets << QStringLiteral("%1 = ?%2").arg(quoteIdentifier(field(c).name)).arg(cols.size());
                }
            // A row marked changed with no edited field would make an update with an empty set
            // list, which is not valid SQL.
            if (cols.empty())
                continue;
            Statement upd(db,
                          QStringLiteral("update %1 set %2 where %3 = ?%4")
                              .arg(table, sets.join(QLatin1String(", ")), key)
                              .arg(cols.size() + 1),
                          name());
            for (int i = 0; i < int(cols.size()); ++i)
                bindValue(upd, i + 1, field(cols[i]), storedValue(r, cols[i]));
            // The key as it was read, so that a row whose key was itself edited is still found.
            bindValue(upd, int(cols.size()) + 1, field(keyCol), originalValue(r, keyCol));
            upd.run();
        }
        // An inserted row's key is settled here, inside the write: above every key
        // in the table now and every key written before it, and never below the
        // key it was offered (a key once counted is not used again).
        const bool assignKeys = keyCol >= 0 && field(keyCol).autoIncrement;
        if (assignKeys && !inserted.empty()) {
            // In the order of the keys offered, so rows that need no new key keep theirs.
            std::vector<std::pair<qint64, std::size_t>> offered;
            for (std::size_t i = 0; i < inserted.size(); ++i) {
                bool ok = false;
                const qint64 k = storedValue(inserted[i], keyCol).toLongLong(&ok);
                // An offered key that is not a number counts as 0, so it sorts first and gets the
                // next free key.
                offered.emplace_back(ok ? k : 0, i);
            }
            std::stable_sort(offered.begin(), offered.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            keys.resize(inserted.size());
            qint64 next = highestKey(field(keyCol).name) + 1;
            // With 20 the highest key in the table and 15, 21 and 30 offered, next starts at 21:
            // 15 becomes 21, 21 becomes 22, and 30 stays 30. The index i leads back to the row's
            // place in inserted, so keys lines up with it despite the sorting.
            for (const auto& [k, i] : offered) {
                keys[i] = std::max(next, k);
                next = keys[i] + 1;
            }
        }
        if (!inserted.empty()) {
            QStringList names, marks;
            for (int c = 0; c < fieldCount(); ++c) {
                names << quoteIdentifier(field(c).name);
                marks << QStringLiteral("?%1").arg(c + 1);
            }
            Statement ins(db,
                          QStringLiteral("insert into %1 (%2) values (%3)")
                              .arg(table, names.join(QLatin1String(", ")), marks.join(QLatin1String(", "))),
                          name());
            // Unlike an update, an insertion writes every field, with empty ones as NULL.
            for (std::size_t i = 0; i < inserted.size(); ++i) {
                sqlite3_reset(ins.get());
                for (int c = 0; c < fieldCount(); ++c) {
                    if (assignKeys && c == keyCol)
                        bindValue(ins, c + 1, field(c), QString::number(keys[i]));
                    else
                        bindValue(ins, c + 1, field(c), storedValue(inserted[i], c));
                }
                ins.run();
            }
        }
        operation.commit();
    } catch (const DatabaseError& e) {
        m_lastResultCode = e.code();
        m_lastErrorMessage = e.engineMessage();
        // Rolled back as a whole; the pending changes stay so nothing typed is lost.
        if (!sqlite3_get_autocommit(db))
            sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
        // Does not return, so the steps below run only after a successful commit.
        rethrowInProgramWords(e);
    }
    m_lastResultCode = SQLITE_OK;
    m_lastErrorMessage.clear();
    // The rows show the keys they were written with.
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (storedValue(inserted[i], keyCol) != QString::number(keys[i]))
            setWrittenValue(inserted[i], keyCol, QString::number(keys[i]));
    // The next key offered lies above the highest one written: after 21, 22 and 30 it is at least
    // 31.
    if (!keys.empty())
        m_nextKey = std::max(m_nextKey, *std::max_element(keys.begin(), keys.end()) + 1);
    return true;
}

QString RecordSet::historySummary(const std::vector<int>& changed, const std::vector<int>& inserted) const
{
    const QString window = HistoryWindow.isEmpty() ? name() : HistoryWindow;
    const int keyCol = PrimaryKey.isEmpty() ? -1 : fieldIndex(PrimaryKey);
    // A row by its name fields, else by its key.
    const auto nameOf = [&](const std::function<QString(int)>& valueAt) {
        // The values come through a function, so the same code names a deleted row, a row as it
        // stands and a row as it was read. Unknown or blank name fields are left out; if none
        // remains, a row with key 12 is called "record 12".
        QStringList parts;
        for (const QString& f : HistoryNameFields) {
            const int c = fieldIndex(f);
            if (c >= 0 && !valueAt(c).trimmed().isEmpty())
                parts << valueAt(c).trimmed();
        }
        if (parts.isEmpty() && keyCol >= 0)
            parts << QStringLiteral("record %1").arg(valueAt(keyCol));
        return parts.join(QLatin1String(", "));
    };
    const std::size_t deletes = pendingDeletes().size();
    // Only a single pending row is described by name; several are counted, as in "2 new, 1
    // deleted".
    if (deletes + changed.size() + inserted.size() != 1) {
        QStringList parts;
        if (!inserted.empty())
            parts << QStringLiteral("%1 new").arg(inserted.size());
        if (!changed.empty())
            parts << QStringLiteral("%1 changed").arg(changed.size());
        if (deletes)
            parts << QStringLiteral("%1 deleted").arg(deletes);
        return QStringLiteral("Post in %1: %2").arg(window, parts.join(QLatin1String(", ")));
    }
    if (deletes) {
        const PendingDelete& row = pendingDeletes().front();
        return QStringLiteral("Delete in %1: %2").arg(window, nameOf([&row](int c) { return row.values[c]; }));
    }
    if (!inserted.empty())
        return QStringLiteral("Post in %1: new %2")
            .arg(window, nameOf([this, r = inserted.front()](int c) { return storedValue(r, c); }));
    const int r = changed.front();
    const QString before = nameOf([this, r](int c) { return originalValue(r, c); });
    const QString after = nameOf([this, r](int c) { return storedValue(r, c); });
    // A change that alters the name shows both names with an arrow. Otherwise the name would read
    // the same twice, so the edited fields are listed in brackets instead.
    if (before != after)
        return QStringLiteral("Post in %1: %2 \u2192 %3").arg(window, before, after);
    QStringList fields;
    const std::vector<bool> which = changedFields(r);
    for (int c = 0; c < fieldCount(); ++c)
        if (which[std::size_t(c)])
            fields << field(c).name;
    return QStringLiteral("Post in %1: %2 (%3)").arg(window, after, fields.join(QLatin1String(", ")));
}

// A failing step is not thrown but left in m_lastResultCode and m_lastErrorMessage for the caller
// to check. The statement is stepped once, so rows it returns are not read.
void RecordSet::ExecuteDirect(const QString& sql)
{
    sqlite3* db = connection().handle();
    Statement st(db, sql, name());
    const int rc = st.step();
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
        m_lastResultCode = SQLITE_OK;
        m_lastErrorMessage.clear();
    } else {
        m_lastResultCode = rc;
        m_lastErrorMessage = QString::fromUtf8(sqlite3_errmsg(db));
    }
}

// Binds values[0] to ?1 and so on; emptyIsText chooses how each value is bound. Unlike
// ExecuteDirect, a failure while running is recorded and then thrown on in the engine's own words.
void RecordSet::executeBound(const QString& sql, const QStringList& values, bool emptyIsText)
{
    Statement st(connection().handle(), sql, name());
    for (int i = 0; i < values.size(); ++i) {
        if (emptyIsText)
            st.bindExactText(i + 1, values[i]);
        else
            st.bindText(i + 1, values[i]);
    }
    try {
        st.run();
    } catch (const DatabaseError& e) {
        m_lastResultCode = e.code();
        m_lastErrorMessage = e.engineMessage();
        throw;
    }
    m_lastResultCode = SQLITE_OK;
    m_lastErrorMessage.clear();
}

// Returns the first column of every row, in the statement's order. A NULL becomes a null QString,
// which isEmpty() does not tell from an empty text.
QStringList RecordSet::selectColumn(const QString& sql, const QStringList& values)
{
    Statement st(connection().handle(), sql, name());
    for (int i = 0; i < values.size(); ++i)
        st.bindExactText(i + 1, values[i]);
    QStringList column;
    for (;;) {
        const int rc = st.step();
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            st.fail(rc);
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
        // The byte count is passed along so that a text holding a NUL is not cut there.
        column << (text ? QString::fromUtf8(text, sqlite3_column_bytes(st.get(), 0)) : QString());
    }
    return column;
}

// The throwing counterpart of ExecuteDirect, for a statement without parameters.
void RecordSet::executeChecked(const QString& sql)
{
    executeBound(sql, {});
}

} // namespace qm
