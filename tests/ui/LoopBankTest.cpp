/*
 * Checks how the main window's loop commands (step, insert, delete, shorten, lengthen, copy,
 * paste, new song) change its bank of loops, and what they do to a loop that is playing or cued.
 * The tests set the window's members directly, call a command handler, then compare slots, lengths
 * and repaint counts. Playback is shared by all loops through static CLoop functions, so it is
 * stopped before a test's window goes. The fixture's tests advance playback by hand, tick by tick;
 * the last test runs against the real timer.
 */
#include "core/Loop.h"
#include "midi/MidiOut.h"
#include "platform/windowing/KeyState.h"
#include "support/CountingMainWnd.h"
#include "support/ManualTimers.h"
#include "support/MessageBoxScript.h"
#include "support/VirtualMidi.h"
#include "ui/MainWnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <thread>
#include <vector>

namespace {

class LoopBank : public ::testing::Test {
protected:
    CVirtualMidi m_midi{1};
    CManualTimers m_timers;
    CCountingMainWnd m_wnd;

    void SetUp() override {
        m_wnd.CreateLoops();
        m_wnd.SelectMidiOut(0);
    }
    // The playing loop belongs to m_wnd, so playback must end before the fixture's members are
    // destroyed.
    void TearDown() override { CLoop::StopPlaying(); }

    // A bank of n loops, each marked by its original index in the cell at step 0 of row 0.
    std::vector<CLoop*> MakeBank(int n) {
        while (m_wnd.m_nLoops < n) {
            // The slot owns its loop. The raw pointers returned below stay good when loops change
            // slots, but not once a loop is deleted or a new song replaces the bank.
            m_wnd.m_apLoops[m_wnd.m_nLoops] = m_wnd.NewLoop();
            ++m_wnd.m_nLoops;
        }
        std::vector<CLoop*> loops;
        for (int i = 0; i < n; ++i) {
            // The mark is i + 1, so that loop 0 is marked too and differs from a new loop, whose
            // cell is 0.
            m_wnd.m_apLoops[i]->PutCell(0, 0, MakeCell(1, i + 1));
            loops.push_back(m_wnd.m_apLoops[i].get());
        }
        return loops;
    }
    CLoop* Playing() const { return CLoop::PlayingLoop(); }
};

struct StepCase {
    const char* name;
    int nLoops;
    int nCur;
    bool bCtrl;
    // +1 goes to the next loop, or with Ctrl inserts one; -1 goes to the previous loop, or with
    // Ctrl deletes the current one.
    int d;
    int nLoopsAfter;
    int nCurAfter;
    // For each slot after the step: the original index of its loop, or -1 for a new empty loop.
    std::vector<int> slots;
    bool bRepaint;
};

// A case shows as its name, in the test list and in failure messages.
void PrintTo(const StepCase& c, std::ostream* pOut) {
    *pOut << c.name;
}

class LoopBankStep : public LoopBank, public ::testing::WithParamInterface<StepCase> {};

TEST_P(LoopBankStep, MovesInsertsAndDeletesAsTheBankSays) {
    const StepCase& c = GetParam();
    std::vector<CLoop*> loops = MakeBank(c.nLoops);
    m_wnd.m_nCurLoop = c.nCur;
    {
        // The inner block ends the hold on Ctrl before the results are checked.
        CHoldKey ctrl(c.bCtrl ? VK_CONTROL : 0);
        m_wnd.OnStepLoop(c.d);
    }
    ASSERT_EQ(m_wnd.m_nLoops, c.nLoopsAfter);
    EXPECT_EQ(m_wnd.m_nCurLoop, c.nCurAfter);
    // The exact count relies on MakeBank and the set-up causing no repaint of their own.
    EXPECT_EQ(m_wnd.m_nRepaints, c.bRepaint ? 1 : 0);
    // A case may list fewer slots than the bank has: the refused insert names only the first three
    // of its 128.
    for (int i = 0; i < static_cast<int>(c.slots.size()); ++i) {
        // Comparing addresses shows that a step moves the loop objects themselves and does not
        // copy their cells.
        CLoop* pSlot = m_wnd.m_apLoops[i].get();
        if (c.slots[i] < 0)
            EXPECT_EQ(pSlot->CellAt(0, 0), 0) << "slot " << i << " should be a new empty loop";
        else
            EXPECT_EQ(pSlot, loops[c.slots[i]]) << "slot " << i;
    }
}

// An insert at index 3 of five puts the new loop in slot 3, makes it current and moves old loops 3
// and 4 to slots 4 and 5. Deleting the last of four makes loop 0 current, not loop 2. A refused
// command changes nothing and does not repaint.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoopBankStep,
    ::testing::Values(
        StepCase{"NextFromLastWraps", 3, 2, false, +1, 3, 0, {0, 1, 2}, true},
        StepCase{"PreviousFromFirstWraps", 3, 0, false, -1, 3, 2, {0, 1, 2}, true},
        StepCase{"InsertAtThree", 5, 3, true, +1, 6, 3, {0, 1, 2, -1, 3, 4}, true},
        StepCase{"DeleteLastMakesLoopZeroCurrent", 4, 3, true, -1, 3, 0, {0, 1, 2}, true},
        StepCase{"DeleteInMiddle", 4, 1, true, -1, 3, 1, {0, 2, 3}, true},
        StepCase{"InsertRefusedAt128", kMaxLoops, 5, true, +1, kMaxLoops, 5, {0, 1, 2}, false},
        StepCase{"DeleteRefusedAtOne", 1, 0, true, -1, 1, 0, {0}, false}),
    [](const auto& testInfo) { return testInfo.param.name; });

TEST_F(LoopBank, DeleteOfTheOnlyLoopStillStopsIt) {
    CLoop* pLoop = m_wnd.CurrentLoop();
    pLoop->Play(m_wnd.m_pMidiOut.get(), 120);
    CHoldKey ctrl(VK_CONTROL);
    // The bank keeps at least one loop, so the delete is refused, yet playback has to stop.
    m_wnd.OnStepLoop(-1);
    EXPECT_EQ(Playing(), nullptr);
    EXPECT_EQ(m_wnd.CurrentLoop(), pLoop);
    EXPECT_EQ(m_wnd.m_nLoops, 1);
}

TEST_F(LoopBank, DeletingTheCuedLoopClearsTheCueAndThePlayingLoopWraps) {
    std::vector<CLoop*> loops = MakeBank(3);
    loops[0]->Play(m_wnd.m_pMidiOut.get(), 120);
    loops[2]->Cue(m_wnd.m_pMidiOut.get(), 120);
    m_wnd.m_nCurLoop = 2;
    {
        CHoldKey ctrl(VK_CONTROL);
        m_wnd.OnStepLoop(-1);
    }
    // The cue is a pointer from the playing loop to the next one. Left in place, it would lead
    // playback to a loop that no longer exists when the bar ends.
    EXPECT_EQ(loops[0]->m_pNext, nullptr);
    // One bar of ticks brings the playing loop to its end. With no cue it starts again itself, at
    // step 0.
    CManualTimers::Ticks(*loops[0], kStepsPerBar);
    EXPECT_EQ(Playing(), loops[0]);
    EXPECT_EQ(loops[0]->m_nPos, 0);
}

TEST_F(LoopBank, ShortenStopsThePlayingLoopEvenWhenItKeepsItsLength) {
    CLoop* pLoop = m_wnd.CurrentLoop();
    pLoop->Play(m_wnd.m_pMidiOut.get(), 120);
    m_wnd.OnShortenLoop();
    EXPECT_EQ(Playing(), nullptr);
    // One bar is the shortest length, so the command stops the loop without shortening it.
    EXPECT_EQ(pLoop->m_nBars, 1);
}

TEST_F(LoopBank, ShortenLeavesAnotherPlayingLoopAlone) {
    std::vector<CLoop*> loops = MakeBank(2);
    loops[1]->AddBar();
    loops[0]->Play(m_wnd.m_pMidiOut.get(), 120);
    // Both length commands act on the current loop, here loop 1, which goes from two bars to one
    // and back while loop 0 plays on.
    m_wnd.m_nCurLoop = 1;
    m_wnd.OnShortenLoop();
    EXPECT_EQ(Playing(), loops[0]);
    EXPECT_EQ(loops[1]->m_nBars, 1);
    m_wnd.OnLengthenLoop();
    EXPECT_EQ(loops[1]->m_nBars, 2);
}

TEST_F(LoopBank, CopyNewPasteKeepsTheClipboard) {
    CLoop* pSource = m_wnd.CurrentLoop();
    pSource->AddBar();
    pSource->AddBar();
    // Step 70 is in the third bar, steps 64 to 95, so the note survives only if all three bars are
    // copied.
    pSource->PutCell(70, 60, MakeCell(5, 96));
    m_wnd.OnCopyLoop();

    CMessageBoxScript script;
    script.Answer(IDYES);
    m_wnd.OnNewSong();
    ASSERT_EQ(m_wnd.m_nLoops, 1);
    EXPECT_EQ(m_wnd.CurrentLoop()->m_nBars, 1);

    // Fetched again because the new song replaced the loops; pSource must not be used from here
    // on.
    CLoop* pTarget = m_wnd.CurrentLoop();
    // These are view settings, given values of their own to show that paste replaces bars and
    // cells but leaves the scrolled view.
    pTarget->m_nTopNote = 90;
    pTarget->m_nLeftStep = 8;
    m_wnd.OnPasteLoop();
    EXPECT_EQ(pTarget->m_nBars, 3);
    EXPECT_EQ(pTarget->CellAt(70, 60), MakeCell(5, 96));
    EXPECT_EQ(pTarget->m_nTopNote, 90);
    EXPECT_EQ(pTarget->m_nLeftStep, 8);
    ASSERT_EQ(script.AskedBoxes().size(), 1u);
    EXPECT_EQ(script.AskedBoxes()[0].text,
              "This will remove any existing data from memory.\n\nAre you sure you want to "
              "continue?");
    EXPECT_EQ(script.AskedBoxes()[0].nType, MB_ICONQUESTION | MB_YESNO);
}

TEST_F(LoopBank, NewSongYesStopsEveryLoopAndLeavesOneEmptyLoop) {
    std::vector<CLoop*> loops = MakeBank(4);
    loops[3]->Play(m_wnd.m_pMidiOut.get(), 120); // plays, but is not current
    loops[1]->Cue(m_wnd.m_pMidiOut.get(), 120);
    // The current loop is neither the playing nor the cued one, so stopping only the current loop
    // would not be enough.
    m_wnd.m_nCurLoop = 2;
    m_wnd.m_nTempo = 200;
    CMessageBoxScript script;
    script.Answer(IDYES);
    m_wnd.OnNewSong();
    EXPECT_EQ(Playing(), nullptr);
    EXPECT_EQ(m_wnd.m_nLoops, 1);
    EXPECT_EQ(m_wnd.m_nCurLoop, 0);
    EXPECT_EQ(m_wnd.CurrentLoop()->CellAt(0, 0), 0);
    // A new song clears the loops but keeps the tempo.
    EXPECT_EQ(m_wnd.m_nTempo, 200);
    EXPECT_EQ(m_wnd.m_nRepaints, 1);
}

TEST_F(LoopBank, NewSongAnsweredNoChangesNothingAndPlaybackGoesOn) {
    std::vector<CLoop*> loops = MakeBank(3);
    m_wnd.m_nCurLoop = 1;
    loops[1]->Play(m_wnd.m_pMidiOut.get(), 120);
    CMessageBoxScript script;
    script.Answer(IDNO);
    m_wnd.OnNewSong();
    EXPECT_EQ(Playing(), loops[1]);
    EXPECT_EQ(m_wnd.m_nLoops, 3);
    EXPECT_EQ(m_wnd.m_nCurLoop, 1);
    // The same object in its slot: the bank was not emptied and built again.
    EXPECT_EQ(m_wnd.m_apLoops[2].get(), loops[2]);
    EXPECT_EQ(m_wnd.m_nRepaints, 0);
}

TEST_F(LoopBank, PasteBeforeAnyCopyGivesOneEmptyBar) {
    CLoop* pLoop = m_wnd.CurrentLoop();
    pLoop->AddBar();
    pLoop->PutCell(3, 3, MakeCell(2, 24));
    // The clipboard loop exists from the start as one empty bar, so this paste shortens the two
    // bars to one and clears the note.
    m_wnd.OnPasteLoop();
    EXPECT_EQ(pLoop->m_nBars, 1);
    EXPECT_EQ(pLoop->CellAt(3, 3), 0);
}

TEST_F(LoopBank, PasteOfAShorterLoopIntoThePlayingLoopGoesOnWithTheNewCells) {
    CLoop* pLoop = m_wnd.CurrentLoop();
    pLoop->AddBar();
    pLoop->Play(m_wnd.m_pMidiOut.get(), 120);
    CManualTimers::Ticks(*pLoop, 40); // now at step 40 of 64
    // Fills the clipboard directly, without a copy command: one bar with a single note at step 0.
    m_wnd.m_pClipLoop->PutCell(0, 50, MakeCell(1, 100));
    m_wnd.OnPasteLoop();
    ASSERT_EQ(pLoop->m_nBars, 1);
    // Past the new end: the next tick plays nothing and wraps to step 0, which holds the note.
    m_midi->ClearSent(0);
    CManualTimers::Tick(*pLoop);
    EXPECT_EQ(pLoop->m_nPos, 0);
    CManualTimers::Tick(*pLoop);
    // The whole list is compared, so it also proves that the first of the two ticks sent nothing.
    EXPECT_EQ(m_midi.Messages(), std::vector<DWORD>{CMidiOut::PackNoteOn(1, 50, 100)});
}

} // namespace

namespace {

// The same paste against a loop played by the real timer at the fastest tempo: the rows are
// replaced under the playback lock while ticks read them. CI runs this under ThreadSanitizer.
TEST(LoopBankConcurrency, PastingShorterLoopsIntoThePlayingLoopWhileItPlays) {
    // No CManualTimers here, so the ticks come from the real timer. The device is declared before
    // the window in order to outlive it.
    CVirtualMidi midi(1);
    CMainWnd wnd;
    wnd.CreateLoops();
    wnd.SelectMidiOut(0);
    CLoop* pLoop = wnd.CurrentLoop();
    for (int i = 0; i < 3; ++i)
        pLoop->AddBar();
    // Four bars are 128 steps, one for each of the 128 rows, so every tick has a note to read and
    // every row is in use.
    for (int s = 0; s < pLoop->StepCount(); ++s)
        pLoop->PutCell(s, s % kNotes, MakeCell(2, 64));
    wnd.m_pClipLoop->PutCell(0, 50, MakeCell(1, 100));
    pLoop->Play(wnd.m_pMidiOut.get(), kMaxTempo);
    // Even rounds paste down to one bar and odd rounds grow it to three. The pauses alone let the
    // timer run for at least 280 ms.
    for (int round = 0; round < 40; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(7));
        if (round % 2 == 0) {
            wnd.OnPasteLoop(); // one bar
        } else {
            pLoop->AddBar(); // longer again, while it plays
            pLoop->AddBar();
        }
    }
    EXPECT_EQ(CLoop::PlayingLoop(), pLoop);
    // Playback stops before the sent messages are read and before the window that owns the loop is
    // destroyed.
    CLoop::StopPlaying();
    // Shows that ticks really played notes during the pastes; otherwise the test would have
    // exercised nothing.
    EXPECT_FALSE(midi->Sent(0).empty());
}

} // namespace
