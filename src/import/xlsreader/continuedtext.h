#pragma once
// A record's body followed by its CONTINUE records, read as one run of bytes.
// Where a string's characters cross into the next record, that record starts
// with a flags byte of its own that says whether the rest is 8- or 16-bit.
#include "utf8writer.h"
#include <cstddef>
#include <vector>

namespace xlsreader {

class ContinuedText {
public:
    struct Piece {
        const unsigned char* data;
        std::size_t size;
    };
    void clear()
    {
        m_pieces.clear();
        m_piece = m_pos = 0;
    }
    void add(const unsigned char* data, std::size_t size) { m_pieces.push_back({data, size}); }
    bool empty() const { return m_pieces.empty(); }

    // Raw bytes, across record boundaries; false when the records end first.
    bool read(unsigned char* out, std::size_t n);
    bool skip(std::size_t n);
    // count characters, 16-bit ones when wide, as UTF-8; false when the records end first.
    bool readChars(std::size_t count, bool wide, Utf8Writer& text);
    // Whether every byte has been read.
    bool atEnd();

private:
    std::size_t leftInPiece() const { return m_pieces[m_piece].size - m_pos; }
    // Moves past exhausted pieces; false at the end.
    bool settle();
    std::vector<Piece> m_pieces;
    std::size_t m_piece = 0;
    std::size_t m_pos = 0;
};

} // namespace xlsreader
