// The program's start and end: the application object, the main window, the settings kept
// across runs and the devices opened at start.
#include "core/Loop.h"
#include "midi/MidiOut.h"
#include "platform/windowing/FrameWnd.h"
#include "platform/windowing/WinApp.h"
#include "support/DialogScript.h"
#include "support/MessageBoxScript.h"
#include "support/ProfileSandbox.h"
#include "support/RunningProgram.h"
#include "support/VirtualMidi.h"
#include "ui/MainWnd.h"
#include "ui/SequencerApp.h"

#include "platform/windowing/UiThread.h"
#include "support/HoldKey.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace {

constexpr const char* kOutFailure =
    "Vortiplex could not obtain the desired MIDI output device.\n\nThis is normally because some "
    "other program is using it. You should quit the other program and try again, or change MIDI "
    "device.";

class Startup : public ::testing::Test {
protected:
    void SetUp() override { EnsureQtApplication(); }

    // One run of the program up to its main window; the welcome dialog is answered with OK.
    CMainWnd* Start() {
        m_program.emplace();
        return m_program->Wnd();
    }
    // Closes the window as the close box does, and ends the run.
    void Close() { m_program.reset(); }

    CProfileSandbox m_settings;
    CVirtualMidi m_midi{2, 1};
    CMessageBoxScript m_boxes;
    std::optional<CRunningProgram> m_program;
};

TEST_F(Startup, EmptySettingsGiveTheDefaultsAndA512By350Window) {
    CMainWnd* pWnd = Start();
    ASSERT_NE(pWnd, nullptr);
    const CSequencer& seq = pWnd->Sequencer();
    EXPECT_EQ(seq.OutChannel(), 1);
    EXPECT_EQ(seq.InChannel(), 1);
    EXPECT_EQ(seq.OutDevice(), 0);
    EXPECT_EQ(seq.InDevice(), 0);
    EXPECT_EQ(seq.Tempo(), 120);
    EXPECT_EQ(seq.Program(), 0);
    EXPECT_EQ(seq.StartNote(), 0);
    EXPECT_FALSE(seq.Echo());
    EXPECT_FALSE(seq.SendClock());
    EXPECT_FALSE(seq.FollowClock());
    EXPECT_EQ(seq.JackTransport(), TransportMode::Off);
    EXPECT_EQ(pWnd->GetTimerElapse(kFollowedTempoTimerId), 0u);
    ASSERT_EQ(seq.Bank().Count(), 1);
    EXPECT_EQ(seq.Bank().CurrentIndex(), 0);
    EXPECT_EQ(seq.CurrentLoop().Bars(), 1);
    EXPECT_EQ(pWnd->m_nVelocityButton, 5);
    EXPECT_EQ(pWnd->m_wndNotes.m_nNewVelocity, 72);
    // The clipboard is there from the start, a loop of its own with one empty bar.
    EXPECT_NE(&seq.Bank().ClipLoop(), &seq.CurrentLoop());
    EXPECT_EQ(seq.Bank().ClipLoop().Bars(), 1);
    EXPECT_TRUE(m_midi->IsOpen(0, true));
    EXPECT_TRUE(m_midi->IsOpen(0, false));
    EXPECT_TRUE(m_boxes.AskedBoxes().empty());

    RECT rc;
    pWnd->GetClientRect(&rc);
    EXPECT_EQ(rc.right - rc.left, kScreenWidth);
    EXPECT_EQ(rc.bottom - rc.top, kScreenHeight);
    // The note window holds the main window's focus, so typed keys reach it once the window is
    // active.
    EXPECT_EQ(pWnd->GetQWidget()->focusWidget(), pWnd->m_wndNotes.GetQWidget());
    EXPECT_EQ(pWnd->m_wndNotes.GetDlgCtrlID(), 999u);
    EXPECT_EQ(pWnd->m_wndVScroll.GetDlgCtrlID(), 1004u);
    EXPECT_EQ(pWnd->m_wndHScroll.GetDlgCtrlID(), 1012u);
    ASSERT_EQ(m_program->Dialogs().ShownDialogs().size(), 1u);
    EXPECT_EQ(m_program->Dialogs().ShownDialogs()[0].nIDTemplate, 132u);
    Close();
}

TEST_F(Startup, ASmallerWindowIsBroughtBackTo512By350Inside) {
    CMainWnd* pWnd = Start();
    ASSERT_NE(pWnd, nullptr);
    RECT rcWindow;
    pWnd->GetWindowRect(&rcWindow);
    pWnd->MoveWindow(rcWindow.left, rcWindow.top, 300, 200);
    RECT rc;
    pWnd->GetClientRect(&rc);
    EXPECT_EQ(rc.right - rc.left, kScreenWidth);
    EXPECT_EQ(rc.bottom - rc.top, kScreenHeight);
    Close();
}

TEST_F(Startup, TheScrollBarsFollowTheCurrentLoop) {
    CMainWnd* pWnd = Start();
    ASSERT_NE(pWnd, nullptr);
    const CLoop* pSource = &pWnd->Sequencer().CurrentLoop();
    pWnd->OnLengthenLoop();
    pWnd->OnLengthenLoop();
    pWnd->OnCopyLoop();
    {
        CHoldKey ctrl(VK_CONTROL);
        pWnd->OnStepLoop(+1); // a new empty loop
    }
    ASSERT_NE(&pWnd->Sequencer().CurrentLoop(), pSource);
    CLoopView& target = pWnd->CurrentView();
    target.m_nTopNote = 100;
    int nMin = -1, nMax = -1;
    pWnd->m_wndHScroll.GetScrollRange(&nMin, &nMax);
    EXPECT_EQ(nMax, 3) << "one bar: four beats";
    pWnd->OnPasteLoop();
    pWnd->m_wndHScroll.GetScrollRange(&nMin, &nMax);
    EXPECT_EQ(nMin, 0);
    EXPECT_EQ(nMax, 11);
    EXPECT_EQ(target.m_nTopNote, 100);
    EXPECT_EQ(pWnd->m_wndVScroll.GetScrollPos(), 127 - 100);
    Close();
}

TEST_F(Startup, SettingsChangedWhileRunningAreFoundAtTheNextStart) {
    CMainWnd* pWnd = Start();
    ASSERT_NE(pWnd, nullptr);
    CSequencer& seq = pWnd->Sequencer();
    seq.SetTempo(333);
    seq.SetProgram(17);
    seq.SetOutChannel(10);
    seq.SetInChannel(3);
    seq.SetStartNote(48);
    seq.SetEcho(true);
    seq.SetSendClock(true);
    seq.SetFollowClock(true);
    seq.SetJackTransport(TransportMode::Lead);
    pWnd->SelectMidiOut(1);
    pWnd->SelectMidiIn(1); // None
    Close();

    pWnd = Start();
    ASSERT_NE(pWnd, nullptr);
    const CSequencer& again = pWnd->Sequencer();
    EXPECT_EQ(again.Tempo(), 333);
    EXPECT_EQ(again.Program(), 17);
    EXPECT_EQ(again.OutChannel(), 10);
    EXPECT_EQ(again.InChannel(), 3);
    EXPECT_EQ(again.StartNote(), 48);
    EXPECT_TRUE(again.Echo());
    EXPECT_TRUE(again.SendClock());
    EXPECT_TRUE(again.FollowClock());
    EXPECT_EQ(again.JackTransport(), TransportMode::Lead);
    EXPECT_EQ(again.OutDevice(), 1);
    EXPECT_EQ(again.InDevice(), 1);
    EXPECT_TRUE(m_midi->IsOpen(1, true));
    Close();
}

TEST_F(Startup, ClosingWhileALoopPlaysSwitchesItsNotesOffAndKeepsTheSettings) {
    CMainWnd* pWnd = Start();
    ASSERT_NE(pWnd, nullptr);
    pWnd->Sequencer().CurrentLoop().PutCell(0, 60, MakeCell(200, 90));
    pWnd->Sequencer().SetTempo(480);
    pWnd->OnPlayLoop();
    for (int i = 0; i < 100 && m_midi.Messages(0).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(m_midi.Messages(0), std::vector<MidiMessage>{MidiMessage::NoteOn(1, 60, 90)});
    Close();
    const std::vector<MidiMessage> expected = {MidiMessage::NoteOn(1, 60, 90),
                                               MidiMessage::NoteOff(1, 60)};
    EXPECT_EQ(m_midi.Messages(0), expected);
    // Steps of 15 ms: a loop that still played would have sent its note again by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(m_midi.Messages(0), expected) << "the loop still plays";
    EXPECT_FALSE(m_midi->IsOpen(0, true));

    CWinApp reader;
    reader.SetRegistryKey("Tolvenmarck");
    EXPECT_EQ(reader.GetProfileInt("Settings", "Tempo", 0), 480);
}

TEST_F(Startup, ADeviceThatCannotBeOpenedIsReportedAndNoneIsKept) {
    CVirtualMidi midi(0, 0);
    midi->AddOutput("Held elsewhere", true);
    m_boxes.Answer(IDOK);
    CMainWnd* pWnd = Start();
    ASSERT_NE(pWnd, nullptr);
    ASSERT_EQ(m_boxes.AskedBoxes().size(), 1u);
    EXPECT_EQ(m_boxes.AskedBoxes()[0].text, kOutFailure);
    EXPECT_EQ(pWnd->Sequencer().OutDevice(), 1);
    EXPECT_EQ(pWnd->Sequencer().InDevice(), 0); // no input devices: index 0 is None
    Close();

    CWinApp reader;
    reader.SetRegistryKey("Tolvenmarck");
    EXPECT_EQ(reader.GetProfileInt("MIDI", "OutputDevice", -1), 1);
}

TEST_F(Startup, StoredValuesOutsideTheirRangesAreBroughtIntoRange) {
    {
        CWinApp writer;
        writer.SetRegistryKey("Tolvenmarck");
        writer.WriteProfileInt("Settings", "Tempo", 0);
        writer.WriteProfileInt("MIDI", "OutputChannel", 99);
        writer.WriteProfileInt("MIDI", "InputChannel", -4);
        writer.WriteProfileInt("MIDI", "OutputDevice", 5000);
        writer.WriteProfileInt("Settings", "Program", 300);
        writer.WriteProfileInt("Settings", "StartNote", -1);
        writer.WriteProfileInt("Settings", "Echo", 7);
        writer.WriteProfileInt("MIDI", "SendClock", 2); // only 1 is on
    }
    CMainWnd* pWnd = Start();
    ASSERT_NE(pWnd, nullptr);
    const CSequencer& seq = pWnd->Sequencer();
    EXPECT_EQ(seq.Tempo(), 30);
    EXPECT_EQ(seq.OutChannel(), 16);
    EXPECT_EQ(seq.InChannel(), 1);
    EXPECT_EQ(seq.OutDevice(), 0);
    EXPECT_EQ(seq.Program(), 127);
    EXPECT_EQ(seq.StartNote(), 0);
    EXPECT_TRUE(seq.Echo());
    EXPECT_FALSE(seq.SendClock());
    EXPECT_TRUE(m_boxes.AskedBoxes().empty());
    Close();
}

// The sync choices as stored, by hand or by an older or newer program: only the values the
// program writes mean something; anything else is off, and is written back as off.
struct SyncSettingsCase {
    const char* name;
    int nStoredFollowClock;
    int nStoredJackTransport;
    int nStoredLink;
    bool bFollowClock;
    TransportMode transport;
    bool bLink;
};

class StartupSyncSettings : public Startup,
                            public ::testing::WithParamInterface<SyncSettingsCase> {};

TEST_P(StartupSyncSettings, AreReadAtStartWithBadValuesOffAndWrittenBackAtTheEnd) {
    const SyncSettingsCase& c = GetParam();
    {
        CWinApp writer;
        writer.SetRegistryKey("Tolvenmarck");
        writer.WriteProfileInt("MIDI", "FollowClock", c.nStoredFollowClock);
        writer.WriteProfileInt("MIDI", "JackTransport", c.nStoredJackTransport);
        writer.WriteProfileInt("MIDI", "Link", c.nStoredLink);
    }
    CMainWnd* pWnd = Start();
    ASSERT_NE(pWnd, nullptr);
    const CSequencer& seq = pWnd->Sequencer();
    EXPECT_EQ(seq.FollowClock(), c.bFollowClock);
    EXPECT_EQ(seq.JackTransport(), c.transport);
    EXPECT_EQ(seq.UsesLink(), c.bLink);
    const bool bFollowsTempo = c.bFollowClock || c.transport == TransportMode::Follow;
    EXPECT_EQ(pWnd->GetTimerElapse(kFollowedTempoTimerId), bFollowsTempo ? kFollowedTempoMs : 0u)
        << "the tempo display is refreshed only while the tempo is followed";
    EXPECT_TRUE(m_boxes.AskedBoxes().empty());
    Close();

    CWinApp reader;
    reader.SetRegistryKey("Tolvenmarck");
    EXPECT_EQ(reader.GetProfileInt("MIDI", "FollowClock", -1), c.bFollowClock ? 1 : 0);
    EXPECT_EQ(reader.GetProfileInt("MIDI", "JackTransport", -1), static_cast<int>(c.transport));
    EXPECT_EQ(reader.GetProfileInt("MIDI", "Link", -1), c.bLink ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Values, StartupSyncSettings,
    ::testing::Values(
        SyncSettingsCase{"AllOff", 0, 0, 0, false, TransportMode::Off, false},
        SyncSettingsCase{"FollowClockAndFollowTransport", 1, 1, 0, true, TransportMode::Follow,
                         false},
        SyncSettingsCase{"LeadTransportAndLink", 0, 2, 1, false, TransportMode::Lead, true},
        SyncSettingsCase{"FollowClockAndLead", 1, 2, 0, true, TransportMode::Lead, false},
        SyncSettingsCase{"Link", 0, 0, 1, false, TransportMode::Off, true},
        SyncSettingsCase{"PastTheEnds", 2, 3, 2, false, TransportMode::Off, false},
        SyncSettingsCase{"Negative", -1, -1, -1, false, TransportMode::Off, false},
        SyncSettingsCase{"Large", 256, 258, 257, false, TransportMode::Off, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(Startup, TheWelcomeDialogOnceSwitchedOffStaysAway) {
    {
        CWinApp writer;
        writer.SetRegistryKey("Tolvenmarck");
        writer.WriteProfileInt("One-shot information", "1", 1);
    }
    CMainWnd* pWnd = Start();
    ASSERT_NE(pWnd, nullptr);
    EXPECT_TRUE(m_program->Dialogs().ShownDialogs().empty());
    Close();
}

TEST(MainWindow, HotSpotsAreTheSkinsButtons) {
    CVirtualMidi midi(0, 0);
    CMainWnd wnd;
    const RECT first = wnd.m_rcHot[kFirstVelocityHotSpot];
    const RECT last = wnd.m_rcHot[kFirstVelocityHotSpot + 9];
    EXPECT_EQ((std::array{first.left, first.top, first.right, first.bottom}),
              (std::array<LONG, 4>{8, 310, 40, 342}));
    EXPECT_EQ((std::array{last.left, last.top, last.right, last.bottom}),
              (std::array<LONG, 4>{368, 310, 400, 342}));
    EXPECT_EQ(wnd.m_rcHot[24].left, 192);
    EXPECT_EQ(wnd.m_rcHot[3].left, 432);
    for (int i = 0; i < kHotSpotCount; ++i)
        for (int j = i + 1; j < kHotSpotCount; ++j) {
            const RECT& a = wnd.m_rcHot[i];
            const RECT& b = wnd.m_rcHot[j];
            const bool bOverlap =
                a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
            EXPECT_FALSE(bOverlap) << "hot-spots " << i << " and " << j;
        }
}

} // namespace
