#pragma once
// The records of the workbook stream (BIFF8): a four-byte header, type and
// length, then the body. A record that runs past the stream's end is damage.
#include "bytes.h"
#include "readerror.h"
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace xlsreader {

namespace biff {
enum : std::uint16_t {
    Formula = 0x0006,
    Eof = 0x000A,
    DateMode = 0x0022,
    FilePass = 0x002F,
    Continue = 0x003C,
    BoundSheet = 0x0085,
    MulRk = 0x00BD,
    MulBlank = 0x00BE,
    Xf = 0x00E0,
    Sst = 0x00FC,
    LabelSst = 0x00FD,
    Blank = 0x0201,
    Number = 0x0203,
    Label = 0x0204,
    BoolErr = 0x0205,
    String = 0x0207,
    Array = 0x0221,
    Table = 0x0236,
    Rk = 0x027E,
    Format = 0x041E,
    SharedFormula = 0x04BC,
    Bof = 0x0809,
    // The beginnings of Excel 2, 3 and 4 streams.
    Bof2 = 0x0009,
    Bof3 = 0x0209,
    Bof4 = 0x0409,
};
} // namespace biff

struct Record {
    std::uint16_t type = 0;
    std::uint16_t size = 0;
    std::size_t offset = 0; // of the header in the stream
    const unsigned char* body = nullptr;
};

class RecordCursor {
public:
    RecordCursor(const std::vector<unsigned char>& stream, std::size_t position)
        : m_data(stream.data()), m_size(stream.size()), m_pos(position)
    {
    }
    // The next record; false at the stream's end. Throws ReadError for a record
    // cut off by the end.
    bool next(Record& r)
    {
        if (m_pos >= m_size)
            return false;
        if (m_size - m_pos < 4)
            throw ReadError(Damaged, "the workbook is damaged: its workbook stream ends inside a record header at byte "
                                         + std::to_string(m_pos));
        r.offset = m_pos;
        r.type = u16(m_data + m_pos);
        r.size = u16(m_data + m_pos + 2);
        r.body = m_data + m_pos + 4;
        if (m_size - m_pos - 4 < r.size)
            damagedAt(r, "the record runs past the end of the workbook stream");
        m_pos += 4 + std::size_t(r.size);
        return true;
    }
    // The type of the record after the current one, or -1 at the end.
    int peekType() const { return m_size - m_pos >= 4 ? u16(m_data + m_pos) : -1; }

    [[noreturn]] static void damagedAt(const Record& r, const std::string& what);

private:
    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_pos;
};

} // namespace xlsreader
