#pragma once
// The workbook's global records, from the stream's start to their EOF: what the
// cells of the first worksheet need of them.
#include "cellformats.h"
#include "sharedstrings.h"
#include "textarena.h"
#include <cstddef>
#include <string>
#include <vector>

namespace xlsreader {

struct WorkbookGlobals {
    CellFormats formats;
    SharedStrings strings;
    std::size_t firstSheet = 0; // where the first sheet's records begin in the stream
};

// Throws ReadError for a stream of another format or an older Excel version, an
// encrypted workbook, one without a worksheet, or damaged records.
void readGlobals(const std::vector<unsigned char>& stream, TextArena& arena, WorkbookGlobals& globals);

// A string of a record's body (a 16-bit count of characters, a flags byte, the
// optional rich-text and phonetic counts, the characters) as UTF-8; false when
// the body is too short for it.
bool recordString(const unsigned char* p, std::size_t size, std::string& out);

} // namespace xlsreader
