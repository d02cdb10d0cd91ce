/*
 * Turns palette indices and colours into the bytes of the program's resources. BuildSkinResource
 * lays the rows out as a bitmap stores them, writes the headers and the colour table, and appends
 * the rows in the form PackSkinRuns gives them, while BuildPaletteResource writes the colours
 * alone. Multi-byte numbers go out through Put16 and Put32, low byte first, so the result does not
 * depend on the byte order of the machine that builds it.
 */
#include "tools/SkinPacker.h"

#include "skin/SkinFormat.h"

#include <algorithm>

namespace {
constexpr std::uint16_t kBmpSignature = 0x4D42; // "BM"
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint16_t kBitCount = 8;
constexpr std::int32_t kPixelsPerMetre = 2834; // 72 dots per inch

void Put16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}
} // namespace

// A stretch of 300 sevens gives 255, 255, 7 and then 255, 45, 7; one of 256 gives a full run and a
// literal 7. A lone 255 has to become 255, 1, 255, or it would read as the start of a run. Empty
// input gives empty output.
Bytes PackSkinRuns(const Bytes& stored) {
    Bytes out;
    std::size_t i = 0;
    while (i < stored.size()) {
        const std::uint8_t v = stored[i];
        std::size_t nStretch = 1;
        while (i + nStretch < stored.size() && stored[i + nStretch] == v)
            ++nStretch;
        for (std::size_t nLeft = nStretch; nLeft > 0;) {
            const auto nPiece = std::min<std::size_t>(nLeft, kSkinMaxRun);
            if (nPiece >= 2 || v == kSkinRunCode) {
                out.push_back(kSkinRunCode);
                out.push_back(static_cast<std::uint8_t>(nPiece));
                out.push_back(v);
            } else {
                out.push_back(v);
            }
            nLeft -= nPiece;
        }
        i += nStretch;
    }
    return out;
}

Bytes BuildSkinResource(const Bytes& pixels, int nWidth, int nHeight,
                        const std::array<Rgb, 256>& palette) {
    const int nStride = SkinStride(nWidth);
    // Stored bottom row first, each row padded to the stride with zeros.
    Bytes stored;
    stored.reserve(static_cast<std::size_t>(nStride) * nHeight);
    for (int y = nHeight - 1; y >= 0; --y) {
        // Rows are copied without a check, so pixels must hold nWidth * nHeight bytes.
        const auto row = pixels.begin() + static_cast<std::ptrdiff_t>(y) * nWidth;
        stored.insert(stored.end(), row, row + nWidth);
        stored.insert(stored.end(), static_cast<std::size_t>(nStride - nWidth), 0);
    }
    const std::uint32_t nPlainSize = static_cast<std::uint32_t>(kSkinPixelOffset + stored.size());

    Bytes out;
    Put16(out, kBmpSignature);
    Put32(out, nPlainSize); // the size the file would have unpacked
    Put32(out, 0);
    Put32(out, static_cast<std::uint32_t>(kSkinPixelOffset));
    Put32(out, kInfoHeaderSize);
    Put32(out, static_cast<std::uint32_t>(nWidth));
    Put32(out, static_cast<std::uint32_t>(nHeight));
    Put16(out, 1);
    Put16(out, kBitCount);
    Put32(out, kSkinRunLength);
    Put32(out, 0);
    Put32(out, kPixelsPerMetre);
    Put32(out, kPixelsPerMetre);
    Put32(out, 0);
    Put32(out, 0);
    // A bitmap's colour table has blue first and a reserved zero last; the palette resource below
    // has red first.
    for (const Rgb& c : palette) {
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }
    // Padding is packed along with the pixels, so a run may carry on from one row into the next.
    const Bytes packed = PackSkinRuns(stored);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

Bytes BuildPaletteResource(const std::array<Rgb, 256>& palette) {
    Bytes out;
    Put16(out, kPaletteVersion);
    Put16(out, static_cast<std::uint16_t>(palette.size()));
    for (const Rgb& c : palette) {
        out.push_back(c.r);
        out.push_back(c.g);
        out.push_back(c.b);
        out.push_back(0);
    }
    out.resize(kPaletteResourceSize, 0);
    return out;
}
