// The fields of a short MIDI message as an input device delivers it in a DWORD: the status byte
// lowest, then the first and the second data byte. Any thread.
#pragma once

#include "platform/system/MidiStatus.h"
#include "platform/system/WinTypes.h"

namespace ShortMessage {

using MidiStatus::kChannelMask;
using MidiStatus::kChannelPressure;
using MidiStatus::kKindMask;
using MidiStatus::kNoteOn;
using MidiStatus::kProgramChange;

constexpr DWORD kStatusMask = 0xFF;
// A short message is at most three bytes; anything above them is not part of it.
constexpr DWORD kMessageMask = 0xFFFFFF;
constexpr DWORD kSecondDataByteMask = 0xFF0000;
constexpr int kDataBits = 8;
constexpr DWORD kDataMask = 0x7F;

constexpr DWORD Status(DWORD dwMsg) {
    return dwMsg & kStatusMask;
}
// The kind of a channel message: its status less the channel.
constexpr DWORD Kind(DWORD dwMsg) {
    return dwMsg & kKindMask;
}
// The channel of a channel message, 1 to 16.
constexpr int Channel(DWORD dwMsg) {
    return static_cast<int>(dwMsg & kChannelMask) + 1;
}
constexpr bool IsSystem(DWORD dwMsg) {
    return Status(dwMsg) >= MidiStatus::kFirstSystem;
}
constexpr int DataByte1(DWORD dwMsg) {
    return static_cast<int>((dwMsg >> kDataBits) & kDataMask);
}
constexpr int DataByte2(DWORD dwMsg) {
    return static_cast<int>((dwMsg >> (2 * kDataBits)) & kDataMask);
}
// A note-on on the channel (1 to 16), whatever its velocity.
constexpr bool IsNoteOnOn(DWORD dwMsg, int nChannel) {
    return !IsSystem(dwMsg) && Kind(dwMsg) == kNoteOn && Channel(dwMsg) == nChannel;
}

} // namespace ShortMessage
