// A block of memory that its owner fills whole as soon as it is made, as a loader fills the rows
// of a loop. A large block is pages of its own, mapped with every page already present: pages
// first touched one by one by the writes that fill them cost a fault each, which for a large
// song takes longer than reading it (a 67 MB song: 16,000 faults, 60 % of the load). A small
// block comes from the heap, and so does every block under AddressSanitizer, which guards heap
// blocks only.
//
// Threads: any; one object is used by one thread at a time.
#pragma once

#include <cstddef>
#include <utility>

class CMemoryBlock {
public:
    // What a new block holds: zero bytes, or anything, for an owner that writes every byte first.
    enum class Content { Zeroed, Unset };

    // No memory.
    CMemoryBlock() = default;
    // nBytes of memory, or std::bad_alloc.
    CMemoryBlock(std::size_t nBytes, Content content);
    ~CMemoryBlock();
    CMemoryBlock(const CMemoryBlock&) = delete;
    CMemoryBlock& operator=(const CMemoryBlock&) = delete;
    CMemoryBlock(CMemoryBlock&& other) noexcept { swap(other); }
    CMemoryBlock& operator=(CMemoryBlock&& other) noexcept {
        CMemoryBlock(std::move(other)).swap(*this);
        return *this;
    }
    void swap(CMemoryBlock& other) noexcept {
        std::swap(m_pData, other.m_pData);
        std::swap(m_nMapped, other.m_nMapped);
    }

    void* Data() const { return m_pData; }
    // Whether the block is pages of its own rather than heap memory.
    bool IsMapped() const { return m_nMapped != 0; }

private:
    void* m_pData = nullptr;
    std::size_t m_nMapped = 0; // bytes of the mapping; 0 for heap memory
};
