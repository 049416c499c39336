#pragma once
#include "db/duplicates.h"
#include <QString>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3;

namespace qm {

class Connection;
class DataSet;
class RecordSet;
struct SdfRecords;

// The fields of an import row the checks read, copied out of the data set (or
// read from the text file) so that a thread of its own can check them.
struct ImportRow {
    QString line, volume, issue, page, part, author, title;
};
// Rows first..end-1 of set (stored rows, whatever the filter shows, or visible ones), appended to out.
void appendImportRows(const DataSet& set, int first, int end, bool storedRows, std::vector<ImportRow>& out);
// Every record read from the import's text file, as the data set stores them.
std::vector<ImportRow> importRowsOf(const SdfRecords& records);

// Asked between steps of a long check: false once it is to stop.
using GoOn = std::function<bool()>;

// Which rows of the import's data set are already in the index: an entry of the
// same issue, volume, page, part and title (a missing part and an empty part are
// the same part). One statement answers for all the rows given.
class DuplicateCheck {
public:
    // The rows as the statement takes them: one JSON array of
    // [volume, issue, page, part, title] per row, in the order given; rows are
    // stored rows (whatever the filter shows) or visible ones.
    static QString rowsAsJson(const DataSet& set, const std::vector<int>& rows, bool storedRows);
    static QString rowsAsJson(const std::vector<ImportRow>& rows);
    // Every record read, as UTF-8 (the values as the data set stores them).
    static QByteArray rowsAsJson(const SdfRecords& records);
    // The positions (in rowsAsJson's order) of the rows that match an entry,
    // asked on the database file databasePath.
    static std::vector<int> matching(const QString& databasePath, const QString& rowsJson);
    // The same, asked on a connection of the caller's (which may interrupt it).
    static std::vector<int> matching(sqlite3* db, const QByteArray& rowsJsonUtf8);
};

// Which rows of the import's data set look like an entry already in the index
// (the rules of qm::duplicates: same issue and author with an alike title, or
// the same title and author in another issue) or like an earlier row of the
// same workbook. The index is read once, when the check is made; the rows are
// asked as often as they change.
class ProbableCheck {
public:
    // Reads the index on connection (read-only), which it keeps for the notes;
    // goOn false stops the reading (the check is then of no use).
    explicit ProbableCheck(std::shared_ptr<Connection> connection, const GoOn& goOn = {});
    ~ProbableCheck();
    // For each of the rows given, what it looks like, for its tooltip; empty for
    // a row that looks new. Rows exact says are already in the index (positions
    // in rows) are neither probable nor taken as the earlier row of another. The
    // rows are kept for rowChanged. goOn false stops it (the answer is then of no use).
    std::vector<QString> notes(const std::vector<ImportRow>& rows, const std::vector<bool>& exact,
                               const GoOn& goOn = {});
    // Keeps only the rows of the last notes() that keep says (the shown ones).
    void keepOnly(const std::vector<bool>& keep);
    // Visible row row of set was edited (exact: it is now already in the index):
    // the notes of the rows kept, that row's and those of the rows that may pair
    // with it as it was or as it is asked again, the rest as they were.
    std::vector<QString> rowChanged(const DataSet& set, int row, bool exact);

private:
    struct Row {
        qm::duplicates::Entry entry;
        QString line;
        QString title;
    };
    Row rowOf(const ImportRow& values);
    QString indexNote(const qm::duplicates::EntryIndex::Match& m);
    QString rowNote(std::size_t earlier) const;

    std::shared_ptr<Connection> m_connection; // the entries' fields, for the notes
    qm::duplicates::AuthorIdentity m_authors;
    std::unique_ptr<qm::duplicates::EntryIndex> m_index;
    std::vector<Row> m_rows;
    std::vector<bool> m_exact;
    std::vector<QString> m_notes;
};

} // namespace qm
