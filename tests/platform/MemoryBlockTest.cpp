// Blocks for cells: zeroed whatever their size (heap or pages of their own), writable to the last
// byte, and handed on whole by a move.
#include "platform/system/MemoryBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

TEST(MemoryBlock, ZeroedBlocksOfEverySizeReadAsZeroAndTakeWritesToTheirLastByte) {
    // Either side of the size from which a block is mapped.
    for (const std::size_t nBytes : {std::size_t{1}, std::size_t{4096}, std::size_t{131071},
                                     std::size_t{131072}, std::size_t{(1 << 20) + 3}}) {
        SCOPED_TRACE(nBytes);
        // A block given back first, so that a new one may reuse its memory.
        {
            CMemoryBlock used(nBytes, CMemoryBlock::Content::Unset);
            std::memset(used.Data(), 0x5A, nBytes);
        }
        CMemoryBlock block(nBytes, CMemoryBlock::Content::Zeroed);
        const auto* pBytes = static_cast<const unsigned char*>(block.Data());
        ASSERT_TRUE(std::all_of(pBytes, pBytes + nBytes, [](unsigned char b) { return b == 0; }));
        std::memset(block.Data(), 0xFF, nBytes);
        EXPECT_EQ(pBytes[nBytes - 1], 0xFF);
    }
}

TEST(MemoryBlock, AMoveHandsOnTheMemoryAndLeavesNone) {
    CMemoryBlock block(std::size_t{256} << 10, CMemoryBlock::Content::Zeroed);
    void* pData = block.Data();
    const bool bMapped = block.IsMapped();
    CMemoryBlock other(std::move(block));
    EXPECT_EQ(other.Data(), pData);
    EXPECT_EQ(other.IsMapped(), bMapped);
    EXPECT_EQ(block.Data(), nullptr); // NOLINT(bugprone-use-after-move): moved-from is empty
    CMemoryBlock small(16, CMemoryBlock::Content::Zeroed);
    small = std::move(other);
    EXPECT_EQ(small.Data(), pData);
}

} // namespace
