// Song file bytes built by hand, independently of the writer, so that the tests check the layout
// itself: a 15-byte magic, tempo, channel, program, loop count, then per loop its bar count and
// 128 rows of bars x 32 cells, each cell its length byte then its velocity byte.
#pragma once

#include "support/TempDir.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

constexpr std::size_t kHeaderBytes = 31;
constexpr std::size_t kMagicBytes = 15;
constexpr std::size_t kTempoOffset = 15;
constexpr std::size_t kLoopCountOffset = 27;
constexpr std::size_t kBytesPerBar = 128 * 32 * 2;

struct SongCell {
    int nRow;
    int nStep;
    int nLength;
    int nVelocity;
};

struct SongLoop {
    int nBars;
    std::vector<SongCell> cells;
};

inline void PutInt32(Bytes& bytes, std::size_t nOffset, std::int32_t n) {
    const auto u = static_cast<std::uint32_t>(n);
    for (int i = 0; i < 4; ++i)
        bytes[nOffset + i] = static_cast<std::uint8_t>(u >> (8 * i));
}

inline std::size_t RecordBytes(int nBars) {
    return 4 + kBytesPerBar * nBars;
}

inline Bytes SongBytes(int nTempo, int nChannel, int nProgram, const std::vector<SongLoop>& loops) {
    std::size_t nSize = kHeaderBytes;
    for (const auto& loop : loops)
        nSize += RecordBytes(loop.nBars);
    Bytes bytes(nSize, 0);
    std::memcpy(bytes.data(), "Brannisar 1.0-", kMagicBytes); // the zero byte comes with it
    PutInt32(bytes, kTempoOffset, nTempo);
    PutInt32(bytes, kTempoOffset + 4, nChannel);
    PutInt32(bytes, kTempoOffset + 8, nProgram);
    PutInt32(bytes, kLoopCountOffset, static_cast<std::int32_t>(loops.size()));
    std::size_t nRecord = kHeaderBytes;
    for (const auto& loop : loops) {
        PutInt32(bytes, nRecord, loop.nBars);
        const std::size_t nRowBytes = kBytesPerBar / 128 * loop.nBars;
        for (const auto& cell : loop.cells) {
            const std::size_t nAt = nRecord + 4 + cell.nRow * nRowBytes + cell.nStep * 2;
            bytes[nAt] = static_cast<std::uint8_t>(cell.nLength);
            bytes[nAt + 1] = static_cast<std::uint8_t>(cell.nVelocity);
        }
        nRecord += RecordBytes(loop.nBars);
    }
    return bytes;
}
