#pragma once
// A count with its noun, as messages write it: "1 article", "2,000 articles",
// "0 new categories". Digits grouped by commas, as the rest of the program shows counts.
#include <QString>

namespace qm {

inline QString groupedDigits(qint64 n)
{
    QString digits = QString::number(n);
    const qsizetype first = n < 0 ? 1 : 0;
    for (qsizetype at = digits.size() - 3; at > first; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return digits;
}

inline QString countOf(qint64 n, const QString& one, const QString& many)
{
    return groupedDigits(n) + QLatin1Char(' ') + (n == 1 ? one : many);
}

} // namespace qm
