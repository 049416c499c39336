#include "csvline.h"
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace xlsreader {

std::string formatNumber(double value, const std::string& decimalSeparator)
{
    if (value == 0)
        return "0"; // also -0
    // Whole numbers of up to 15 digits, most cells, print the same without the
    // cost of the floating-point formatter.
    if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(value)).ptr;
        return std::string(digits, end);
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", value); // the helper runs in the C locale: '.'
    std::string s(buf);
    const auto dot = s.find('.');
    if (dot != std::string::npos)
        s.replace(dot, 1, decimalSeparator);
    return s;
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
        case '\0': return;
        case '"': out += '\''; break;
        case '\r':
            out += ' ';
            if (q[1] == '\n')
                ++q;
            break;
        default: out += ' '; break;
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
