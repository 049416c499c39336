#pragma once
#include <QString>
#include <vector>

namespace qm {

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

} // namespace qm
