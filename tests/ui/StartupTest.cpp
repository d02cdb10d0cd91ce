// The program's start and end: the application object, the main window, the settings kept
// across runs and the devices opened at start.
#include "core/Loop.h"
#include "midi/MidiOut.h"
#include "support/DialogScript.h"
#include "support/MessageBoxScript.h"
#include "support/ProfileSandbox.h"
#include "support/RunningProgram.h"
#include "support/VirtualMidi.h"
#include "ui/MainWnd.h"
#include "ui/SequencerApp.h"
#include "ui/Settings.h"

#include <QApplication>
#include <QScrollBar>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace {

// Starts and ends the whole program against virtual MIDI ports, scripted message boxes and a
// sandboxed profile, and checks what a start makes of the stored settings and what an end leaves
// in them. The fixture's tests put values or devices in place first, since both are read while
// Start runs, then look at the window and its sequencer, and call Close. What was saved is read
// back through a new CSettings or by a second Start. The last test needs no run and looks at the
// geometry of a bare main window.
constexpr const char* kOutFailure =
    "Vortiplex could not obtain the desired MIDI output device.\n\nThis is normally because some "
    "other program is using it. You should quit the other program and try again, or change MIDI "
    "device.";

// The period of the tempo display's refresh, 0 when it does not run.
int FollowTimer(const CMainWnd& wnd) {
    // Folds running and period into one number, so one comparison checks both. A stopped timer
    // still has an interval, so isActive decides first.
    return wnd.m_followedTempoTimer.isActive() ? wnd.m_followedTempoTimer.interval() : 0;
}

// The order of the members matters: m_program is declared last and so destroyed first, while the
// profile, the ports and the message box script it uses still exist. A test that stops early at an
// ASSERT is cleaned up the same way.
class Startup : public ::testing::Test {
protected:
    // One run of the program up to its main window; the welcome dialog is answered with OK.
    CMainWnd* Start() {
        m_program.emplace();
        return m_program->Wnd();
    }
    // Closes the window as the close box does, and ends the run.
    void Close() { m_program.reset(); }

    // Outlives each run, so what one run saves at its end is there for the next run in the same
    // test.
    CProfileSandbox m_settings;
    // Two outputs and one input. The index after the last device means None, so None is 2 for
    // outputs and 1 for inputs.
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
    EXPECT_EQ(FollowTimer(*pWnd), 0);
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

    EXPECT_EQ(pWnd->size(), QSize(kScreenWidth, kScreenHeight));
    EXPECT_EQ(pWnd->windowTitle(), "Vortiplex 1.0");
    // The note window holds the main window's focus, so typed keys reach it once the window is
    // active.
    EXPECT_EQ(pWnd->focusWidget(), &pWnd->m_wndNotes);
    EXPECT_EQ(pWnd->m_wndNotes.objectName(), "999");
    EXPECT_EQ(pWnd->m_wndVScroll.objectName(), "1004");
    EXPECT_EQ(pWnd->m_wndHScroll.objectName(), "1012");
    ASSERT_EQ(m_program->Dialogs().ShownDialogs().size(), 1u);
    const CDialogScript::Shown& welcome = m_program->Dialogs().ShownDialogs()[0];
    EXPECT_EQ(welcome.strObjectName, "132");
    // Centres are whole pixels, so frames of odd and even size cannot always match exactly. The
    // distance in x plus that in y may be up to 2.
    EXPECT_LE((welcome.rcFrame.center() - welcome.rcParentFrame.center()).manhattanLength(), 2)
        << "the welcome comes over the main window, in its middle";
    Close();
}

TEST_F(Startup, TheWindowKeepsItsSizeAndHasNoMaximizeBox) {
    CMainWnd* pWnd = Start();
    ASSERT_NE(pWnd, nullptr);
    // Qt holds a resize between the minimum and the maximum size. With both equal, the request for
    // 300 by 200 has no effect.
    pWnd->resize(300, 200);
    EXPECT_EQ(pWnd->size(), QSize(kScreenWidth, kScreenHeight));
    EXPECT_EQ(pWnd->minimumSize(), pWnd->maximumSize());
    EXPECT_FALSE(pWnd->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(pWnd->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    Close();
}

TEST_F(Startup, TheScrollBarsFollowTheCurrentLoop) {
    CMainWnd* pWnd = Start();
    ASSERT_NE(pWnd, nullptr);
    const CLoop* pSource = &pWnd->Sequencer().CurrentLoop();
    pWnd->OnLengthenLoop();
    pWnd->OnLengthenLoop();
    pWnd->OnCopyLoop();
    pWnd->OnInsertLoop(); // a new empty loop
    ASSERT_NE(&pWnd->Sequencer().CurrentLoop(), pSource);
    CLoopView& target = pWnd->CurrentView();
    // A value set by hand, so a paste that reset the view instead of only its ranges would show.
    target.m_nTopNote = 100;
    // One bar, four beats, fits in the window's seven; three bars' twelve scroll to position 5.
    const QScrollBar& h = pWnd->m_wndHScroll;
    EXPECT_FALSE(h.isEnabled());
    pWnd->OnPasteLoop();
    EXPECT_TRUE(h.isEnabled());
    EXPECT_EQ(h.minimum(), 0);
    EXPECT_EQ(h.maximum(), 5);
    EXPECT_EQ(h.pageStep(), 7);
    EXPECT_EQ(target.m_nTopNote, 100);
    // The bar counts down from note 127 at the top: top note 100 is position 27.
    EXPECT_EQ(pWnd->m_wndVScroll.value(), 127 - 100);
    Close();
}

// Each value set here differs from the default for an empty profile, so a setting that was not
// saved or not read back shows up as its default.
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
    // 200 steps of 15 ms are 3 seconds, so the note is still sounding when the window closes soon
    // after its start, and its note off comes from the closing.
    pWnd->Sequencer().CurrentLoop().PutCell(0, 60, MakeCell(200, 90));
    pWnd->Sequencer().SetTempo(480);
    pWnd->OnPlayLoop();
    // Waits at most 100 times 5 ms and goes on as soon as the first message is there. If none
    // comes, the ASSERT below ends the test.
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

    CSettings reader;
    EXPECT_EQ(reader.Read(IntSetting{"Settings", "Tempo", 0}), 480);
}

TEST_F(Startup, ADeviceThatCannotBeOpenedIsReportedAndNoneIsKept) {
    // Takes the place of the fixture's ports for this test. Its only output is one that refuses to
    // open, and it has no inputs.
    CVirtualMidi midi(0, 0);
    midi->AddOutput("Held elsewhere", true);
    // Queued before Start, because the box comes up while the program is starting.
    m_boxes.Answer(EAnswer::Ok);
    CMainWnd* pWnd = Start();
    ASSERT_NE(pWnd, nullptr);
    ASSERT_EQ(m_boxes.AskedBoxes().size(), 1u);
    EXPECT_EQ(m_boxes.AskedBoxes()[0].text, kOutFailure);
    // One output has index 0, so 1 is None: the program falls back to no device instead of staying
    // on the one it could not open.
    EXPECT_EQ(pWnd->Sequencer().OutDevice(), 1);
    EXPECT_EQ(pWnd->Sequencer().InDevice(), 0); // no input devices: index 0 is None
    Close();

    CSettings reader;
    // The fallback is saved too, and the test's own -1 would show a missing entry.
    EXPECT_EQ(reader.Read(IntSetting{"MIDI", "OutputDevice", -1}), 1);
}

// A value the file holds outside its setting's range is the setting's default, never the nearest
// end of the range: a tempo of 0 was no one's 30.
TEST_F(Startup, StoredValuesOutsideTheirRangesAreTheDefaults) {
    {
        CSettings writer;
        writer.Write(IntSetting{"Settings", "Tempo", 0}, 0);
        writer.Write(IntSetting{"MIDI", "OutputChannel", 0}, 99);
        writer.Write(IntSetting{"MIDI", "InputChannel", 0}, -4);
        writer.Write(IntSetting{"MIDI", "OutputDevice", 0}, 5000);
        writer.Write(IntSetting{"Settings", "Program", 0}, 300);
        writer.Write(IntSetting{"Settings", "StartNote", 0}, -1);
        writer.Write(IntSetting{"Settings", "Echo", 0}, 7);
        writer.Write(IntSetting{"MIDI", "SendClock", 0}, 2); // only 1 is on
    }
    CMainWnd* pWnd = Start();
    ASSERT_NE(pWnd, nullptr);
    const CSequencer& seq = pWnd->Sequencer();
    EXPECT_EQ(seq.Tempo(), 120);
    EXPECT_EQ(seq.OutChannel(), 1);
    EXPECT_EQ(seq.InChannel(), 1);
    // An index past the devices gives the first device, not None, and no message box is shown for
    // it.
    EXPECT_EQ(seq.OutDevice(), 0);
    EXPECT_EQ(seq.Program(), 0);
    EXPECT_EQ(seq.StartNote(), 0);
    EXPECT_FALSE(seq.Echo());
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
        CSettings writer;
        writer.Write(IntSetting{"MIDI", "FollowClock", 0}, c.nStoredFollowClock);
        writer.Write(IntSetting{"MIDI", "JackTransport", 0}, c.nStoredJackTransport);
        writer.Write(IntSetting{"MIDI", "Link", 0}, c.nStoredLink);
    }
    CMainWnd* pWnd = Start();
    ASSERT_NE(pWnd, nullptr);
    const CSequencer& seq = pWnd->Sequencer();
    EXPECT_EQ(seq.FollowClock(), c.bFollowClock);
    EXPECT_EQ(seq.JackTransport(), c.transport);
    EXPECT_EQ(seq.UsesLink(), c.bLink);
    // Leading the transport alone does not count. LeadTransportAndLink runs the timer because of
    // Link, FollowClockAndLead because of the clock.
    const bool bFollowsTempo = c.bFollowClock || c.transport == TransportMode::Follow || c.bLink;
    EXPECT_EQ(FollowTimer(*pWnd), bFollowsTempo ? kFollowedTempoMs : 0)
        << "the tempo display is refreshed only while the tempo is followed or shared by Link";
    EXPECT_TRUE(m_boxes.AskedBoxes().empty());
    Close();

    CSettings reader;
    // -1 is none of the values saved, so a missing entry differs from a stored 0.
    EXPECT_EQ(reader.Read(IntSetting{"MIDI", "FollowClock", -1}), c.bFollowClock ? 1 : 0);
    // The enumerator's number is what the profile holds: 1 for Follow and 2 for Lead. Renumbering
    // TransportMode would change the meaning of profiles already saved.
    EXPECT_EQ(reader.Read(IntSetting{"MIDI", "JackTransport", -1}), static_cast<int>(c.transport));
    EXPECT_EQ(reader.Read(IntSetting{"MIDI", "Link", -1}), c.bLink ? 1 : 0);
}

// PastTheEnds takes the first number above each range. Large would pass for good values if cut to
// one byte: 256 becomes 0, 258 becomes 2 and 257 becomes 1, that is Lead and Link on.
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
        CSettings writer;
        writer.Write(IntSetting{"One-shot information", "1", 0}, 1);
    }
    CMainWnd* pWnd = Start();
    ASSERT_NE(pWnd, nullptr);
    EXPECT_TRUE(m_program->Dialogs().ShownDialogs().empty());
    Close();
}

TEST(MainWindow, HotSpotsAreTheSkinsButtons) {
    CVirtualMidi midi(0, 0);
    CMainWnd wnd;
    // Right and bottom exclusive: (8, 310, 40, 342) is 32 pixels square.
    EXPECT_EQ(wnd.m_rcHot[kFirstVelocityHotSpot], QRect(8, 310, 32, 32));
    // Nine buttons on from x 8 is x 368, so the buttons stand 40 pixels apart with gaps of 8.
    EXPECT_EQ(wnd.m_rcHot[kFirstVelocityHotSpot + 9], QRect(368, 310, 32, 32));
    EXPECT_EQ(wnd.m_rcHot[24].left(), 192);
    EXPECT_EQ(wnd.m_rcHot[3].left(), 432);
    // j starts after i, so each pair is tested once and no rectangle meets itself. An overlap
    // would leave a click there with two possible buttons.
    for (int i = 0; i < kHotSpotCount; ++i)
        for (int j = i + 1; j < kHotSpotCount; ++j)
            EXPECT_FALSE(wnd.m_rcHot[i].intersects(wnd.m_rcHot[j]))
                << "hot-spots " << i << " and " << j;
}

} // namespace
