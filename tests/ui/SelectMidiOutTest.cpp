// The main window's choice of output device: what it opens, stores and reports.
#include "core/Loop.h"
#include "midi/MidiOut.h"
#include "support/MessageBoxScript.h"
#include "support/VirtualMidi.h"
#include "ui/MainWnd.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kOutFailure =
    "Vortiplex could not obtain the desired MIDI output device.\n\nThis is normally because some "
    "other program is using it. You should quit the other program and try again, or change MIDI "
    "device.";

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
