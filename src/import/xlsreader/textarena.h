#pragma once
// The texts of one reading (shared strings, labels, formula results) in one
// buffer, each ending in a NUL and named by its offset: one allocation instead
// of one per text.
#include "readerror.h"
#include <cstdint>
#include <string>

namespace xlsreader {

class TextArena {
public:
    using Ref = std::uint32_t;

    // The buffer to append one text to, between start() and finish().
    std::string& bytes() { return m_bytes; }
    Ref start() const { return Ref(m_bytes.size()); }
    Ref finish(Ref start)
    {
        m_bytes.push_back('\0');
        if (m_bytes.size() > 0xFFFFFF00u)
            throw ReadError(TooMuchText, "too large: the workbook holds more than 4 GiB of text");
        return start;
    }
    Ref add(const char* text)
    {
        const Ref r = start();
        m_bytes += text;
        return finish(r);
    }
    const char* at(Ref r) const { return m_bytes.data() + r; }
    void reserve(std::size_t n) { m_bytes.reserve(n); }

private:
    std::string m_bytes;
};

} // namespace xlsreader
