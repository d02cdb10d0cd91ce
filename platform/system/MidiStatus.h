// The status bytes of MIDI messages, and how a channel message's status is made: its kind in the
// high four bits, its channel (0 to 15) in the low four. Any thread.
#pragma once

#include "platform/system/WinTypes.h"

namespace MidiStatus {

// A byte below this is a data byte (0 to 127), not the start of a message.
constexpr BYTE kFirstStatus = 0x80;

// Channel messages, channel 0.
constexpr BYTE kNoteOff = 0x80;
constexpr BYTE kNoteOn = 0x90;
constexpr BYTE kKeyPressure = 0xA0;
constexpr BYTE kControlChange = 0xB0;
constexpr BYTE kProgramChange = 0xC0;
constexpr BYTE kChannelPressure = 0xD0;
constexpr BYTE kPitchBend = 0xE0;
constexpr BYTE kKindMask = 0xF0;
constexpr BYTE kChannelMask = 0x0F;

// System messages: from here on a status carries no channel, its low bits are part of what it is.
constexpr BYTE kFirstSystem = 0xF0;
// System exclusive: any number of data bytes from its start to its end, no short message.
constexpr BYTE kSysexStart = 0xF0;
constexpr BYTE kTimeCodeQuarterFrame = 0xF1;
constexpr BYTE kSongPosition = 0xF2;
constexpr BYTE kSongSelect = 0xF3;
constexpr BYTE kSysexEnd = 0xF7;
// Clock, start, continue, stop, active sensing, reset: one byte each, and up to dozens a second.
constexpr BYTE kFirstRealTime = 0xF8;
// The MIDI clock: 24 clocks a beat, and the start, continue and stop of what follows them.
constexpr BYTE kClock = 0xF8;
constexpr BYTE kStart = 0xFA;
constexpr BYTE kContinue = 0xFB;
constexpr BYTE kStop = 0xFC;

// The status of a channel message of the kind on the channel, 1 to 16.
constexpr int OnChannel(BYTE kind, int nChannel) {
    return kind + nChannel - 1;
}

} // namespace MidiStatus
