#include "duplicatecheck.h"
#include "import/importstatements.h"
#include "db/recordset.h"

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

} // namespace qm
