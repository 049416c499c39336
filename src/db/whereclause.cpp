/*
 * Builds the clause in one pass, writing each value twice: quoted into the literal text and as a
 * numbered placeholder into the bound text, while params grows in step.
 */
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
        w.literal += c.head;
        w.bound += c.head;
        if (c.match != Criterion::Match::Term) {
            w.params << (c.match == Criterion::Match::Contains ? QLatin1Char('%') + c.text + QLatin1Char('%') : c.text);
            w.literal += sqlLiteral(w.params.last());
            w.bound += QLatin1Char('?') + QString::number(w.params.size());
            continue;
        }
        qsizetype next = 0;
        for (const QChar ch : c.text) {
            // With values 3 and 7 and nothing bound before, "a = ? or b = ?" becomes "a = ?1 or b
            // = ?2" in bound and "a = '3' or b = '7'" in literal.
            if (ch != QLatin1Char('?') || next >= c.values.size()) {
                w.literal += ch;
                w.bound += ch;
                continue;
            }
            w.params << c.values.at(next++);
            w.literal += sqlLiteral(w.params.last());
            w.bound += QLatin1Char('?') + QString::number(w.params.size());
        }
    }
    return w;
}

} // namespace qm
