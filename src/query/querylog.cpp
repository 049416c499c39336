/*
 * Composes the line that dates an execution in the query log.
 */
#include "querylog.h"

namespace qm {

QString QueryLog::dateLine(const QDateTime& when)
{
    return logTimeStamp(when) + QStringLiteral("  ") + QStringLiteral("-*").repeated(64);
}

} // namespace qm
