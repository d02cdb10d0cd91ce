// The MIDI settings dialog on a running main window, headless: devices switched as a list
// changes, the first control note learnt from the input device, the checks of OK, Cancel putting
// the devices back, and what happens to playing loops.
#include "ui/MidiSettingsDlg.h"
#include "core/Loop.h"
#include "midi/MidiOut.h"
#include "platform/system/UiThreadWake.h"
#include "support/AudioClockMidi.h"
#include "support/DialogScript.h"
#include "support/ManualTimers.h"
#include "support/MessageBoxScript.h"
#include "support/ProfileSandbox.h"
#include "support/RunningProgram.h"
#include "support/VirtualMidi.h"
#include "support/system/ManualLinkSession.h"
#include "ui/MainWnd.h"
#include "ui/SequencerApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <QAccessible>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// Compared whole with the text of the box, so the blank line and the wording must match the
// dialog's message exactly.
constexpr const char* kOutFailure =
    "Vortiplex could not obtain the desired MIDI output device.\n\nThis is normally because some "
    "other program is using it. You should quit the other program and try again, or change MIDI "
    "device.";
constexpr const char* kInFailure =
    "Vortiplex could not obtain the desired MIDI input device.\n\nThis is normally because some "
    "other program is using it. You should quit the other program and try again, or change MIDI "
    "device.";
// Names for the direction flag of the virtual devices' IsOpen and OpenCount, so that a call shows
// which side it asks about.
constexpr bool kOutput = true;
constexpr bool kInput = false;

using Dlg = CMidiSettingsDlg;

// Looks a list up by its control id. The callers use the result unchecked, so the id must be that
// of a combo box in this dialog.
QComboBox* List(QDialog& dlg, int nID) {
    return CDialogScript::Child<QComboBox>(dlg, nID);
}
QSpinBox* Channel(QDialog& dlg, int nID) {
    return CDialogScript::Child<QSpinBox>(dlg, nID);
}
// What a field shows: a channel's number or the first control note.
std::string Text(QDialog& dlg, int nID) {
    // An id that is not a spin box's gives null here and falls through to the line edit below.
    // That one is used unchecked, so the id must belong to one kind or the other. The text is
    // compared rather than the number, as it is what the user sees.
    if (QSpinBox* pSpin = Channel(dlg, nID))
        return pSpin->text().toStdString();
    return CDialogScript::Child<QLineEdit>(dlg, nID)->text().toStdString();
}
QCheckBox* Box(QDialog& dlg, int nID) {
    return CDialogScript::Child<QCheckBox>(dlg, nID);
}
std::string Label(QDialog& dlg, int nID) {
    return CDialogScript::Child<QLabel>(dlg, nID)->text().toStdString();
}
// As the user picks an item: the list shows it and reports the choice.
void Choose(QDialog& dlg, int nListId, int nItem) {
    // Qt signals a change of index only when the index differs from the current one, so picking
    // the item already shown sets nothing off. The tests therefore choose an entry other than the
    // one shown when they want the dialog to act.
    List(dlg, nListId)->setCurrentIndex(nItem);
}
// The period of the tempo display's refresh, 0 when it does not run.
int FollowTimer(const CMainWnd& wnd) {
    // A stopped timer still holds its last interval, so the period counts only while the timer is
    // active.
    return wnd.m_followedTempoTimer.isActive() ? wnd.m_followedTempoTimer.interval() : 0;
}

// The program running with two outputs and two inputs (devices 0 in use), a third output held by
// another program, and a bank of two loops.
class MidiSettings : public ::testing::Test {
protected:
    // The held output is added after the two virtual ones, at 0 and 1, and so has index 2.
    static constexpr int kHeldOut = 2;
    // The None entry follows the devices in the list: after three outputs it is 3, after two
    // inputs 2. The sequencer reports the same number as its device when it has none open, so both
    // are compared with it. A test that adds or removes a device has to count anew.
    static constexpr int kOutNone = 3;
    static constexpr int kInNone = 2;

    // Starts the program on the virtual devices. The held output is added before the start, so it
    // is there from the first listing of the devices, and a dialog shown during the start is
    // answered by a script queued beforehand.
    void SetUp() override {
        EnsureQtApplication();
        m_midi->AddOutput("Held Out", true);
        m_dialogs.emplace();
        // Buttons are named by their id as text: "1" is OK and "2" is Cancel throughout these
        // tests.
        m_dialogs->Then([](QDialog& dlg) { CDialogScript::Click(dlg, "1"); });
        m_app.emplace();
        ASSERT_TRUE(m_app->InitInstance());
        m_pWnd = m_app->MainWnd();
        ASSERT_NE(m_pWnd, nullptr);
        // Brings the bank to the two loops the tests use, loop 0 staying the current one.
        Bank().InsertLoop();
        // A fresh script replaces the one used for the start, so the dialogs it records are those
        // of the test alone. The test of the dialog's position counts on finding exactly one.
        m_dialogs.emplace();
    }
    // The program goes first, while the dialog script is still there, and both go before the
    // virtual devices, the timers and the settings, which live as long as the fixture.
    void TearDown() override {
        m_app.reset();
        m_dialogs.reset();
    }

    // Opens the dialog from the main window and runs the actions in it.
    void RunDialog(std::function<void(QDialog&)> actions) {
        // The actions are queued before the dialog opens because OnMidiSettings does not return
        // until it has closed. They must therefore end by closing it with a click or a key, and
        // what they write to the test's locals can be read as soon as RunDialog returns.
        m_dialogs->Then(std::move(actions));
        m_pWnd->OnMidiSettings();
    }
    // A short message from input device 0, judged as it arrives and shown when the window
    // drains what the engine told.
    void Play(const MidiMessage& message) {
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE(m_midi->Inject(0, message));
        // Without this turn the engine would have judged the message but the dialog would not have
        // heard of it, and a field read on the next line would still show the old value.
        CUiThreadWake::Instance().RunWoken();
    }
    // Goes through m_pWnd at each call, so it reaches the new sequencer after a test has restarted
    // the program and fetched the window again.
    CSequencer& Seq() const { return m_pWnd->Sequencer(); }
    CLoopBank& Bank() const { return Seq().Bank(); }
    // Loop i from its first step, as the play button starts it; the current loop stays.
    void PlayLoop(int i) {
        // StepLoop moves by a difference, not to an index. With loop 0 current and i = 1 it steps
        // by 1, starts loop 1 and steps back by -1. The way back matters, as opening the dialog
        // stops a playing loop that is the current one but leaves another alone.
        const int nCurrent = Bank().CurrentIndex();
        Bank().StepLoop(i - nCurrent);
        Seq().PlayCurrentLoop();
        Bank().StepLoop(nCurrent - i);
    }

    // The program is declared after the settings, devices, timers and boxes it works with, so it
    // is also destroyed before them.
    CProfileSandbox m_settings;
    CVirtualMidi m_midi{2, 2};
    CManualTimers m_timers;
    CMessageBoxScript m_boxes;
    // Optional, so that SetUp can put a new script in place of the first and TearDown can choose
    // the moment it ends.
    std::optional<CDialogScript> m_dialogs;
    std::optional<CSequencerApp> m_app;
    // Borrowed from m_app. It dangles once the program is reset, so a test that restarts the
    // program has to fetch it again.
    CMainWnd* m_pWnd = nullptr;
};

struct LearnCase {
    const char* name;
    // The status is the low byte, the two data bytes follow above it. 0x642499 is status 0x99, a
    // note-on on channel 10, with note 0x24 = 36 and velocity 0x64 = 100.
    std::uint32_t nMessage; // packed
    int nStartNote;         // after the message
};

class MidiSettingsLearn : public MidiSettings, public ::testing::WithParamInterface<LearnCase> {};

TEST_P(MidiSettingsLearn, ANoteOnOnTheInputChannelBecomesTheFirstControlNote) {
    const LearnCase& c = GetParam();
    // Channels count from 1 here, while the status byte counts from 0: channel 10 is the low digit
    // 9 of 0x99.
    Seq().SetInChannel(10);
    // A value that no message of the cases carries as something to learn, so 48 at the end means
    // that the message taught nothing.
    Seq().SetStartNote(48);
    std::string strShown;
    RunDialog([&](QDialog& d) {
        Play(Packed(c.nMessage));
        // Read before the click, as the field is gone with the dialog; the sequencer's own value
        // is compared after OK.
        strShown = Text(d, Dlg::IDC_START_NOTE);
        CDialogScript::Click(d, "1");
    });
    EXPECT_EQ(strShown, std::to_string(c.nStartNote));
    EXPECT_EQ(Seq().StartNote(), c.nStartNote);
    EXPECT_TRUE(m_boxes.AskedBoxes().empty());
    // The closed dialog learns no more: the first control note cues loop 0 again.
    Play(MidiMessage::NoteOn(10, c.nStartNote, 100));
    // While the dialog was open, a note on this channel changed the field. Now the same note is a
    // control note again, and loop 0 belongs to the first one.
    EXPECT_EQ(Seq().PlayingLoop(), &Bank().Loop(0));
}

// The kind of message and its channel decide, not the velocity: 0x002A99 has velocity 0 and still
// teaches note 0x2A = 42. A note-off, a note on channel 1 and a controller on channel 10 leave the
// 48 set beforehand.
INSTANTIATE_TEST_SUITE_P(Messages, MidiSettingsLearn,
                         ::testing::Values(LearnCase{"NoteOnChannel10", 0x642499, 36},
                                           LearnCase{"NoteOnWithVelocity0", 0x002A99, 42},
                                           LearnCase{"NoteOffChannel10", 0x402489, 48},
                                           LearnCase{"NoteOnChannel1", 0x642490, 48},
                                           LearnCase{"ControlChangeChannel10", 0x6424B9, 48}),
                         [](const auto& param) { return std::string(param.param.name); });

struct RecordControlCase {
    const char* name;
    bool bLearn; // Learn pressed first
    std::vector<MidiMessage> played;
    std::string shown;
    // The number of the note or controller learnt, -1 for none. A record control is one or the
    // other, so at least one of the two is -1 in each case.
    int nNote;
    int nController;
    int nStartNote; // after it all
};

class MidiSettingsRecordControl : public MidiSettings,
                                  public ::testing::WithParamInterface<RecordControlCase> {};

// After Learn the next note-on or controller on the input channel is the record control, and its
// release teaches nothing; without Learn a note-on is the first control note, as ever.
TEST_P(MidiSettingsRecordControl, IsLearntAfterLearnFromANoteOrAController) {
    // Plays the case's messages with or without Learn pressed, then compares the field, the
    // sequencer's record control and the first control note. The last shows where a message went
    // that Learn did not take.
    const RecordControlCase& c = GetParam();
    Seq().SetInChannel(10);
    Seq().SetStartNote(48);
    std::string strShown;
    RunDialog([&](QDialog& d) {
        // A newly started program has no record control, so what the field shows later comes from
        // the messages played.
        EXPECT_EQ(Text(d, Dlg::IDC_RECORD_CONTROL), "None");
        if (c.bLearn)
            CDialogScript::Click(
                *CDialogScript::Child<QPushButton>(d, Dlg::IDC_LEARN_RECORD_CONTROL));
        // Each message is drained before the next is sent, so the dialog has ended its learning by
        // the time a release or a second message reaches it.
        for (const MidiMessage& message : c.played)
            Play(message);
        strShown = Text(d, Dlg::IDC_RECORD_CONTROL);
        CDialogScript::Click(d, "1");
    });
    EXPECT_EQ(strShown, c.shown);
    EXPECT_EQ(Seq().Recording().nControlNote, c.nNote);
    EXPECT_EQ(Seq().Recording().nControlCC, c.nController);
    EXPECT_EQ(Seq().StartNote(), c.nStartNote);
}

// In the third case controller 4 uses up the Learn, so note 70 that follows becomes the first
// control note. In the first case the release, a note-on with velocity 0, leaves that note at 48,
// though on its own such a message would teach it. On channel 9 nothing is learnt; without Learn
// note 62 is the first control note and controller 64 has no effect.
INSTANTIATE_TEST_SUITE_P(
    Messages, MidiSettingsRecordControl,
    ::testing::Values(
        RecordControlCase{"ANoteAndItsRelease",
                          true,
                          {MidiMessage::NoteOn(10, 60, 100), MidiMessage::NoteOn(10, 60, 0)},
                          "Note 60",
                          60,
                          -1,
                          48},
        RecordControlCase{
            "APedalDownAndUp",
            true,
            {MidiMessage::ControlChange(10, 64, 127), MidiMessage::ControlChange(10, 64, 0)},
            "Controller 64",
            -1,
            64,
            48},
        RecordControlCase{"OnlyTheFirstAfterLearn",
                          true,
                          {MidiMessage::ControlChange(10, 4, 90), MidiMessage::NoteOn(10, 70, 90)},
                          "Controller 4",
                          -1,
                          4,
                          70},
        RecordControlCase{"OnAnotherChannelNothing",
                          true,
                          {MidiMessage::NoteOn(9, 60, 100), MidiMessage::ControlChange(9, 64, 127)},
                          "None",
                          -1,
                          -1,
                          48},
        RecordControlCase{
            "WithoutLearnTheFirstControlNote",
            false,
            {MidiMessage::NoteOn(10, 62, 100), MidiMessage::ControlChange(10, 64, 127)},
            "None",
            -1,
            -1,
            62}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// One Learn at a time: the one pressed last takes the next note, and the other lets go.
TEST_F(MidiSettings, TheRecordControlsAndTheLayerNotesLearnTakeTurns) {
    std::vector<std::string> shown;
    RunDialog([&](QDialog& d) {
        auto* pLearnLayer = CDialogScript::Child<QPushButton>(d, Dlg::IDC_LEARN_LAYER);
        auto* pLearnRecord = CDialogScript::Child<QPushButton>(d, Dlg::IDC_LEARN_RECORD_CONTROL);
        // The tick alone starts the learning, with no press of the Learn button, so the next line
        // takes the turn away from a learning already under way.
        Box(d, Dlg::IDC_LAYER_NOTES)->setChecked(true); // learns the layer note
        CDialogScript::Click(*pLearnRecord);
        EXPECT_FALSE(pLearnLayer->isChecked());
        // The input channel is left at its default here, which is 1, so the notes are played on
        // channel 1.
        Play(MidiMessage::NoteOn(1, 80, 100));
        // Both fields are read after the one note, to show that it went to the record control
        // while the layer field did not take it as well.
        shown = {Text(d, Dlg::IDC_RECORD_CONTROL), Text(d, Dlg::IDC_LAYER_NOTE)};
        // Presses the record control's Learn a second time, so that both orders are covered: now
        // the layer's Learn is the one pressed last.
        CDialogScript::Click(*pLearnRecord);
        CDialogScript::Click(*pLearnLayer);
        EXPECT_FALSE(pLearnRecord->isChecked());
        // Note 70 changes the layer field and leaves "Note 80" in the other, although that one had
        // been learning again a moment before.
        Play(MidiMessage::NoteOn(1, 70, 100));
        shown.push_back(Text(d, Dlg::IDC_RECORD_CONTROL));
        shown.push_back(Text(d, Dlg::IDC_LAYER_NOTE));
        CDialogScript::Click(d, "1");
    });
    const std::string strLayerBefore = shown[1];
    EXPECT_EQ(shown, (std::vector<std::string>{"Note 80", strLayerBefore, "Note 80", "70"}));
    EXPECT_EQ(Seq().Recording().nControlNote, 80);
    EXPECT_EQ(Seq().LayerNote(), 70);
}

// The recording box shows the sequencer's choices; OK takes what was chosen, Cancel nothing, and
// None forgets the record control.
TEST_F(MidiSettings, TheRecordingChoicesShowTheSequencersAndOkTakesThem) {
    // Only the control note and the mode are changed. The rest are defaults, which the dialog must
    // show as a count-in of 1 bar, a metronome while armed on channel 10, and clicks on notes 37
    // and 76.
    RecordSettings before;
    before.nControlNote = 50;
    before.mode = TakeMode::Replace;
    Seq().SetRecording(before);
    RunDialog([&](QDialog& d) {
        EXPECT_EQ(Text(d, Dlg::IDC_RECORD_CONTROL), "Note 50");
        EXPECT_EQ(List(d, Dlg::IDC_TAKE_MODE)->currentText().toStdString(), "Replace");
        EXPECT_EQ(List(d, Dlg::IDC_COUNT_IN)->currentText().toStdString(), "1 bar");
        EXPECT_EQ(List(d, Dlg::IDC_METRONOME)->currentText().toStdString(), "While armed");
        EXPECT_EQ(Text(d, Dlg::IDC_METRONOME_CHANNEL), "10");
        EXPECT_EQ(Text(d, Dlg::IDC_CLICK_NOTE), "37");
        EXPECT_EQ(Text(d, Dlg::IDC_ACCENT_NOTE), "76");
        // A real change before Cancel, as comparing untouched settings afterwards would prove
        // nothing. Item 2 is the mode OnePass.
        Choose(d, Dlg::IDC_TAKE_MODE, 2);
        CDialogScript::Click(d, "2");
    });
    EXPECT_EQ(Seq().Recording(), before) << "Cancel takes nothing";
    RunDialog([&](QDialog& d) {
        // Cancel left note 50 in place, so there is still a record control for this button to
        // remove.
        CDialogScript::Click(*CDialogScript::Child<QPushButton>(d, Dlg::IDC_NO_RECORD_CONTROL));
        EXPECT_EQ(Text(d, Dlg::IDC_RECORD_CONTROL), "None");
        Choose(d, Dlg::IDC_TAKE_MODE, 2);
        Choose(d, Dlg::IDC_COUNT_IN, 0);
        Choose(d, Dlg::IDC_METRONOME, 2);
        // Channel 16 and the notes 0 and 127 are the ends of MIDI's ranges; 0 must be taken as a
        // note and not as none.
        Channel(d, Dlg::IDC_METRONOME_CHANNEL)->setValue(16);
        Channel(d, Dlg::IDC_CLICK_NOTE)->setValue(0);
        Channel(d, Dlg::IDC_ACCENT_NOTE)->setValue(127);
        CDialogScript::Click(d, "1");
    });
    // Built from the defaults with the choices on top. As no control note is set, the comparison
    // also requires that note 50 has been forgotten.
    RecordSettings after;
    after.mode = TakeMode::OnePass;
    after.nCountInBars = 0;
    after.metronome = MetronomeMode::Always;
    after.nMetronomeChannel = 16;
    after.nClickNote = 0;
    after.nAccentNote = 127;
    EXPECT_EQ(Seq().Recording(), after);
}

TEST_F(MidiSettings, TheFirstControlNoteIsLearntOnTheChannelItsFieldShows) {
    std::string strShown;
    RunDialog([&](QDialog& d) {
        // The new channel rules as soon as the field shows it, though the sequencer keeps channel
        // 1 until OK.
        Channel(d, Dlg::IDC_IN_CHANNEL)->setValue(3);
        Play(Packed(0x403C90)); // channel 1: no longer the one shown
        // Status 0x92 is a note-on on channel 3, and 0x3E is note 62. The message before it
        // carries 0x3C, note 60, on channel 1; had it been learnt last or alone, the field would
        // show 60.
        Play(Packed(0x403E92));
        strShown = Text(d, Dlg::IDC_START_NOTE);
        CDialogScript::Click(d, "2");
    });
    EXPECT_EQ(strShown, "62");
    // The field had changed to 62 in the dialog, so 0 here shows that learning writes to the field
    // and leaves the sequencer to OK.
    EXPECT_EQ(Seq().StartNote(), 0) << "Cancel keeps the main window's first control note";
    EXPECT_EQ(Seq().InChannel(), 1);
}

// Off by default. Ticked, the next note played is the first layer note; after it the notes teach
// the first control note again, and Learn makes the next one the layer note once more. OK takes
// it; unticked, there are none. The settings keep it.
TEST_F(MidiSettings, TheFirstLayerNoteIsOffUntilTickedAndLearntLikeTheFirstControlNote) {
    // The sequencer stores a value of its own for no layer note, which the dialog shows as "Off".
    EXPECT_EQ(Seq().LayerNote(), InputRules::kNoLayerNote);
    std::vector<std::string> shown;
    RunDialog([&](QDialog& d) {
        shown.push_back(Text(d, Dlg::IDC_LAYER_NOTE));
        Box(d, Dlg::IDC_LAYER_NOTES)->setChecked(true);
        // Ticking the box has started the learning, so this first note, 70, is the layer note. It
        // ends the learning, and the second note, 40, goes to the first control note.
        Play(MidiMessage::NoteOn(1, 70, 100));
        shown.push_back(Text(d, Dlg::IDC_LAYER_NOTE));
        Play(MidiMessage::NoteOn(1, 40, 100));
        shown.push_back(Text(d, Dlg::IDC_START_NOTE));
        CDialogScript::Click(d, "1");
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"Off", "70", "40"}));
    EXPECT_EQ(Seq().LayerNote(), 70);
    EXPECT_EQ(Seq().StartNote(), 40);

    RunDialog([&](QDialog& d) {
        shown = {Text(d, Dlg::IDC_LAYER_NOTE)};
        // The script takes ids as text, so the number is converted first.
        CDialogScript::Click(d, std::to_string(Dlg::IDC_LEARN_LAYER).c_str());
        Play(MidiMessage::NoteOn(1, 90, 100));
        shown.push_back(Text(d, Dlg::IDC_LAYER_NOTE));
        CDialogScript::Click(d, "2");
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"70", "90"}));
    EXPECT_EQ(Seq().LayerNote(), 70) << "Cancel keeps it";

    // The closed dialog learns no more: the layer note adds loop 1 as a layer.
    Play(MidiMessage::NoteOn(1, 71, 100));
    // Layer notes count up from the first: 71 - 70 = 1, so this one belongs to loop 1.
    EXPECT_EQ(Seq().PlayOf(1).layer, LayerState::Playing);
    Seq().StopPlaying();
    // The old program has to end before the new one reads the settings. Both use the same sandbox,
    // which is why the layer note can come back.
    m_app.reset();
    m_app.emplace();
    ASSERT_TRUE(m_app->InitInstance());
    // The old window went with the old program, and Seq() and RunDialog go through this pointer.
    m_pWnd = m_app->MainWnd();
    EXPECT_EQ(Seq().LayerNote(), 70) << "kept in the settings";
    RunDialog([&](QDialog& d) {
        // Unticking changes the field to "Off" at once, but the sequencer drops its layer note
        // with OK.
        Box(d, Dlg::IDC_LAYER_NOTES)->setChecked(false);
        shown = {Text(d, Dlg::IDC_LAYER_NOTE)};
        CDialogScript::Click(d, "1");
    });
    EXPECT_EQ(shown, std::vector<std::string>{"Off"});
    EXPECT_EQ(Seq().LayerNote(), InputRules::kNoLayerNote);
}

TEST_F(MidiSettings, ADeviceHeldByAnotherProgramIsReportedAndTheListShowsNone) {
    // Added after the start as a third input, at index 2. None moves on to 3, so the fixture's
    // kInNone does not hold in this test.
    m_midi->AddInput("Held In", true);
    int nOutShown = -1;
    int nInShown = -1;
    int nOutDevice = -1;
    int nInDevice = -1;
    RunDialog([&](QDialog& d) {
        // The device cannot be opened, so the dialog reports it and falls back to None. The list
        // and the sequencer are read here, inside the dialog, to show that both have followed
        // before OK.
        Choose(d, Dlg::IDC_OUTPUT, kHeldOut);
        nOutShown = List(d, Dlg::IDC_OUTPUT)->currentIndex();
        nOutDevice = Seq().OutDevice();
        Choose(d, Dlg::IDC_INPUT, 2);
        nInShown = List(d, Dlg::IDC_INPUT)->currentIndex();
        nInDevice = Seq().InDevice();
        CDialogScript::Click(d, "1");
    });
    const int nInNone = 3;
    EXPECT_EQ(nOutShown, kOutNone);
    EXPECT_EQ(nOutDevice, kOutNone);
    EXPECT_EQ(nInShown, nInNone);
    EXPECT_EQ(nInDevice, nInNone);
    // Fatal, as the lines below index the boxes: one for the output, then one for the input, in
    // the order of the choices.
    ASSERT_EQ(m_boxes.AskedBoxes().size(), 2u);
    EXPECT_EQ(m_boxes.AskedBoxes()[0].text, kOutFailure);
    EXPECT_EQ(m_boxes.AskedBoxes()[0].kind, EBoxKind::Error);
    EXPECT_EQ(m_boxes.AskedBoxes()[1].text, kInFailure);
    // OK must not go back to the device in use when the dialog opened.
    EXPECT_EQ(Seq().OutDevice(), kOutNone) << "OK keeps the devices as last chosen";
    EXPECT_EQ(Seq().InDevice(), nInNone);
}

TEST_F(MidiSettings, ChoosingTheLastEntryReleasesTheDeviceAtOnce) {
    // Starts as open, so the checks below fail if the actions are not run.
    bool bOutOpen = true;
    bool bInOpen = true;
    RunDialog([&](QDialog& d) {
        Choose(d, Dlg::IDC_OUTPUT, kOutNone);
        // Asked while the dialog is still open: the device is free for other programs from the
        // choice on, not from OK.
        bOutOpen = m_midi->IsOpen(0, kOutput);
        Choose(d, Dlg::IDC_INPUT, kInNone);
        bInOpen = m_midi->IsOpen(0, kInput);
        CDialogScript::Click(d, "1");
    });
    EXPECT_FALSE(bOutOpen);
    EXPECT_FALSE(bInOpen);
    EXPECT_EQ(Seq().OutDevice(), kOutNone);
    EXPECT_EQ(Seq().InDevice(), kInNone);
    EXPECT_TRUE(m_boxes.AskedBoxes().empty());
}

TEST_F(MidiSettings, CancelReopensTheDevicesOfTheOpeningAndKeepsTheOtherSettings) {
    bool bSwitched = false;
    RunDialog([&](QDialog& d) {
        Choose(d, Dlg::IDC_OUTPUT, 1);
        Choose(d, Dlg::IDC_INPUT, 1);
        // A choice opens the new device and closes the old one at once, in both directions. Cancel
        // therefore has devices to put back, while the choices that follow have not reached the
        // sequencer.
        bSwitched = m_midi->IsOpen(1, kOutput) && m_midi->IsOpen(1, kInput) &&
                    !m_midi->IsOpen(0, kOutput) && !m_midi->IsOpen(0, kInput);
        Channel(d, Dlg::IDC_OUT_CHANNEL)->setValue(9);
        Box(d, Dlg::IDC_ECHO)->setChecked(true);
        Box(d, Dlg::IDC_FOLLOW_CLOCK)->setChecked(true);
        Choose(d, Dlg::IDC_JACK_TRANSPORT, static_cast<int>(TransportMode::Lead));
        // Escape must act as Cancel does; the second dialog below is closed with the button
        // itself.
        CDialogScript::PressKey(d, Qt::Key_Escape);
    });
    EXPECT_TRUE(bSwitched);
    EXPECT_EQ(Seq().OutDevice(), 0);
    EXPECT_EQ(Seq().InDevice(), 0);
    EXPECT_TRUE(m_midi->IsOpen(0, kOutput));
    EXPECT_TRUE(m_midi->IsOpen(0, kInput));
    EXPECT_FALSE(m_midi->IsOpen(1, kOutput));
    EXPECT_FALSE(m_midi->IsOpen(1, kInput));
    EXPECT_EQ(Seq().OutChannel(), 1);
    EXPECT_FALSE(Seq().Echo());
    EXPECT_FALSE(Seq().FollowClock());
    EXPECT_EQ(Seq().JackTransport(), TransportMode::Off);
    // The follow box was ticked in the dialog, but a cancelled tick must not start the tempo
    // refresh.
    EXPECT_EQ(FollowTimer(*m_pWnd), 0);

    // Untouched lists: both devices are still closed and opened afresh.
    const int nOutOpens = m_midi->OpenCount(0, kOutput);
    const int nInOpens = m_midi->OpenCount(0, kInput);
    RunDialog([](QDialog& d) { CDialogScript::Click(d, "2"); });
    EXPECT_EQ(m_midi->OpenCount(0, kOutput), nOutOpens + 1);
    EXPECT_EQ(m_midi->OpenCount(0, kInput), nInOpens + 1);
    EXPECT_TRUE(m_midi->IsOpen(0, kOutput));
    EXPECT_TRUE(m_midi->IsOpen(0, kInput));
}

TEST_F(MidiSettings, TheChannelFieldsTakeOnlyChannels1To16AndOkTakesEveryChoice) {
    RunDialog([&](QDialog& d) {
        QSpinBox* pOut = Channel(d, Dlg::IDC_OUT_CHANNEL);
        // Selected first, so that the typing replaces the number instead of adding to it.
        pOut->selectAll();
        // The 1 is accepted and the 7 refused, as 17 is above 16, which leaves 1. With 16 further
        // down both digits are accepted.
        QTest::keyClicks(pOut, "17");
        EXPECT_EQ(pOut->value(), 1) << "17 is refused as it is typed";
        pOut->selectAll();
        QTest::keyClicks(pOut, "16");
        Channel(d, Dlg::IDC_IN_CHANNEL)->setValue(4);
        Box(d, Dlg::IDC_ECHO)->setChecked(true);
        Box(d, Dlg::IDC_SEND_CLOCK)->setChecked(true);
        Box(d, Dlg::IDC_FOLLOW_CLOCK)->setChecked(true);
        Choose(d, Dlg::IDC_JACK_TRANSPORT, static_cast<int>(TransportMode::Follow));
        // The boxes, channels and transport wait for OK, unlike the devices, which change with the
        // choice.
        EXPECT_FALSE(Seq().FollowClock()) << "nothing applied before OK";
        CDialogScript::Click(d, "1");
    });
    EXPECT_TRUE(m_boxes.AskedBoxes().empty());
    EXPECT_EQ(Seq().OutChannel(), 16);
    EXPECT_EQ(Seq().InChannel(), 4);
    EXPECT_TRUE(Seq().Echo());
    EXPECT_TRUE(Seq().SendClock());
    EXPECT_TRUE(Seq().FollowClock());
    EXPECT_EQ(Seq().JackTransport(), TransportMode::Follow);
}

TEST_F(MidiSettings, TheDialogShowsTheMainWindowsSettingsAndTheSpinButtonsKeepChannelsInRange) {
    // Output 16 and input 1 are the ends of the range, so the single steps made below would leave
    // it if the fields did not stop them.
    Seq().SetOutChannel(16);
    Seq().SetInChannel(1);
    Seq().SetStartNote(36);
    Seq().SetEcho(true);
    Seq().SetSendClock(true);
    Seq().SetFollowClock(true);
    // Output 1 instead of the default 0, so the list must show the window's device and not just
    // its first entry.
    m_pWnd->SelectMidiOut(1);
    std::vector<std::string> seen;
    RunDialog([&](QDialog& d) {
        seen = {Text(d, Dlg::IDC_OUT_CHANNEL), Text(d, Dlg::IDC_IN_CHANNEL),
                Text(d, Dlg::IDC_START_NOTE),
                std::to_string(List(d, Dlg::IDC_OUTPUT)->currentIndex()),
                List(d, Dlg::IDC_OUTPUT)->itemText(kOutNone).toStdString()};
        EXPECT_TRUE(Box(d, Dlg::IDC_ECHO)->isChecked());
        EXPECT_TRUE(Box(d, Dlg::IDC_SEND_CLOCK)->isChecked());
        EXPECT_TRUE(Box(d, Dlg::IDC_FOLLOW_CLOCK)->isChecked());
        // Up from 16 stays 16 and down from 1 stays 1: the fields neither pass their limits nor
        // wrap round.
        Channel(d, Dlg::IDC_OUT_CHANNEL)->stepUp();
        Channel(d, Dlg::IDC_IN_CHANNEL)->stepDown();
        seen.push_back(Text(d, Dlg::IDC_OUT_CHANNEL));
        seen.push_back(Text(d, Dlg::IDC_IN_CHANNEL));
        CDialogScript::Click(d, "1");
    });
    // The first five are read as the dialog opens, the last two after the steps.
    EXPECT_EQ(seen, (std::vector<std::string>{"16", "1", "36", "1", "None (release MIDI devices)",
                                              "16", "1"}));
}

// Each choice of JACK's transport, shown as it is when the dialog opens and taken on OK, the
// item's index being the mode's value; the status line stays empty with no transport to wait for.
TEST_F(MidiSettings, TheTransportListShowsTheModeAndOkTakesTheOneChosen) {
    const TransportMode modes[] = {TransportMode::Off, TransportMode::Follow, TransportMode::Lead};
    // Goes through the modes as the one shown, choosing a different one each time, so OK has a
    // change to take in each round.
    for (TransportMode shown : modes) {
        // The next mode, going round at the end: with three items, Off (0) gives Follow (1), and
        // Lead gives (2 + 1) % 3 = 0, Off.
        const auto chosen = static_cast<TransportMode>((static_cast<int>(shown) + 1) %
                                                       std::size(Dlg::kTransportItems));
        Seq().SetJackTransport(shown);
        std::vector<std::string> items;
        int nShown = -1;
        // Not empty to begin with, so the empty text expected below must have been read from the
        // label.
        std::string strStatus = "?";
        RunDialog([&](QDialog& d) {
            QComboBox* pList = List(d, Dlg::IDC_JACK_TRANSPORT);
            for (int i = 0; i < pList->count(); ++i)
                items.push_back(pList->itemText(i).toStdString());
            nShown = pList->currentIndex();
            strStatus = Label(d, Dlg::IDC_TRANSPORT_STATUS);
            Choose(d, Dlg::IDC_JACK_TRANSPORT, static_cast<int>(chosen));
            CDialogScript::Click(d, "1");
        });
        EXPECT_EQ(items, (std::vector<std::string>{"Off", "Follow", "Lead"}));
        EXPECT_EQ(nShown, static_cast<int>(shown));
        EXPECT_EQ(strStatus, "");
        EXPECT_EQ(Seq().JackTransport(), chosen);
        // Following MIDI clock is off in this test, so the refresh depends on the transport alone:
        // it runs for Follow and stands still for Off and Lead.
        EXPECT_EQ(FollowTimer(*m_pWnd) != 0, chosen == TransportMode::Follow)
            << "the tempo display is refreshed while the transport's tempo is followed";
    }
}

TEST_F(MidiSettings, FollowingMidiClockTurnedOnAndOffStartsAndStopsTheTempoRefresh) {
    std::vector<int> periods;
    // On first, so that the second round has a running refresh to stop.
    for (bool bFollow : {true, false}) {
        RunDialog([&](QDialog& d) {
            Box(d, Dlg::IDC_FOLLOW_CLOCK)->setChecked(bFollow);
            CDialogScript::Click(d, "1");
        });
        EXPECT_EQ(Seq().FollowClock(), bFollow);
        periods.push_back(FollowTimer(*m_pWnd));
    }
    EXPECT_EQ(periods, (std::vector<int>{kFollowedTempoMs, 0}));
}

TEST_F(MidiSettings, TheCurrentLoopStopsBeforeTheDialogOpensAnotherPlaysUntilTheOutputChanges) {
    ASSERT_EQ(Bank().CurrentIndex(), 0);
    const CLoop* pOther = &Bank().Loop(1);
    // Loop 0 is the current one and is stopped on the way into the dialog: the first action
    // already sees nothing playing.
    m_pWnd->OnPlayLoop();
    ASSERT_EQ(Seq().PlayingLoop(), &Seq().CurrentLoop());
    std::vector<const CLoop*> playing;
    RunDialog([&](QDialog& d) {
        playing.push_back(Seq().PlayingLoop());
        CDialogScript::Click(d, "2");
    });
    EXPECT_EQ(playing, std::vector<const CLoop*>{nullptr});

    // Loop 1 plays while loop 0 stays current, so opening the dialog does not stop it.
    PlayLoop(1);
    playing.clear();
    RunDialog([&](QDialog& d) {
        playing.push_back(Seq().PlayingLoop());
        // Changing the input leaves the sound alone; changing the output takes away the device the
        // loop plays on and so stops it.
        Choose(d, Dlg::IDC_INPUT, 1);
        playing.push_back(Seq().PlayingLoop());
        Choose(d, Dlg::IDC_OUTPUT, 1);
        playing.push_back(Seq().PlayingLoop());
        CDialogScript::Click(d, "1");
    });
    EXPECT_EQ(playing, (std::vector<const CLoop*>{pOther, pOther, nullptr}));

    // OK leaves a playing loop alone; Cancel reselects the output and so stops it.
    PlayLoop(1);
    RunDialog([](QDialog& d) { CDialogScript::Click(d, "1"); });
    EXPECT_EQ(Seq().PlayingLoop(), pOther);
    RunDialog([](QDialog& d) { CDialogScript::Click(d, "2"); });
    EXPECT_EQ(Seq().PlayingLoop(), nullptr);
}

TEST_F(MidiSettings, ADeviceThatWentAwayWhileTheDialogWasOpenIsRefusedAndNoneFollows) {
    std::vector<int> shown;
    std::vector<int> held;
    RunDialog([&](QDialog& d) {
        // The list shows Virtual Out 1, Virtual Out 2, Held Out, None; then Out 2 quits.
        m_midi->RemoveOutput(1);
        // Entry 1 is still in the list but its device is gone. The dialog reports it, lists the
        // devices anew and falls back to None: three entries, with None at 2.
        Choose(d, Dlg::IDC_OUTPUT, 1);
        shown.push_back(List(d, Dlg::IDC_OUTPUT)->count());
        shown.push_back(List(d, Dlg::IDC_OUTPUT)->currentIndex());
        held.push_back(Seq().OutDevice());
        // The list now holds what there is: Out 1 (still 0), Held Out (now 1), None (now 2).
        Choose(d, Dlg::IDC_OUTPUT, 0);
        held.push_back(Seq().OutDevice());
        m_midi->RemoveOutput(0);
        // The list was made before the removal, so its index 2 no longer fits the devices. The
        // choice must still be taken as None, after which the new list holds Held Out and None,
        // two entries with None at 1.
        Choose(d, Dlg::IDC_OUTPUT, 2); // None, listed at 2 but now at 1
        shown.push_back(List(d, Dlg::IDC_OUTPUT)->count());
        shown.push_back(List(d, Dlg::IDC_OUTPUT)->currentIndex());
        held.push_back(Seq().OutDevice());
        CDialogScript::Click(d, "1");
    });
    // Pairs of count and index: 3 entries with 2 chosen after the refusal, then 2 entries with 1
    // chosen after None.
    EXPECT_EQ(shown, (std::vector<int>{3, 2, 2, 1}));
    // The device numbers the sequencer reports follow the shrinking list: None as 2, Virtual Out 1
    // as 0, then None as 1.
    EXPECT_EQ(held, (std::vector<int>{2, 0, 1}));
    ASSERT_EQ(m_boxes.AskedBoxes().size(), 1u) << "choosing None is never refused";
    EXPECT_EQ(m_boxes.AskedBoxes()[0].text, kOutFailure);
    EXPECT_FALSE(m_midi->IsOpen(0, kOutput));
}

TEST_F(MidiSettings, ADeviceFoundAgainByItsNameAfterTheOthersMovedIsOpened) {
    RunDialog([&](QDialog& d) {
        m_midi->RemoveOutput(0);
        Choose(d, Dlg::IDC_OUTPUT, 1); // Virtual Out 2, now at index 0
        // The dialog goes by the name behind the entry, not its old index; by index it would have
        // tried the held output, which is now at 1.
        EXPECT_EQ(List(d, Dlg::IDC_OUTPUT)->currentIndex(), 0);
        CDialogScript::Click(d, "1");
    });
    // The virtual devices keep the number they were created with, while the sequencer counts those
    // present. The same output is therefore 1 here and 0 on the next line.
    EXPECT_TRUE(m_midi->IsOpen(1, kOutput));
    EXPECT_EQ(Seq().OutDevice(), 0);
    EXPECT_TRUE(m_boxes.AskedBoxes().empty());
}

} // namespace

namespace {

TEST_F(MidiSettings, CancelFindsTheOpeningDevicesAgainByNameAfterTheListMoved) {
    // The device to come back to is chosen before the dialog opens, as Cancel restores what was in
    // use at that moment.
    ASSERT_TRUE(m_pWnd->SelectMidiOut(1));
    ASSERT_EQ(Seq().OutDeviceName(), "Virtual Out 2");
    RunDialog([&](QDialog& d) {
        // The program behind the first output quits: the one in use moves to index 0, and index
        // 1 now names the output another program holds.
        m_midi->RemoveOutput(0);
        CDialogScript::Click(d, "2");
    });
    EXPECT_EQ(Seq().OutDevice(), 0);
    // The index alone would not do, since 0 named a different output before the removal.
    EXPECT_EQ(Seq().OutDeviceName(), "Virtual Out 2");
    EXPECT_TRUE(m_boxes.AskedBoxes().empty()) << "the held device was not tried";
}

} // namespace

namespace {

// The program with its output on a sound server's audio clock, whose transport the test drives:
// another program can be its timebase master.
class MidiSettingsOnTransport : public ::testing::Test {
protected:
    // CRunningProgram starts the program here, so this fixture needs no script of its own for the
    // start.
    void SetUp() override {
        m_program.emplace();
        m_pWnd = m_program->Wnd();
        ASSERT_NE(m_pWnd, nullptr);
    }
    void TearDown() override { m_program.reset(); }

    void RunDialog(std::function<void(QDialog&)> actions) {
        // A script for this one dialog, gone when it has closed. The call below does not return
        // before that, so the script outlives its use.
        CDialogScript dialogs;
        dialogs.Then(std::move(actions));
        m_pWnd->OnMidiSettings();
    }
    CSequencer& Seq() const { return m_pWnd->Sequencer(); }
    CManualTransport& Transport() { return m_jack.Transport(); }

    CProfileSandbox m_settings;
    // Declared before the program and so destroyed after it: the program must not outlast the
    // clock its output runs on.
    CAudioClockMidi m_jack;
    CMessageBoxScript m_boxes;
    std::optional<CRunningProgram> m_program;
    CMainWnd* m_pWnd = nullptr;
};

// What the dialog shows in its status line, as it opens.
struct LeadStatusCase {
    const char* name;
    TransportMode mode;
    // Whether another program is the timebase master before the mode is set.
    bool bOtherMaster;
    const char* pszStatus;
};

class MidiSettingsLeadStatus : public MidiSettingsOnTransport,
                               public ::testing::WithParamInterface<LeadStatusCase> {};

TEST_P(MidiSettingsLeadStatus, AWaitingLeadIsToldInTheStatusLine) {
    const LeadStatusCase& c = GetParam();
    if (c.bOtherMaster)
        Transport().SetOtherMaster(100);
    // Set after the other master, so that Lead finds the place taken and has to wait.
    Seq().SetJackTransport(c.mode);
    std::string strStatus = "?";
    int nShown = -1;
    RunDialog([&](QDialog& d) {
        strStatus = Label(d, Dlg::IDC_TRANSPORT_STATUS);
        nShown = List(d, Dlg::IDC_JACK_TRANSPORT)->currentIndex();
        CDialogScript::Click(d, "1");
    });
    EXPECT_EQ(strStatus, c.pszStatus);
    EXPECT_EQ(nShown, static_cast<int>(c.mode));
    // Waiting is a state of Lead, not a refusal, so OK must not turn the mode back to Off.
    EXPECT_EQ(Seq().JackTransport(), c.mode) << "OK keeps the choice, waiting or not";
}

// The text needs both conditions, Lead chosen and another master present. The other cases each
// lack one of them and must leave the line empty.
INSTANTIATE_TEST_SUITE_P(
    States, MidiSettingsLeadStatus,
    ::testing::Values(LeadStatusCase{"LeadWaitsForAnotherMaster", TransportMode::Lead, true,
                                     Dlg::kLeadWaits},
                      LeadStatusCase{"Leading", TransportMode::Lead, false, ""},
                      LeadStatusCase{"FollowingAnotherMaster", TransportMode::Follow, true, ""},
                      LeadStatusCase{"OffBesideAnotherMaster", TransportMode::Off, true, ""}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(MidiSettingsOnTransport, TheStatusGoesOnceTheOtherMasterLetsGo) {
    Transport().SetOtherMaster(100);
    Seq().SetJackTransport(TransportMode::Lead);
    ASSERT_EQ(Seq().TransportLeadState(), TransportLead::Waiting);
    // The other master lets go. The mode is not set again, so the waiting Lead must take over by
    // itself, as the next assertion requires before the dialog is opened.
    Transport().SetOtherMaster(0);
    ASSERT_EQ(Seq().TransportLeadState(), TransportLead::Leading);
    std::string strStatus = "?";
    RunDialog([&](QDialog& d) {
        strStatus = Label(d, Dlg::IDC_TRANSPORT_STATUS);
        CDialogScript::Click(d, "2");
    });
    EXPECT_EQ(strStatus, "");
}

// The sync box as laid out, with the longest text it shows: every control inside the box, none
// over another, every text whole.
// The Link sessions the program makes while a test of Link runs: hand-driven, the last one kept
// for the test to be the other programs in it.
class CLinkSessions {
public:
    // Puts its own maker in place and keeps the one before, which the destructor puts back, also
    // when a failed assertion ends the test early. It has to exist before Link is first switched
    // on, or the program makes its session with the earlier maker.
    CLinkSessions() : m_previous(SetLinkSessionMaker(Make)) {}
    ~CLinkSessions() {
        SetLinkSessionMaker(m_previous);
        // The pointer is shared by the whole class, so it is cleared to keep a later test from
        // reaching a session of this one.
        s_pLast = nullptr;
    }
    // A copy would put the earlier maker back when it went, while the original was still in use.
    CLinkSessions(const CLinkSessions&) = delete;
    CLinkSessions& operator=(const CLinkSessions&) = delete;
    // Null until the program has made a session, so the tests check it before they use it.
    CManualLinkSession* Last() const { return s_pLast; }

private:
    static std::unique_ptr<ILinkSession> Make(double dTempo) {
        auto pSession = std::make_unique<CManualLinkSession>(dTempo);
        // Keeps a plain pointer before the ownership goes to the program. It is valid only as long
        // as the program keeps the session.
        s_pLast = pSession.get();
        return pSession;
    }
    static inline CManualLinkSession* s_pLast = nullptr;
    LinkSessionMaker m_previous;
};

// The Link box shows the choice and, while the session is joined, how many other programs are in
// it; OK joins or leaves, and the window's tempo refresh runs while joined.
TEST_F(MidiSettingsOnTransport, TheLinkBoxJoinsAndLeavesAndShowsTheOthersInTheSession) {
    // Before the first dialog, so that the session made when Link is joined is the hand-driven
    // one.
    CLinkSessions sessions;
    // The order matters: the second round leaves the session that the first has joined, and finds
    // in it the others added at the end of the first.
    for (const bool bJoin : {true, false}) {
        SCOPED_TRACE(bJoin ? "joining" : "leaving");
        bool bShown = !bJoin;
        std::string strPeers = "?";
        RunDialog([&](QDialog& d) {
            bShown = Box(d, Dlg::IDC_LINK)->isChecked();
            strPeers = Label(d, Dlg::IDC_LINK_PEERS);
            Box(d, Dlg::IDC_LINK)->setChecked(bJoin);
            CDialogScript::Click(d, "1");
        });
        EXPECT_EQ(bShown, !bJoin);
        EXPECT_EQ(Seq().UsesLink(), bJoin);
        EXPECT_EQ(FollowTimer(*m_pWnd) != 0, bJoin) << "the tempo display refreshed while joined";
        // The first round opens the dialog before the session is joined; only in the second is
        // there a number of others to show.
        if (!bJoin) {
            EXPECT_EQ(strPeers, "2 other programs in the session");
        }
        ASSERT_NE(sessions.Last(), nullptr);
        // Leaving disables the session but does not destroy it, so the last one can still be
        // asked.
        EXPECT_EQ(sessions.Last()->IsEnabled(), bJoin);
        // Read by the dialog of the next round, which must show "2 other programs in the session".
        sessions.Last()->SetOthers(2);
    }
}

// In a session, another program's tempo becomes the program's on the window's refresh: the tempo
// display shows it and the tempo buttons go on from it; a screen reader hears of the others.
TEST_F(MidiSettingsOnTransport, ASessionsTempoBecomesTheTempoShownAndTheOthersAreTold) {
    CLinkSessions sessions;
    m_jack.Clock().SetHostTime(true);
    ASSERT_TRUE(m_pWnd->SelectMidiOut(0));
    Seq().SetLink(true);
    ASSERT_NE(sessions.Last(), nullptr);
    sessions.Last()->SetOthers(1);
    // The audio clock moves only when the test runs a cycle. One is run before the others change
    // the tempo and one after it, so that the engine can pass the change on.
    constexpr std::int64_t kCycle = 256;
    m_jack.Clock().RunCycle(kCycle);
    sessions.Last()->OthersSetTempo(133, m_jack.Clock().HeardAt(m_jack.Clock().Now()));
    m_jack.Clock().RunCycle(kCycle);
    // Called by hand instead of waiting for the timer, as the window takes over the session's
    // tempo in its refresh.
    m_pWnd->OnFollowedTempoTimer();
    EXPECT_EQ(Seq().Tempo(), 133);
    EXPECT_EQ(m_pWnd->TempoText(), "133");
    EXPECT_EQ(m_pWnd->TempoDescription(),
              "133 beats a minute, Ableton Link: 1 other program in the session");
    // One step up from the tempo taken over, 133 + 1 = 134. Had the button gone on from the
    // program's earlier tempo, the session would be given another number.
    m_pWnd->ClickHotSpot(kTempoUp);
    m_jack.Clock().RunCycle(kCycle);
    EXPECT_EQ(sessions.Last()->Tempo(), 134) << "the tempo given to the session";
}

TEST_F(MidiSettingsOnTransport, TheSyncBoxHoldsItsControlsWholeAndApart) {
    // Another master together with Lead gives the status line its waiting text, so the layout is
    // judged with that line filled.
    Transport().SetOtherMaster(100);
    Seq().SetJackTransport(TransportMode::Lead);
    RunDialog([&](QDialog& d) {
        QGroupBox* pBox = nullptr;
        QLabel* pTransportLabel = nullptr;
        for (QGroupBox* pGroup : d.findChildren<QGroupBox*>())
            if (pGroup->title() == "Sync")
                pBox = pGroup;
        // The label has no id to find it by, but it names the transport list as its buddy.
        for (QLabel* pLabel : d.findChildren<QLabel*>())
            if (pLabel->buddy() == List(d, Dlg::IDC_JACK_TRANSPORT))
                pTransportLabel = pLabel;
        ASSERT_NE(pBox, nullptr);
        ASSERT_NE(pTransportLabel, nullptr);
        const std::vector<QWidget*> controls = {
            Box(d, Dlg::IDC_SEND_CLOCK),
            Box(d, Dlg::IDC_FOLLOW_CLOCK),
            pTransportLabel,
            List(d, Dlg::IDC_JACK_TRANSPORT),
            CDialogScript::Child<QLabel>(d, Dlg::IDC_TRANSPORT_STATUS),
            Box(d, Dlg::IDC_LINK),
            CDialogScript::Child<QLabel>(d, Dlg::IDC_LINK_PEERS)};
        // Below the box's title, inside its frame, in the box's own coordinates.
        const QRect rcInside = pBox->rect().adjusted(1, pBox->fontMetrics().height(), -1, -1);
        // Seven controls, each compared with those after it, which covers every pair once: 21 in
        // all.
        for (std::size_t i = 0; i < controls.size(); ++i) {
            ASSERT_NE(controls[i], nullptr) << i;
            // A widget's geometry is given in its parent's coordinates. It can be compared with
            // the box's own rectangle because the controls are the box's children.
            const QRect rc = controls[i]->geometry();
            EXPECT_TRUE(rcInside.contains(rc)) << "control " << i << " leaves the box";
            for (std::size_t j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(rc.intersects(controls[j]->geometry()))
                    << "controls " << i << " and " << j;
            // A label can wrap, so what counts is whether the height its text needs at this width
            // fits. The other controls are judged by the width they ask for.
            if (auto* pLabel = dynamic_cast<QLabel*>(controls[i]))
                EXPECT_LE(pLabel->heightForWidth(rc.width()), rc.height())
                    << "text cut off: " << pLabel->text().toStdString();
            else
                EXPECT_LE(controls[i]->sizeHint().width(), rc.width()) << "control " << i;
        }
        CDialogScript::Click(d, "2");
    });
}

} // namespace

namespace {

// Each field is named for a screen reader by what its label says, lists by their label, never by
// what they hold; each label carries an access key, none the same.
TEST_F(MidiSettings, EveryFieldIsNamedByItsLabelAndEveryLabelHasItsOwnAccessKey) {
    RunDialog([&](QDialog& d) {
        // The names must match exactly what a screen reader is given, without the access key's
        // ampersand.
        const struct {
            int nId;
            const char* pszName;
        } fields[] = {{Dlg::IDC_OUTPUT, "Output device"},
                      {Dlg::IDC_OUT_CHANNEL, "Output channel"},
                      {Dlg::IDC_INPUT, "Input device"},
                      {Dlg::IDC_IN_CHANNEL, "Input channel"},
                      {Dlg::IDC_START_NOTE, "First control note"},
                      {Dlg::IDC_JACK_TRANSPORT, "JACK transport"}};
        for (const auto& f : fields) {
            QWidget* pField = CDialogScript::Child<QWidget>(d, f.nId);
            ASSERT_NE(pField, nullptr) << f.pszName;
            QAccessibleInterface* pAccessible = QAccessible::queryAccessibleInterface(pField);
            ASSERT_NE(pAccessible, nullptr) << f.pszName;
            EXPECT_EQ(pAccessible->text(QAccessible::Name).toStdString(), f.pszName);
            // The name alone could have been set on the field directly, so a label with the field
            // as its buddy is asked for too. The buddy is also what lets the label's access key
            // reach the field.
            bool bLabelled = false;
            for (QLabel* pLabel : d.findChildren<QLabel*>())
                bLabelled = bLabelled || pLabel->buddy() == pField;
            EXPECT_TRUE(bLabelled) << f.pszName << " has a label of its own";
        }
        std::set<QChar> keys;
        int nKeys = 0;
        // The letter after the first ampersand in lower case, as the keys do not differ by case:
        // both "&Output" and "&output" give o. With no ampersand, or one at the very end, it is a
        // null character, which the callers refuse.
        auto accessKey = [](const QString& text) {
            const qsizetype i = text.indexOf(u'&');
            return i >= 0 && i + 1 < text.size() ? text[i + 1].toLower() : QChar();
        };
        // Labels without a buddy, or whose buddy cannot take the focus, need no key and are passed
        // over.
        for (QLabel* pLabel : d.findChildren<QLabel*>())
            if (pLabel->buddy() && pLabel->buddy()->focusPolicy() != Qt::NoFocus) {
                ASSERT_FALSE(accessKey(pLabel->text()).isNull()) << pLabel->text().toStdString();
                keys.insert(accessKey(pLabel->text()));
                ++nKeys;
            }
        // A check box carries its text and its key itself, so it counts beside the labels: both
        // share the same dialog and must not share a key.
        for (QCheckBox* pBox : d.findChildren<QCheckBox*>()) {
            ASSERT_FALSE(accessKey(pBox->text()).isNull()) << pBox->text().toStdString();
            keys.insert(accessKey(pBox->text()));
            ++nKeys;
        }
        // The set keeps a repeated key once while the count goes on, so ten texts with one key
        // used twice would give 9 against 10.
        EXPECT_EQ(keys.size(), static_cast<std::size_t>(nKeys)) << "an access key used twice";
        CDialogScript::Click(d, "2");
    });
}

// The dialog over the main window, in its middle, and no wider than the window.
TEST_F(MidiSettings, TheDialogOpensCentredOverTheMainWindowAndNoWiderThanIt) {
    // Away from the screen's edges, which a dialog taller than the window would meet.
    m_pWnd->move(150, 150);
    RunDialog([](QDialog& d) { CDialogScript::Click(d, "2"); });
    // The dialog shown during the start is not among these, as SetUp has replaced the script
    // since.
    ASSERT_EQ(m_dialogs->ShownDialogs().size(), 1u);
    const CDialogScript::Shown& shown = m_dialogs->ShownDialogs()[0];
    EXPECT_LE(shown.rcFrame.width(), kScreenWidth);
    // The sum of the distances across and down. Centres are whole pixels, so odd sizes can put
    // each direction out by one, and 1 + 1 = 2 is still allowed.
    EXPECT_LE((shown.rcFrame.center() - shown.rcParentFrame.center()).manhattanLength(), 2)
        << "dialog at " << shown.rcFrame.x() << "," << shown.rcFrame.y();
}

} // namespace
