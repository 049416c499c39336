/*
 * Reads raw bytes and characters from a list of pieces through one shared position, m_piece and
 * m_pos, so each call goes on where the last one stopped. For raw bytes settle steps over used-up
 * and empty pieces; readChars crosses on its own, because there the next piece opens with a flags
 * byte that must not be taken for text.
 */
#include "continuedtext.h"
#include <algorithm>
#include <cstring>

namespace xlsreader {

bool ContinuedText::settle()
{
    while (m_piece < m_pieces.size() && m_pos >= m_pieces[m_piece].size) {
        ++m_piece;
        m_pos = 0;
    }
    return m_piece < m_pieces.size();
}

bool ContinuedText::atEnd()
{
    return !settle();
}

bool ContinuedText::read(unsigned char* out, std::size_t n)
{
    // When the pieces run out, out already holds the bytes read so far and the position stays at
    // the end.
    while (n) {
        if (!settle())
            return false;
        const std::size_t take = std::min(n, leftInPiece());
        std::memcpy(out, m_pieces[m_piece].data + m_pos, take);
        out += take;
        m_pos += take;
        n -= take;
    }
    return true;
}

bool ContinuedText::skip(std::size_t n)
{
    while (n) {
        if (!settle())
            return false;
        const std::size_t take = std::min(n, leftInPiece());
        m_pos += take;
        n -= take;
    }
    return true;
}

bool ContinuedText::readChars(std::size_t count, bool wide, Utf8Writer& text)
{
    while (count) {
        if (m_piece >= m_pieces.size())
            return false;
        if (m_pos >= m_pieces[m_piece].size) {
            // The characters go on in the next record, after its flags byte.
            ++m_piece;
            m_pos = 0;
            if (m_piece >= m_pieces.size() || m_pieces[m_piece].size == 0)
                return false;
            wide = m_pieces[m_piece].data[0] & 1;
            m_pos = 1;
            continue;
        }
        const Piece& p = m_pieces[m_piece];
        // With 7 bytes left and wide set, 3 characters are taken; the next round finds 1 byte, no
        // whole character, and moves on.
        const std::size_t avail = leftInPiece() / (wide ? 2 : 1);
        if (avail == 0) {
            m_pos = p.size; // half a 16-bit character: passed over
            continue;
        }
        const std::size_t take = std::min(count, avail);
        if (wide)
            text.utf16(p.data + m_pos, take);
        else
            text.latin1(p.data + m_pos, take);
        m_pos += take * (wide ? 2 : 1);
        count -= take;
    }
    text.finish();
    return true;
}

} // namespace xlsreader
