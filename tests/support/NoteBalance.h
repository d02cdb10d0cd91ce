// What a receiver makes of the notes it was sent: whether every note switched on was switched off
// again by the end. A note struck again while it sounds is one note to the receiver, which the
// next note-off of its pitch ends.
#pragma once

#include "platform/system/WinTypes.h"

#include <algorithm>
#include <array>
#include <vector>

inline bool EveryNoteIsReleased(const std::vector<DWORD>& messages) {
    constexpr DWORD kKindMask = 0xF0;
    constexpr DWORD kNoteOn = 0x90;
    constexpr DWORD kNoteOff = 0x80;
    constexpr int kMidiNotes = 128;
    std::array<bool, kMidiNotes> sounding{};
    for (DWORD dwMsg : messages) {
        const int nNote = static_cast<int>((dwMsg >> 8) & 0x7F);
        if ((dwMsg & kKindMask) == kNoteOn)
            sounding[nNote] = true;
        else if ((dwMsg & kKindMask) == kNoteOff)
            sounding[nNote] = false;
    }
    return std::none_of(sounding.begin(), sounding.end(), [](bool b) { return b; });
}
