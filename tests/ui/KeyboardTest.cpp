// The keyboard on the main window, as the note grid (which has the focus) passes keys on: loop
// cues, velocity digits, and every command of the table by its key; the keys held for the tempo
// and program, Tab through the panel, Ctrl+R, and the keys left free for what is to come.
#include "core/Loop.h"
#include "midi/MidiOut.h"
#include "support/CountingMainWnd.h"
#include "support/DialogScript.h"
#include "support/FileDialogScript.h"
#include "support/ManualTimers.h"
#include "support/MessageBoxScript.h"
#include "support/ProfileSandbox.h"
#include "support/VirtualMidi.h"
#include "ui/HelpViewer.h"
#include "ui/MainWnd.h"
#include "ui/SequencerApp.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

namespace {

// Sends key events to a shown main window and checks what the sequencer, the loop bank and the
// panel make of them. Each test has its own window, with test doubles for settings, MIDI, timers
// and message boxes. SetUp() puts the focus on the note grid, and the Type() overloads deliver a
// press and a release there unless given another target. MakeLoops() and Play() set the scene;
// Bank(), Seq() and Player() show the result. QApplication::sendEvent returns only when the event
// has been handled, so a check can follow its key at once.
class Keyboard : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureQtApplication(); }
    // Members are constructed in this order and destroyed in reverse, so the four helpers are in
    // place before m_wnd is built and outlive it. Keep m_wnd last.
    CProfileSandbox m_settings;
    CVirtualMidi m_midi{1};
    CManualTimers m_timers;
    CMessageBoxScript m_boxes;
    CCountingMainWnd m_wnd;

    void SetUp() override {
        m_wnd.SelectMidiOut(0);
        m_wnd.show();
        // The order matters: a widget gets the keyboard focus only in the active window, so the
        // window is shown and made active before the grid asks for it.
        QApplication::setActiveWindow(&m_wnd);
        m_wnd.m_wndNotes.setFocus();
    }
    // The help is a window of its own that m_wnd's members do not hold, so a test that opened it
    // must not leave it to the next one.
    void TearDown() override {
        m_wnd.Sequencer().StopPlaying();
        CloseHelp();
    }

    CLoopBank& Bank() { return m_wnd.Sequencer().Bank(); }
    CSequencer& Seq() { return m_wnd.Sequencer(); }
    const CLoopPlayer& Player() const { return m_wnd.Sequencer().Player(); }
    // New loops are empty, so where each is inserted does not matter.
    void MakeLoops(int n) {
        // Only adds loops: with n or more in the bank already, nothing happens.
        while (Bank().Count() < n)
            Bank().InsertLoop();
    }
    // Loop i from its first step, as the play button starts it; the current loop stays.
    void Play(int i) {
        // StepLoop takes a distance, not an index. With loop 0 current, Play(7) steps by 7, starts
        // the loop and steps back by -7.
        const int nCurrent = Bank().CurrentIndex();
        Bank().StepLoop(i - nCurrent);
        Seq().PlayCurrentLoop();
        Bank().StepLoop(nCurrent - i);
    }
    // Finds the loop by its address. A null pointer matches none and gives -1, the same value
    // KeyCase uses for "none".
    int Index(const CLoop* pLoop) const {
        const CLoopBank& bank = m_wnd.Sequencer().Bank();
        for (int i = 0; i < bank.Count(); ++i)
            if (&bank.Loop(i) == pLoop)
                return i;
        return -1;
    }
    // A key typed where the focus is, as the window system delivers it.
    static void Type(QWidget& target, Qt::Key key, Qt::KeyboardModifiers modifiers = {},
                     const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(&target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(&target, &release);
    }
    void Type(char ch, Qt::KeyboardModifiers modifiers = {}) {
        // Qt's key codes for letters are those of the capitals, so 'z' is sent as Key_Z; digits
        // stay as they are. With Ctrl the event carries no text, otherwise it carries the
        // character as typed.
        const QChar c = QChar::fromLatin1(ch);
        Type(m_wnd.m_wndNotes, static_cast<Qt::Key>(c.toUpper().unicode()), modifiers,
             modifiers.testFlag(Qt::ControlModifier) ? QString() : QString(c));
    }
    void Type(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        Type(m_wnd.m_wndNotes, key, modifiers);
    }
};

struct KeyCase {
    const char* name;
    int nLoops;
    int nPlaying; // loop playing before the key, -1 for none
    char ch;
    Qt::KeyboardModifiers modifiers;
    int nPlayingAfter; // -1 for none
    int nCueAfter;     // the playing loop's cue, -1 for none
};

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class KeyboardCue : public Keyboard, public ::testing::WithParamInterface<KeyCase> {};

// The keys stand for places in the bank: z is loop 0, x loop 1, c loop 2 and m loop 6. With three
// loops v finds none at its place, and the playing loop stops at once instead of cueing.
TEST_P(KeyboardCue, LoopKeysCueByPositionOrStop) {
    const KeyCase& c = GetParam();
    MakeLoops(c.nLoops);
    if (c.nPlaying >= 0)
        Play(c.nPlaying);
    Type(c.ch, c.modifiers);
    const CLoop* pPlaying = Player().PlayingLoop();
    EXPECT_EQ(Index(pPlaying), c.nPlayingAfter);
    // The cue is looked at only while a loop plays; with nothing playing the result is -1 whatever
    // CuedLoop() holds.
    EXPECT_EQ(pPlaying ? Index(Player().CuedLoop()) : -1, c.nCueAfter);
    EXPECT_EQ(Bank().CurrentIndex(), 0) << "a loop key never changes the current loop";
}

// Ctrl with the loop keys does nothing; Shift cues nothing either (it adds a layer, LayersTest).
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyboardCue,
    ::testing::Values(KeyCase{"ZStartsLoopZeroAtOnce", 1, -1, 'z', {}, 0, -1},
                      KeyCase{"XWithOneLoopStopsIt", 1, 0, 'x', {}, -1, -1},
                      KeyCase{"CCuesLoopTwoWhileZeroPlays", 3, 0, 'c', {}, 0, 2},
                      KeyCase{"VPastTheLastLoopStops", 3, 0, 'v', {}, -1, -1},
                      KeyCase{"MCuesLoopSix", 7, 1, 'm', {}, 1, 6},
                      KeyCase{"ShiftWithALoopKeyCuesNothing", 3, 0, 'c', Qt::ShiftModifier, 0, -1},
                      KeyCase{"OtherLetterDoesNothing", 3, 0, 'q', {}, 0, -1},
                      KeyCase{"WithCtrlALoopKeyDoesNothing", 3, 0, 'b', Qt::ControlModifier, 0,
                              -1}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The button is one less than the digit, with 0 as the tenth, and the velocity is 12 times the
// button's place: 6 gives button 5 and 6 * 12 = 72, 0 gives button 9 and 120.
TEST_F(Keyboard, DigitsChooseTheVelocityButtonAndRepaintWithOrWithoutCtrl) {
    const struct {
        char ch;
        int nButton;
        int nVelocity;
    } cases[] = {{'1', 0, 12}, {'6', 5, 72}, {'9', 8, 108}, {'0', 9, 120}};
    for (const auto& c : cases) {
        // The second round, with Ctrl, finds the button chosen already, so there it is the repaint
        // count that shows the key was taken.
        for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers{}, {Qt::ControlModifier}}) {
            const int nRepaints = m_wnd.m_nRepaints;
            Type(c.ch, modifiers);
            EXPECT_EQ(m_wnd.m_nVelocityButton, c.nButton) << c.ch;
            EXPECT_EQ(m_wnd.m_wndNotes.m_nNewVelocity, c.nVelocity) << c.ch;
            EXPECT_EQ(m_wnd.m_nRepaints, nRepaints + 1) << c.ch;
        }
    }
}

// Five full presses leave loop 0 playing and loop 1 cued: pressing again neither takes the cue
// back nor stops the loop.
TEST_F(Keyboard, HeldXRepeatsTheSameCue) {
    MakeLoops(2);
    Play(0);
    for (int i = 0; i < 5; ++i)
        Type('x');
    EXPECT_EQ(Player().PlayingLoop(), &Bank().Loop(0));
    EXPECT_EQ(Player().CuedLoop(), &Bank().Loop(1));
}

TEST_F(Keyboard, CtrlCThenCtrlVOnAnotherLoopMakesItACopy) {
    MakeLoops(2);
    CLoop& source = Bank().Loop(0);
    // The source gets a second bar and a note at step 40, while the target still has its single
    // bar, so the paste must bring the length along with the cells.
    source.AddBar();
    source.PutCell(40, 60, MakeCell(8, 96));
    Type('c', Qt::ControlModifier);
    Bank().StepLoop(1);
    const int nRepaints = m_wnd.m_nRepaints;
    Type('v', Qt::ControlModifier);
    const CLoop& target = Bank().Loop(1);
    EXPECT_EQ(target.Bars(), 2);
    EXPECT_EQ(target.CellAt(40, 60), MakeCell(8, 96));
    EXPECT_GE(m_wnd.m_nRepaints, nRepaints + 1);
}

// The checks build on one another, so their order counts. From loop 1 of three, Page Up goes to 0
// and two Page Downs to 2; the loop count then runs 4, 3, 4, 3 through insert, delete, undo and
// redo.
TEST_F(Keyboard, EveryPanelCommandHasItsKey) {
    MakeLoops(3);
    Bank().SelectLoop(1);
    Type(Qt::Key_PageUp);
    EXPECT_EQ(Bank().CurrentIndex(), 0) << "Page Up: the previous loop";
    Type(Qt::Key_PageDown);
    Type(Qt::Key_PageDown);
    EXPECT_EQ(Bank().CurrentIndex(), 2) << "Page Down: the next loop";
    Type(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(Bank().CurrentLoop().Bars(), 2) << "Ctrl+Right: a bar more";
    Type(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(Bank().CurrentLoop().Bars(), 1) << "Ctrl+Left: a bar less";
    Type(Qt::Key_Insert);
    EXPECT_EQ(Bank().Count(), 4) << "Insert: an empty loop";
    Type(Qt::Key_Delete);
    EXPECT_EQ(Bank().Count(), 3) << "Delete: the current loop";
    Type('z', Qt::ControlModifier);
    EXPECT_EQ(Bank().Count(), 4) << "Ctrl+Z: the delete undone";
    Type('z', Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Bank().Count(), 3) << "Ctrl+Shift+Z: done again";

    Type(Qt::Key_Space);
    EXPECT_EQ(Player().PlayingLoop(), &Bank().CurrentLoop()) << "Space plays the current loop";
    Type(Qt::Key_Space);
    EXPECT_EQ(Player().PlayingLoop(), nullptr) << "and stops it";
    Play(0);
    Type(Qt::Key_Space);
    EXPECT_EQ(Player().PlayingLoop(), nullptr) << "Space stops another loop that plays";
    // Eight loops give a loop 7, one past loop 6, the last that the keys z to m reach.
    MakeLoops(8);
    Play(7);
    Type(Qt::Key_Escape);
    EXPECT_EQ(Player().PlayingLoop(), nullptr) << "Escape stops whatever plays, past the loop keys";

    Type(Qt::Key_F1);
    EXPECT_TRUE(IsHelpShowing()) << "F1: the help";
}

// Two tempos are followed here: Seq().Tempo() is the one shown and stepped, Player().Tempo() the
// one playing. The first runs 120, 121, 122 while the key is held; the second stays at 120 and
// takes 122 at the release.
TEST_F(Keyboard, TempoAndProgramKeysHoldLikeTheirButtonsAndApplyAtTheRelease) {
    Seq().SetTempo(120);
    Seq().PlayCurrentLoop();
    // Press and release are sent by hand because Type() sends both together, which leaves no time
    // in which the key is held.
    QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::ShiftModifier, QStringLiteral("+"));
    QApplication::sendEvent(&m_wnd.m_wndNotes, &plus);
    EXPECT_EQ(Seq().Tempo(), 121) << "a step at the press";
    EXPECT_EQ(m_wnd.m_nPressed, kTempoUp) << "the button shows pressed while the key is held";
    // The last argument marks the event as the keyboard's auto-repeat.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Plus, Qt::ShiftModifier, QStringLiteral("+"), true);
    QApplication::sendEvent(&m_wnd.m_wndNotes, &repeat);
    EXPECT_EQ(Seq().Tempo(), 121) << "the key's own repeat changes nothing";
    // Called directly in place of a timer tick, so the step comes exactly here.
    m_wnd.OnRepeatTimer();
    EXPECT_EQ(Seq().Tempo(), 122) << "the panel's repeat goes on";
    EXPECT_EQ(Player().Tempo(), 120) << "nothing re-timed while held";
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Plus, Qt::ShiftModifier, QStringLiteral("+"));
    QApplication::sendEvent(&m_wnd.m_wndNotes, &release);
    EXPECT_EQ(Player().Tempo(), 122) << "re-timed once at the release";
    EXPECT_EQ(m_wnd.m_nPressed, -1);
    EXPECT_FALSE(m_wnd.m_repeatTimer.isActive());
    Type(Qt::Key_Minus);
    EXPECT_EQ(Seq().Tempo(), 121);
    Type(Qt::Key_Equal);
    EXPECT_EQ(Seq().Tempo(), 122) << "= is + without Shift";

    Seq().SetProgram(0);
    // Clears what was sent so far, so that the comparison below sees just the two program changes.
    // Stepping down from 0 wraps to 127, and stepping up from 127 wraps to 0.
    m_midi->ClearSent(0);
    Type(Qt::Key_BracketLeft);
    EXPECT_EQ(Seq().Program(), 127);
    Type(Qt::Key_BracketRight);
    EXPECT_EQ(Seq().Program(), 0);
    EXPECT_EQ(m_midi.Messages(), (std::vector<MidiMessage>{MidiMessage::ProgramChange(1, 127),
                                                           MidiMessage::ProgramChange(1, 0)}));
}

TEST_F(Keyboard, TheFileAndWindowCommandsHaveTheDesktopsKeys) {
    CFileDialogScript files;
    // Answers are queued before the keys because each Type() returns only after the command has
    // run its dialogs. The two Cancels serve Ctrl+O and Ctrl+S; Yes lets Open go on to its file
    // dialog.
    files.Cancel();
    files.Cancel();
    m_boxes.Answer(EAnswer::Yes); // Open's own question
    m_boxes.Answer(EAnswer::No);  // New's
    Type('o', Qt::ControlModifier);
    Type('s', Qt::ControlModifier);
    ASSERT_EQ(files.AskedDialogs().size(), 2u);
    EXPECT_TRUE(files.AskedDialogs()[0].request.bOpen) << "Ctrl+O";
    EXPECT_FALSE(files.AskedDialogs()[1].request.bOpen) << "Ctrl+S";
    Type('n', Qt::ControlModifier);
    // One box came from Ctrl+O and one from Ctrl+N, so Ctrl+S asked nothing.
    ASSERT_EQ(m_boxes.AskedBoxes().size(), 2u) << "Ctrl+N asks New's question";

    CDialogScript dialogs;
    Type(Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_EQ(dialogs.ShownDialogs().size(), 1u) << "Ctrl+comma: the MIDI settings";
    EXPECT_EQ(dialogs.ShownDialogs()[0].strCaption, "Alter MIDI input / output settings");

    // The note is the unsaved change that makes Ctrl+Q ask. The first question is answered with
    // Cancel and the window stays; the second with No, and it ends.
    Bank().CurrentLoop().PutCell(0, 60, MakeCell(4, 60));
    m_boxes.Answer(EAnswer::Cancel);
    Type('q', Qt::ControlModifier);
    EXPECT_FALSE(m_wnd.HasEnded()) << "Ctrl+Q asks about the unsaved changes; Cancel keeps it";
    EXPECT_EQ(m_boxes.AskedBoxes().back().kind, EBoxKind::QuestionWithCancel);
    m_boxes.Answer(EAnswer::No);
    Type('q', Qt::ControlModifier);
    EXPECT_TRUE(m_wnd.HasEnded()) << "Discard ends it";
}

// Ctrl+R arms recording and disarms it, and does nothing else: nothing starts, nothing changes.
TEST_F(Keyboard, CtrlRArmsAndDisarmsRecording) {
    const Revision nBefore = Seq().LastChange();
    Type('r', Qt::ControlModifier);
    EXPECT_EQ(Seq().RecordingState(), RecordState::Armed);
    Type('r', Qt::ControlModifier);
    EXPECT_EQ(Seq().RecordingState(), RecordState::Off);
    // An equal revision shows that arming and disarming did not count as a change to the song.
    EXPECT_EQ(Seq().LastChange(), nBefore);
    EXPECT_EQ(Player().PlayingLoop(), nullptr);
    EXPECT_TRUE(m_boxes.AskedBoxes().empty());
}

TEST_F(Keyboard, TabTakesTheFocusThroughThePanelAndSpacePressesTheButtonThatHasIt) {
    EXPECT_EQ(m_wnd.FocusedHotSpot(), -1) << "the grid has it at first";
    // This Tab goes to the grid, which has the focus. The later keys are sent to m_wnd, since the
    // panel's buttons are hot spots of the window and not widgets of their own.
    Type(Qt::Key_Tab);
    EXPECT_EQ(m_wnd.FocusedHotSpot(), kNewSong) << "from the top left";
    // Along the top row, then the second row from its left: program down, program up, stop.
    for (int i = 0; i < 7; ++i)
        Type(m_wnd, Qt::Key_Tab);
    EXPECT_EQ(m_wnd.FocusedHotSpot(), kStop);
    Play(0);
    Type(m_wnd, Qt::Key_Space);
    EXPECT_EQ(Player().PlayingLoop(), nullptr) << "Space pressed the stop button";
    // Stop is the 8th button in Tab order, so one step back is program up, the 7th.
    Type(m_wnd, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(m_wnd.FocusedHotSpot(), kProgramUp) << "Shift+Tab goes back";
    // Program up is the 7th of the 25: 18 more to the last, then the grid.
    for (int i = 0; i < kHotSpotCount - 7 + 1; ++i)
        Type(m_wnd, Qt::Key_Tab);
    EXPECT_EQ(m_wnd.FocusedHotSpot(), -1) << "after the last button the grid has it again";
    EXPECT_TRUE(m_wnd.m_wndNotes.hasFocus());
}

} // namespace
