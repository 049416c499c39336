/*
 * Encodes code points as one to four UTF-8 bytes appended to the caller's string. The UTF-16 path
 * keeps an unpaired high surrogate in m_high from one call to the next, and the Latin-1 path and
 * the end of the string both settle it first.
 */
#include "utf8writer.h"
#include "bytes.h"

namespace xlsreader {

void Utf8Writer::put(std::uint32_t cp)
{
    if (cp < 0x80) {
        m_out += char(cp);
    } else if (cp < 0x800) {
        m_out += char(0xC0 | cp >> 6);
        m_out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        m_out += char(0xE0 | cp >> 12);
        m_out += char(0x80 | (cp >> 6 & 0x3F));
        m_out += char(0x80 | (cp & 0x3F));
    } else {
        m_out += char(0xF0 | cp >> 18);
        m_out += char(0x80 | (cp >> 12 & 0x3F));
        m_out += char(0x80 | (cp >> 6 & 0x3F));
        m_out += char(0x80 | (cp & 0x3F));
    }
}

void Utf8Writer::latin1(const unsigned char* p, std::size_t count)
{
    finish();
    const unsigned char* end = p + count;
    while (p < end) {
        // Runs of ASCII in one append: most text is plain.
        const unsigned char* q = p;
        while (q < end && *q < 0x80)
            ++q;
        m_out.append(reinterpret_cast<const char*>(p), std::size_t(q - p));
        if (q < end)
            put(*q++);
        p = q;
    }
}

void Utf8Writer::utf16(const unsigned char* p, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i, p += 2) {
        const std::uint32_t u = u16(p);
        if (m_high) {
            if (u >= 0xDC00 && u < 0xE000) {
                // Each half gives ten bits: D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                put(0x10000 + ((m_high - 0xD800) << 10) + (u - 0xDC00));
                m_high = 0;
                continue;
            }
            // The held half got no partner. The present unit is still examined below, since it may
            // open a pair of its own.
            put(0xFFFD);
            m_high = 0;
        }
        if (u >= 0xD800 && u < 0xDC00)
            m_high = u;
        else
            put(u >= 0xDC00 && u < 0xE000 ? 0xFFFD : u);
    }
}

void Utf8Writer::finish()
{
    if (m_high)
        put(0xFFFD);
    m_high = 0;
}

} // namespace xlsreader
