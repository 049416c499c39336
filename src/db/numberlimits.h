#pragma once
#include <QString>

namespace qm {

// Volume, issue, page and part numbers: whole numbers from 1 to the largest the
// engine's 32-bit readers take. A larger one would be stored and then read back
// as 0 by every comparison with the last registered issue.
inline constexpr qint64 kLargestNumber = 2147483647;

// Blanks around are allowed; a sign, a fraction or anything else is not.
inline bool isCountingNumber(const QString& text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok, 10);
    return ok && v >= 1 && v <= kLargestNumber;
}

inline QString countingNumberRule()
{
    return QStringLiteral("a whole number from 1 to 2,147,483,647");
}

} // namespace qm
