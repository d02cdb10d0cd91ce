// The main window's choice of input device: what it opens and releases, and how it reports a
// device it cannot have.
#include "midi/MidiIn.h"
#include "support/MessageBoxScript.h"
#include "support/MidiInFixture.h"
#include "ui/MainWnd.h"

#include <gtest/gtest.h>

namespace {

constexpr DWORD kNoteOnC4 = 0x403C90; // note-on, channel 1, note 60, velocity 64
constexpr const char* kInFailure =
    "Vortiplex could not obtain the desired MIDI input device.\n\nThis is normally because some "
    "other program is using it. You should quit the other program and try again, or change MIDI "
    "device.";

class SelectMidiInTest : public MidiInFixture {
protected:
    CMessageBoxScript m_boxes;
    CMainWnd m_wnd;
};

TEST_F(SelectMidiInTest, ADeviceOrNoneIsSelectedWithoutAWord) {
    struct Case {
        int nDevice;
        int nOpen;
    };
    for (const Case& c : {Case{0, 1}, Case{2, 1}, Case{3, 0}}) {
        EXPECT_TRUE(m_wnd.SelectMidiIn(c.nDevice)) << c.nDevice;
        EXPECT_EQ(m_wnd.m_nInDevice, c.nDevice);
        ASSERT_NE(m_wnd.m_pMidiIn, nullptr);
        EXPECT_TRUE(m_wnd.m_pMidiIn->IsUsable());
        EXPECT_EQ(OpenDevices(*m_midi), c.nOpen) << "the previous device was not released";
    }
    EXPECT_TRUE(m_boxes.AskedBoxes().empty());
}

TEST_F(SelectMidiInTest, AFailureIsReportedAndLeavesTheNoneIndex) {
    const int nHeld = m_midi->AddInput("Held", true);
    m_midi->SetRefuseStart(1, true);
    const int nNone = m_midi->InputCount();
    for (int nDevice : {nHeld, 1}) {
        m_boxes.Clear();
        ASSERT_TRUE(m_wnd.SelectMidiIn(0));
        EXPECT_FALSE(m_wnd.SelectMidiIn(nDevice)) << nDevice;
        ASSERT_EQ(m_boxes.AskedBoxes().size(), 1u) << nDevice;
        EXPECT_EQ(m_boxes.AskedBoxes()[0].text, kInFailure);
        EXPECT_EQ(m_boxes.AskedBoxes()[0].nType, MB_ICONERROR);
        EXPECT_EQ(m_wnd.m_nInDevice, nNone);
        // The failed port stays, without a device; the one before it is closed.
        ASSERT_NE(m_wnd.m_pMidiIn, nullptr);
        EXPECT_FALSE(m_wnd.m_pMidiIn->IsUsable());
        EXPECT_EQ(OpenDevices(*m_midi), 0);
    }
}

TEST_F(SelectMidiInTest, SelectingTheOpenDeviceAgainClosesAndReopensIt) {
    ASSERT_TRUE(m_wnd.SelectMidiIn(1));
    ASSERT_TRUE(m_wnd.SelectMidiIn(1));
    EXPECT_EQ(m_midi->OpenCount(1, false), 2);
    EXPECT_TRUE(m_midi->IsOpen(1, false));
    // The new port is started and delivers with its own handle.
    ASSERT_TRUE(m_midi->Inject(1, kNoteOnC4));
    ASSERT_TRUE(m_window.PumpUntil(1));
    EXPECT_EQ(m_window.ReceivedMessages()[0].wParam,
              reinterpret_cast<WPARAM>(m_wnd.m_pMidiIn->Handle()));
}

// A main window of the test's own, made and dropped inside the test.
class MainWndMidiInTest : public MidiInFixture {};

TEST_F(MainWndMidiInTest, TheMainWindowClosesItsInputPortWhenItGoes) {
    {
        CMainWnd wnd;
        ASSERT_TRUE(wnd.SelectMidiIn(0));
        ASSERT_TRUE(m_midi->IsOpen(0, false));
    }
    EXPECT_FALSE(m_midi->IsOpen(0, false));
}

} // namespace
