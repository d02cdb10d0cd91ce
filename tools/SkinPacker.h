// Writing the skin and palette resources: BMP images with 8-bit pixels packed by the run-length
// rule (compression 99), and the palette's LOGPALETTE image.
#pragma once

#include "tools/Rgb.h"

#include <array>
#include <cstdint>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// The packing rule, applied to the stored bytes as one sequence: each maximal stretch of equal
// bytes is cut from its start into pieces of 255 and a shorter last piece; a piece of two or
// more bytes, or of the value 255, becomes a run (0xFF, count, value), any other single byte a
// literal.
Bytes PackSkinRuns(const Bytes& stored);

// A whole skin resource from its pixels (one palette index each, top row first).
Bytes BuildSkinResource(const Bytes& pixels, int nWidth, int nHeight,
                        const std::array<Rgb, 256>& palette);

// The "GlobalPalette" resource: version 0x300, 256 entries of red, green, blue, 0, and 4 bytes
// that nothing reads.
Bytes BuildPaletteResource(const std::array<Rgb, 256>& palette);
