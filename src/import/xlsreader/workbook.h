#pragma once
// The conversion of a workbook's bytes into the lines of the text file: the
// compound document, the workbook's global records, the first worksheet's cells,
// one line per row from the title row to the last row that holds a cell.
#include <cstddef>
#include <functional>
#include <string>

namespace xlsreader {

// Appends the lines to out, handing out to flush whenever it passes 1 MiB and at
// the end (flush empties it). Throws ReadError for a workbook it cannot read.
void convertWorkbook(const unsigned char* file, std::size_t size, const std::string& decimalSeparator, std::string& out,
                     const std::function<void(std::string&)>& flush);

} // namespace xlsreader
