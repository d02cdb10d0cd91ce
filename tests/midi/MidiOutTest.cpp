/*
 * These tests pin down how an output port packs MIDI messages and when it lets them out. Packing
 * is checked on its own against literal words; the rest open ports by index over a virtual backend
 * that records what each device received. An index equal to the device count stands for no device
 * and is usable but silent, while a refused or out-of-range index is not usable.
 */
#include "midi/MidiOut.h"
#include "support/VirtualMidi.h"

#include <gtest/gtest.h>

namespace {

TEST(MidiOut, PacksMessagesAsShortMessages) {
    // Status is the low byte, then the data bytes: channel 10 gives 0x99, note 36 is 0x24,
    // velocity 96 is 0x60.
    EXPECT_EQ(CMidiOut::PackNoteOn(10, 36, 96), 0x602499u);
    EXPECT_EQ(CMidiOut::PackNoteOff(1, 60), 0x3C80u);
    EXPECT_EQ(CMidiOut::PackProgramChange(16, 5), 0x05CFu);
    EXPECT_EQ(CMidiOut::PackNoteOn(1, 60, 127), 0x7F3C90u);
    EXPECT_EQ(CMidiOut::PackNoteOn(1, 60, 254), 0x7F3C90u) << "a data byte never exceeds 127";
}

TEST(MidiOut, AnOpenPortSendsEverything) {
    CVirtualMidi midi(2);
    {
        CMidiOut out(1);
        EXPECT_TRUE(out.IsUsable());
        out.NoteOn(10, 36, 96);
        out.NoteOff(1, 60);
        out.ProgramChange(16, 5);
        out.Send(0x123456);
        EXPECT_EQ(midi.Messages(1), (std::vector<DWORD>{0x602499, 0x3C80, 0x05CF, 0x123456}));
        EXPECT_TRUE(midi->IsOpen(1, true));
    }
    // Leaving the block destroyed the port, which must release its device.
    EXPECT_FALSE(midi->IsOpen(1, true));
}

TEST(MidiOut, TheNonePortOpensAndSendsNothingButIsUsable) {
    CVirtualMidi midi(2);
    CMidiOut none(2);
    EXPECT_TRUE(none.IsUsable());
    none.NoteOn(1, 60, 64);
    none.Send(0x90);
    EXPECT_EQ(midi->OpenCount(0, true) + midi->OpenCount(1, true), 0);
    EXPECT_TRUE(midi.Messages(0).empty());
    EXPECT_TRUE(midi.Messages(1).empty());
}

TEST(MidiOut, AFailedOpenIsNotUsableAndDropsMessages) {
    CVirtualMidi midi(0);
    midi->AddOutput("Held elsewhere", true);
    CMidiOut refused(0);
    EXPECT_FALSE(refused.IsUsable());
    refused.NoteOn(1, 60, 64);
    EXPECT_TRUE(midi.Messages(0).empty());
    CMidiOut beyond(7);
    EXPECT_FALSE(beyond.IsUsable());
}

} // namespace
