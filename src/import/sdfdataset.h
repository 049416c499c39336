#pragma once
#include "db/dataset.h"
#include <memory>
#include <vector>

namespace qm {

// The records of the text file as read, not yet in a set: the values' UTF-8
// back to back, and per value its length (0: no value), kFields a record.
struct SdfRecords {
    QByteArray text;
    std::vector<int> lengths;
    std::vector<qsizetype> offsets; // where each record's values start in text
    int lineCount = 0; // lines of the file, the first (the field names) included
    int records() const;
    // Value field of record r, as read (not yet cut to the field's width).
    QByteArray value(int r, int field) const;
    // The same as the set stores it (cut to the field's width).
    QString storedText(int r, int field) const;
};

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

    // Reads the records of fileName without a set (a thread of its own may);
    // throws FileError as open() does.
    static SdfRecords readRecords(const QString& fileName);
    // The next open takes these records, read from FileName, instead of reading it
    // (and keeps no reference to them once open).
    void takeRecords(std::shared_ptr<const SdfRecords> records);

    static const QStringList& fieldNames();
    // The fields as the set declares them (names, types, widths).
    static const std::vector<FieldDef>& fieldDefs();
    static constexpr int kFields = 9;
    static constexpr int kLineWidth = 284;
    static constexpr int kFieldWidth = 241;

protected:
    void doOpen(Loader& loader) override;
    // Changes live in memory only: applying them just forgets them.
    bool doApplyUpdates() override { return true; }

private:
    int m_lineCount = 0;
    std::shared_ptr<const SdfRecords> m_taken;
};

// The import's filter: a record is visible when its Issue is a whole number
// greater than lastIssue (an empty Issue, or one that is no whole number, is not).
DataSet::Filter issuesAfter(qint64 lastIssue);

} // namespace qm
