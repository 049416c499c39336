#pragma once
// The spreadsheet library skips formula cells, and reads an error constant as a
// number. This reads their stored values straight from the workbook stream of
// the first worksheet, columns A to H only. Every read is bounds-checked; a file
// it cannot follow simply yields nothing (the library has judged the file already).
#include <string>
#include <vector>

namespace xlsreader {

struct StoredCell {
    unsigned row;
    int column;
    std::string text;   // by the cell rules: numbers in the general format
};

std::vector<StoredCell> readFormulaCells(const std::string& path, const std::string& decimalSeparator);

} // namespace xlsreader
