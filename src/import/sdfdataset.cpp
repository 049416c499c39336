#include "sdfdataset.h"
#include "core/errors.h"
#include <QFile>
#include <QFileInfo>
#include <array>

namespace qm {
namespace {

constexpr int kFields = SdfDataSet::kFields;

// The text file read record by record, without a data set (readRecords may run on
// any thread). The first line must name the fields; a blank line holds no record.
class SdfFileReader {
public:
    // Opens the file and reads its first line; throws FileError when the file is
    // missing, unreadable or empty, or the line lacks a field's name.
    explicit SdfFileReader(const QString& fileName);
    // Reads the next record; false past the last (throws FileError when the file
    // cannot be read further).
    bool next();
    // The current record's value of field (fieldNames() order): UTF-8 as read,
    // not yet cut to the field's width; null when the line has no such value.
    const char* data(int field) const { return m_value[std::size_t(field)].data; }
    int size(int field) const { return m_value[std::size_t(field)].size; }
    // Lines read so far, the first (the field names) included.
    int lines() const { return m_lines; }

    struct Span {
        const char* data;
        int size;
    };

private:
    QString m_fileName;
    QFile m_file;
    QByteArray m_line;
    std::array<int, kFields> m_column; // the file's column of each field
    std::vector<Span> m_values;
    std::array<Span, kFields> m_value;
    int m_lines = 0;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

using Span = SdfFileReader::Span;

Span trimmed(const char* b, const char* e)
{
    while (b < e && isBlank(*b))
        ++b;
    while (e > b && isBlank(e[-1]))
        --e;
    return {b, int(e - b)};
}

// Splits one line (without its line end) into values. A value that starts with a
// double quote runs to the quote that closes it: the next one followed by the
// separator or the line's end (blanks aside).
void splitLine(const char* p, const char* end, std::vector<Span>& out)
{
    out.clear();
    for (;;) {
        const char* start = p;
        while (p < end && isBlank(*p))
            ++p;
        if (p < end && *p == '"') {
            const char* close = nullptr;
            for (const char* q = p + 1; q < end; ++q) {
                if (*q != '"')
                    continue;
                const char* after = q + 1;
                while (after < end && isBlank(*after))
                    ++after;
                if (after == end || *after == '|') {
                    close = q;
                    break;
                }
            }
            if (close) {
                out.push_back(trimmed(p + 1, close));
                p = close + 1;
                while (p < end && *p != '|')
                    ++p;
                if (p == end)
                    return;
                ++p;
                continue;
            }
        }
        p = start;
        while (p < end && *p != '|')
            ++p;
        out.push_back(trimmed(start, p));
        if (p == end)
            return;
        ++p;
    }
}

} // namespace

SdfDataSet::SdfDataSet(const QString& name, QObject* parent) : DataSet(name, parent)
{
    setWidthUnit(WidthUnit::Bytes);
}

const QStringList& SdfDataSet::fieldNames()
{
    static const QStringList names = {
        QStringLiteral("Line"), QStringLiteral("Volume"),   QStringLiteral("Issue"),
        QStringLiteral("Page"), QStringLiteral("Category"), QStringLiteral("Title"),
        QStringLiteral("Part"), QStringLiteral("Author"),   QStringLiteral("Notes"),
    };
    return names;
}

const std::vector<FieldDef>& SdfDataSet::fieldDefs()
{
    // Volume, Issue, Page and Part are numbers: a value typed into them is refused
    // at post unless it is a whole number (or nothing), as in every record set.
    static const std::vector<FieldDef> fields = [] {
        std::vector<FieldDef> f;
        for (int i = 0; i < kFields; ++i) {
            const bool number = i == 1 || i == 2 || i == 3 || i == 6;
            f.push_back({fieldNames().at(i), number ? FieldDef::Type::Integer : FieldDef::Type::Text,
                         i == 0 ? kLineWidth : kFieldWidth});
        }
        return f;
    }();
    return fields;
}

int SdfRecords::records() const
{
    return int(lengths.size()) / SdfDataSet::kFields;
}

QByteArray SdfRecords::value(int r, int field) const
{
    const std::size_t first = std::size_t(r) * SdfDataSet::kFields;
    qsizetype offset = offsets[std::size_t(r)];
    for (std::size_t i = first; i < first + std::size_t(field); ++i)
        offset += lengths[i];
    return QByteArray::fromRawData(text.constData() + offset, lengths[first + std::size_t(field)]);
}

SdfRecords SdfDataSet::readRecords(const QString& fileName)
{
    SdfRecords records;
    SdfFileReader reader(fileName);
    while (reader.next()) {
        records.offsets.push_back(records.text.size());
        for (int f = 0; f < kFields; ++f) {
            records.text.append(reader.data(f), reader.size(f));
            records.lengths.push_back(reader.size(f));
        }
    }
    records.lineCount = reader.lines();
    return records;
}

void SdfDataSet::takeRecords(std::shared_ptr<const SdfRecords> records)
{
    m_taken = std::move(records);
}

void SdfDataSet::doOpen(Loader& loader)
{
    m_lineCount = 0;
    if (m_taken) {
        const std::shared_ptr<const SdfRecords> records = std::move(m_taken);
        loader.setFields(fieldDefs());
        const char* cells[kFields];
        const char* at = records->text.constData();
        const int* lengths = records->lengths.data();
        for (int r = 0; r < records->records(); ++r, lengths += kFields) {
            for (int f = 0; f < kFields; ++f) {
                cells[f] = lengths[f] > 0 ? at : nullptr; // an empty value is no value
                at += lengths[f];
            }
            loader.addRow(cells, lengths);
        }
        m_lineCount = records->lineCount;
        return;
    }
    SdfFileReader reader(FileName);
    loader.setFields(fieldDefs());
    while (reader.next()) {
        loader.beginRow();
        for (int f = 0; f < kFields; ++f)
            loader.addCell(reader.data(f), reader.size(f), reader.size(f) == 0);
        loader.endRow();
    }
    m_lineCount = reader.lines();
}

SdfFileReader::SdfFileReader(const QString& fileName) : m_fileName(fileName), m_file(fileName)
{
    if (!QFileInfo::exists(fileName))
        throw FileError(fileName, QStringLiteral("the file does not exist"));
    if (!m_file.open(QIODevice::ReadOnly))
        throw FileError(fileName, QStringLiteral("the file cannot be read: %1").arg(m_file.errorString()));
    m_column.fill(-1);
    if (m_file.atEnd()) {
        if (m_file.error() != QFileDevice::NoError)
            throw FileError(fileName, QStringLiteral("the file cannot be read: %1").arg(m_file.errorString()));
        throw FileError(fileName, QStringLiteral("the file is empty: it has no line naming the fields"));
    }
    QByteArray line = m_file.readLine();
    m_lines = 1;
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    const char* b = line.constData();
    const char* e = b + line.size();
    if (line.startsWith("\xEF\xBB\xBF"))
        b += 3;
    std::vector<Span> values;
    splitLine(b, e, values);
    QStringList missing;
    for (int f = 0; f < kFields; ++f) {
        for (int c = 0; c < int(values.size()) && m_column[f] < 0; ++c)
            if (QString::fromUtf8(values[c].data, values[c].size).compare(SdfDataSet::fieldNames().at(f),
                                                                           Qt::CaseInsensitive)
                == 0)
                m_column[f] = c;
        if (m_column[f] < 0)
            missing << SdfDataSet::fieldNames().at(f);
    }
    if (!missing.isEmpty())
        throw FileError(fileName, QStringLiteral("the first line lacks the field names %1; the workbook's first row "
                                                 "must hold the titles Volume, Issue, Page, Category, Title, Part, "
                                                 "Author and Notes in columns A to H")
                                      .arg(missing.join(QStringLiteral(", "))));
}

bool SdfFileReader::next()
{
    std::vector<Span>& values = m_values;
    while (!m_file.atEnd()) {
        m_line = m_file.readLine();
        ++m_lines;
        if (m_line.endsWith('\n'))
            m_line.chop(1);
        if (m_line.endsWith('\r'))
            m_line.chop(1);
        if (m_line.isEmpty())
            continue; // a blank line holds no record
        const char* b = m_line.constData();
        splitLine(b, b + m_line.size(), values);
        for (int f = 0; f < kFields; ++f) {
            const int c = m_column[std::size_t(f)];
            m_value[std::size_t(f)] = c < int(values.size()) ? Span{values[c].data, values[c].size} : Span{nullptr, 0};
        }
        return true;
    }
    if (m_file.error() != QFileDevice::NoError)
        throw FileError(m_fileName, QStringLiteral("the file cannot be read: %1").arg(m_file.errorString()));
    return false;
}

QString SdfRecords::storedText(int r, int field) const
{
    const QByteArray v = value(r, field);
    const FieldDef& f = SdfDataSet::fieldDefs()[std::size_t(field)];
    const QString text = QString::fromUtf8(v);
    return v.size() <= f.size ? text : RowTable::cutToWidth(text, f, RowTable::WidthUnit::Bytes);
}

DataSet::Filter issuesAfter(qint64 lastIssue)
{
    const int issue = int(SdfDataSet::fieldNames().indexOf(QStringLiteral("Issue")));
    return [lastIssue, issue](const DataSet& set, int storedRow) {
        bool whole = false;
        const qint64 value = set.storedValue(storedRow, issue).trimmed().toLongLong(&whole);
        return whole && value > lastIssue;
    };
}

} // namespace qm
