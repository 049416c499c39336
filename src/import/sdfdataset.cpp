#include "sdfdataset.h"
#include "core/errors.h"
#include <QFile>
#include <QFileInfo>
#include <array>

namespace qm {
namespace {

constexpr int kFields = 9;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

struct Span {
    const char* data;
    int size;
};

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

void SdfDataSet::doOpen(Loader& loader)
{
    m_lineCount = 0;
    QFile file(FileName);
    if (!QFileInfo::exists(FileName))
        throw FileError(FileName, QStringLiteral("the file does not exist"));
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(FileName, QStringLiteral("the file cannot be read: %1").arg(file.errorString()));

    std::vector<FieldDef> fields;
    // Volume, Issue, Page and Part are numbers: a value typed into them is refused
    // at post unless it is a whole number (or nothing), as in every record set.
    for (int i = 0; i < kFields; ++i) {
        const bool number = i == 1 || i == 2 || i == 3 || i == 6;
        fields.push_back({fieldNames().at(i), number ? FieldDef::Type::Integer : FieldDef::Type::Text,
                          i == 0 ? kLineWidth : kFieldWidth});
    }
    loader.setFields(fields);

    std::array<int, kFields> column; // the file's column of each field
    column.fill(-1);
    std::vector<Span> values;
    int lines = 0;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        ++lines;
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        const char* b = line.constData();
        const char* e = b + line.size();
        if (lines == 1 && line.startsWith("\xEF\xBB\xBF"))
            b += 3;
        if (lines > 1 && b == e)
            continue; // a blank line holds no record
        splitLine(b, e, values);
        if (lines == 1) {
            QStringList missing;
            for (int f = 0; f < kFields; ++f) {
                for (int c = 0; c < int(values.size()) && column[f] < 0; ++c)
                    if (QString::fromUtf8(values[c].data, values[c].size)
                            .compare(fieldNames().at(f), Qt::CaseInsensitive)
                        == 0)
                        column[f] = c;
                if (column[f] < 0)
                    missing << fieldNames().at(f);
            }
            if (!missing.isEmpty())
                throw FileError(FileName,
                                QStringLiteral("the first line lacks the field names %1; the workbook's first row "
                                               "must hold the titles Volume, Issue, Page, Category, Title, Part, "
                                               "Author and Notes in columns A to H")
                                    .arg(missing.join(QStringLiteral(", "))));
            continue;
        }
        loader.beginRow();
        for (int f = 0; f < kFields; ++f) {
            const int c = column[f];
            if (c < int(values.size()))
                loader.addCell(values[c].data, values[c].size, values[c].size == 0);
            else
                loader.addCell(nullptr, 0, true);
        }
        loader.endRow();
    }
    if (file.error() != QFileDevice::NoError)
        throw FileError(FileName, QStringLiteral("the file cannot be read: %1").arg(file.errorString()));
    if (lines == 0)
        throw FileError(FileName, QStringLiteral("the file is empty: it has no line naming the fields"));
    m_lineCount = lines;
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
