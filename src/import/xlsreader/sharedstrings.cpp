#include "sharedstrings.h"
#include "bytes.h"
#include <algorithm>

namespace xlsreader {

void SharedStrings::read(ContinuedText& table, TextArena& arena)
{
    unsigned char head[8];
    if (!table.read(head, 8))
        return;
    const std::uint32_t declared = u32(head + 4);
    // No more strings than the table has bytes for (three per empty string).
    m_refs.reserve(std::min<std::size_t>(declared, 1u << 20));
    for (std::uint32_t i = 0; i < declared; ++i) {
        unsigned char h[3];
        if (!table.read(h, 3))
            return;
        const std::size_t count = u16(h);
        const unsigned char flags = h[2];
        std::uint32_t runs = 0, extra = 0;
        unsigned char field[4];
        if (flags & 0x08) {
            if (!table.read(field, 2))
                return;
            runs = u16(field);
        }
        if (flags & 0x04) {
            if (!table.read(field, 4))
                return;
            extra = u32(field);
        }
        const TextArena::Ref r = arena.start();
        Utf8Writer text(arena.bytes());
        if (!table.readChars(count, flags & 1, text)) {
            arena.bytes().resize(r);
            return;
        }
        m_refs.push_back(arena.finish(r));
        // Formatting runs and phonetic text: not part of the cell's text.
        if (!table.skip(std::size_t(runs) * 4 + extra))
            return;
    }
}

} // namespace xlsreader
