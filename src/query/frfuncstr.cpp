/*
 * Replaces and finds text by exact comparison, for the Issue normalisation and the log's
 * statements.
 */
#include "frfuncstr.h"

namespace qm {

QString frReplaceStr(const QString& S, const QString& Srch, const QString& Replace)
{
    if (Srch.isEmpty())
        return S;
    QString result;
    result.reserve(S.size());
    qsizetype from = 0;
    for (qsizetype at = S.indexOf(Srch, from, Qt::CaseSensitive); at >= 0;
         at = S.indexOf(Srch, from, Qt::CaseSensitive)) {
        result += QStringView(S).mid(from, at - from);
        result += Replace;
        // Continues behind the match: with two blanks replaced by one, three blanks leave the last
        // unpaired and give two.
        from = at + Srch.size();
    }
    result += QStringView(S).mid(from);
    return result;
}

int InStr(const QString& iStr, const QString& iSubStr, int oCurr)
{
    const qsizetype iLenS = iStr.size();
    const qsizetype iLenSS = iSubStr.size();
    if (iLenSS > iLenS || oCurr != 1)
        return 0;
    // Near the end mid returns fewer characters than iSubStr has, which cannot match, so no
    // tighter bound is needed.
    for (qsizetype iCounter = 1; iCounter <= iLenS; ++iCounter) {
        if (QStringView(iStr).mid(iCounter - 1, iLenSS) == iSubStr)
            return static_cast<int>(iCounter);
    }
    return 0;
}

} // namespace qm
