#include "formulacells.h"
#include "csvline.h"
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace xlsreader {
namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;

std::uint16_t u16(const std::string& b, std::size_t at)
{
    return std::uint16_t(std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8);
}
std::uint32_t u32(const std::string& b, std::size_t at)
{
    return std::uint32_t(u16(b, at)) | std::uint32_t(u16(b, at + 2)) << 16;
}

bool readFile(const std::string& path, std::string& out)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    std::fclose(f);
    return true;
}

// The compound document around the workbook stream (header, FAT, directory,
// mini stream), enough to read one stream.
class CompoundFile {
public:
    explicit CompoundFile(std::string data) : m_data(std::move(data)) { m_ok = parse(); }
    bool readStream(const char* name, std::string& out) const;

private:
    bool parse();
    bool sectorAt(std::uint32_t s, std::size_t* offset) const
    {
        const std::uint64_t off = (std::uint64_t(s) + 1) * m_sectorSize;
        if (off + m_sectorSize > m_data.size())
            return false;
        *offset = std::size_t(off);
        return true;
    }
    // Follows a chain of the FAT (at most one visit per sector, so a cycle ends it).
    bool readChain(std::uint32_t start, std::uint64_t size, std::string& out) const;
    bool readMiniChain(std::uint32_t start, std::uint64_t size, std::string& out) const;

    std::string m_data;
    bool m_ok = false;
    std::uint32_t m_sectorSize = 512;
    std::uint32_t m_miniCutoff = 4096;
    std::vector<std::uint32_t> m_fat;
    std::vector<std::uint32_t> m_miniFat;
    std::string m_directory;
    std::string m_miniStream;
};

bool CompoundFile::parse()
{
    if (m_data.size() < 512 || std::memcmp(m_data.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0)
        return false;
    const std::uint16_t shift = u16(m_data, 0x1E);
    if (shift != 9 && shift != 12)
        return false;
    m_sectorSize = 1u << shift;
    if (u16(m_data, 0x20) != 6)
        return false;
    m_miniCutoff = u32(m_data, 0x38);
    const std::size_t perSector = m_sectorSize / 4;
    const std::size_t sectorsInFile = m_data.size() / m_sectorSize;

    // The sectors of the FAT: 109 in the header, the rest in the DIFAT chain.
    std::vector<std::uint32_t> fatSectors;
    const std::uint32_t fatCount = u32(m_data, 0x2C);
    if (fatCount > sectorsInFile)
        return false;
    for (std::size_t i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(u32(m_data, 0x4C + 4 * i));
    std::uint32_t difat = u32(m_data, 0x44);
    for (std::size_t hops = 0; fatSectors.size() < fatCount && difat < kEndOfChain; ++hops) {
        std::size_t off;
        if (hops > sectorsInFile || !sectorAt(difat, &off))
            return false;
        for (std::size_t i = 0; i + 1 < perSector && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(u32(m_data, off + 4 * i));
        difat = u32(m_data, off + 4 * (perSector - 1));
    }
    m_fat.reserve(fatSectors.size() * perSector);
    for (std::uint32_t s : fatSectors) {
        std::size_t off;
        if (!sectorAt(s, &off))
            return false;
        for (std::size_t i = 0; i < perSector; ++i)
            m_fat.push_back(u32(m_data, off + 4 * i));
    }
    if (!readChain(u32(m_data, 0x30), UINT64_MAX, m_directory))
        return false;

    std::string miniFat;
    if (u32(m_data, 0x3C) < kEndOfChain && readChain(u32(m_data, 0x3C), UINT64_MAX, miniFat))
        for (std::size_t i = 0; i + 4 <= miniFat.size(); i += 4)
            m_miniFat.push_back(u32(miniFat, i));
    // The root entry (the first) holds the mini stream.
    if (m_directory.size() >= 128 && m_directory[0x42] == 5)
        readChain(u32(m_directory, 0x74), u32(m_directory, 0x78), m_miniStream);
    return true;
}

bool CompoundFile::readChain(std::uint32_t start, std::uint64_t size, std::string& out) const
{
    std::uint32_t s = start;
    for (std::size_t hops = 0; s < kEndOfChain && out.size() < size; ++hops) {
        std::size_t off;
        if (hops > m_fat.size() || s >= m_fat.size() || !sectorAt(s, &off))
            return false;
        out.append(m_data, off, m_sectorSize);
        s = m_fat[s];
    }
    if (size != UINT64_MAX) {
        if (out.size() < size)
            return false;
        out.resize(std::size_t(size));
    }
    return true;
}

bool CompoundFile::readMiniChain(std::uint32_t start, std::uint64_t size, std::string& out) const
{
    std::uint32_t s = start;
    for (std::size_t hops = 0; s < kEndOfChain && out.size() < size; ++hops) {
        const std::uint64_t off = std::uint64_t(s) * 64;
        if (hops > m_miniFat.size() || s >= m_miniFat.size() || off + 64 > m_miniStream.size())
            return false;
        out.append(m_miniStream, std::size_t(off), 64);
        s = m_miniFat[s];
    }
    if (out.size() < size)
        return false;
    out.resize(std::size_t(size));
    return true;
}

bool CompoundFile::readStream(const char* name, std::string& out) const
{
    if (!m_ok)
        return false;
    const std::size_t nameLen = std::strlen(name);
    for (std::size_t e = 0; e + 128 <= m_directory.size(); e += 128) {
        if (m_directory[e + 0x42] != 2 || u16(m_directory, e + 0x40) != 2 * (nameLen + 1))
            continue;
        bool same = true;
        for (std::size_t i = 0; i < nameLen && same; ++i)
            same = u16(m_directory, e + 2 * i) == std::uint8_t(name[i]);
        if (!same)
            continue;
        const std::uint32_t start = u32(m_directory, e + 0x74);
        const std::uint64_t size = u32(m_directory, e + 0x78);
        if (size > m_data.size())
            return false;
        return size < m_miniCutoff ? readMiniChain(start, size, out) : readChain(start, size, out);
    }
    return false;
}

void appendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | cp >> 6);
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | cp >> 12);
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | cp >> 18);
        out += char(0x80 | (cp >> 12 & 0x3F));
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// A string result, possibly continued over CONTINUE records (each starting with
// its own flags byte): 8-bit (Latin-1) or UTF-16LE characters.
class StringResult {
public:
    void begin(const std::string& rec, std::size_t start, std::size_t len)
    {
        m_units.clear();
        m_left = 0;
        m_started = true;
        if (len < 3)
            return;
        m_left = u16(rec, start);
        take(rec, start + 2, len - 2);
    }
    void resume(const std::string& rec, std::size_t start, std::size_t len)
    {
        if (m_left && len >= 1)
            take(rec, start, len);
    }
    bool complete() const { return m_started && m_left == 0; }
    std::string utf8() const
    {
        std::string out;
        for (std::size_t i = 0; i < m_units.size(); ++i) {
            std::uint32_t cp = m_units[i];
            if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < m_units.size() && m_units[i + 1] >= 0xDC00
                && m_units[i + 1] < 0xE000) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (m_units[i + 1] - 0xDC00);
                ++i;
            } else if (cp >= 0xD800 && cp < 0xE000) {
                cp = 0xFFFD;
            }
            appendUtf8(out, cp);
        }
        return out;
    }

private:
    void take(const std::string& rec, std::size_t at, std::size_t len)
    {
        const bool wide = rec[at] & 1;
        std::size_t p = at + 1;
        const std::size_t end = at + len;
        while (m_left && p + (wide ? 2 : 1) <= end) {
            m_units.push_back(wide ? u16(rec, p) : std::uint8_t(rec[p]));
            p += wide ? 2 : 1;
            --m_left;
        }
    }
    std::vector<std::uint16_t> m_units;
    std::size_t m_left = 0;
    bool m_started = false;
};

const char* errorText(std::uint8_t code)
{
    switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    default: return "#ERROR!";
    }
}

enum : std::uint16_t {
    kFormula = 0x0006, kEof = 0x000A, kContinue = 0x003C, kBoundSheet = 0x0085,
    kBoolErr = 0x0205, kString = 0x0207, kBof = 0x0809,
    // May stand between a formula and its STRING record.
    kSharedFormula = 0x04BC, kArray = 0x0221, kTable = 0x0236
};

} // namespace

std::vector<StoredCell> readFormulaCells(const std::string& path, const std::string& decimalSeparator)
{
    std::vector<StoredCell> cells;
    std::string file;
    if (!readFile(path, file))
        return cells;
    std::string book;
    if (!CompoundFile(std::move(file)).readStream("Workbook", book))
        return cells;

    // The first sheet's records start where the first sheet entry of the globals says.
    std::size_t pos = 0;
    std::uint32_t sheetAt = 0;
    bool found = false;
    while (pos + 4 <= book.size() && !found) {
        const std::uint16_t type = u16(book, pos), len = u16(book, pos + 2);
        if (pos + 4 + len > book.size() || (pos == 0 && type != kBof) || type == kEof)
            return cells;
        if (type == kBoundSheet && len >= 4) {
            sheetAt = u32(book, pos + 4);
            found = true;
        }
        pos += 4 + len;
    }
    if (!found || std::size_t(sheetAt) + 4 > book.size() || u16(book, sheetAt) != kBof)
        return cells;

    pos = sheetAt;
    StringResult pendingText;
    long pendingRow = -1;
    int pendingColumn = 0;
    auto finishPending = [&] {
        if (pendingRow >= 0 && pendingText.complete())
            cells.push_back({unsigned(pendingRow), pendingColumn, pendingText.utf8()});
        pendingRow = -1;
    };
    std::uint16_t previous = 0;
    while (pos + 4 <= book.size()) {
        const std::uint16_t type = u16(book, pos), len = u16(book, pos + 2);
        const std::size_t data = pos + 4;
        if (data + len > book.size())
            break;
        pos = data + len;
        if (type == kContinue && previous == kString) {
            pendingText.resume(book, data, len);
            continue;
        }
        if (type != kString && type != kSharedFormula && type != kArray && type != kTable)
            finishPending();
        previous = type;
        if (type == kEof)
            break;
        if ((type == kFormula && len >= 14) || (type == kBoolErr && len >= 8)) {
            const unsigned row = u16(book, data);
            const int column = u16(book, data + 2);
            if (column >= kColumns)
                continue;
            if (type == kBoolErr) {
                if (book[data + 7] == 1)
                    cells.push_back({row, column, errorText(std::uint8_t(book[data + 6]))});
                continue;
            }
            if (u16(book, data + 12) != 0xFFFF) {
                double value;
                std::memcpy(&value, book.data() + data + 6, 8);
                cells.push_back({row, column, formatNumber(value, decimalSeparator)});
                continue;
            }
            switch (std::uint8_t(book[data + 6])) {
            case 0:   // text, in the STRING record that follows
                pendingRow = long(row);
                pendingColumn = column;
                pendingText = StringResult();
                break;
            case 1:
                cells.push_back({row, column, book[data + 8] ? "1" : "0"});
                break;
            case 2:
                cells.push_back({row, column, errorText(std::uint8_t(book[data + 8]))});
                break;
            default:
                cells.push_back({row, column, std::string()});
                break;
            }
        } else if (type == kString && pendingRow >= 0) {
            pendingText.begin(book, data, len);
        }
    }
    finishPending();
    return cells;
}

} // namespace xlsreader
