/*
 * Turns rows stored bottom first into top-down rows in the caller's buffer. DecodeSkinRows settles
 * degenerate arguments and picks a decoder: plain rows are found by offset, while a run-length
 * stream is walked from its first byte, because a row's start depends on everything before it.
 * Either way each wanted row is written, with 0 where picture or source has nothing to give.
 */
#include "skin/SkinRows.h"

#include "skin/SkinFormat.h"

#include <cstring>

namespace {
// Destination row of picture row y, or -1 when that row is not wanted.
long DestRow(int y, int nFirstRow, int nRowsWanted) {
    // With 4 rows wanted from row 10, picture row 12 goes to destination row 2, and row 9 gives
    // -1.
    const long k = static_cast<long>(y) - nFirstRow;
    return k >= 0 && k < nRowsWanted ? k : -1;
}

long DecodePlain(std::uint8_t* pDest, const std::uint8_t* pSource, int nStride, int nRowsWanted,
                 int nFirstRow, int nHeight, std::size_t nSourceLength) {
    const std::size_t nRowBytes = static_cast<std::size_t>(nStride);
    bool bShort = false;
    for (int k = 0; k < nRowsWanted; ++k) {
        std::uint8_t* pRow = pDest + static_cast<std::size_t>(k) * nRowBytes;
        // Stored rows run bottom row first.
        const long nStored = static_cast<long>(nHeight) - 1 - nFirstRow - k;
        const std::size_t nOffset = static_cast<std::size_t>(nStored) * nRowBytes;
        if (nStored < 0 || nStored >= nHeight || nOffset + nRowBytes > nSourceLength) {
            std::memset(pRow, 0, nRowBytes);
            // A row outside the picture is zeroed too, but does not count as a short source.
            bShort = bShort || (nStored >= 0 && nStored < nHeight);
            continue;
        }
        std::memcpy(pRow, pSource + nOffset, nRowBytes);
    }
    const std::size_t nPicture = static_cast<std::size_t>(nHeight) * nRowBytes;
    // The whole picture must be there, even when the wanted rows were: 10 rows of 8 bytes need 80,
    // so a source of 72 gives -1.
    return bShort || nPicture > nSourceLength ? -1 : static_cast<long>(nPicture);
}

long DecodeRuns(std::uint8_t* pDest, const std::uint8_t* pSource, int nStride, int nRowsWanted,
                int nFirstRow, int nHeight, std::size_t nSourceLength) {
    // Wanted rows outside the picture get no byte from the stream.
    for (int k = 0; k < nRowsWanted; ++k) {
        const long y = static_cast<long>(nFirstRow) + k;
        if (y < 0 || y >= nHeight)
            std::memset(pDest + static_cast<long>(k) * nStride, 0,
                        static_cast<std::size_t>(nStride));
    }
    std::size_t p = 0;
    // r and v live outside the row loop because a run may cross from one row into the next.
    int r = 0; // run bytes still to come; -1 after a count of 0
    std::uint8_t v = 0;
    bool bShort = false;
    for (int y = nHeight - 1; y >= 0; --y) {
        const long nDestRow = DestRow(y, nFirstRow, nRowsWanted);
        std::uint8_t* pRow = nDestRow >= 0 ? pDest + nDestRow * nStride : nullptr;
        for (int j = 0; j < nStride; ++j) {
            if (r > 0) {
                --r;
            } else if (p < nSourceLength && pSource[p] != kSkinRunCode) {
                v = pSource[p];
                ++p;
            } else if (p + kSkinRunCodeLength <= nSourceLength) {
                // This pass writes the first byte of the run itself: FF 05 07 leaves r at 4 for
                // four more 7s. A count of 0 leaves -1, which the r > 0 test treats as finished,
                // so it gives one byte.
                r = pSource[p + 1] - 1;
                v = pSource[p + 2];
                p += kSkinRunCodeLength;
            } else {
                // The stream ended in the middle of the picture (or of a run code).
                bShort = true;
                p = nSourceLength;
                v = 0;
                r = 0;
            }
            // Unwanted rows are decoded all the same, to keep p and r in step; only the store is
            // skipped.
            if (pRow)
                pRow[j] = v;
        }
    }
    return bShort ? -1 : static_cast<long>(p);
}
} // namespace

long DecodeSkinRows(std::uint8_t* pDest, const std::uint8_t* pSource, int nStride, int nRowsWanted,
                    std::uint32_t dwCompression, int nFirstRow, int nHeight,
                    std::size_t nSourceLength) {
    if (!pDest || nStride <= 0 || nRowsWanted <= 0 || nHeight <= 0)
        return 0;
    // With a length of 0 both decoders zero the rows and return -1 without touching the null
    // pointer.
    if (!pSource)
        nSourceLength = 0;
    if (dwCompression == kSkinRunLength)
        return DecodeRuns(pDest, pSource, nStride, nRowsWanted, nFirstRow, nHeight, nSourceLength);
    return DecodePlain(pDest, pSource, nStride, nRowsWanted, nFirstRow, nHeight, nSourceLength);
}
