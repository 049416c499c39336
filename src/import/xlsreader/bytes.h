#pragma once
// Little-endian fields of the workbook's binary structures.
#include <cstdint>
#include <cstring>

namespace xlsreader {

inline std::uint16_t u16(const unsigned char* p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}
inline std::uint32_t u32(const unsigned char* p)
{
    return std::uint32_t(u16(p)) | std::uint32_t(u16(p + 2)) << 16;
}
inline double f64(const unsigned char* p)
{
    double v;
    std::memcpy(&v, p, 8);
    return v;
}

} // namespace xlsreader
