#pragma once
#include "db/duplicates.h"
#include <QString>
#include <memory>
#include <vector>

namespace qm {

class Connection;
class DataSet;
class RecordSet;

// Which rows of the import's data set are already in the index: an entry of the
// same issue, volume, page, part and title (a missing part and an empty part are
// the same part). One statement answers for all the rows given.
class DuplicateCheck {
public:
    // The rows as the statement takes them: one JSON array of
    // [volume, issue, page, part, title] per row, in the order given; rows are
    // stored rows (whatever the filter shows) or visible ones.
    static QString rowsAsJson(const DataSet& set, const std::vector<int>& rows, bool storedRows);
    // The positions (in rowsAsJson's order) of the rows that match an entry,
    // asked on the database file databasePath.
    static std::vector<int> matching(const QString& databasePath, const QString& rowsJson);
};

// Which rows of the import's data set look like an entry already in the index
// (the rules of qm::duplicates: same issue and author with an alike title, or
// the same title and author in another issue) or like an earlier row of the
// same workbook. The index is read once, when the check is made; the rows are
// asked as often as they change.
class ProbableCheck {
public:
    explicit ProbableCheck(const QString& databasePath);
    ~ProbableCheck();
    // For each of the rows given (stored rows or visible ones), what it looks
    // like, for its tooltip; empty for a row that looks new. Rows exact says
    // are already in the index (positions in rows) are neither probable nor
    // taken as the earlier row of another. The rows are kept for rowChanged.
    std::vector<QString> notes(const DataSet& set, const std::vector<int>& rows, bool storedRows,
                               const std::vector<bool>& exact);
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
    Row rowOf(const DataSet& set, int row, bool storedRows);
    QString indexNote(const qm::duplicates::EntryIndex::Match& m);
    QString rowNote(std::size_t earlier) const;

    QString m_path;
    qm::duplicates::AuthorIdentity m_authors;
    std::unique_ptr<qm::duplicates::EntryIndex> m_index;
    std::unique_ptr<Connection> m_connection; // the entries' fields, for the notes
    std::vector<int> m_cols;
    std::vector<Row> m_rows;
    std::vector<bool> m_exact;
    std::vector<QString> m_notes;
};

} // namespace qm
