// The skin resource layout: a BMP file image with 8-bit pixels and a 256-entry colour table,
// whose pixel data is normally packed with our run-length code (compression 99). Offsets are in
// bytes from the start of the resource; all integers are little-endian. No Qt here.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t kSkinOffBitsOffset = 10;
constexpr std::size_t kSkinWidthOffset = 18;
constexpr std::size_t kSkinHeightOffset = 22;
constexpr std::size_t kSkinCompressionOffset = 30;
constexpr std::size_t kSkinColourTableOffset = 54;
constexpr std::size_t kSkinColourTableSize = 1024; // 256 entries of blue, green, red, 0
// Where the pixel data of every shipped skin starts: the file and info headers and the table.
constexpr std::size_t kSkinPixelOffset = kSkinColourTableOffset + kSkinColourTableSize;

// biCompression of run-length pixel data; any other value means plain rows.
constexpr std::uint32_t kSkinRunLength = 99;
// Starts a run: 0xFF, count (1 to 255; 0 counts as 1), value.
constexpr std::uint8_t kSkinRunCode = 0xFF;
constexpr int kSkinRunCodeLength = 3;
constexpr int kSkinMaxRun = 255;

// The palette resource: version, count, 256 entries of red, green, blue, flags, and 4 bytes more.
constexpr std::uint16_t kPaletteVersion = 0x300;
constexpr int kPaletteEntries = 256;
constexpr std::size_t kPaletteResourceSize = 1032;

// Bytes per stored row: the width rounded up to a multiple of 4.
constexpr int SkinStride(int nWidth) {
    return (nWidth + 3) / 4 * 4;
}
