#pragma once
// Turns the cells of one worksheet row into one line of the pipe-delimited text
// file. Plain C++ with no Qt: it runs inside the workbook reader helper.
#include <string>

namespace xlsreader {

// Columns A to H; which of them are enclosed in double quotes.
inline constexpr int kColumns = 8;
inline constexpr bool kQuoted[kColumns] = {false, false, false, true, true, false, true, true};

// The general number format: up to 15 significant digits, no decimal part for whole
// numbers, decimalSeparator in place of the point.
std::string formatNumber(double value, const std::string& decimalSeparator);

// Builds one line at the end of out: the Line field (0 = the title row, written
// as "Line"), then the eight cells in column order, then the clean-ups and CR LF.
class LineBuilder {
public:
    explicit LineBuilder(std::string& out) : m_out(out) {}
    void begin(unsigned row);
    // The next cell's text, as a C string (nullptr = empty).
    void cell(const char* text);
    void cell(const std::string& text) { cell(text.c_str()); }
    void end();

private:
    std::string& m_out;
    std::size_t m_start = 0;
    int m_column = 0;
};

} // namespace xlsreader
