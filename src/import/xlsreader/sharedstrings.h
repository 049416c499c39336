#pragma once
// The shared-string table (SST and its CONTINUE records): every text a
// LABELSST cell refers to, by index.
#include "continuedtext.h"
#include "textarena.h"
#include <vector>

namespace xlsreader {

class SharedStrings {
public:
    // Reads the strings of the table; a table cut short keeps the strings it holds
    // whole (a cell that refers to a later one is damage, reported there).
    void read(ContinuedText& table, TextArena& arena);
    std::size_t size() const { return m_refs.size(); }
    TextArena::Ref at(std::size_t i) const { return m_refs[i]; }

private:
    std::vector<TextArena::Ref> m_refs;
};

} // namespace xlsreader
