#include "copymatches.h"
#include "core/errors.h"
#include "db/dataset.h"

namespace qm {

namespace {

QString oneLine(QString s)
{
    for (QChar& c : s)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return s;
}

} // namespace

QString tabSeparatedRows(const DataSet& set, const std::vector<ExportColumn>& columns, const std::vector<int>& rows)
{
    std::vector<int> fields;
    QStringList line;
    for (const ExportColumn& c : columns) {
        const int f = set.fieldIndex(c.field);
        if (f < 0)
            throw Error(QStringLiteral("%1: field not found: %2").arg(set.name(), c.field));
        fields.push_back(f);
        line << oneLine(c.title);
    }
    QString text = line.join(u'\t') + u'\n';
    for (const int r : rows) {
        line.clear();
        for (const int f : fields)
            line << oneLine(set.value(r, f));
        text += line.join(u'\t') + u'\n';
    }
    return text;
}

QString referenceOf(const DataSet& set, int row)
{
    const auto value = [&](const char* field) {
        const int f = set.fieldIndex(QLatin1String(field));
        if (f < 0)
            throw Error(QStringLiteral("%1: field not found: %2").arg(set.name(), QLatin1String(field)));
        return oneLine(set.value(row, f)).trimmed();
    };
    QString ref = value("title");
    const QString author = value("author_name");
    if (!author.isEmpty())
        ref += (ref.isEmpty() ? QString() : QStringLiteral(" — ")) + author;
    QStringList issue;
    if (const QString v = value("volume"); !v.isEmpty())
        issue << QStringLiteral("vol. ") + v;
    if (const QString i = value("issue"); !i.isEmpty())
        issue << QStringLiteral("no. ") + i;
    if (const QString y = value("year"); !y.isEmpty())
        issue << QStringLiteral("(%1)").arg(y);
    QStringList pieces;
    if (!ref.isEmpty())
        pieces << ref;
    if (!issue.isEmpty())
        pieces << issue.join(u' ');
    if (const QString p = value("page"); !p.isEmpty())
        pieces << QStringLiteral("p. ") + p;
    if (const QString part = value("part"); !part.isEmpty())
        pieces << QStringLiteral("part ") + part;
    return pieces.join(QStringLiteral(", "));
}

} // namespace qm
