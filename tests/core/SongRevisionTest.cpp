// The revision of what a song file keeps: every command that changes the bank's loops, the tempo,
// the program or the output channel gives the sequencer a newer revision; the commands that
// change nothing a file keeps (moving between loops, copying, playing, the input settings) leave
// it as it was.
#include "core/Sequencer.h"

#include "support/ManualTimers.h"
#include "support/VirtualMidi.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// The cases rely on this count: loop 1 is the one edited, and loop 2 is a plain neighbour for
// stepping, pasting, layering and setting a channel.
constexpr int kLoops = 3;
constexpr CELL kNote = MakeCell(4, 72);

// One command and the verdict on it: with bChanges the revision must be strictly greater
// afterwards, without it exactly equal.
struct RevisionCase {
    const char* name;
    std::function<void(CSequencer&)> command;
    bool bChanges;
};

// The sequencer is declared last, so it is built after the virtual devices and the timers and
// destroyed before them.
class SongRevision : public ::testing::TestWithParam<RevisionCase> {
protected:
    CVirtualMidi m_midi{1, 1};
    CManualTimers m_timers;
    CSequencer m_seq{};

    // Leaves loop 1 current, with an added bar and a note at step 3, row 60. CellTaken needs that
    // note and BarRemoved that second bar, so a change here can turn either command into one that
    // does nothing.
    void SetUp() override {
        ASSERT_TRUE(m_seq.SelectMidiOut(0));
        while (m_seq.Bank().Count() < kLoops)
            m_seq.Bank().InsertLoop();
        m_seq.Bank().Loop(1).AddBar();
        m_seq.Bank().Loop(1).PutCell(3, 60, kNote);
        m_seq.Bank().StepLoop(1);
    }
};

// Built with push_back because an initializer list would have to copy its unique_ptr elements,
// which cannot be copied.
std::vector<std::unique_ptr<CLoop>> OneLoop() {
    std::vector<std::unique_ptr<CLoop>> loops;
    loops.push_back(std::make_unique<CLoop>());
    return loops;
}

TEST_P(SongRevision, ChangesWithWhatAFileKeeps) {
    // Read after SetUp, so the edits made there are already counted and the command alone can make
    // the revision newer.
    const Revision nBefore = m_seq.LastChange();
    GetParam().command(m_seq);
    if (GetParam().bChanges)
        EXPECT_GT(m_seq.LastChange(), nBefore);
    else
        EXPECT_EQ(m_seq.LastChange(), nBefore);
}

// Each entry runs on a fixture of its own, so no command sees what another did and the order is
// free.
const RevisionCase kRevisionCases[] = {
    {"CellPut", [](CSequencer& s) { s.CurrentLoop().PutCell(0, 64, kNote); }, true},
    {"CellTaken", [](CSequencer& s) { s.CurrentLoop().TakeCell(3, 60); }, true},
    {"CellRestoredFromSnapshot",
     [](CSequencer& s) {
         // Nothing is edited between the two calls, yet a restore is expected to count as a
         // change.
         s.CurrentLoop().SaveBackup();
         s.CurrentLoop().RestoreBackup();
     },
     true},
    {"BarAdded", [](CSequencer& s) { s.Bank().LengthenLoop(); }, true},
    {"BarRemoved", [](CSequencer& s) { s.Bank().ShortenLoop(); }, true},
    {"OnlyBarKept",
     [](CSequencer& s) {
         // Moves from loop 1, which has two bars, to a loop with a single bar, which shortening
         // must leave alone.
         s.Bank().StepLoop(1);
         s.Bank().ShortenLoop();
     },
     false},
    {"LoopInserted", [](CSequencer& s) { s.Bank().InsertLoop(); }, true},
    {"LoopDeleted", [](CSequencer& s) { s.Bank().DeleteCurrentLoop(); }, true},
    // The loop deleted had the latest change: the deletion is newer still.
    {"LoopChangedLastDeleted",
     [](CSequencer& s) {
         // If the revision were just the highest among the loops left, it would drop back once
         // this loop is gone, and the deletion would go unnoticed.
         s.CurrentLoop().PutCell(0, 1, kNote);
         s.Bank().DeleteCurrentLoop();
     },
     true},
    {"LoopPasted",
     [](CSequencer& s) {
         // Copying and stepping are expected to change nothing, as LoopCopied and LoopStepped
         // check, so the newer revision has to come from the paste.
         s.Bank().CopyLoop();
         s.Bank().StepLoop(1);
         s.Bank().PasteLoop();
     },
     true},
    {"AllCleared", [](CSequencer& s) { s.Bank().ClearAll(); }, true},
    {"SongReplaced", [](CSequencer& s) { s.ReplaceSong(120, 1, 0, OneLoop()); }, true},
    {"TempoSet", [](CSequencer& s) { s.SetTempo(s.Tempo() + 1); }, true},
    {"TempoStepped", [](CSequencer& s) { s.StepTempo(-1); }, true},
    {"TempoSetAsItIs", [](CSequencer& s) { s.SetTempo(s.Tempo()); }, false},
    {"ProgramSet", [](CSequencer& s) { s.SetProgram(9); }, true},
    {"ProgramStepped", [](CSequencer& s) { s.StepProgram(1); }, true},
    {"OutChannelSet", [](CSequencer& s) { s.SetOutChannel(5); }, true},
    {"OutChannelSetAsItIs", [](CSequencer& s) { s.SetOutChannel(s.OutChannel()); }, false},
    {"LoopChannelSet", [](CSequencer& s) { s.SetLoopChannelAndProgram(1, 3, CLoop::kSongProgram); },
     true},
    {"LoopProgramSet", [](CSequencer& s) { s.SetLoopChannelAndProgram(0, CLoop::kSongChannel, 5); },
     true},
    {"LoopChannelSetAsItIs",
     [](CSequencer& s) { s.SetLoopChannelAndProgram(2, CLoop::kSongChannel, CLoop::kSongProgram); },
     false},
    {"LayerToggled",
     [](CSequencer& s) {
         // Puts loop 2 in as a layer and takes it out again; neither toggle may count as an edit
         // of the loop.
         s.ToggleLayer(2);
         s.ToggleLayer(2);
     },
     false},
    {"LoopStepped", [](CSequencer& s) { s.Bank().StepLoop(-1); }, false},
    {"LoopCopied", [](CSequencer& s) { s.Bank().CopyLoop(); }, false},
    {"PlayedAndStopped",
     [](CSequencer& s) {
         s.PlayCurrentLoop();
         s.StopPlaying();
     },
     false},
    {"ProgramSent", [](CSequencer& s) { s.SendProgram(); }, false},
    {"InputSettingsSet",
     [](CSequencer& s) {
         // The revision is compared once after all four setters, so a single one that made it
         // newer would fail the case.
         s.SetInChannel(4);
         s.SetStartNote(40);
         s.SetLayerNote(60);
         s.SetEcho(true);
     },
     false},
};

INSTANTIATE_TEST_SUITE_P(Commands, SongRevision, ::testing::ValuesIn(kRevisionCases),
                         [](const ::testing::TestParamInfo<RevisionCase>& param) {
                             // The outer param is GoogleTest's info object, the inner one the
                             // RevisionCase. Names become part of the test name, so they must be
                             // unique and hold only letters, digits or underscores.
                             return std::string(param.param.name);
                         });

} // namespace
