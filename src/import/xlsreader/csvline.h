#pragma once
// Turns the cells of one worksheet row into one line of the pipe-delimited text
// file. Plain C++ with no Qt: it runs inside the workbook reader helper.
#include <array>
#include <string>

namespace xlsreader {

// Columns A to H; which of them are enclosed in double quotes.
inline constexpr int kColumns = 8;
inline constexpr bool kQuoted[kColumns] = {false, false, false, true, true, false, true, true};

// The general number format: up to 15 significant digits, no decimal part for whole
// numbers, decimalSeparator in place of the point.
std::string formatNumber(double value, const std::string& decimalSeparator);

// The reader gives date cells as texts ("1954-03-12", "1954-03-12 14:30:00",
// "14:30:00"); this gives back the serial number the cell holds. Returns false
// when the text has none of those forms.
bool dateTextToSerial(const char* text, bool dateMode1904, double* serial);

// Appends the line of row `row` (0 = the title row, written with "Line") to out,
// ending in CR LF.
void appendLine(std::string& out, unsigned row, const std::array<std::string, kColumns>& cells);

} // namespace xlsreader
