// A cell of a loop: low byte the length in steps of the note that starts here, high byte its
// velocity. Length 0 with velocity 0 is empty; length 0 with velocity 1 to 254 a note-on without
// length; length 0 with velocity 255 a note-off.
#pragma once

#include <cstdint>

using CELL = std::uint16_t;

constexpr int CellLength(CELL cell) {
    return cell & 0xFF;
}
constexpr int CellVelocity(CELL cell) {
    return cell >> 8;
}
constexpr CELL MakeCell(int nLength, int nVelocity) {
    return static_cast<CELL>((nLength & 0xFF) | ((nVelocity & 0xFF) << 8));
}
constexpr int kNoteOffVelocity = 255;
