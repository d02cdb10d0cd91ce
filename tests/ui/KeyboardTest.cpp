// Typed characters on the main window: loop cues, velocity digits, copy and paste.
#include "core/Loop.h"
#include "support/CountingMainWnd.h"
#include "support/HoldKey.h"
#include "support/ManualTimers.h"
#include "support/VirtualMidi.h"
#include "ui/MainWnd.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The virtual device and the timers are declared before the window, so they exist when it is built
// and outlive it when the fixture is destroyed.
class Keyboard : public ::testing::Test {
protected:
    CVirtualMidi m_midi{1};
    CManualTimers m_timers;
    CCountingMainWnd m_wnd;

    void SetUp() override { m_wnd.SelectMidiOut(0); }
    // Playback ends here, while the window, the timers and the device are all still alive.
    void TearDown() override { m_wnd.Sequencer().StopPlaying(); }

    CLoopBank& Bank() { return m_wnd.Sequencer().Bank(); }
    const CLoopPlayer& Player() const { return m_wnd.Sequencer().Player(); }
    // New loops are empty, so where each is inserted does not matter.
    void MakeLoops(int n) {
        while (Bank().Count() < n)
            Bank().InsertLoop();
    }
    // Loop i from its first step, as the play button starts it; the current loop stays.
    void Play(int i) {
        const int nCurrent = Bank().CurrentIndex();
        // PlayCurrentLoop works only on the current loop, so loop i is made current for the call.
        // StepLoop moves by a difference: from loop 0 to loop 2 it steps +2, and afterwards -2 to
        // return.
        Bank().StepLoop(i - nCurrent);
        m_wnd.Sequencer().PlayCurrentLoop();
        Bank().StepLoop(nCurrent - i);
    }
    // Finds a loop by address, not by content, since new loops are all equally empty. A null
    // pointer matches no loop and gives -1, the value the cases use for none.
    int Index(const CLoop* pLoop) const {
        const CLoopBank& bank = m_wnd.Sequencer().Bank();
        for (int i = 0; i < bank.Count(); ++i)
            if (&bank.Loop(i) == pLoop)
                return i;
        return -1;
    }
    void Type(char ch, bool bCtrl = false) {
        CHoldKey ctrl(bCtrl ? VK_CONTROL : 0);
        // The cast keeps a character above 127 from turning into a huge code where char is signed.
        m_wnd.OnChar(static_cast<unsigned char>(ch), 1, 0);
    }
};

struct KeyCase {
    const char* name;
    int nLoops;
    int nPlaying; // loop playing before the key, -1 for none
    char ch;
    bool bCtrl;
    int nPlayingAfter; // -1 for none
    int nCueAfter;     // the playing loop's cue, -1 for none
};

// Keyboard is already a Test, so only the parameter interface is added; TestWithParam would bring
// in a second Test base.
class KeyboardCue : public Keyboard, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyboardCue, LoopKeysCueByPositionOrStop) {
    const KeyCase& c = GetParam();
    MakeLoops(c.nLoops);
    if (c.nPlaying >= 0)
        Play(c.nPlaying);
    Type(c.ch, c.bCtrl);
    const CLoop* pPlaying = Player().PlayingLoop();
    EXPECT_EQ(Index(pPlaying), c.nPlayingAfter);
    // The cue is compared only while a loop plays; once playback has stopped the case expects -1.
    EXPECT_EQ(pPlaying ? Index(Player().CuedLoop()) : -1, c.nCueAfter);
    EXPECT_EQ(Bank().CurrentIndex(), 0) << "a loop key never changes the current loop";
}

// The keys count loops from zero: z is 0, x is 1, c is 2, v is 3 and m is 6. With three loops the
// last index is 2, so v stops playback, just as x does when there is one loop.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyboardCue,
    ::testing::Values(KeyCase{"ZStartsLoopZeroAtOnce", 1, -1, 'z', false, 0, -1},
                      KeyCase{"XWithOneLoopStopsIt", 1, 0, 'x', false, -1, -1},
                      KeyCase{"CCuesLoopTwoWhileZeroPlays", 3, 0, 'c', false, 0, 2},
                      KeyCase{"VPastTheLastLoopStops", 3, 0, 'v', false, -1, -1},
                      KeyCase{"MCuesLoopSix", 7, 1, 'm', false, 1, 6},
                      KeyCase{"UpperCaseDoesNothing", 3, 0, 'Z', false, 0, -1},
                      KeyCase{"OtherLetterDoesNothing", 3, 0, 'q', false, 0, -1},
                      KeyCase{"WithCtrlALoopKeyDoesNothing", 3, 0, 'c', true, 0, -1}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(Keyboard, DigitsChooseTheVelocityButtonAndRepaintWithOrWithoutCtrl) {
    // The velocity is 12 * (button + 1): '6' is button 5 and gives 72. '0' comes after '9' as
    // button 9 and gives 120.
    const struct {
        char ch;
        int nButton;
        int nVelocity;
    } cases[] = {{'1', 0, 12}, {'6', 5, 72}, {'9', 8, 108}, {'0', 9, 120}};
    for (const auto& c : cases) {
        for (bool bCtrl : {false, true}) {
            // Taken afresh for each key, because every press must repaint exactly once. The second
            // pass, with Ctrl, presses a digit whose button is already chosen and still expects a
            // repaint.
            const int nRepaints = m_wnd.m_nRepaints;
            Type(c.ch, bCtrl);
            EXPECT_EQ(m_wnd.m_nVelocityButton, c.nButton) << c.ch;
            EXPECT_EQ(m_wnd.m_wndNotes.m_nNewVelocity, c.nVelocity) << c.ch;
            EXPECT_EQ(m_wnd.m_nRepaints, nRepaints + 1) << c.ch;
        }
    }
}

// Key repeat sends the same character again and again. The repeats must neither take the cue back
// nor switch to loop 1 early.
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
    source.AddBar();
    // Step 40 lies in the second bar, as a bar has 32 steps, so the copy is right only if the
    // length comes along with the cells.
    source.PutCell(40, 60, MakeCell(8, 96));
    // With Ctrl held, the letters C and V arrive as the control characters 3 and 22.
    Type(static_cast<char>(3), true);
    // Paste writes to the current loop, so the target is made current first.
    Bank().StepLoop(1);
    const int nRepaints = m_wnd.m_nRepaints;
    Type(static_cast<char>(22), true);
    const CLoop& target = Bank().Loop(1);
    EXPECT_EQ(target.Bars(), 2);
    EXPECT_EQ(target.CellAt(40, 60), MakeCell(8, 96));
    EXPECT_EQ(m_wnd.m_nRepaints, nRepaints + 1);
    // Without Ctrl the same codes are not commands.
    Bank().Loop(1).PutCell(40, 60, 0);
    // The clipboard still holds a note for the cell just cleared, so an unwanted paste would bring
    // it back and be seen.
    Type(static_cast<char>(22));
    EXPECT_EQ(target.CellAt(40, 60), 0);
}

} // namespace
