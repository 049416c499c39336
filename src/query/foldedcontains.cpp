/*
 * Writes the SQL call that compares a column with a pattern, folded.
 */
#include "foldedcontains.h"

namespace qm {

QString foldedContainsCriterion(const QString& column, const QString& valueSql)
{
    return QStringLiteral(" qm_fold_like(%1, %2)").arg(column, valueSql);
}

} // namespace qm
