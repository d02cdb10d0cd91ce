#include "midi/MidiOut.h"
#include "core/Loop.h"
#include "platform/windowing/MessageBox.h"
#include "support/VirtualMidi.h"
#include "ui/MainWnd.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kOutFailure =
    "Vortiplex could not obtain the desired MIDI output device.\n\nThis is normally because some "
    "other program is using it. You should quit the other program and try again, or change MIDI "
    "device.";

TEST(MidiOut, PacksMessagesAsShortMessages) {
    EXPECT_EQ(CMidiOut::PackNoteOn(10, 36, 96), 0x602499u);
    EXPECT_EQ(CMidiOut::PackNoteOff(1, 60), 0x3C80u);
    EXPECT_EQ(CMidiOut::PackProgramChange(16, 5), 0x05CFu);
    EXPECT_EQ(CMidiOut::PackNoteOn(1, 60, 127), 0x7F3C90u);
    EXPECT_EQ(CMidiOut::PackNoteOn(1, 60, 254), 0x7F3C90u) << "a data byte never exceeds 127";
}

TEST(MidiOut, AnOpenPortSendsEverythingAndHoldsTheTimerResolution) {
    CVirtualMidi midi(2);
    const int nBefore = TimerResolutionRequests();
    {
        CMidiOut out(1);
        EXPECT_TRUE(out.IsUsable());
        EXPECT_EQ(TimerResolutionRequests(), nBefore + 1);
        out.NoteOn(10, 36, 96);
        out.NoteOff(1, 60);
        out.ProgramChange(16, 5);
        out.Send(0x123456);
        EXPECT_EQ(midi.Messages(1), (std::vector<DWORD>{0x602499, 0x3C80, 0x05CF, 0x123456}));
        EXPECT_TRUE(midi->IsOpen(1, true));
    }
    EXPECT_FALSE(midi->IsOpen(1, true));
    EXPECT_EQ(TimerResolutionRequests(), nBefore);
}

TEST(MidiOut, TheNonePortOpensAndSendsNothingButIsUsable) {
    CVirtualMidi midi(2);
    const int nBefore = TimerResolutionRequests();
    CMidiOut none(2);
    EXPECT_TRUE(none.IsUsable());
    EXPECT_EQ(TimerResolutionRequests(), nBefore);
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

class SelectMidiOut : public ::testing::Test {
protected:
    CVirtualMidi m_midi{0};
    CMessageBoxScript m_boxes;
    void TearDown() override { CLoop::StopPlaying(); }
};

TEST_F(SelectMidiOut, ARefusedDeviceIsReportedAndNoneIsStored) {
    m_midi->AddOutput("Free");
    m_midi->AddOutput("Held elsewhere", true);
    CMainWnd wnd;
    m_boxes.Answer(IDOK);
    EXPECT_FALSE(wnd.SelectMidiOut(1));
    EXPECT_EQ(wnd.m_nOutDevice, 2);
    ASSERT_EQ(m_boxes.AskedBoxes().size(), 1u);
    EXPECT_EQ(m_boxes.AskedBoxes()[0].text, kOutFailure);
    EXPECT_EQ(m_boxes.AskedBoxes()[0].nType, MB_ICONERROR);
    ASSERT_NE(wnd.m_pMidiOut.get(), nullptr);
    EXPECT_FALSE(wnd.m_pMidiOut->IsUsable());
}

TEST_F(SelectMidiOut, SelectingTheOpenDeviceClosesAndReopensItAndStopsPlayback) {
    m_midi->AddOutput("Synth");
    CMainWnd wnd;
    ASSERT_TRUE(wnd.SelectMidiOut(0));
    CLoop loop;
    loop.Play(wnd.m_pMidiOut.get(), 120);
    EXPECT_TRUE(wnd.SelectMidiOut(0));
    EXPECT_EQ(CLoop::PlayingLoop(), nullptr);
    EXPECT_EQ(m_midi->OpenCount(0, true), 2);
    EXPECT_TRUE(m_midi->IsOpen(0, true));
    EXPECT_TRUE(wnd.SelectMidiOut(1)); // None
    EXPECT_FALSE(m_midi->IsOpen(0, true));
    EXPECT_TRUE(m_boxes.AskedBoxes().empty());
}

} // namespace
