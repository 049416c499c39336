#include "criteriawords.h"
#include <QStringList>

namespace qm {

QString criteriaInWords(const QString& qryOperator, const CriteriaTexts& texts)
{
    static const char* const kLabels[CriterionCount] = {
        "volume", "issue", "year", "part", "periodicity", "page", "author name", "category", "date", "title", "notes"};
    const auto& defs = criterionDefs();
    QStringList parts;
    for (int i = 0; i < CriterionCount; ++i) {
        if (texts[i].isEmpty())
            continue;
        const QString label = QLatin1String(kLabels[i]);
        parts
            << (defs[i].pattern ? QStringLiteral("%1 contains “%2”") : QStringLiteral("%1 is %2")).arg(label, texts[i]);
    }
    if (parts.isEmpty())
        return QStringLiteral("All articles");
    const QString joined = parts.join(QLatin1Char(' ') + qryOperator.trimmed().toLower() + QLatin1Char(' '));
    return joined.left(1).toUpper() + joined.mid(1);
}

} // namespace qm
