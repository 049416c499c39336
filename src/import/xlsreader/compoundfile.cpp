/*
 * Reads the container's tables once, in the constructor, and afterwards copies single streams out
 * on request. The tables are loaded in a fixed order, because each is found through an earlier
 * one: header, FAT, directory, mini FAT, mini stream. sectorAt turns one sector number into a file
 * offset, chain does so for a linked run of sectors, and readStream joins the pieces of one
 * stream. The object keeps the caller's pointer to the file bytes and no copy, so those bytes must
 * outlive it.
 */
#include "compoundfile.h"
#include "bytes.h"
#include "readerror.h"
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace xlsreader {
namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;

[[noreturn]] void damaged(const std::string& what)
{
    throw ReadError(Damaged, "the workbook is damaged: " + what);
}

} // namespace

CompoundFile::CompoundFile(const unsigned char* data, std::size_t size) : m_data(data), m_size(size)
{
    // With the size tested first, the signature and all header fields can be read without further
    // checks: the last one used, the 109th FAT entry, ends at 76 + 109 * 4 = 512.
    if (m_size < 512 || std::memcmp(m_data, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0)
        throw ReadError(NotBiff8, "not an Excel 97-2003 workbook");
    const std::uint16_t shift = u16(m_data + 0x1E);
    // A shift of 9 gives sectors of 512 bytes, 12 gives 4096. The second field must be 6 because
    // readStream relies on mini sectors of 2^6 = 64 bytes.
    if ((shift != 9 && shift != 12) || u16(m_data + 0x20) != 6)
        damaged("its compound-document header gives an invalid sector size");
    m_sectorSize = 1u << shift;
    m_miniCutoff = u32(m_data + 0x38);
    const std::size_t perSector = m_sectorSize / 4;
    const std::size_t sectorsInFile = m_size / m_sectorSize;

    // The sectors of the FAT: 109 in the header, the rest in the DIFAT chain.
    std::vector<std::uint32_t> fatSectors;
    const std::uint32_t fatCount = u32(m_data + 0x2C);
    // Each FAT sector fills a sector of the file, so the file's size limits the count, and with it
    // the memory the lists below can take.
    if (fatCount > sectorsInFile)
        damaged("its compound-document header declares more FAT sectors than the file holds");
    for (std::size_t i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(u32(m_data + 0x4C + 4 * i));
    std::uint32_t difat = u32(m_data + 0x44);
    for (std::size_t hops = 0; fatSectors.size() < fatCount && difat < kEndOfChain; ++hops) {
        std::size_t off;
        if (hops > sectorsInFile || !sectorAt(difat, &off))
            damaged("its DIFAT chain leaves the file at sector " + std::to_string(difat));
        // The last number of a DIFAT sector is the link to the next one, so a 512-byte sector
        // lists 127 FAT sectors, not 128.
        for (std::size_t i = 0; i + 1 < perSector && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(u32(m_data + off + 4 * i));
        difat = u32(m_data + off + 4 * (perSector - 1));
    }
    if (fatSectors.size() < fatCount)
        damaged("its DIFAT chain ends before every FAT sector is listed");
    m_fat.reserve(fatSectors.size() * perSector);
    for (std::uint32_t s : fatSectors) {
        std::size_t off;
        if (!sectorAt(s, &off))
            damaged("its FAT sector " + std::to_string(s) + " lies outside the file");
        // m_fat[s] is the number of the sector that follows s. The table must be complete before
        // chain is first called.
        for (std::size_t i = 0; i < perSector; ++i)
            m_fat.push_back(u32(m_data + off + 4 * i));
    }
    if (!chain(u32(m_data + 0x30), sectorsInFile, m_directory) || m_directory.empty())
        damaged("its directory's sector chain leaves the file");

    std::vector<std::size_t> miniFat;
    if (u32(m_data + 0x3C) < kEndOfChain && !chain(u32(m_data + 0x3C), sectorsInFile, miniFat))
        damaged("its mini FAT's sector chain leaves the file");
    for (std::size_t off : miniFat)
        for (std::size_t i = 0; i < perSector; ++i)
            m_miniFat.push_back(u32(m_data + off + 4 * i));
    // The root entry (the first) holds the mini stream.
    const unsigned char* root = m_data + m_directory[0];
    if (root[0x42] == 5) {
        m_miniStreamSize = u32(root + 0x78);
        // The size is rounded up to whole sectors: 1000 bytes in 512-byte sectors give (1000 +
        // 511) / 512 = 2.
        if (m_miniStreamSize > m_size
            || !chain(u32(root + 0x74), (m_miniStreamSize + m_sectorSize - 1) / m_sectorSize, m_miniStream))
            damaged("its mini stream's sector chain leaves the file");
    }
}

bool CompoundFile::sectorAt(std::uint32_t s, std::size_t* offset) const
{
    // The header takes the place of one sector, hence the + 1: with 512-byte sectors, sector 2
    // starts at byte 1536. The sum is done in 64 bits so that a large sector number cannot wrap
    // round.
    const std::uint64_t off = (std::uint64_t(s) + 1) * m_sectorSize;
    if (s >= kEndOfChain || off + m_sectorSize > m_size)
        return false;
    *offset = std::size_t(off);
    return true;
}

bool CompoundFile::chain(std::uint32_t start, std::size_t maxSectors, std::vector<std::size_t>& offsets) const
{
    std::uint32_t s = start;
    while (s < kEndOfChain && offsets.size() < maxSectors) {
        std::size_t off;
        // No chain without a loop is longer than the FAT, so the first test stops one that runs in
        // a circle.
        if (offsets.size() > m_fat.size() || s >= m_fat.size() || !sectorAt(s, &off))
            return false;
        offsets.push_back(off);
        s = m_fat[s];
    }
    // Also reached when the chain ends before maxSectors, so a caller that needs a certain length
    // must check offsets itself.
    return true;
}

bool CompoundFile::readStream(const char* name, std::vector<unsigned char>& out) const
{
    const std::size_t nameLen = std::strlen(name);
    const std::size_t perSector = m_sectorSize / 128;
    for (std::size_t e = 0; e < m_directory.size() * perSector; ++e) {
        const unsigned char* entry = m_data + m_directory[e / perSector] + (e % perSector) * 128;
        // Type 2 is a stream. The stored name length is in bytes and counts the closing zero: 18
        // for an eight-letter name.
        if (entry[0x42] != 2 || u16(entry + 0x40) != 2 * (nameLen + 1))
            continue;
        bool same = true;
        for (std::size_t i = 0; i < nameLen && same; ++i) {
            const std::uint16_t c = u16(entry + 2 * i);
            same = c < 0x80 && std::tolower(c) == std::tolower(static_cast<unsigned char>(name[i]));
        }
        if (!same)
            continue;
        const std::size_t size = u32(entry + 0x78);
        // Tested before reserve, so a false size cannot ask for more memory than the file's own
        // length.
        if (size > m_size)
            damaged(std::string("its ") + name + " stream claims to be larger than the file");
        out.clear();
        out.reserve(size);
        std::uint32_t s = u32(entry + 0x74);
        // Streams below the cut-off lie in the mini stream: with a cut-off of 4096, one of 4095
        // bytes is read by the second loop.
        if (size >= m_miniCutoff) {
            for (std::size_t hops = 0; out.size() < size; ++hops) {
                std::size_t off;
                if (hops > m_fat.size() || s >= m_fat.size() || !sectorAt(s, &off))
                    damaged(std::string("the sector chain of its ") + name + " stream breaks at sector "
                            + std::to_string(s));
                const std::size_t take = std::min<std::size_t>(m_sectorSize, size - out.size());
                out.insert(out.end(), m_data + off, m_data + off + take);
                s = m_fat[s];
            }
            return true;
        }
        for (std::size_t hops = 0; out.size() < size; ++hops) {
            // With 512-byte sectors, mini sector 9 starts at byte 576 of the mini stream: 64 bytes
            // into its second sector.
            const std::uint64_t inMini = std::uint64_t(s) * 64;
            const std::size_t take = std::min<std::size_t>(64, size - out.size());
            if (hops > m_miniFat.size() || s >= m_miniFat.size() || inMini + take > m_miniStreamSize
                || inMini / m_sectorSize >= m_miniStream.size())
                damaged(std::string("the mini-sector chain of its ") + name + " stream breaks at mini sector "
                        + std::to_string(s));
            const unsigned char* p = m_data + m_miniStream[inMini / m_sectorSize] + inMini % m_sectorSize;
            out.insert(out.end(), p, p + take);
            s = m_miniFat[s];
        }
        return true;
    }
    return false;
}

} // namespace xlsreader
