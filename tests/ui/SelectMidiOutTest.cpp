// The main window's choice of output device: what it opens, stores and reports.
#include "core/Loop.h"
#include "midi/DeviceNames.h"
#include "midi/MidiOut.h"
#include "support/EngineCatchUp.h"
#include "support/MessageBoxScript.h"
#include "support/VirtualMidi.h"
#include "ui/MainWnd.h"
#include "ui/MessageBox.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Loose, for a shared machine: the cue's own delay is kOnItsWayCueMs.
constexpr int kCueWaitMs = 5000;
constexpr const char* kOutFailure =
    "Vortiplex could not obtain the desired MIDI output device.\n\nThis is normally because some "
    "other program is using it. You should quit the other program and try again, or change MIDI "
    "device.";

class SelectMidiOut : public ::testing::Test {
protected:
    // Starts with no outputs, so the first AddOutput in a test is device 0 and None's index equals
    // the number of outputs added.
    CVirtualMidi m_midi{0};
    CMessageBoxScript m_boxes;
};

// Two outputs take indexes 0 and 1, so None is 2. A refusal must store that index, not the 1 that
// was asked for.
TEST_F(SelectMidiOut, ARefusedDeviceIsReportedAndNoneIsStored) {
    m_midi->AddOutput("Free");
    m_midi->AddOutput("Held elsewhere", true);
    CMainWnd wnd;
    // The answer is queued before the call because the box is asked while SelectMidiOut runs.
    m_boxes.Answer(EAnswer::Ok);
    EXPECT_FALSE(wnd.SelectMidiOut(1));
    EXPECT_EQ(wnd.Sequencer().OutDevice(), 2);
    ASSERT_EQ(m_boxes.AskedBoxes().size(), 1u);
    EXPECT_EQ(m_boxes.AskedBoxes()[0].text, kOutFailure);
    EXPECT_EQ(m_boxes.AskedBoxes()[0].kind, EBoxKind::Error);
    // The side is None, and the name kept for it is None's.
    EXPECT_EQ(wnd.Sequencer().OutDeviceName(), kNoMidiDeviceItem);
}

TEST_F(SelectMidiOut, SelectingTheOpenDeviceClosesAndReopensItAndStopsPlayback) {
    m_midi->AddOutput("Synth");
    CMainWnd wnd;
    ASSERT_TRUE(wnd.SelectMidiOut(0));
    wnd.OnPlayLoop();
    // The engine takes the command on its own deadline clock's thread.
    ASSERT_TRUE(WaitForEngine(wnd.Sequencer().Player()));
    ASSERT_EQ(wnd.Sequencer().PlayingLoop(), &wnd.Sequencer().CurrentLoop());
    // Choosing the same index again is a real reopen: the open count goes from 1 to 2, and the
    // loop that was playing is stopped.
    EXPECT_TRUE(wnd.SelectMidiOut(0));
    EXPECT_EQ(wnd.Sequencer().PlayingLoop(), nullptr);
    EXPECT_EQ(m_midi->OpenCount(0, true), 2);
    EXPECT_TRUE(m_midi->IsOpen(0, true));
    EXPECT_TRUE(wnd.SelectMidiOut(1)); // None
    EXPECT_FALSE(m_midi->IsOpen(0, true));
    EXPECT_TRUE(m_boxes.AskedBoxes().empty());
}

// Runs one prompt open, then two whose outcome is held back: the first succeeds and the second is
// refused. The boxes are not cleared between those passes; the opened one asks nothing, so the
// refused one still counts exactly one.
TEST_F(SelectMidiOut, ADeviceSlowToComeShowsTheBusyPointerUntilItsOutcomeAQuickOneNothing) {
    m_midi->AddOutput("Slow");
    CMainWnd wnd;
    ASSERT_TRUE(wnd.SelectMidiOut(0));
    // Twice the cue's delay, so a cue left pending by the finished open would have shown by now.
    QTest::qWait(kOnItsWayCueMs * 2);
    EXPECT_FALSE(wnd.IsShowingDeviceOnItsWay()) << "a device that came at once";

    // From here an open stays pending until AnswerOpens gives its outcome. SelectMidiOut therefore
    // returns true even in the pass that is refused later.
    m_midi->SetAnswersLater(true);
    for (const bool bOpened : {true, false}) {
        SCOPED_TRACE(bOpened ? "opened" : "refused");
        ASSERT_TRUE(wnd.SelectMidiOut(0));
        // Read straight after the call, before any wait lets a timer fire.
        EXPECT_FALSE(wnd.IsShowingDeviceOnItsWay()) << "a flicker before the cue's delay";
        ASSERT_TRUE(QTest::qWaitFor([&] { return wnd.IsShowingDeviceOnItsWay(); }, kCueWaitMs));
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
        if (!bOpened)
            m_boxes.Answer(EAnswer::Ok);
        m_midi->AnswerOpens(bOpened);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !wnd.IsShowingDeviceOnItsWay(); }, kCueWaitMs));
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(m_boxes.AskedBoxes().size(), bOpened ? 0u : 1u);
    }
}

} // namespace
