/*
 * Supplies the raw memory behind a record set's text and offsets. A Block owns one run of bytes,
 * taken from mmap or malloc. Arena lays blocks end to end in one range of 32-bit positions, with a
 * base pointer per kBlock stretch, and OffsetTable does the same with chunks of entries. Both
 * start small, swap that first block once for a full-sized one, then only append, so a raw pointer
 * into the small block dies when it is swapped.
 */
#include "rowstore.h"
#include <cstdlib>
#include <new>
#include <stdexcept>
#ifdef __linux__
#include <sys/mman.h>
#endif

namespace qm::rowstore {

namespace {

// Multiples stay as they are and 0 stays 0: with to = 4, 5 gives 8 / 4 * 4 = 8.
std::size_t roundUp(std::size_t n, std::size_t to)
{
    return (n + to - 1) / to * to;
}

} // namespace

Block::Block(std::size_t bytes)
{
#ifdef __linux__
    if (bytes >= kLarge) {
        // Over-map by one block to cut out a 2 MB aligned run: huge pages need the alignment.
        const std::size_t size = roundUp(bytes, kLarge);
        void* map = mmap(nullptr, size + kLarge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED)
            throw std::bad_alloc();
        char* raw = static_cast<char*>(map);
        char* aligned = reinterpret_cast<char*>(roundUp(reinterpret_cast<std::uintptr_t>(raw), kLarge));
        if (aligned > raw)
            munmap(raw, std::size_t(aligned - raw));
        // Head and tail together make up the extra kLarge: a head of 0.5 MB leaves a tail of 1.5
        // MB, and an already aligned map has no head and a full 2 MB tail.
        const std::size_t tail = std::size_t(raw + size + kLarge - (aligned + size));
        if (tail)
            munmap(aligned + size, tail);
        madvise(aligned, size, MADV_HUGEPAGE); // a hint: without huge pages the run still works
        m_data = aligned;
        // The rounded size, not the requested one: release() must unmap the whole run.
        m_size = size;
        m_mapped = true;
        return;
    }
#endif
    m_data = static_cast<char*>(std::malloc(bytes));
    if (!m_data)
        throw std::bad_alloc();
    m_size = bytes;
}

Block::~Block()
{
    release();
}

Block::Block(Block&& other) noexcept : m_data(other.m_data), m_size(other.m_size), m_mapped(other.m_mapped)
{
    // A null m_data makes the source's release() a no-op, so the run is freed once.
    other.m_data = nullptr;
    other.m_size = 0;
}

Block& Block::operator=(Block&& other) noexcept
{
    if (this != &other) {
        release();
        m_data = other.m_data;
        m_size = other.m_size;
        m_mapped = other.m_mapped;
        other.m_data = nullptr;
        other.m_size = 0;
    }
    return *this;
}

void Block::release()
{
    if (!m_data)
        return;
#ifdef __linux__
    if (m_mapped) {
        munmap(m_data, m_size);
        m_data = nullptr;
        return;
    }
#endif
    std::free(m_data);
    m_data = nullptr;
}

// Makes room for n more bytes, keeping those between from and m_end in one piece with them.
// Returns the shift to add to positions at or after from, or 0 when nothing moved.
Offset Arena::grow(std::size_t n, Offset from)
{
    if (m_blocks.empty()) {
        Block b(n <= kFirst ? kFirst : roundUp(n, kBlock));
        for (std::size_t i = 0; i < roundUp(b.size(), kBlock) / kBlock; ++i)
            m_base.push_back(b.data() + i * kBlock);
        m_limit = Offset(b.size());
        m_blocks.push_back(std::move(b));
        return 0;
    }
    if (m_blocks.size() == 1 && m_blocks[0].size() < kBlock && m_end + n <= kBlock) {
        // The first block grows in place of itself; positions do not change.
        Block b(kBlock);
        std::memcpy(b.data(), m_blocks[0].data(), m_end);
        m_base[0] = b.data();
        m_blocks[0] = std::move(b);
        m_limit = Offset(kBlock);
        return 0;
    }
    const std::size_t keep = m_end - from;
    // Starting on a kBlock boundary keeps position / kBlock the index into m_base, even after a
    // small first block.
    const std::size_t start = roundUp(m_limit, kBlock);
    const std::size_t size = roundUp(keep + n, kBlock);
    if (start + size > std::size_t(UINT32_MAX))
        throw std::length_error("more than 4 GB of text in one record set");
    Block b(size);
    if (keep)
        std::memcpy(b.data(), at(from), keep);
    for (std::size_t i = 0; i < size / kBlock; ++i)
        m_base.push_back(b.data() + i * kBlock);
    m_blocks.push_back(std::move(b));
    m_end = Offset(start + keep);
    m_limit = Offset(start + size);
    // With from = 900 and m_end = 1000, 100 bytes are copied, and old position 950 becomes start +
    // 50.
    return Offset(start - from);
}

std::size_t Arena::bytes() const
{
    std::size_t total = m_base.capacity() * sizeof(char*) + m_blocks.capacity() * sizeof(Block);
    for (const Block& b : m_blocks)
        total += b.size();
    return total;
}

void Arena::clear()
{
    // Swapping with a temporary also gives back the capacity, which clear() would keep.
    std::vector<char*>().swap(m_base);
    std::vector<Block>().swap(m_blocks);
    m_end = m_limit = 0;
}

void OffsetTable::grow()
{
    if (m_blocks.empty()) {
        m_blocks.emplace_back(kFirst * sizeof(Offset));
        m_chunks.push_back(reinterpret_cast<Offset*>(m_blocks.back().data()));
        m_capacity = kFirst;
        return;
    }
    // True only while the small first block is the sole one; entries keep their indexes.
    if (m_capacity < kChunk) {
        Block b(kChunk * sizeof(Offset));
        std::memcpy(b.data(), m_blocks[0].data(), m_size * sizeof(Offset));
        m_chunks[0] = reinterpret_cast<Offset*>(b.data());
        m_blocks[0] = std::move(b);
        m_capacity = kChunk;
        return;
    }
    m_blocks.emplace_back(kChunk * sizeof(Offset));
    m_chunks.push_back(reinterpret_cast<Offset*>(m_blocks.back().data()));
    m_capacity += kChunk;
}

std::size_t OffsetTable::bytes() const
{
    std::size_t total = m_chunks.capacity() * sizeof(Offset*) + m_blocks.capacity() * sizeof(Block);
    for (const Block& b : m_blocks)
        total += b.size();
    return total;
}

void OffsetTable::clear()
{
    std::vector<Offset*>().swap(m_chunks);
    std::vector<Block>().swap(m_blocks);
    m_size = m_capacity = 0;
}

} // namespace qm::rowstore
