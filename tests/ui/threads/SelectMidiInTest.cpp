// The main window's choice of input device: what it opens and releases, where its input goes,
// and how it reports a device it cannot have.
#include "midi/DeviceNames.h"
#include "platform/system/UiThreadWake.h"
#include "support/ManualTimers.h"
#include "support/MessageBoxScript.h"
#include "support/VirtualMidi.h"
#include "ui/MainWnd.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

namespace {

// Note-on, channel 1, note 0, velocity 64: with the settings of a first start, the control note
// that cues loop 0.
constexpr MidiMessage kFirstControlNote = MidiMessage::NoteOn(1, 0, 64);
constexpr const char* kInFailure =
    "Vortiplex could not obtain the desired MIDI input device.\n\nThis is normally because some "
    "other program is using it. You should quit the other program and try again, or change MIDI "
    "device.";

// The virtual backend with three input devices.
class MidiInFixture : public ::testing::Test {
protected:
    // How many of the backend's input devices are open now.
    static int OpenDevices(CVirtualMidiBackend& backend) {
        int n = 0;
        for (int i = 0; i < backend.InputCount(); ++i)
            n += backend.IsOpen(i, false) ? 1 : 0;
        return n;
    }

    CVirtualMidi m_midi{0, 3};
};

class SelectMidiInTest : public MidiInFixture {
protected:
    const CSequencer& Seq() const { return m_wnd.Sequencer(); }

    CMessageBoxScript m_boxes;
    CManualTimers m_timers;
    CMainWnd m_wnd;
};

TEST_F(SelectMidiInTest, ADeviceOrNoneIsSelectedWithoutAWord) {
    struct Case {
        int nDevice;
        int nOpen;
        const char* pszName; // kept for the settings: only a device that could be had has it
    };
    for (const Case& c :
         {Case{0, 1, "Virtual In 1"}, Case{2, 1, "Virtual In 3"}, Case{3, 0, kNoMidiDeviceItem}}) {
        EXPECT_TRUE(m_wnd.SelectMidiIn(c.nDevice)) << c.nDevice;
        EXPECT_EQ(Seq().InDevice(), c.nDevice);
        EXPECT_EQ(Seq().InDeviceName(), c.pszName);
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
        EXPECT_EQ(m_boxes.AskedBoxes()[0].kind, EBoxKind::Error);
        EXPECT_EQ(Seq().InDevice(), nNone);
        // The side is None, without a device; the one before it is closed.
        EXPECT_EQ(Seq().InDeviceName(), kNoMidiDeviceItem);
        EXPECT_EQ(OpenDevices(*m_midi), 0);
    }
}

TEST_F(SelectMidiInTest, SelectingTheOpenDeviceAgainClosesAndReopensIt) {
    ASSERT_TRUE(m_wnd.SelectMidiIn(1));
    ASSERT_TRUE(m_wnd.SelectMidiIn(1));
    EXPECT_EQ(m_midi->OpenCount(1, false), 2);
    EXPECT_TRUE(m_midi->IsOpen(1, false));
    // The new port is started and delivers to the engine, whose rules cue loop 0.
    ASSERT_TRUE(m_midi->Inject(1, kFirstControlNote));
    EXPECT_EQ(Seq().PlayingLoop(), &Seq().CurrentLoop());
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
