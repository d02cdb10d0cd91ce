/*
 * Sends messages through a CMidiOut and reads them back from the CVirtualMidi under it, which each
 * test that opens a port constructs first, so that it outlives the port. An index below the device
 * count opens that device, the count itself gives a usable port that sends nothing, and -1 or an
 * index well past the count fails.
 */
#include "midi/MidiOut.h"
#include "support/VirtualMidi.h"

#include <gtest/gtest.h>

namespace {

TEST(MidiOut, MakesMessagesOfTheirOwnLengthWithDataBytesOfSevenBits) {
    // The status's low four bits hold the channel less one: channel 10 gives 0x99.
    EXPECT_EQ(MidiMessage::NoteOn(10, 36, 96), (MidiMessage{0x99, 36, 96}));
    EXPECT_EQ(MidiMessage::NoteOff(1, 60), (MidiMessage{0x80, 60, 0}));
    EXPECT_EQ(MidiMessage::ProgramChange(16, 5), (MidiMessage{0xCF, 5, 0}));
    EXPECT_EQ(MidiMessage::ProgramChange(16, 5).Length(), 2u);
    EXPECT_EQ(MidiMessage::NoteOn(1, 60, 127), (MidiMessage{0x90, 60, 127}));
    // The velocity is clamped, not masked: 254 & 0x7F would give 126.
    EXPECT_EQ(MidiMessage::NoteOn(1, 60, 254), (MidiMessage{0x90, 60, 127}))
        << "a data byte never exceeds 127";
}

TEST(MidiOut, AnOpenPortSendsEverything) {
    CVirtualMidi midi(2);
    {
        CMidiOut out(1);
        EXPECT_TRUE(out.IsUsable());
        EXPECT_EQ(out.OpenResult(), OutputOpen::Opened);
        out.NoteOn(10, 36, 96);
        out.NoteOff(1, 60);
        out.ProgramChange(16, 5);
        out.Send(MidiMessage{0xB3, 7, 100});
        // Packed takes the status from the lowest byte: 0x602499 is 0x99, 0x24 (36), 0x60 (96).
        EXPECT_EQ(midi.Messages(1), (std::vector<MidiMessage>{Packed(0x602499), Packed(0x3C80),
                                                              Packed(0x05CF), Packed(0x6407B3)}));
        EXPECT_TRUE(midi->IsOpen(1, true));
    }
    EXPECT_FALSE(midi->IsOpen(1, true));
}

TEST(MidiOut, TheNonePortOpensAndSendsNothingButIsUsable) {
    CVirtualMidi midi(2);
    CMidiOut none(2);
    EXPECT_TRUE(none.IsUsable());
    none.NoteOn(1, 60, 64);
    none.Send(MidiMessage::Status(0xF8));
    EXPECT_EQ(midi->OpenCount(0, true) + midi->OpenCount(1, true), 0);
    EXPECT_TRUE(midi.Messages(0).empty());
    EXPECT_TRUE(midi.Messages(1).empty());
}

TEST(MidiOut, AFailedOpenIsNotUsableSaysWhyAndDropsMessages) {
    CVirtualMidi midi(0);
    // With this device added, index 0 is a real one and no longer the none port.
    midi->AddOutput("Held elsewhere", true);
    CMidiOut refused(0);
    EXPECT_FALSE(refused.IsUsable());
    EXPECT_EQ(refused.OpenResult(), OutputOpen::Refused);
    refused.NoteOn(1, 60, 64);
    EXPECT_TRUE(midi.Messages(0).empty());
    for (int nBeyond : {-1, 7}) {
        CMidiOut beyond(nBeyond);
        EXPECT_FALSE(beyond.IsUsable()) << nBeyond;
        EXPECT_EQ(beyond.OpenResult(), OutputOpen::NoSuchDevice) << nBeyond;
    }
}

} // namespace
