// A short MIDI message: a status byte and up to two data bytes, as a device sends and receives
// it. Only the bytes its status gives it (Length) count: the others are 0 in every message made
// here or received, so two messages compare equal exactly when a device would hear the same.
// A TimedMidiMessage adds the time it belongs at, on a clock its holder names.
//
// Any thread: plain values.
#pragma once

#include "platform/system/ClockTime.h"
#include "platform/system/MidiStatus.h"

#include <array>
#include <cstddef>
#include <cstdint>

struct MidiMessage {
    static constexpr std::size_t kMaxBytes = 3;
    static constexpr std::uint8_t kDataMask = 0x7F;

    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;

    // Channel messages on a channel of 1 to 16, with data bytes of 0 to 127.
    static constexpr MidiMessage ChannelMessage(std::uint8_t kind, int nChannel, int nData1,
                                                int nData2 = 0) {
        MidiMessage message{static_cast<std::uint8_t>(MidiStatus::OnChannel(kind, nChannel)),
                            static_cast<std::uint8_t>(nData1 & kDataMask),
                            static_cast<std::uint8_t>(nData2 & kDataMask)};
        return message.Trimmed();
    }
    // A song file may hold velocities up to 254, but a data byte above 127 reads as a status
    // byte to the receiver and corrupts the stream: the loudest a note is sent is 127.
    static constexpr MidiMessage NoteOn(int nChannel, int nNote, int nVelocity) {
        return ChannelMessage(MidiStatus::kNoteOn, nChannel, nNote,
                              nVelocity < kDataMask ? nVelocity : kDataMask);
    }
    static constexpr MidiMessage NoteOff(int nChannel, int nNote) {
        return ChannelMessage(MidiStatus::kNoteOff, nChannel, nNote);
    }
    static constexpr MidiMessage ProgramChange(int nChannel, int nProgram) {
        return ChannelMessage(MidiStatus::kProgramChange, nChannel, nProgram);
    }
    static constexpr MidiMessage ControlChange(int nChannel, int nController, int nValue) {
        return ChannelMessage(MidiStatus::kControlChange, nChannel, nController, nValue);
    }
    // A message of its status byte alone: the clock's real-time bytes, a tune request.
    static constexpr MidiMessage Status(std::uint8_t status) { return MidiMessage{status}; }

    // Bytes in a message with this status; 0 for a data byte, which starts none. Every backend
    // sends a message at its own length, so that no receiver's stream gets a byte too many or
    // too few.
    static constexpr std::size_t LengthOf(std::uint8_t status) {
        using namespace MidiStatus;
        if (status < kFirstStatus)
            return 0;
        if (status < kProgramChange || (status >= kPitchBend && status < kFirstSystem) ||
            status == kSongPosition)
            return 3;
        if (status < kPitchBend || status == kTimeCodeQuarterFrame || status == kSongSelect)
            return 2;
        return 1;
    }
    constexpr std::size_t Length() const { return LengthOf(status); }
    // The kind of a channel message, its status less the channel.
    constexpr std::uint8_t Kind() const { return status & MidiStatus::kKindMask; }
    // The channel of a channel message, 1 to 16.
    constexpr int Channel() const { return (status & MidiStatus::kChannelMask) + 1; }
    // System messages carry no channel: their low bits are part of what they are.
    constexpr bool IsSystem() const { return status >= MidiStatus::kFirstSystem; }
    constexpr bool IsRealTime() const { return status >= MidiStatus::kFirstRealTime; }
    constexpr bool IsNoteOn() const { return !IsSystem() && Kind() == MidiStatus::kNoteOn; }
    constexpr bool IsNoteOff() const { return !IsSystem() && Kind() == MidiStatus::kNoteOff; }
    // The bytes in the order they go out; Length() of them count.
    constexpr std::array<std::uint8_t, kMaxBytes> Bytes() const { return {status, data1, data2}; }
    // The same message with the bytes beyond its length cleared.
    constexpr MidiMessage Trimmed() const {
        const std::size_t nLength = Length();
        return {status, nLength > 1 ? data1 : std::uint8_t{0},
                nLength > 2 ? data2 : std::uint8_t{0}};
    }
    // The message on another channel, all else as it was.
    constexpr MidiMessage MovedToChannel(int nChannel) const {
        return {static_cast<std::uint8_t>(MidiStatus::OnChannel(Kind(), nChannel)), data1, data2};
    }

    // The three bytes in one number, the status lowest: a compact form for a record of messages
    // and for a test's table of them.
    constexpr std::uint32_t Packed() const {
        return status | static_cast<std::uint32_t>(data1) << kBitsPerByte |
               static_cast<std::uint32_t>(data2) << (2 * kBitsPerByte);
    }
    static constexpr MidiMessage FromPacked(std::uint32_t nPacked) {
        constexpr std::uint32_t kByte = 0xFF;
        return {static_cast<std::uint8_t>(nPacked & kByte),
                static_cast<std::uint8_t>((nPacked >> kBitsPerByte) & kByte),
                static_cast<std::uint8_t>((nPacked >> (2 * kBitsPerByte)) & kByte)};
    }

    friend constexpr bool operator==(const MidiMessage&, const MidiMessage&) = default;

private:
    static constexpr int kBitsPerByte = 8;
};

// A message with the time it belongs at: its frame on an audio clock, its nanosecond on a
// deadline clock, or whatever clock its holder says.
struct TimedMidiMessage {
    ClockTime nTime = 0;
    MidiMessage message{};
};
