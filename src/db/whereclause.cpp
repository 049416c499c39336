#include "whereclause.h"

namespace qm {

QString sqlLiteral(const QString& text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

WhereClause buildWhereClause(const QString& start, const std::vector<Criterion>& criteria)
{
    WhereClause w{start, start, {}};
    for (const Criterion& c : criteria) {
        if (c.text.isEmpty())
            continue;
        const QString value =
            c.match == Criterion::Match::Contains ? QLatin1Char('%') + c.text + QLatin1Char('%') : c.text;
        w.params << value;
        w.literal += c.head + sqlLiteral(value);
        w.bound += c.head + QLatin1Char('?') + QString::number(w.params.size());
    }
    return w;
}

} // namespace qm
