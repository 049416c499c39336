#pragma once
// Which number cells are dates, date-times or times, from their cell format
// (XF) and its number format, and the text such a cell gives.
#include <cstdint>
#include <string>
#include <vector>

namespace xlsreader {

enum class NumberKind : std::uint8_t { Plain, Date, DateTime, Time };

class CellFormats {
public:
    // A FORMAT record: its index and its format text, as UTF-8.
    void addFormat(std::uint16_t index, const std::string& text);
    // An XF record's number-format index; XFs are numbered in the order they come.
    void addXf(std::uint16_t formatIndex) { m_xfFormats.push_back(formatIndex); }
    NumberKind kindOfXf(std::uint16_t xf) const;

private:
    std::vector<std::uint16_t> m_xfFormats;
    std::vector<NumberKind> m_formatKinds = std::vector<NumberKind>(65536, NumberKind::Plain);
};

// The text of a number cell: a plain number in the general format; a date its
// day number (at least 1), a date-time that plus the time of day to the second,
// a time the time of day alone, each as a serial number in the general format.
std::string numberCellText(double value, NumberKind kind, const std::string& decimalSeparator);

} // namespace xlsreader
