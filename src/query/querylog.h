#pragma once
#include "core/appendlog.h"

namespace qm {

// The query log: three lines appended per execution, in the working directory.
// Opened and closed within one execution; every line is flushed at once, so a
// failure stops the execution there.
class QueryLog : public AppendLog {
public:
    static QString fileName() { return QStringLiteral("SQL_Queries_QM.log"); }
    // The time stamp, two blanks and 64 "-*" pairs.
    static QString dateLine(const QDateTime& when);

    QueryLog()
        : AppendLog(
            fileName(),
            {QStringLiteral("cannot write the query log (%1)"), QStringLiteral("cannot write the query log (%1)")},
            Flush::EachLine)
    {
    }
};

} // namespace qm
