#include "core/Loop.h"
#include "midi/MidiOut.h"
#include "support/CountingMainWnd.h"
#include "support/ManualTimers.h"
#include "support/MessageBoxScript.h"
#include "support/VirtualMidi.h"
#include "ui/HotSpots.h"
#include "ui/MainWnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <thread>
#include <utility>
#include <vector>

namespace {

class LoopBank : public ::testing::Test {
protected:
    CVirtualMidi m_midi{1};
    CManualTimers m_timers;
    CCountingMainWnd m_wnd;

    void SetUp() override { m_wnd.SelectMidiOut(0); }
    void TearDown() override { m_wnd.Sequencer().StopPlaying(); }

    CLoopBank& Bank() { return m_wnd.Sequencer().Bank(); }
    const CLoopPlayer& Player() const { return m_wnd.Sequencer().Player(); }
    // A bank of n loops, each marked by its original index in the cell at step 0 of row 0. New
    // loops are empty, so where each is inserted does not matter.
    std::vector<CLoop*> MakeBank(int n) {
        while (Bank().Count() < n)
            Bank().InsertLoop();
        std::vector<CLoop*> loops;
        for (int i = 0; i < n; ++i) {
            Bank().Loop(i).PutCell(0, 0, MakeCell(1, i + 1));
            loops.push_back(&Bank().Loop(i));
        }
        return loops;
    }
    void MakeCurrent(int i) { Bank().StepLoop(i - Bank().CurrentIndex()); }
    // Loop i from its first step, as the play button starts it; loop i is current afterwards.
    void Play(int i) {
        MakeCurrent(i);
        m_wnd.OnPlayLoop();
    }
    const CLoop* Playing() const { return m_wnd.Sequencer().PlayingLoop(); }
};

struct StepCase {
    const char* name;
    int nLoops;
    int nCur;
    bool bCtrl;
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
    MakeCurrent(c.nCur);
    // As the previous and next loop buttons do, Ctrl held or not.
    m_wnd.ClickHotSpot(c.d > 0 ? kNextLoop : kPreviousLoop,
                       c.bCtrl ? Qt::ControlModifier : Qt::NoModifier);
    ASSERT_EQ(Bank().Count(), c.nLoopsAfter);
    EXPECT_EQ(Bank().CurrentIndex(), c.nCurAfter);
    EXPECT_EQ(m_wnd.m_nRepaints > 1, c.bRepaint) << "the click's own repaint, and the loop's";
    for (int i = 0; i < static_cast<int>(c.slots.size()); ++i) {
        const CLoop* pSlot = &Bank().Loop(i);
        if (c.slots[i] < 0)
            EXPECT_EQ(pSlot->CellAt(0, 0), 0) << "slot " << i << " should be a new empty loop";
        else
            EXPECT_EQ(pSlot, loops[c.slots[i]]) << "slot " << i;
    }
}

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
    CLoop* pLoop = &m_wnd.Sequencer().CurrentLoop();
    Play(0);
    m_wnd.OnDeleteLoop();
    EXPECT_EQ(Playing(), nullptr);
    EXPECT_EQ(&m_wnd.Sequencer().CurrentLoop(), pLoop);
    EXPECT_EQ(Bank().Count(), 1);
}

TEST_F(LoopBank, DeletingTheCuedLoopClearsTheCueAndThePlayingLoopWraps) {
    std::vector<CLoop*> loops = MakeBank(3);
    Play(0);
    m_wnd.Sequencer().CueLoop(2);
    ASSERT_EQ(Player().CuedLoop(), loops[2]);
    MakeCurrent(2);
    m_wnd.OnDeleteLoop();
    EXPECT_EQ(Player().CuedLoop(), nullptr);
    CManualTimers::Ticks(Player(), kStepsPerBar);
    EXPECT_EQ(Playing(), loops[0]);
    EXPECT_EQ(Player().Position(), 0);
}

TEST_F(LoopBank, ShortenStopsThePlayingLoopEvenWhenItKeepsItsLength) {
    const CLoop* pLoop = &m_wnd.Sequencer().CurrentLoop();
    Play(0);
    m_wnd.OnShortenLoop();
    EXPECT_EQ(Playing(), nullptr);
    EXPECT_EQ(pLoop->Bars(), 1);
}

TEST_F(LoopBank, ShortenLeavesAnotherPlayingLoopAlone) {
    std::vector<CLoop*> loops = MakeBank(2);
    loops[1]->AddBar();
    Play(0);
    MakeCurrent(1);
    m_wnd.OnShortenLoop();
    EXPECT_EQ(Playing(), loops[0]);
    EXPECT_EQ(loops[1]->Bars(), 1);
    m_wnd.OnLengthenLoop();
    EXPECT_EQ(loops[1]->Bars(), 2);
}

TEST_F(LoopBank, CopyNewPasteKeepsTheClipboard) {
    CLoop* pSource = &m_wnd.Sequencer().CurrentLoop();
    pSource->AddBar();
    pSource->AddBar();
    pSource->PutCell(70, 60, MakeCell(5, 96));
    m_wnd.OnCopyLoop();

    // The changes unsaved are asked about in place of New's own question; Discard lets them go.
    CMessageBoxScript script;
    script.Answer(EAnswer::No);
    m_wnd.OnNewSong();
    ASSERT_EQ(Bank().Count(), 1);
    EXPECT_EQ(m_wnd.Sequencer().CurrentLoop().Bars(), 1);

    const CLoop* pTarget = &m_wnd.Sequencer().CurrentLoop();
    CLoopView& target = m_wnd.CurrentView();
    target.m_nTopNote = 90;
    target.m_nLeftStep = 8;
    m_wnd.OnPasteLoop();
    EXPECT_EQ(pTarget->Bars(), 3);
    EXPECT_EQ(pTarget->CellAt(70, 60), MakeCell(5, 96));
    EXPECT_EQ(target.m_nTopNote, 90);
    EXPECT_EQ(target.m_nLeftStep, 8);
    ASSERT_EQ(script.AskedBoxes().size(), 1u);
    EXPECT_EQ(script.AskedBoxes()[0].text, "Save changes to the song before closing?");
    EXPECT_EQ(script.AskedBoxes()[0].kind, EBoxKind::QuestionWithCancel);
}

TEST_F(LoopBank, NewSongYesStopsEveryLoopAndLeavesOneEmptyLoop) {
    std::vector<CLoop*> loops = MakeBank(4);
    Play(3); // plays, but is not current
    m_wnd.Sequencer().CueLoop(1);
    ASSERT_EQ(Player().CuedLoop(), loops[1]);
    MakeCurrent(2);
    m_wnd.Sequencer().SetTempo(200);
    CMessageBoxScript script;
    script.Answer(EAnswer::No); // Discard
    m_wnd.OnNewSong();
    EXPECT_EQ(Playing(), nullptr);
    EXPECT_EQ(Player().CuedLoop(), nullptr);
    EXPECT_EQ(Bank().Count(), 1);
    EXPECT_EQ(Bank().CurrentIndex(), 0);
    EXPECT_EQ(std::as_const(m_wnd.Sequencer().CurrentLoop()).CellAt(0, 0), 0);
    EXPECT_EQ(m_wnd.Sequencer().Tempo(), 200);
    EXPECT_EQ(m_wnd.m_nRepaints, 1);
}

TEST_F(LoopBank, NewSongAnsweredNoChangesNothingAndPlaybackGoesOn) {
    std::vector<CLoop*> loops = MakeBank(3);
    Play(1);
    CMessageBoxScript script;
    script.Answer(EAnswer::Cancel); // the changes unsaved are kept
    m_wnd.OnNewSong();
    EXPECT_EQ(Playing(), loops[1]);
    EXPECT_EQ(Bank().Count(), 3);
    EXPECT_EQ(Bank().CurrentIndex(), 1);
    EXPECT_EQ(&Bank().Loop(2), loops[2]);
    EXPECT_EQ(m_wnd.m_nRepaints, 0);
}

TEST_F(LoopBank, PasteBeforeAnyCopyGivesOneEmptyBar) {
    CLoop* pLoop = &m_wnd.Sequencer().CurrentLoop();
    pLoop->AddBar();
    pLoop->PutCell(3, 3, MakeCell(2, 24));
    m_wnd.OnPasteLoop();
    EXPECT_EQ(pLoop->Bars(), 1);
    EXPECT_EQ(pLoop->CellAt(3, 3), 0);
}

TEST_F(LoopBank, PasteOfAShorterLoopIntoThePlayingLoopGoesOnWithTheNewCells) {
    CLoop* pLoop = &m_wnd.Sequencer().CurrentLoop();
    // The clipboard gets one bar with a note at step 0, through a copy.
    pLoop->PutCell(0, 50, MakeCell(1, 100));
    m_wnd.OnCopyLoop();
    pLoop->PutCell(0, 50, 0);
    pLoop->AddBar();
    Play(0);
    CManualTimers::Ticks(Player(), 40); // now at step 40 of 64
    m_wnd.OnPasteLoop();
    ASSERT_EQ(pLoop->Bars(), 1);
    // Past the new end: the next tick plays nothing and wraps to step 0, which holds the note.
    m_midi->ClearSent(0);
    CManualTimers::Tick(Player());
    EXPECT_EQ(Playing(), pLoop);
    EXPECT_EQ(Player().Position(), 0);
    CManualTimers::Tick(Player());
    EXPECT_EQ(m_midi.Messages(), std::vector<MidiMessage>{MidiMessage::NoteOn(1, 50, 100)});
}

} // namespace

namespace {

// The same paste against a loop played by the real timer at the fastest tempo: the rows are
// replaced under the playback lock while ticks read them. CI runs this under ThreadSanitizer.
TEST(LoopBankConcurrency, PastingShorterLoopsIntoThePlayingLoopWhileItPlays) {
    CVirtualMidi midi(1);
    CMainWnd wnd;
    wnd.SelectMidiOut(0);
    CLoop* pLoop = &wnd.Sequencer().CurrentLoop();
    // The clipboard gets one bar with a note at step 0, through a copy.
    pLoop->PutCell(0, 50, MakeCell(1, 100));
    wnd.OnCopyLoop();
    pLoop->PutCell(0, 50, 0);
    for (int i = 0; i < 3; ++i)
        pLoop->AddBar();
    for (int s = 0; s < pLoop->StepCount(); ++s)
        pLoop->PutCell(s, s % kNotes, MakeCell(2, 64));
    wnd.Sequencer().SetTempo(kMaxTempo);
    wnd.OnPlayLoop();
    for (int round = 0; round < 40; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(7));
        if (round % 2 == 0) {
            wnd.OnPasteLoop(); // one bar
        } else {
            wnd.OnLengthenLoop(); // longer again, while it plays
            wnd.OnLengthenLoop();
        }
    }
    EXPECT_EQ(wnd.Sequencer().PlayingLoop(), pLoop);
    wnd.OnStopLoop();
    EXPECT_FALSE(midi->Sent(0).empty());
}

} // namespace
