/*
 * Finds import rows that repeat an index entry, exactly or probably. For the exact check the rows
 * become one JSON array, bound as a single parameter, and the answers are positions in that array.
 * The probable check loads the index into memory in its constructor; notes() then compares the
 * rows with it and with earlier rows, and keeps its results in m_rows, m_exact and m_notes, which
 * run in parallel. keepOnly() and rowChanged() work on those lists, so a finished notes() has to
 * come first.
 */
#include "duplicatecheck.h"
#include "import/importstatements.h"
#include "import/sdfdataset.h"
#include "db/recordset.h"
#include "db/dataset.h"
#include "db/sqlite.h"
#include <sqlite3.h>

namespace qm {
namespace {

bool needsEscapes(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c == QLatin1Char('"') || c == QLatin1Char('\\'))
            return true;
    return false;
}

void appendJsonString(QString& out, const QString& text)
{
    out += QLatin1Char('"');
    if (!needsEscapes(text)) { // nearly every value
        out += text;
        out += QLatin1Char('"');
        return;
    }
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
            out += QLatin1Char('\\');
            out += c;
        } else if (c.unicode() < 0x20) {
            out += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += QLatin1Char('"');
}

// Field positions within a record of the text file. They index lengths and fieldDefs(), so they
// must follow that order; kCategory is not read here but keeps the numbers after it right.
enum { kLine = 0, kVolume, kIssue, kPage, kCategory, kTitle, kPart, kAuthor };

} // namespace

void appendImportRows(const DataSet& set, int first, int end, bool storedRows, std::vector<ImportRow>& out)
{
    // In the order of ImportRow's members, because push_back below fills them by position.
    static const char* const names[] = {"Line", "Volume", "Issue", "Page", "Part", "Author", "Title"};
    int cols[7];
    for (int i = 0; i < 7; ++i)
        cols[i] = set.fieldIndex(QLatin1String(names[i]));
    auto valueOf = [&](int row, int i) {
        // A column the set lacks gives empty text rather than a read at a negative index.
        return cols[i] < 0 ? QString() : storedRows ? set.storedValue(row, cols[i]) : set.value(row, cols[i]);
    };
    for (int r = first; r < end; ++r)
        out.push_back({valueOf(r, 0), valueOf(r, 1), valueOf(r, 2), valueOf(r, 3), valueOf(r, 4), valueOf(r, 5),
                       valueOf(r, 6)});
}

std::vector<ImportRow> importRowsOf(const SdfRecords& records)
{
    std::vector<ImportRow> rows;
    rows.reserve(std::size_t(records.records()));
    for (int r = 0; r < records.records(); ++r)
        rows.push_back({records.storedText(r, kLine), records.storedText(r, kVolume), records.storedText(r, kIssue),
                        records.storedText(r, kPage), records.storedText(r, kPart), records.storedText(r, kAuthor),
                        records.storedText(r, kTitle)});
    return rows;
}

QString DuplicateCheck::rowsAsJson(const std::vector<ImportRow>& rows)
{
    QString json;
    json.reserve(int(rows.size()) * 64 + 2);
    json += QLatin1Char('[');
    bool first = true;
    for (const ImportRow& r : rows) {
        json += first ? QLatin1String("[") : QLatin1String(",[");
        first = false;
        int i = 0;
        for (const QString* v : {&r.volume, &r.issue, &r.page, &r.part, &r.title}) {
            if (i++)
                json += QLatin1Char(',');
            appendJsonString(json, *v);
        }
        json += QLatin1Char(']');
    }
    json += QLatin1Char(']');
    return json;
}

QByteArray DuplicateCheck::rowsAsJson(const SdfRecords& records)
{
    // Straight from the bytes read: no text is made of the values on the way.
    static const int fields[] = {kVolume, kIssue, kPage, kPart, kTitle};
    // Values split at separators of a valid whole are valid each.
    const bool valid = QByteArrayView(records.text).isValidUtf8();
    QByteArray json;
    json.reserve(records.text.size() + qsizetype(records.records()) * 24 + 2);
    json += '[';
    for (int r = 0; r < records.records(); ++r) {
        json += r ? ",[" : "[";
        // The lengths of all records lie in one flat array, kFields to a record, so those of
        // record 2 begin at 2 * kFields.
        const int* lengths = records.lengths.data() + std::size_t(r) * SdfDataSet::kFields;
        const char* values = records.text.constData() + records.offsets[std::size_t(r)];
        for (int i = 0; i < 5; ++i) {
            if (i)
                json += ',';
            const int field = fields[i];
            const char* p = values;
            // Values are packed end to end, so a field starts at the sum of the lengths before it:
            // with lengths 2, 1 and 3, field 2 starts at byte 3.
            for (int f = 0; f < field; ++f)
                p += lengths[f];
            int n = lengths[field];
            // Declared outside the branch because p may point into it until the field is written.
            QByteArray made;
            const FieldDef& def = SdfDataSet::fieldDefs()[std::size_t(field)];
            // UTF-8 never takes fewer bytes than the text has UTF-16 units, so a byte count within
            // def.size needs no cut by either measure. Only longer or invalid values pay for the
            // conversion.
            if (n > def.size || (!valid && !QByteArrayView(p, n).isValidUtf8())) {
                made = records.storedText(r, field).toUtf8(); // cut, or made valid, as stored
                p = made.constData();
                n = int(made.size());
            }
            json += '"';
            const char* end = p + n;
            // plain marks the start of the run not yet written; a run is appended whole when a
            // byte needs escaping or the value ends. For a"b that is a, then \", then b. The uchar
            // casts matter where char is signed: the bytes of accented letters would be negative
            // there and pass for control characters.
            const char* plain = p;
            for (const char* c = p; c < end; ++c) {
                if (*c != '"' && *c != '\\' && uchar(*c) >= 0x20)
                    continue;
                json.append(plain, c - plain);
                if (uchar(*c) < 0x20) {
                    static const char hex[] = "0123456789abcdef";
                    const char escaped[] = {'\\', 'u', '0', '0', hex[uchar(*c) >> 4], hex[uchar(*c) & 15]};
                    json.append(escaped, 6);
                } else {
                    json += '\\';
                    json += *c;
                }
                plain = c + 1;
            }
            json.append(plain, end - plain);
            json += '"';
        }
        json += ']';
    }
    json += ']';
    return json;
}

std::vector<int> DuplicateCheck::matching(sqlite3* db, const QByteArray& rowsJsonUtf8)
{
    Statement st(db, importsql::kRowsInIndex, QStringLiteral("Sqlite3DS_xls_duplicates"));
    // SQLITE_STATIC makes SQLite use the caller's bytes without a copy, so rowsJsonUtf8 must stay
    // unchanged until the statement is finished.
    const int bound = sqlite3_bind_text(st.get(), 1, rowsJsonUtf8.constData(), int(rowsJsonUtf8.size()), SQLITE_STATIC);
    if (bound != SQLITE_OK)
        st.fail(bound);
    std::vector<int> rows;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW)
        rows.push_back(sqlite3_column_int(st.get(), 0));
    // An interrupted or failed step ends the loop too; SQLITE_DONE alone means that the list is
    // complete.
    if (rc != SQLITE_DONE)
        st.fail(rc);
    return rows;
}

QString DuplicateCheck::rowsAsJson(const DataSet& set, const std::vector<int>& rows, bool storedRows)
{
    static const char* const names[] = {"Volume", "Issue", "Page", "Part", "Title"};
    int cols[5];
    for (int i = 0; i < 5; ++i)
        cols[i] = set.fieldIndex(QLatin1String(names[i]));
    QString json;
    json.reserve(int(rows.size()) * 64 + 2);
    json += QLatin1Char('[');
    bool first = true;
    for (const int r : rows) {
        json += first ? QLatin1String("[") : QLatin1String(",[");
        first = false;
        for (int i = 0; i < 5; ++i) {
            if (i)
                json += QLatin1Char(',');
            appendJsonString(json, storedRows ? set.storedValue(r, cols[i]) : set.value(r, cols[i]));
        }
        json += QLatin1Char(']');
    }
    json += QLatin1Char(']');
    return json;
}

std::vector<int> DuplicateCheck::matching(const QString& databasePath, const QString& rowsJson)
{
    RecordSet probe(QStringLiteral("Sqlite3DS_xls_duplicates"));
    probe.setFileName(databasePath);
    probe.SQL = importsql::kRowsInIndex;
    probe.Params = {rowsJson};
    probe.open();
    std::vector<int> rows;
    rows.reserve(std::size_t(probe.rowCount()));
    for (int r = 0; r < probe.rowCount(); ++r)
        rows.push_back(probe.value(r, 0).toInt());
    probe.close();
    return rows;
}

ProbableCheck::ProbableCheck(std::shared_ptr<Connection> connection, const GoOn& goOn)
    : m_connection(std::move(connection))
{
    sqlite3* db = m_connection->handle();
    // One transaction around both reads lets authors and entries come from the same state of the
    // database. Nothing is written, so a rollback ends it.
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    try {
        // Authors come first because readEntries takes them. rowOf() asks the same object, which
        // keeps the author values of rows and entries comparable.
        m_authors = duplicates::AuthorIdentity(db);
        std::function<bool(qint64, qint64)> progress;
        // goOn is captured by reference, so progress must not outlive this constructor. Without
        // goOn it stays an empty function.
        if (goOn)
            progress = [&goOn](qint64, qint64) { return goOn(); };
        m_index = std::make_unique<duplicates::EntryIndex>(duplicates::readEntries(db, m_authors, progress));
    } catch (...) {
        // The connection is shared and can outlive this failed object, so the transaction must not
        // be left open on it.
        sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
        throw;
    }
    sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
}

ProbableCheck::~ProbableCheck() = default;

ProbableCheck::Row ProbableCheck::rowOf(const ImportRow& values)
{
    Row r;
    r.line = values.line;
    r.title = values.title;
    // toLongLong gives 0 for empty text or text that is no number: " 12 " is 12, "12a" is 0. The
    // part stays text. The key is left unset here; notes() sets it on its own copies.
    r.entry.volume = values.volume.trimmed().toLongLong();
    r.entry.issue = values.issue.trimmed().toLongLong();
    r.entry.page = values.page.trimmed().toLongLong();
    r.entry.part = values.part.trimmed();
    r.entry.author = m_authors.byName(values.author);
    r.entry.folded = duplicates::foldTitle(r.title);
    return r;
}

// m.entry is a position in the index's entries, whose key finds the row. Its fields are read from
// the database at this moment, so they can be newer than the copy that was matched.
QString ProbableCheck::indexNote(const duplicates::EntryIndex::Match& m)
{
    Statement st(m_connection->handle(),
                 QStringLiteral("select volume, issue, page, part, title, author_name from v_qm_idx "
                                "where pk_qm_idx = ?1"),
                 QStringLiteral("Sqlite3DS_xls_duplicates"));
    st.bindInt64(1, m_index->entries()[std::size_t(m.entry)].key);
    const int rc = st.step();
    if (rc == SQLITE_DONE)
        return {}; // deleted meanwhile: nothing to resemble
    if (rc != SQLITE_ROW)
        st.fail(rc);
    QStringList f;
    for (int c = 0; c < 6; ++c) {
        // A NULL column gives a null pointer; as empty text it leaves the part or author out of
        // the note.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), c));
        f << (text ? QString::fromUtf8(text) : QString());
    }
    QString place = QStringLiteral("vol. %1, issue %2, page %3").arg(f[0], f[1], f[2]);
    if (!f[3].isEmpty())
        place += QStringLiteral(", part %1").arg(f[3]);
    // arg() with two texts fills both markers in one pass, so a "%1" inside a title stays as it
    // is.
    QString entry = QStringLiteral("%1: \"%2\"").arg(place, f[4]);
    if (!f[5].isEmpty())
        entry += QStringLiteral(" by %1").arg(f[5]);
    return (m.reason == duplicates::Reason::Reprint
                ? QStringLiteral("May be a reprint of the entry already in the index ")
                : QStringLiteral("Looks like the entry already in the index "))
           + entry + QStringLiteral(". The import adds this row unless you delete it.");
}

// earlier is a position in m_rows, while the note names the row by its own Line value.
QString ProbableCheck::rowNote(std::size_t earlier) const
{
    const Row& r = m_rows[earlier];
    return QStringLiteral("Looks like the row of Line %1 in this workbook: \"%2\". The import adds both unless you "
                          "delete one.")
        .arg(r.line, r.title);
}

std::vector<QString> ProbableCheck::notes(const std::vector<ImportRow>& rows, const std::vector<bool>& exact,
                                          const GoOn& goOn)
{
    // Asked every so many rows: a row is a few microseconds.
    const auto stopped = [&goOn](std::size_t k) { return goOn && (k & 1023) == 0 && !goOn(); };
    m_rows.clear();
    m_rows.reserve(rows.size());
    for (const ImportRow& r : rows) {
        // goOn is asked at rows 0, 1024, 2048 and so on. A stop can leave the three lists with
        // different lengths, so the kept state is usable only after a full run.
        if (stopped(m_rows.size()))
            return {};
        m_rows.push_back(rowOf(r));
    }
    m_exact = exact;
    // Rows beyond the end of exact count as not exact.
    m_exact.resize(rows.size(), false);
    m_notes.assign(rows.size(), QString());

    // The index's entries first; else an earlier row of the workbook.
    std::vector<duplicates::Entry> others;
    for (std::size_t k = 0; k < m_rows.size(); ++k) {
        if (stopped(k))
            return {};
        if (m_exact[k])
            continue;
        const duplicates::EntryIndex::Match m = m_index->bestMatch(m_rows[k].entry);
        if (m.entry >= 0)
            m_notes[k] = indexNote(m);
        duplicates::Entry e = m_rows[k].entry;
        // The key is reused for the row's position, because others leaves out exact rows: if row 1
        // of 0 to 2 is exact, row 2 sits at position 1 in others but carries key 2.
        e.key = qint64(k);
        others.push_back(std::move(e));
    }
    const duplicates::EntryIndex workbook(std::move(others));
    for (std::size_t k = 0; k < m_rows.size(); ++k) {
        if (stopped(k))
            return {};
        // A row whose index entry was deleted meanwhile still has an empty note, so it is compared
        // with the workbook too.
        if (m_exact[k] || !m_notes[k].isEmpty())
            continue;
        // The predicate passes over the row itself and all later ones: of two alike rows 3 and 8,
        // only 8 gets a note, naming 3.
        const auto m = workbook.bestMatch(m_rows[k].entry, [&](int i) {
            return workbook.entries()[std::size_t(i)].key >= qint64(k);
        });
        if (m.entry >= 0)
            m_notes[k] = rowNote(std::size_t(workbook.entries()[std::size_t(m.entry)].key));
    }
    return m_notes;
}

// Closes the gaps in place. to never runs ahead of k, so a row lands only on a slot already dealt
// with: keep of true, false, true moves row 2 to 1 and cuts the lists to two. Rows beyond the end
// of keep are dropped.
void ProbableCheck::keepOnly(const std::vector<bool>& keep)
{
    std::size_t to = 0;
    for (std::size_t k = 0; k < m_rows.size(); ++k) {
        if (k >= keep.size() || !keep[k])
            continue;
        m_rows[to] = std::move(m_rows[k]);
        m_exact[to] = m_exact[k];
        m_notes[to] = std::move(m_notes[k]);
        ++to;
    }
    m_rows.resize(to);
    m_exact.resize(to);
    m_notes.resize(to);
}

// row counts visible rows and also indexes m_rows, so keepOnly() must have brought the kept rows
// in line with the shown ones. A row outside the list changes nothing.
std::vector<QString> ProbableCheck::rowChanged(const DataSet& set, int row, bool exact)
{
    if (row < 0 || std::size_t(row) >= m_rows.size())
        return m_notes;
    // Rows that may pair with the row as it was or as it is: the same author, and
    // the same issue or the same folded title.
    auto near = [](const duplicates::Entry& a, const duplicates::Entry& b) {
        return a.author == b.author && ((a.volume == b.volume && a.issue == b.issue) || a.folded == b.folded);
    };
    // Copied before the row is overwritten: rows that resembled the old values may have to lose
    // their notes.
    const duplicates::Entry before = m_rows[std::size_t(row)].entry;
    std::vector<ImportRow> values;
    appendImportRows(set, row, row + 1, false, values);
    m_rows[std::size_t(row)] = rowOf(values.front());
    m_exact[std::size_t(row)] = exact;
    const duplicates::Entry& now = m_rows[std::size_t(row)].entry;
    for (std::size_t k = 0; k < m_rows.size(); ++k) {
        const duplicates::Entry& e = m_rows[k].entry;
        if (k != std::size_t(row) && !near(e, before) && !near(e, now))
            continue;
        // Cleared first, so that a row which no longer resembles anything ends without a note.
        m_notes[k].clear();
        if (m_exact[k])
            continue;
        const duplicates::EntryIndex::Match m = m_index->bestMatch(e);
        if (m.entry >= 0) {
            m_notes[k] = indexNote(m);
            continue;
        }
        // The earlier rows it may pair with, most alike first (an alike one before a reprint).
        int best = -1;
        double bestLikeness = 0;
        duplicates::Reason bestReason = duplicates::Reason::Reprint;
        // Only rows before k, the same rule as in notes(), so the later row of a pair carries the
        // note.
        for (std::size_t j = 0; j < k; ++j) {
            if (m_exact[j] || !near(m_rows[j].entry, e))
                continue;
            duplicates::Reason reason = duplicates::Reason::Alike;
            const double likeness = duplicates::pairLikeness(e, m_rows[j].entry, &reason);
            if (likeness <= 0)
                continue;
            // Alike beats Reprint whatever the likeness; within one reason the higher likeness
            // wins, and a tie keeps the earlier row. A Reprint at 0.9 gives way to an Alike at
            // 0.8, which a second Alike at 0.8 does not replace.
            if (best < 0 || (reason == duplicates::Reason::Alike && bestReason == duplicates::Reason::Reprint)
                || (reason == bestReason && likeness > bestLikeness)) {
                best = int(j);
                bestLikeness = likeness;
                bestReason = reason;
            }
        }
        if (best >= 0)
            m_notes[k] = rowNote(std::size_t(best));
    }
    return m_notes;
}

} // namespace qm
