// The cells of a loop: 128 note rows of the same number of steps, row after row in one block, so
// that a loop's record in a song file (rows 0 to 127, each its cells in order) is read and written
// as one piece, and a loop costs one allocation, not 128. The row length is the block's and may be
// longer than the loop (a removed bar keeps its cells until the rows are next replaced).
//
// Threads: as the loop that holds the rows (core/Loop.h).
#pragma once

#include "core/Cell.h"
#include "platform/system/MemoryBlock.h"

#include <cstddef>
#include <span>
#include <utility>

class CNoteRows {
public:
    static constexpr int kRows = 128;

    // No rows at all: a loop that is about to be given its rows, or a spare that was given away.
    CNoteRows() = default;
    // Rows of nSteps empty cells; std::bad_alloc when the memory cannot be had.
    explicit CNoteRows(int nSteps) : CNoteRows(nSteps, CMemoryBlock::Content::Zeroed) {}
    // Rows of nSteps cells of any value, for a caller that writes every one of them at once.
    static CNoteRows ForOverwrite(int nSteps) {
        return CNoteRows(nSteps, CMemoryBlock::Content::Unset);
    }
    // A move leaves no rows behind.
    CNoteRows(CNoteRows&& other) noexcept { swap(other); }
    CNoteRows& operator=(CNoteRows&& other) noexcept {
        CNoteRows(std::move(other)).swap(*this);
        return *this;
    }

    std::span<CELL> operator[](int nRow) { return {Cells(nRow), m_nSteps}; }
    std::span<const CELL> operator[](int nRow) const { return {Cells(nRow), m_nSteps}; }
    // Every cell, row 0 first.
    std::span<CELL> AllCells() { return {Cells(0), m_nSteps * kRows}; }
    std::span<const CELL> AllCells() const { return {Cells(0), m_nSteps * kRows}; }
    // Steps in each row; 0 for no rows.
    int Steps() const { return static_cast<int>(m_nSteps); }
    bool IsEmpty() const { return m_nSteps == 0; }

    void swap(CNoteRows& other) noexcept {
        m_block.swap(other.m_block);
        std::swap(m_nSteps, other.m_nSteps);
    }

private:
    CNoteRows(int nSteps, CMemoryBlock::Content content)
        : m_block(sizeof(CELL) * kRows * static_cast<std::size_t>(nSteps), content),
          m_nSteps(static_cast<std::size_t>(nSteps)) {}
    CELL* Cells(int nRow) const {
        return static_cast<CELL*>(m_block.Data()) + static_cast<std::size_t>(nRow) * m_nSteps;
    }

    CMemoryBlock m_block;
    std::size_t m_nSteps = 0;
};
