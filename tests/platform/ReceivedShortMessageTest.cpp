// What every backend hands its input sink, from the bytes it received: channel and common
// messages of their own bytes, and nothing for sysex, time code, real-time bytes, stray data or a
// message cut short or carrying a status where a data byte belongs; the clock's real-time bytes,
// which only an engine that follows the clock takes. Beside them, the lengths and bytes that the
// backends send by.
#include "platform/system/MidiBackend.h"
#include "support/system/MidiMessageText.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace {

struct ReceivedCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::optional<std::uint32_t> expected; // packed
};

TEST(ReceivedShortMessage, ChannelAndCommonMessagesArePackedAndTheRestDropped) {
    const ReceivedCase cases[] = {
        {"note-on", {0x90, 60, 64}, 0x403C90},
        {"note-off", {0x80, 60, 0}, 0x003C80},
        {"note-on on channel 2", {0x91, 61, 127}, 0x7F3D91},
        {"volume", {0xB0, 7, 100}, 0x6407B0},
        {"pitch bend", {0xE0, 0, 64}, 0x4000E0},
        {"program change", {0xC5, 3}, 0x03C5},
        {"channel pressure", {0xD0, 0x40}, 0x40D0},
        {"program change with a byte to spare, which is not part of it", {0xC0, 3, 0x55}, 0x03C0},
        {"a fourth byte, not packed", {0x90, 60, 64, 0x12}, 0x403C90},
        {"song position", {0xF2, 1, 2}, 0x0201F2},
        {"song select", {0xF3, 3}, 0x03F3},
        {"time code quarter frame, a hundred a second and nothing to the program",
         {0xF1, 0x21},
         std::nullopt},
        {"tune request", {0xF6}, 0xF6},
        {"nothing", {}, std::nullopt},
        {"clock", {0xF8}, std::nullopt},
        {"start", {0xFA}, std::nullopt},
        {"stop", {0xFC}, std::nullopt},
        {"active sensing", {0xFE}, std::nullopt},
        {"reset", {0xFF}, std::nullopt},
        {"identity request", {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}, std::nullopt},
        {"sysex start alone", {0xF0}, std::nullopt},
        {"sysex end alone", {0xF7}, std::nullopt},
        {"stray data byte", {0x3C}, std::nullopt},
        {"stray data bytes", {0x3C, 0x40, 0x00}, std::nullopt},
        {"note-on cut short", {0x90, 60}, std::nullopt},
        {"program change cut short", {0xC0}, std::nullopt},
        {"song position cut short", {0xF2, 1}, std::nullopt},
        {"note-on with a clock for its velocity", {0x92, 0x23, 0xF8}, std::nullopt},
        {"note-on with a clock for its note", {0x92, 0xF8, 0x7F}, std::nullopt},
        {"note-off with a note-on for its note", {0x80, 0x90, 0x40}, std::nullopt},
        {"volume with a reset for its value", {0xB0, 7, 0xFF}, std::nullopt},
        {"pitch bend with a status for both bytes", {0xE0, 0x80, 0x80}, std::nullopt},
        {"program change with a status for its program", {0xC0, 0xFE}, std::nullopt},
        {"song position with a status for its high byte", {0xF2, 1, 0xF7}, std::nullopt},
        {"song select with a status for its song", {0xF3, 0x90}, std::nullopt},
    };
    for (const ReceivedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<MidiMessage> received = ReceivedShortMessage(c.bytes);
        EXPECT_EQ(received.has_value(), c.expected.has_value());
        if (received && c.expected) {
            EXPECT_EQ(*received, Packed(*c.expected));
        }
        // What is refused as malformed is refused for that alone.
        EXPECT_EQ(IsMalformedShortMessage(c.bytes),
                  !c.bytes.empty() && IsReceivedStatus(c.bytes[0]) && !c.expected);
    }
}

TEST(ReceivedClockMessage, TheClockItsStartContinueAndStopAndNothingElse) {
    const ReceivedCase cases[] = {
        {"clock", {0xF8}, 0xF8},
        {"start", {0xFA}, 0xFA},
        {"continue", {0xFB}, 0xFB},
        {"stop", {0xFC}, 0xFC},
        {"nothing", {}, std::nullopt},
        {"tick (undefined)", {0xF9}, std::nullopt},
        {"active sensing", {0xFE}, std::nullopt},
        {"reset", {0xFF}, std::nullopt},
        {"song position, a short message", {0xF2, 1, 2}, std::nullopt},
        {"note-on", {0x90, 60, 64}, std::nullopt},
        {"clock with a byte after it", {0xF8, 0x3C}, std::nullopt},
    };
    for (const ReceivedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<MidiMessage> received = ReceivedClockMessage(c.bytes);
        EXPECT_EQ(received.has_value(), c.expected.has_value());
        if (received && c.expected) {
            EXPECT_EQ(*received, Packed(*c.expected));
        }
    }
}

TEST(MidiMessageLength, EachStatusHasItsLengthAndADataByteNone) {
    const std::pair<std::uint8_t, std::size_t> cases[] = {
        {0x00, 0}, {0x7F, 0}, {0x80, 3}, {0x9F, 3}, {0xA0, 3}, {0xBF, 3}, {0xC0, 2},
        {0xCF, 2}, {0xD0, 2}, {0xDF, 2}, {0xE0, 3}, {0xEF, 3}, {0xF0, 1}, {0xF1, 2},
        {0xF2, 3}, {0xF3, 2}, {0xF6, 1}, {0xF7, 1}, {0xF8, 1}, {0xFE, 1}, {0xFF, 1},
    };
    for (const auto& [status, nLength] : cases)
        EXPECT_EQ(MidiMessage::LengthOf(status), nLength) << std::hex << int{status};
}

// The message's bytes go out status first; a message made here or received carries nothing
// beyond its length, so that two messages a device hears alike compare equal.
TEST(MidiMessageBytes, StatusFirstAndNothingBeyondItsLength) {
    using Bytes = std::array<std::uint8_t, MidiMessage::kMaxBytes>;
    EXPECT_EQ(MidiMessage::NoteOn(1, 60, 64).Bytes(), (Bytes{0x90, 0x3C, 0x40}));
    EXPECT_EQ(MidiMessage::ProgramChange(16, 5).Bytes(), (Bytes{0xCF, 0x05, 0x00}));
    EXPECT_EQ((MidiMessage{0xC0, 3, 0x55}).Trimmed(), MidiMessage::ProgramChange(1, 3));
    EXPECT_EQ(MidiMessage::NoteOn(1, 60, 64).Packed(), 0x403C90u);
    EXPECT_EQ(MidiMessage::FromPacked(0x403C90), MidiMessage::NoteOn(1, 60, 64));
    EXPECT_EQ((MidiMessage{0xC1, 5, 0}).MovedToChannel(10), MidiMessage::ProgramChange(10, 5));
}

} // namespace
