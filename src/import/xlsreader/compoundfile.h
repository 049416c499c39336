#pragma once
// The compound document around a workbook: header, FAT, directory and mini
// stream, enough to gather one stream's bytes. Every read is bounds-checked and
// every chain is followed at most once per sector, so a damaged file ends in a
// ReadError, never in a loop or a read outside the file.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace xlsreader {

class CompoundFile {
public:
    // Throws ReadError when the data is no compound document or its header or
    // tables are damaged.
    CompoundFile(const unsigned char* data, std::size_t size);
    // The bytes of the stream called name (compared without regard to case);
    // false when there is none. Throws ReadError when its sector chain is damaged.
    bool readStream(const char* name, std::vector<unsigned char>& out) const;

private:
    bool sectorAt(std::uint32_t s, std::size_t* offset) const;
    // The file offsets of a FAT chain's sectors; false when it leaves the file or the FAT.
    bool chain(std::uint32_t start, std::size_t maxSectors, std::vector<std::size_t>& offsets) const;

    const unsigned char* m_data;
    std::size_t m_size;
    std::uint32_t m_sectorSize = 512;
    std::uint32_t m_miniCutoff = 4096;
    std::vector<std::uint32_t> m_fat;
    std::vector<std::uint32_t> m_miniFat;
    std::vector<std::size_t> m_directory;  // file offsets of the directory's sectors
    std::vector<std::size_t> m_miniStream; // file offsets of the mini stream's sectors
    std::size_t m_miniStreamSize = 0;
};

} // namespace xlsreader
