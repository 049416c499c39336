/*
 * Collects the stored results of formula cells, and error cells, from the first sheet of a
 * workbook, without calculating anything. The file is mapped, CompoundFile finds which stretches
 * of it make up the workbook stream, and StreamReader presents those stretches as one run of
 * bytes. readFormulaCells then walks the records: first the globals, to learn where the sheet
 * starts, then the sheet itself. Text results arrive in a later record than their formula, so one
 * cell at a time is held back until its text is complete. Nothing is reported on failure: the list
 * just comes back empty or shorter.
 */
#include "formulacells.h"
#include "csvline.h"
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>

namespace xlsreader {
namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;

std::uint16_t u16(const unsigned char* p) { return std::uint16_t(p[0] | p[1] << 8); }
std::uint32_t u32(const unsigned char* p) { return std::uint32_t(u16(p)) | std::uint32_t(u16(p + 2)) << 16; }

// The workbook file mapped read-only: no copy of it is made.
class MappedFile {
public:
    explicit MappedFile(const std::string& path)
    {
        // When the file cannot be opened or mapped, the object stays empty with size 0, which
        // CompoundFile turns down by its size test.
        const int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0)
            return;
        struct stat st;
        // An empty file is left out because mmap refuses a length of 0.
        if (fstat(fd, &st) == 0 && st.st_size > 0) {
            void* p = mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (p != MAP_FAILED) {
                m_data = static_cast<const unsigned char*>(p);
                m_size = std::size_t(st.st_size);
            }
        }
        // The mapping stays valid after the descriptor is closed; it lasts until munmap in the
        // destructor.
        close(fd);
    }
    ~MappedFile()
    {
        if (m_data)
            munmap(const_cast<unsigned char*>(m_data), m_size);
    }
    // A copy would unmap the same memory a second time.
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    const unsigned char* data() const { return m_data; }
    std::size_t size() const { return m_data ? m_size : 0; }

private:
    const unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
};

// One stretch of a stream lying contiguously in the file.
struct Piece {
    std::size_t streamPos;
    std::size_t fileOffset;
    std::size_t length;
};

// The compound document around the workbook stream (header, FAT, directory,
// mini stream), enough to locate one stream's bytes in the file.
class CompoundFile {
public:
    // Parsing needs m_data and m_size, so it runs in the body, after both are set. Its outcome is
    // kept in m_ok, and locateStream finds nothing when that is false.
    CompoundFile(const unsigned char* data, std::size_t size) : m_data(data), m_size(size) { m_ok = parse(); }
    // The pieces of the named stream, in order, covering exactly its size.
    bool locateStream(const char* name, std::vector<Piece>& pieces) const;

private:
    bool parse();
    bool sectorAt(std::uint32_t s, std::size_t* offset) const
    {
        // Sector 0 comes after the header, which takes the place of one sector: with 512-byte
        // sectors, sector 3 starts at byte 2048. The 64-bit sum keeps a large sector number from
        // wrapping round into the file.
        const std::uint64_t off = (std::uint64_t(s) + 1) * m_sectorSize;
        if (off + m_sectorSize > m_size)
            return false;
        *offset = std::size_t(off);
        return true;
    }
    // The file offsets of a FAT chain's sectors (at most one visit per sector, so
    // a cycle ends it).
    bool chain(std::uint32_t start, std::size_t maxSectors, std::vector<std::size_t>& offsets) const;
    static void add(std::vector<Piece>& pieces, std::size_t fileOffset, std::size_t length);

    // Points into the mapping and is not owned, so the mapped file must outlive this object.
    const unsigned char* m_data;
    std::size_t m_size;
    bool m_ok = false;
    std::uint32_t m_sectorSize = 512;
    std::uint32_t m_miniCutoff = 4096;
    std::vector<std::uint32_t> m_fat;
    std::vector<std::uint32_t> m_miniFat;
    std::vector<std::size_t> m_directory;   // file offsets of the directory's sectors
    std::vector<std::size_t> m_miniStream;  // file offsets of the mini stream's sectors
};

// Loads the tables in the order in which they depend on each other: the sector size before any
// sectorAt, the FAT before any chain. False means that the header, the FAT or the directory cannot
// be used.
bool CompoundFile::parse()
{
    // The size is tested first: it keeps memcmp from an empty file's null pointer and covers every
    // header field read below.
    if (m_size < 512 || std::memcmp(m_data, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0)
        return false;
    const std::uint16_t shift = u16(m_data + 0x1E);
    // Sectors are 512 or 4096 bytes, and the mini-sector shift must be 6, since locateStream
    // counts in mini sectors of 2^6 = 64 bytes.
    if ((shift != 9 && shift != 12) || u16(m_data + 0x20) != 6)
        return false;
    m_sectorSize = 1u << shift;
    m_miniCutoff = u32(m_data + 0x38);
    const std::size_t perSector = m_sectorSize / 4;
    const std::size_t sectorsInFile = m_size / m_sectorSize;

    // The sectors of the FAT: 109 in the header, the rest in the DIFAT chain.
    std::vector<std::uint32_t> fatSectors;
    const std::uint32_t fatCount = u32(m_data + 0x2C);
    if (fatCount > sectorsInFile)
        return false;
    for (std::size_t i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(u32(m_data + 0x4C + 4 * i));
    std::uint32_t difat = u32(m_data + 0x44);
    for (std::size_t hops = 0; fatSectors.size() < fatCount && difat < kEndOfChain; ++hops) {
        std::size_t off;
        if (hops > sectorsInFile || !sectorAt(difat, &off))
            return false;
        // One number less than the sector holds, as the last is the link to the next DIFAT sector:
        // 127 entries in a 512-byte sector.
        for (std::size_t i = 0; i + 1 < perSector && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(u32(m_data + off + 4 * i));
        difat = u32(m_data + off + 4 * (perSector - 1));
    }
    m_fat.reserve(fatSectors.size() * perSector);
    for (std::uint32_t s : fatSectors) {
        std::size_t off;
        if (!sectorAt(s, &off))
            return false;
        // The entries are joined in sector order, so that m_fat[s] gives the sector that follows
        // s.
        for (std::size_t i = 0; i < perSector; ++i)
            m_fat.push_back(u32(m_data + off + 4 * i));
    }
    if (!chain(u32(m_data + 0x30), sectorsInFile, m_directory) || m_directory.empty())
        return false;

    std::vector<std::size_t> miniFat;
    // A broken mini FAT chain does not fail the parse: m_miniFat stays empty, and a workbook
    // stream held in ordinary sectors can still be located.
    if (u32(m_data + 0x3C) < kEndOfChain && chain(u32(m_data + 0x3C), sectorsInFile, miniFat))
        for (std::size_t off : miniFat)
            for (std::size_t i = 0; i < perSector; ++i)
                m_miniFat.push_back(u32(m_data + off + 4 * i));
    // The root entry (the first) holds the mini stream.
    const unsigned char* root = m_data + m_directory[0];
    if (root[0x42] == 5)
        chain(u32(root + 0x74), (u32(root + 0x78) + m_sectorSize - 1) / m_sectorSize, m_miniStream);
    return true;
}

// Returns true both at the end of the chain and when maxSectors is reached, so offsets may hold
// fewer sectors than asked for. On false it keeps those found before the break.
bool CompoundFile::chain(std::uint32_t start, std::size_t maxSectors, std::vector<std::size_t>& offsets) const
{
    std::uint32_t s = start;
    while (s < kEndOfChain && offsets.size() < maxSectors) {
        std::size_t off;
        if (offsets.size() > m_fat.size() || s >= m_fat.size() || !sectorAt(s, &off))
            return false;
        offsets.push_back(off);
        s = m_fat[s];
    }
    return true;
}

void CompoundFile::add(std::vector<Piece>& pieces, std::size_t fileOffset, std::size_t length)
{
    // Sectors that are neighbours in the file become one piece. Two 512-byte sectors at 1024 and
    // 1536 give one piece of 1024 bytes; a third at 4096 starts a new piece with streamPos 1024.
    // The fewer the pieces, the more records can be read in place.
    if (!pieces.empty() && pieces.back().fileOffset + pieces.back().length == fileOffset) {
        pieces.back().length += length;
        return;
    }
    const std::size_t pos = pieces.empty() ? 0 : pieces.back().streamPos + pieces.back().length;
    pieces.push_back({pos, fileOffset, length});
}

// Looks through all directory entries for a stream of this name and lists its stretches. On false,
// pieces may already hold the part found before a chain broke.
bool CompoundFile::locateStream(const char* name, std::vector<Piece>& pieces) const
{
    if (!m_ok)
        return false;
    const std::size_t nameLen = std::strlen(name);
    const std::size_t perSector = m_sectorSize / 128;
    for (std::size_t e = 0; e < m_directory.size() * perSector; ++e) {
        const unsigned char* entry = m_data + m_directory[e / perSector] + (e % perSector) * 128;
        // Type 2 is a stream. The name length is stored in bytes with its closing zero, so
        // "Workbook" has 2 * (8 + 1) = 18.
        if (entry[0x42] != 2 || u16(entry + 0x40) != 2 * (nameLen + 1))
            continue;
        bool same = true;
        // The names must agree exactly, upper and lower case included.
        for (std::size_t i = 0; i < nameLen && same; ++i)
            same = u16(entry + 2 * i) == std::uint8_t(name[i]);
        if (!same)
            continue;
        const std::size_t size = u32(entry + 0x78);
        if (size > m_size)
            return false;
        std::uint32_t s = u32(entry + 0x74);
        std::size_t have = 0;
        // From the cut-off size up, a stream has sectors of its own; a smaller one is kept in
        // 64-byte mini sectors inside the mini stream.
        if (size >= m_miniCutoff) {
            for (std::size_t hops = 0; have < size; ++hops) {
                std::size_t off;
                // The hop count ends a chain that visits more sectors than the FAT has entries,
                // which only a loop can do.
                if (s >= kEndOfChain || hops > m_fat.size() || s >= m_fat.size() || !sectorAt(s, &off))
                    return false;
                // The last sector counts only as far as the stream's size, so the pieces add up to
                // exactly that size.
                const std::size_t take = std::min<std::size_t>(m_sectorSize, size - have);
                add(pieces, off, take);
                have += take;
                s = m_fat[s];
            }
            return true;
        }
        for (std::size_t hops = 0; have < size; ++hops) {
            // The position in the mini stream is split into a sector and the rest: with 512-byte
            // sectors, mini sector 10 is at byte 640, so 128 bytes into the second sector. As 64
            // divides both sector sizes, a mini sector never crosses a sector's edge.
            const std::size_t inMini = std::size_t(s) * 64;
            if (s >= kEndOfChain || hops > m_miniFat.size() || s >= m_miniFat.size()
                || inMini / m_sectorSize >= m_miniStream.size())
                return false;
            const std::size_t take = std::min<std::size_t>(64, size - have);
            add(pieces, m_miniStream[inMini / m_sectorSize] + inMini % m_sectorSize, take);
            have += take;
            s = m_miniFat[s];
        }
        return true;
    }
    return false;
}

// Reads the workbook stream through its pieces; a record lying in one piece is
// read in place, one across pieces is gathered into a scratch buffer.
class StreamReader {
public:
    StreamReader(const unsigned char* file, std::vector<Piece> pieces) : m_file(file), m_pieces(std::move(pieces))
    {
        m_size = m_pieces.empty() ? 0 : m_pieces.back().streamPos + m_pieces.back().length;
    }
    std::size_t size() const { return m_size; }
    // Gives len bytes from stream position pos, or null when they pass the end or len is 0. A
    // result that had to be gathered lies in m_scratch and is overwritten by the next such call,
    // so callers take what they need from a record header before they ask for its body.
    const unsigned char* at(std::size_t pos, std::size_t len)
    {
        if (pos + len > m_size || len == 0)
            return nullptr;
        std::size_t i = find(pos);
        const Piece& p = m_pieces[i];
        if (pos + len <= p.streamPos + p.length)
            return m_file + p.fileOffset + (pos - p.streamPos);
        m_scratch.resize(len);
        std::size_t done = 0;
        while (done < len) {
            const Piece& q = m_pieces[i++];
            // For the first piece this is where pos falls inside it; for each later one it is 0,
            // as the pieces follow without gaps.
            const std::size_t from = pos + done - q.streamPos;
            const std::size_t take = std::min(len - done, q.length - from);
            std::memcpy(m_scratch.data() + done, m_file + q.fileOffset + from, take);
            done += take;
        }
        return m_scratch.data();
    }

private:
    // Gives the index of the piece that holds pos, which must be below m_size. Records are mostly
    // read in sequence, so the piece found last is tried before the binary search.
    std::size_t find(std::size_t pos)
    {
        if (m_last < m_pieces.size() && m_pieces[m_last].streamPos <= pos
            && pos < m_pieces[m_last].streamPos + m_pieces[m_last].length)
            return m_last;
        std::size_t lo = 0, hi = m_pieces.size();
        // Keeps to the rule that piece lo starts at or before pos and that hi is past the end or
        // starts after it; when they are neighbours, lo is the answer.
        while (hi - lo > 1) {
            const std::size_t mid = (lo + hi) / 2;
            (m_pieces[mid].streamPos <= pos ? lo : hi) = mid;
        }
        return m_last = lo;
    }
    const unsigned char* m_file;
    std::vector<Piece> m_pieces;
    std::size_t m_size = 0;
    std::size_t m_last = 0;
    std::vector<unsigned char> m_scratch;
};

void appendUtf8(std::string& out, std::uint32_t cp)
{
    // The number of bytes grows with the code point: U+20AC falls in the third branch and gives E2
    // 82 AC.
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
    // The record starts with a 16-bit character count, then the flags byte, then the characters. A
    // record too short for both fields counts as an empty, complete text.
    void begin(const unsigned char* rec, std::size_t len)
    {
        m_units.clear();
        m_left = 0;
        m_started = true;
        if (len < 3)
            return;
        m_left = u16(rec);
        take(rec + 2, len - 2);
    }
    void resume(const unsigned char* rec, std::size_t len)
    {
        if (m_left && len >= 1)
            take(rec, len);
    }
    // m_started tells an empty text, which is complete, from one whose STRING record never came.
    bool complete() const { return m_started && m_left == 0; }
    // The units are decoded only when all are gathered, so a surrogate pair split between two
    // records is still joined. D83D DE00 gives 10000 + F400 + 200 = 1F600 in hexadecimal. A
    // surrogate without its partner becomes the replacement character U+FFFD.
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
    void take(const unsigned char* rec, std::size_t len)
    {
        const bool wide = rec[0] & 1;
        std::size_t p = 1;
        // Stops at the count or at the last whole character in the record; m_left keeps what the
        // next CONTINUE record has to supply.
        while (m_left && p + (wide ? 2 : 1) <= len) {
            m_units.push_back(wide ? u16(rec + p) : rec[p]);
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

// Returns the cells in the order their records come in the stream. Columns from kColumns up are
// left out, and numbers are written with decimalSeparator.
std::vector<StoredCell> readFormulaCells(const std::string& path, const std::string& decimalSeparator)
{
    std::vector<StoredCell> cells;
    const MappedFile file(path);
    std::vector<Piece> pieces;
    if (!CompoundFile(file.data(), file.size()).locateStream("Workbook", pieces))
        return cells;
    StreamReader book(file.data(), std::move(pieces));

    // The first sheet's records start where the first sheet entry of the globals says.
    std::size_t pos = 0;
    std::uint32_t sheetAt = 0;
    bool found = false;
    while (!found) {
        const unsigned char* head = book.at(pos, 4);
        if (!head)
            return cells;
        const std::uint16_t type = u16(head), len = u16(head + 2);
        // The stream must open with a BOF record, and the globals end at EOF; without a sheet
        // entry before that there is nothing to read.
        if ((pos == 0 && type != kBof) || type == kEof)
            return cells;
        if (type == kBoundSheet && len >= 4) {
            const unsigned char* rec = book.at(pos + 4, 4);
            if (!rec)
                return cells;
            // The entry's first four bytes are the stream position of the sheet's BOF record,
            // which is checked below before the walk starts.
            sheetAt = u32(rec);
            found = true;
        }
        pos += 4 + len;
    }
    const unsigned char* bof = book.at(sheetAt, 4);
    if (!bof || u16(bof) != kBof)
        return cells;

    pos = sheetAt;
    StringResult pendingText;
    // -1 means that no cell is waiting for text; real rows are 0 to 65535.
    long pendingRow = -1;
    int pendingColumn = 0;
    // Adds the waiting cell if its text is whole, and drops it otherwise. Calling it with nothing
    // waiting does no harm.
    auto finishPending = [&] {
        if (pendingRow >= 0 && pendingText.complete())
            cells.push_back({unsigned(pendingRow), pendingColumn, pendingText.utf8()});
        pendingRow = -1;
    };
    std::uint16_t previous = 0;
    for (;;) {
        const unsigned char* head = book.at(pos, 4);
        if (!head)
            break;
        const std::uint16_t type = u16(head), len = u16(head + 2);
        pos += 4;
        // Only these bodies are fetched; other records are passed over by their length, which
        // spares gathering those that lie across pieces.
        const bool wanted = type == kFormula || type == kBoolErr || type == kString
                            || (type == kContinue && previous == kString);
        const unsigned char* rec = wanted && len ? book.at(pos, len) : nullptr;
        if (wanted && len && !rec)
            break;
        pos += len;
        if (type == kContinue && previous == kString) {
            pendingText.resume(rec, len);
            // previous stays kString here, so that any number of CONTINUE records can follow one
            // text.
            continue;
        }
        // Any other record means that the waiting text has ended. Finishing it here, before the
        // new record is handled, keeps the cells in stream order.
        if (type != kString && type != kSharedFormula && type != kArray && type != kTable)
            finishPending();
        previous = type;
        if (type == kEof)
            break;
        // The minimum lengths cover the last byte read below: 13 for a formula, 7 for an error
        // cell.
        if ((type == kFormula && len >= 14) || (type == kBoolErr && len >= 8)) {
            const unsigned row = u16(rec);
            const int column = u16(rec + 2);
            // No cell is waiting at this point, so a STRING record that belongs to a skipped
            // column is ignored as well.
            if (column >= kColumns)
                continue;
            if (type == kBoolErr) {
                // Byte 7 tells an error code from a truth value; only errors are collected from
                // these records.
                if (rec[7] == 1)
                    cells.push_back({row, column, errorText(rec[6])});
                continue;
            }
            // The result takes bytes 6 to 13. FFFF in the top two would make the double a NaN, so
            // that pattern can mark a result that is not a number, with its kind in byte 6 and its
            // value in byte 8.
            if (u16(rec + 12) != 0xFFFF) {
                double value;
                std::memcpy(&value, rec + 6, 8);
                cells.push_back({row, column, formatNumber(value, decimalSeparator)});
                continue;
            }
            switch (rec[6]) {
            case 0:   // text, in the STRING record that follows
                pendingRow = long(row);
                pendingColumn = column;
                // A fresh object clears m_started, so the text of an earlier cell cannot pass for
                // this one's.
                pendingText = StringResult();
                break;
            case 1:
                cells.push_back({row, column, rec[8] ? "1" : "0"});
                break;
            case 2:
                cells.push_back({row, column, errorText(rec[8])});
                break;
            default:
                cells.push_back({row, column, std::string()});
                break;
            }
        } else if (type == kString && pendingRow >= 0 && rec) {
            pendingText.begin(rec, len);
        }
    }
    // Needed when the stream stops without an EOF record; after EOF nothing is waiting any more.
    finishPending();
    return cells;
}

} // namespace xlsreader
