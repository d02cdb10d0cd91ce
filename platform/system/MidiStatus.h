// The status bytes of MIDI messages, and how a channel message's status is made: its kind in the
// high four bits, its channel (0 to 15) in the low four. Any thread.
#pragma once

#include <cstdint>

namespace MidiStatus {

// A byte below this is a data byte (0 to 127), not the start of a message.
constexpr std::uint8_t kFirstStatus = 0x80;

// Channel messages, channel 0.
constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kKeyPressure = 0xA0;
constexpr std::uint8_t kControlChange = 0xB0;
constexpr std::uint8_t kProgramChange = 0xC0;
constexpr std::uint8_t kChannelPressure = 0xD0;
constexpr std::uint8_t kPitchBend = 0xE0;
constexpr std::uint8_t kKindMask = 0xF0;
constexpr std::uint8_t kChannelMask = 0x0F;

// System messages: from here on a status carries no channel, its low bits are part of what it is.
constexpr std::uint8_t kFirstSystem = 0xF0;
// System exclusive: any number of data bytes from its start to its end, no short message.
constexpr std::uint8_t kSysexStart = 0xF0;
constexpr std::uint8_t kTimeCodeQuarterFrame = 0xF1;
constexpr std::uint8_t kSongPosition = 0xF2;
constexpr std::uint8_t kSongSelect = 0xF3;
constexpr std::uint8_t kSysexEnd = 0xF7;
// Clock, start, continue, stop, active sensing, reset: one byte each, and up to dozens a second.
constexpr std::uint8_t kFirstRealTime = 0xF8;
// The MIDI clock: 24 clocks a beat, and the start, continue and stop of what follows them.
constexpr std::uint8_t kClock = 0xF8;
constexpr std::uint8_t kStart = 0xFA;
constexpr std::uint8_t kContinue = 0xFB;
constexpr std::uint8_t kStop = 0xFC;

// The status of a channel message of the kind on the channel, 1 to 16.
constexpr int OnChannel(std::uint8_t kind, int nChannel) {
    return kind + nChannel - 1;
}

} // namespace MidiStatus
