#include "foldedcontains.h"
#include "db/textfold.h"

namespace qm {

QString foldedContainsFragment(const QString& column)
{
    return QStringLiteral(" qm_fold(%1) like ").arg(column);
}

QString foldedContainsValue(const QString& criterionText)
{
    return QLatin1Char('%') + foldText(criterionText) + QLatin1Char('%');
}

} // namespace qm
