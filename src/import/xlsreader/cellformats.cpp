#include "cellformats.h"
#include "csvline.h"
#include <cmath>

namespace xlsreader {
namespace {

// A format is taken for a date, a date-time or a time by the letters it holds,
// wherever they stand: y, m, d and h make a date-time; y and m, or m and d, a
// date; h and m, or m and s, a time.
NumberKind kindOfFormatText(const std::string& text)
{
    bool y = false, m = false, d = false, h = false, s = false;
    for (char c : text) {
        switch (c | 0x20) {
        case 'y': y = true; break;
        case 'm': m = true; break;
        case 'd': d = true; break;
        case 'h': h = true; break;
        case 's': s = true; break;
        default: break;
        }
    }
    if (y && m && d && h)
        return NumberKind::DateTime;
    if ((y && m) || (m && d))
        return NumberKind::Date;
    if ((h && m) || (m && s))
        return NumberKind::Time;
    return NumberKind::Plain;
}

// The built-in formats that are dates or times.
bool builtInKind(std::uint16_t index, NumberKind* kind)
{
    if (index >= 14 && index <= 17)
        *kind = NumberKind::Date;
    else if ((index >= 18 && index <= 21) || (index >= 45 && index <= 47))
        *kind = NumberKind::Time;
    else if (index == 22)
        *kind = NumberKind::DateTime;
    else
        return false;
    return true;
}

} // namespace

void CellFormats::addFormat(std::uint16_t index, const std::string& text)
{
    // The first date or time format given for an index counts.
    if (m_formatKinds[index] == NumberKind::Plain)
        m_formatKinds[index] = kindOfFormatText(text);
}

NumberKind CellFormats::kindOfXf(std::uint16_t xf) const
{
    if (xf >= m_xfFormats.size())
        return NumberKind::Plain;
    const std::uint16_t format = m_xfFormats[xf];
    NumberKind kind;
    if (builtInKind(format, &kind))
        return kind;
    return m_formatKinds[format];
}

std::string numberCellText(double value, NumberKind kind, const std::string& decimalSeparator)
{
    if (kind == NumberKind::Plain || !std::isfinite(value))
        return formatNumber(value, decimalSeparator);
    const double day = std::floor(value);
    // The time of day to the nearest second (24:00:00 at the very end of a day).
    const double seconds = double(std::lround(86400.0 * (value - day)));
    // Day numbers below 1 are taken as day 1, the first of the calendar.
    const double dayNumber = day >= 1 ? day : 1;
    switch (kind) {
    case NumberKind::Date: return formatNumber(dayNumber, decimalSeparator);
    case NumberKind::DateTime: return formatNumber(dayNumber + seconds / 86400.0, decimalSeparator);
    default: return formatNumber(seconds / 86400.0, decimalSeparator);
    }
}

} // namespace xlsreader
