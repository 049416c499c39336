#pragma once
// Appends the characters of a workbook string to UTF-8 text: 8-bit characters
// are Latin-1, 16-bit ones UTF-16LE. A string may come in pieces (continued over
// records), so a surrogate pair may be split between two calls.
#include <cstddef>
#include <cstdint>
#include <string>

namespace xlsreader {

class Utf8Writer {
public:
    explicit Utf8Writer(std::string& out) : m_out(out) {}
    void latin1(const unsigned char* p, std::size_t count);
    void utf16(const unsigned char* p, std::size_t count);
    // Ends the string: a high surrogate left alone becomes U+FFFD.
    void finish();

private:
    void put(std::uint32_t cp);
    std::string& m_out;
    std::uint32_t m_high = 0;
};

} // namespace xlsreader
