// Unpacking a skin's pixel data into top-down rows. No Qt here: the model's tests use it without
// a display. Any thread: it holds no state.
#pragma once

#include <cstdint>

#include <cstddef>

// Writes picture rows nFirstRow to nFirstRow + nRowsWanted - 1 (row 0 is the top row) into
// pDest, nStride bytes each: destination row k receives picture row nFirstRow + k. The source
// holds nHeight stored rows, bottom row first, plainly or (dwCompression 99) in the run-length
// code, decoded from its start whatever rows are wanted; a run reaching past the picture's last
// byte is cut off there.
//
// Whatever the stream holds, nothing is read past nSourceLength bytes of pSource and nothing is
// written outside nRowsWanted x nStride bytes of pDest. Returns the number of source bytes the
// picture took, or -1 when the source ended first (the bytes it could not give are 0).
long DecodeSkinRows(std::uint8_t* pDest, const std::uint8_t* pSource, int nStride, int nRowsWanted,
                    std::uint32_t dwCompression, int nFirstRow, int nHeight,
                    std::size_t nSourceLength);
