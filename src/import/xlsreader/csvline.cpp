#include "csvline.h"
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace xlsreader {

std::string formatNumber(double value, const std::string& decimalSeparator)
{
    if (value == 0)
        return "0"; // also -0
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", value); // the helper runs in the C locale: '.'
    std::string s(buf);
    const auto dot = s.find('.');
    if (dot != std::string::npos)
        s.replace(dot, 1, decimalSeparator);
    return s;
}

namespace {

// Reads exactly `digits` digits (or, with digits == 0, one or more) at p.
bool readNumber(const char*& p, int digits, std::int64_t* out)
{
    std::int64_t v = 0;
    int n = 0;
    while (*p >= '0' && *p <= '9' && (digits == 0 || n < digits)) {
        if (n >= 12)
            return false;
        v = v * 10 + (*p - '0');
        ++p;
        ++n;
    }
    *out = v;
    return n > 0 && (digits == 0 || n == digits);
}

bool readTime(const char*& p, double* seconds)
{
    std::int64_t h, m, s;
    if (!readNumber(p, 2, &h) || *p++ != ':' || !readNumber(p, 2, &m) || *p++ != ':' || !readNumber(p, 2, &s))
        return false;
    *seconds = double(h * 3600 + m * 60 + s);
    return true;
}

// The reader's calendar counts every fourth year as a leap year (1900 and 2100
// included), so its dates are turned back by the same rule, not the Gregorian one.
std::int64_t daysSince(std::int64_t baseYear, std::int64_t y, std::int64_t m, std::int64_t d)
{
    static const int monthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const std::int64_t years = y - baseYear;
    std::int64_t days = 365 * years + (years + 3) / 4;
    for (int i = 1; i < m; ++i)
        days += (i == 2 && y % 4 == 0) ? 29 : monthDays[i - 1];
    return days + d - 1;
}

} // namespace

bool dateTextToSerial(const char* text, bool dateMode1904, double* serial)
{
    const char* p = text;
    double seconds = 0;
    if (std::strlen(text) == 8 && text[2] == ':') {
        if (!readTime(p, &seconds) || *p)
            return false;
        *serial = seconds / 86400.0;
        return true;
    }
    std::int64_t y, m, d;
    if (!readNumber(p, 0, &y) || *p++ != '-' || !readNumber(p, 2, &m) || *p++ != '-' || !readNumber(p, 2, &d))
        return false;
    if (*p == ' ') {
        ++p;
        if (!readTime(p, &seconds))
            return false;
    }
    if (*p || m < 1 || m > 12 || d < 1 || d > 31)
        return false;
    const std::int64_t baseYear = dateMode1904 ? 1904 : 1900;
    if (y < baseYear)
        return false;
    // 1900 mode: 1900-01-01 is day 1; 1904 mode: 1904-01-01 is day 0.
    const std::int64_t days = daysSince(baseYear, y, m, d) + (dateMode1904 ? 0 : 1);
    *serial = double(days) + seconds / 86400.0;
    return true;
}

namespace {

// Bytes that end a plain run of a cell's text: the end, line breaks, and in a
// quoted cell the double quote.
struct StopBytes {
    bool bare[256] = {};
    bool quoted[256] = {};
    constexpr StopBytes()
    {
        for (unsigned char c : {'\0', '\r', '\n'})
            bare[c] = quoted[c] = true;
        quoted[static_cast<unsigned char>('"')] = true;
    }
};
constexpr StopBytes kStops;

// A line break inside a cell becomes one blank, so a record stays on one line.
void appendText(std::string& out, const char* p, bool quoted)
{
    const bool* stop = quoted ? kStops.quoted : kStops.bare;
    for (;;) {
        const char* q = p;
        while (!stop[static_cast<unsigned char>(*q)])
            ++q;
        out.append(p, std::size_t(q - p));
        switch (*q) {
        case '\0':
            return;
        case '"':
            out += '\'';
            break;
        case '\r':
            out += ' ';
            if (q[1] == '\n')
                ++q;
            break;
        default:
            out += ' ';
            break;
        }
        p = q + 1;
    }
}

void replaceFirst(std::string& s, std::size_t from, const char* what, std::size_t whatLen, const char* with)
{
    const std::size_t at = s.find(what, from, whatLen);
    if (at != std::string::npos)
        s.replace(at, whatLen, with);
}

} // namespace

void LineBuilder::begin(unsigned row)
{
    if (row == 0) {
        m_out += "Line|";
    } else {
        char num[16];
        const int n = std::snprintf(num, sizeof num, "%u|", row);
        m_out.append(num, std::size_t(n));
    }
    m_start = m_out.size();
    m_column = 0;
}

void LineBuilder::cell(const char* text)
{
    const bool quoted = m_column < kColumns && kQuoted[m_column];
    if (m_column++)
        m_out += '|';
    if (quoted)
        m_out += '"';
    if (text)
        appendText(m_out, text, quoted);
    if (quoted)
        m_out += '"';
}

void LineBuilder::end()
{
    // The three clean-ups act on the first occurrence in the joined cells only
    // (most lines hold neither byte they start with).
    const char* line = m_out.data() + m_start;
    const std::size_t len = m_out.size() - m_start;
    if (std::memchr(line, '\xC2', len)) {
        replaceFirst(m_out, m_start, "\xC2\xAB", 2, "");
        replaceFirst(m_out, m_start, "\xC2\xAC", 2, "");
    }
    if (std::memchr(m_out.data() + m_start, '`', m_out.size() - m_start))
        replaceFirst(m_out, m_start, "`S", 2, "'S");
    m_out += "\r\n";
}

} // namespace xlsreader
