#pragma once
#include <QString>

namespace qm {

// Replace-all in one left-to-right pass: occurrences do not overlap and the
// replacement text is never searched again. An empty Srch finds nothing.
QString frReplaceStr(const QString& S, const QString& Srch, const QString& Replace);

// 1-based position of the first occurrence of iSubStr in iStr (exact,
// case-sensitive), 0 when absent. Only occurrence 1 is served: any other
// oCurr yields 0. An empty iSubStr is found at 1 in a non-empty iStr.
int InStr(const QString& iStr, const QString& iSubStr, int oCurr);

} // namespace qm
