/*
 * Words each filled box as a phrase and joins the phrases with the operator.
 */
#include "criteriawords.h"
#include <QStringList>

namespace qm {

QString criteriaInWords(const QString& qryOperator, const CriteriaTexts& texts)
{
    QStringList parts;
    for (int i = 0; i < CriterionCount; ++i) {
        if (texts[i].isEmpty())
            continue;
        const FieldDesign& field = articleFields()[i];
        // Both places are filled in one pass, so a "%1" typed in a box stays as typed.
        parts << (field.match() == Criterion::Match::Contains ? QStringLiteral("%1 contains “%2”")
                                                              : QStringLiteral("%1 is %2"))
                     .arg(fieldWords(field), texts[i]);
    }
    if (parts.isEmpty())
        return QStringLiteral("All articles");
    const QString joined = parts.join(QLatin1Char(' ') + qryOperator.trimmed().toLower() + QLatin1Char(' '));
    // Only the first letter is raised; typed text keeps its case.
    return joined.left(1).toUpper() + joined.mid(1);
}

} // namespace qm
