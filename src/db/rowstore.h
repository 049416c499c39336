#pragma once
// Storage of a data set's rows: the UTF-8 bytes of every cell in one arena and,
// per row, the positions where its cells start. Both grow in blocks that never
// move once full. Past the first small block, blocks are 2 MB and asked of the
// system as huge pages: filling 4 KB pages one fault at a time cost more than
// reading the rows from the database did (measured on the index's 180,000 rows).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qm::rowstore {

using Offset = std::uint32_t;

// Memory for the storage: small blocks from the heap, large ones mapped in 2 MB
// aligned runs advised as huge pages where the system has them.
class Block {
public:
    static constexpr std::size_t kLarge = std::size_t(2) << 20;

    Block() = default;
    explicit Block(std::size_t bytes);
    ~Block();
    Block(Block&& other) noexcept;
    Block& operator=(Block&& other) noexcept;
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    char* data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    void release();
    char* m_data = nullptr;
    std::size_t m_size = 0;
    bool m_mapped = false;
};

// Bytes addressed by a 32-bit position. Position p lies in the 2 MB block p >> kShift;
// a run of bytes larger than that gets one block spanning several positions' blocks,
// so any run handed out is contiguous in memory. The first block starts small and
// is enlarged (moved) once; positions stay valid when it moves.
class Arena {
public:
    static constexpr int kShift = 21;
    static constexpr std::size_t kBlock = std::size_t(1) << kShift;
    static constexpr std::size_t kFirst = std::size_t(64) << 10;

    const char* at(Offset p) const { return m_base[p >> kShift] + (p & (kBlock - 1)); }
    Offset end() const { return m_end; }

    // Makes room for n more bytes right after the run [from, end()), moving that run
    // to a new block when the current one is full. Returns how far the run moved.
    Offset reserve(std::size_t n, Offset from) { return m_end + n <= m_limit ? 0 : grow(n, from); }
    // Appends n bytes; room must have been reserved.
    void put(const char* src, std::size_t n)
    {
        if (n) {
            std::memcpy(m_base[m_end >> kShift] + (m_end & (kBlock - 1)), src, n);
            m_end += Offset(n);
        }
    }
    std::size_t bytes() const;
    void clear();

private:
    Offset grow(std::size_t n, Offset from);
    std::vector<char*> m_base; // per 2 MB of positions: where they start in memory
    std::vector<Block> m_blocks;
    Offset m_end = 0;
    Offset m_limit = 0; // end of the current block's memory, as a position
};

// A growing array of offsets: chunks of 2 MB, the first starting small.
class OffsetTable {
public:
    static constexpr int kShift = 19;
    static constexpr std::size_t kChunk = std::size_t(1) << kShift; // entries
    static constexpr std::size_t kFirst = std::size_t(16) << 10;

    Offset operator[](std::size_t i) const { return m_chunks[i >> kShift][i & (kChunk - 1)]; }
    Offset& operator[](std::size_t i) { return m_chunks[i >> kShift][i & (kChunk - 1)]; }
    std::size_t size() const { return m_size; }
    void push_back(Offset v)
    {
        if (m_size == m_capacity)
            grow();
        (*this)[m_size++] = v;
    }
    std::size_t bytes() const;
    void clear();

private:
    void grow();
    std::vector<Offset*> m_chunks;
    std::vector<Block> m_blocks;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

} // namespace qm::rowstore
