#pragma once
#include "db/dataset.h"

namespace qm {

// The delimited-text data set over the converted workbook: fields separated by
// "|", the first line naming them, one record a line. It holds nine text fields
// (Line, Volume, Issue, Page, Category, Title, Part, Author, Notes), bound to the
// file's columns by name; a value is read without its enclosing double quotes and
// without blanks around it (a "|" between the quotes belongs to the value) and cut
// to its field's width in bytes. Volume, Issue, Page and Part are integer fields:
// they are read as they stand, but an edit must give a whole number. Records can be edited, inserted and deleted in
// memory; nothing is ever written back to the file.
class SdfDataSet : public DataSet {
    Q_OBJECT
public:
    explicit SdfDataSet(const QString& name, QObject* parent = nullptr);

    // The file, opened as given (a bare name resolves against the working directory).
    QString FileName;

    // Lines of the file at the last opening, the first (the field names) included.
    int lineCount() const { return m_lineCount; }
    // Records read from the file, whatever the filter shows.
    int storedRows() const { return storedRowCount(); }

    static const QStringList& fieldNames();
    static constexpr int kLineWidth = 284;
    static constexpr int kFieldWidth = 241;

protected:
    void doOpen(Loader& loader) override;
    // Changes live in memory only: applying them just forgets them.
    bool doApplyUpdates() override { return true; }

private:
    int m_lineCount = 0;
};

// The import's filter: a record is visible when its Issue is a whole number
// greater than lastIssue (an empty Issue, or one that is no whole number, is not).
DataSet::Filter issuesAfter(qint64 lastIssue);

} // namespace qm
