#include "duplicatecheck.h"
#include "import/importstatements.h"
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

} // namespace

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

ProbableCheck::ProbableCheck(const QString& databasePath) : m_path(databasePath)
{
    Connection connection(databasePath, QStringLiteral("Sqlite3DS_xls_duplicates"), Connection::Access::ReadOnly);
    sqlite3_exec(connection.handle(), "begin", nullptr, nullptr, nullptr);
    m_authors = duplicates::AuthorIdentity(connection.handle());
    m_index = std::make_unique<duplicates::EntryIndex>(duplicates::readEntries(connection.handle(), m_authors));
    sqlite3_exec(connection.handle(), "rollback", nullptr, nullptr, nullptr);
}

ProbableCheck::~ProbableCheck() = default;

std::vector<QString> ProbableCheck::notes(const DataSet& set, const std::vector<int>& rows, bool storedRows,
                                          const std::vector<bool>& exact)
{
    using duplicates::Entry;
    using duplicates::Reason;
    static const char* const names[] = {"Line", "Volume", "Issue", "Page", "Part", "Author", "Title"};
    int cols[7];
    for (int i = 0; i < 7; ++i)
        cols[i] = set.fieldIndex(QLatin1String(names[i]));
    auto valueOf = [&](int row, int i) {
        return cols[i] < 0 ? QString() : storedRows ? set.storedValue(row, cols[i]) : set.value(row, cols[i]);
    };
    std::vector<Entry> entries;
    entries.reserve(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const int r = rows[k];
        Entry e;
        e.key = qint64(k);
        e.volume = valueOf(r, 1).trimmed().toLongLong();
        e.issue = valueOf(r, 2).trimmed().toLongLong();
        e.page = valueOf(r, 3).trimmed().toLongLong();
        e.part = valueOf(r, 4).trimmed();
        e.author = m_authors.byName(valueOf(r, 5));
        e.folded = duplicates::foldTitle(valueOf(r, 6));
        entries.push_back(std::move(e));
    }
    auto isExact = [&](std::size_t k) { return k < exact.size() && exact[k]; };

    // The index's entries first; else an earlier row of the workbook.
    std::vector<QString> out(rows.size());
    std::vector<std::pair<std::size_t, duplicates::EntryIndex::Match>> inIndex;
    std::vector<std::pair<std::size_t, std::size_t>> inWorkbook;
    std::vector<Entry> rest;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        if (isExact(k))
            continue;
        const duplicates::EntryIndex::Match m = m_index->bestMatch(entries[k]);
        if (m.entry >= 0)
            inIndex.push_back({k, m});
    }
    std::vector<Entry> others;
    for (std::size_t k = 0; k < entries.size(); ++k)
        if (!isExact(k))
            others.push_back(entries[k]);
    const duplicates::EntryIndex workbook(std::move(others));
    std::vector<bool> taken(entries.size(), false);
    for (const auto& [k, m] : inIndex)
        taken[k] = true;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        if (isExact(k) || taken[k])
            continue;
        const auto m = workbook.bestMatch(entries[k], [&](int i) { return workbook.entries()[std::size_t(i)].key >= qint64(k); });
        if (m.entry >= 0)
            inWorkbook.push_back({k, std::size_t(workbook.entries()[std::size_t(m.entry)].key)});
    }

    if (!inIndex.empty()) {
        Connection connection(m_path, QStringLiteral("Sqlite3DS_xls_duplicates"), Connection::Access::ReadOnly);
        Statement st(connection.handle(),
                     QStringLiteral("select volume, issue, page, part, title, author_name from v_qm_idx "
                                    "where pk_qm_idx = ?1"),
                     QStringLiteral("Sqlite3DS_xls_duplicates"));
        for (const auto& [k, m] : inIndex) {
            sqlite3_reset(st.get());
            st.bindInt64(1, m_index->entries()[std::size_t(m.entry)].key);
            QStringList f;
            const int rc = st.step();
            if (rc == SQLITE_ROW) {
                for (int c = 0; c < 6; ++c) {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), c));
                    f << (text ? QString::fromUtf8(text) : QString());
                }
            } else if (rc != SQLITE_DONE) {
                st.fail(rc);
            } else {
                continue; // deleted meanwhile: nothing to resemble
            }
            QString place = QStringLiteral("vol. %1, issue %2, page %3").arg(f[0], f[1], f[2]);
            if (!f[3].isEmpty())
                place += QStringLiteral(", part %1").arg(f[3]);
            QString entry = QStringLiteral("%1: \"%2\"").arg(place, f[4]);
            if (!f[5].isEmpty())
                entry += QStringLiteral(" by %1").arg(f[5]);
            out[k] = (m.reason == Reason::Reprint ? QStringLiteral("May be a reprint of the entry already in the index ")
                                                  : QStringLiteral("Looks like the entry already in the index "))
                     + entry + QStringLiteral(". The import adds this row unless you delete it.");
        }
    }
    for (const auto& [k, earlier] : inWorkbook) {
        out[k] = QStringLiteral("Looks like the row of Line %1 in this workbook: \"%2\". The import adds both "
                                "unless you delete one.")
                     .arg(valueOf(rows[earlier], 0), valueOf(rows[earlier], 6));
    }
    return out;
}

} // namespace qm
