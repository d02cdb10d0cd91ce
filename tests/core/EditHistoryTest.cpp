// The edit history on a sequencer without a window: every kind of edit undone gives back the bank,
// the tempo and the program exactly as they were, and redone gives back what the edit made, with
// the edited loop current; long runs of mixed edits undo to the start and redo to the end; a drag
// interrupted by another edit; the bound on steps and memory; what a step keeps.
#include "core/EditHistory.h"

#include "core/Sequencer.h"
#include "midi/MidiOut.h"
#include "support/ManualTimers.h"
#include "support/VirtualMidi.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <random>
#include <vector>

namespace {

constexpr int kLoops = 4;
constexpr int kRow = 60;

// A loop as the user sees it: its length, every cell inside it, its channel and program.
struct LoopContent {
    int nBars;
    std::vector<CELL> cells;
    int nChannel;
    int nProgram;
    bool operator==(const LoopContent&) const = default;
};

struct BankState {
    std::vector<LoopContent> loops;
    int nTempo;
    int nProgram;
    bool operator==(const BankState&) const = default;
};

std::ostream& operator<<(std::ostream& os, const BankState& state) {
    os << "{tempo " << state.nTempo << ", program " << state.nProgram << ", bars";
    for (const LoopContent& loop : state.loops)
        os << " " << loop.nBars;
    return os << "}";
}

LoopContent ContentOf(const CLoop& loop) {
    LoopContent content{loop.Bars(), {}, loop.Channel(), loop.Program()};
    for (int n = 0; n < kNotes; ++n)
        for (int s = 0; s < loop.StepCount(); ++s)
            content.cells.push_back(loop.CellAt(s, n));
    return content;
}

// Public: the table's edits below reach in.
class EditHistory : public ::testing::Test {
public:
    CVirtualMidi m_midi{1};
    CManualTimers m_timers;
    CSequencer m_seq{};
    CEditHistory m_history{m_seq};

    void SetUp() override {
        ASSERT_TRUE(m_seq.SelectMidiOut(0));
        // Loop i has i + 1 bars and a note of its own at step 0 of row i.
        while (Bank().Count() < kLoops)
            Bank().InsertLoop();
        for (int i = 0; i < kLoops; ++i) {
            Bank().SelectLoop(i);
            while (Bank().CurrentLoop().Bars() < i + 1)
                Bank().LengthenLoop();
            Bank().CurrentLoop().PutCell(0, i, MakeCell(4, 10 * (i + 1)));
        }
        // Loop 1 plays on a channel and with a program of its own.
        Bank().Loop(1).SetChannelAndProgram(5, 40);
        Bank().SelectLoop(0);
    }

    CLoopBank& Bank() { return m_seq.Bank(); }
    BankState State() const {
        BankState state{{}, m_seq.Tempo(), m_seq.Program()};
        for (const CLoop* pLoop : m_seq.Bank().Loops())
            state.loops.push_back(ContentOf(*pLoop));
        return state;
    }
    // A drag as the note window makes one: the note lifted at the press, placed at the release.
    void Drag(int nFromStep, int nFromRow, int nToStep, int nToRow) {
        CLoop& loop = Bank().CurrentLoop();
        m_history.OpenCellEdit(loop);
        m_history.NoteCell(nFromStep, nFromRow);
        const CELL cell = loop.TakeCell(nFromStep, nFromRow);
        m_history.NoteCell(nToStep, nToRow);
        loop.PutCell(nToStep, nToRow, cell);
        m_history.CloseCellEdit();
    }
    void Draw(int nStep, int nRow, CELL cell) {
        m_history.OpenCellEdit(Bank().CurrentLoop());
        m_history.NoteCell(nStep, nRow);
        Bank().CurrentLoop().PutCell(nStep, nRow, cell);
        m_history.CloseCellEdit();
    }
};

struct EditCase {
    const char* name;
    // Cells put in place before, unrecorded.
    std::function<void(EditHistory&)> prepare;
    // Made current before the edit; afterwards loop 0 is current, so that the undo shows which.
    int nLoop;
    std::function<void(EditHistory&)> edit;
    // The loop the undo and the redo make current, -1 when they leave it (tempo and program).
    int nShownUndo;
    int nShownRedo;
};

std::ostream& operator<<(std::ostream& os, const EditCase& c) {
    return os << c.name;
}

class EditUndone : public EditHistory, public ::testing::WithParamInterface<EditCase> {};

struct Edits {
    static void Drag(EditHistory& t) { t.Drag(0, 2, 5, kRow); }
    static void DrawOverNote(EditHistory& t) { t.Draw(0, 2, MakeCell(9, 99)); }
    static void RightClickDelete(EditHistory& t) {
        CLoop& loop = t.Bank().CurrentLoop();
        const CELL before = loop.TakeCell(0, 1);
        t.m_history.RecordCell(loop, 0, 1, before);
    }
    static void BarMore(EditHistory& t) { t.m_history.LengthenLoop(); }
    static void Nothing(EditHistory&) {}
    // A note in the last bar and one reaching into it from before: one removed, one cut.
    static void NotesAtTheEnd(EditHistory& t) {
        CLoop& loop = t.Bank().CurrentLoop();
        const int nEnd = loop.StepCount() - kStepsPerBar;
        loop.PutCell(nEnd + 3, kRow, MakeCell(2, 50));
        loop.PutCell(nEnd - 10, kRow + 1, MakeCell(40, 60));
        loop.PutCell(nEnd - 1, kRow + 2, MakeCell(1, 70)); // ends on the new end: not cut
    }
    static void BarLess(EditHistory& t) { t.m_history.ShortenLoop(); }
    static void Insert(EditHistory& t) { t.m_history.InsertLoop(); }
    static void Delete(EditHistory& t) { t.m_history.DeleteCurrentLoop(); }
    static void PasteLonger(EditHistory& t) {
        t.Bank().SelectLoop(3);
        t.Bank().CopyLoop();
        t.Bank().SelectLoop(1);
        t.m_history.PasteLoop();
    }
    static void PasteShorter(EditHistory& t) {
        t.Bank().SelectLoop(0);
        t.Bank().CopyLoop();
        t.Bank().SelectLoop(3);
        t.m_history.PasteLoop();
    }
    static void Tempo(EditHistory& t) {
        const int nBefore = t.m_seq.Tempo();
        for (int i = 0; i < 7; ++i)
            t.m_seq.StepTempo(+1);
        t.m_history.RecordTempo(nBefore, t.m_seq.Tempo());
    }
    static void LoopChannel(EditHistory& t) { t.m_history.SetLoopChannelAndProgram(9, 12); }
    static void LoopBackToTheSongs(EditHistory& t) {
        t.m_history.SetLoopChannelAndProgram(CLoop::kSongChannel, CLoop::kSongProgram);
    }
    static void Program(EditHistory& t) {
        const int nBefore = t.m_seq.Program();
        t.m_seq.StepProgram(-1); // wraps to 127
        t.m_history.RecordProgram(nBefore, t.m_seq.Program());
    }
};

TEST_P(EditUndone, UndoGivesBackTheStateBeforeAndRedoTheStateAfter) {
    const EditCase& c = GetParam();
    Bank().SelectLoop(c.nLoop);
    c.prepare(*this);
    const BankState before = State();
    c.edit(*this);
    const BankState after = State();
    ASSERT_NE(before, after);
    Bank().SelectLoop(0);
    ASSERT_EQ(m_history.StepCount(), 1u);

    ASSERT_TRUE(m_history.Undo());
    EXPECT_EQ(State(), before);
    const int nUndoShown = Bank().CurrentIndex();
    Bank().SelectLoop(0);
    ASSERT_TRUE(m_history.Redo());
    EXPECT_EQ(State(), after);
    if (c.nShownRedo >= 0) {
        EXPECT_EQ(Bank().CurrentIndex(), c.nShownRedo);
    }
    ASSERT_TRUE(m_history.Undo());
    EXPECT_EQ(State(), before);
    if (c.nShownUndo >= 0) {
        EXPECT_EQ(nUndoShown, c.nShownUndo);
    }
    EXPECT_FALSE(m_history.Undo()) << "one edit, one step";
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, EditUndone,
    ::testing::Values(
        EditCase{"DragOfANote", Edits::Nothing, 2, Edits::Drag, 2, 2},
        EditCase{"DrawOverANote", Edits::Nothing, 2, Edits::DrawOverNote, 2, 2},
        EditCase{"RightClickDelete", Edits::Nothing, 1, Edits::RightClickDelete, 1, 1},
        EditCase{"BarMore", Edits::Nothing, 1, Edits::BarMore, 1, 1},
        EditCase{"BarLessWithNotesRemovedAndCut", Edits::NotesAtTheEnd, 2, Edits::BarLess, 2, 2},
        EditCase{"InsertInTheMiddle", Edits::Nothing, 2, Edits::Insert, 2, 2},
        EditCase{"InsertFirst", Edits::Nothing, 0, Edits::Insert, 0, 0},
        // Loop 1 has its own channel and program: they come back with it.
        EditCase{"DeleteInTheMiddle", Edits::Nothing, 1, Edits::Delete, 1, 1},
        // Deleting the last makes loop 0 current; undone, the last comes back current.
        EditCase{"DeleteTheLast", Edits::Nothing, 3, Edits::Delete, 3, 0},
        EditCase{"PasteOfALongerLoop", Edits::Nothing, 1, Edits::PasteLonger, 1, 1},
        EditCase{"PasteOfAShorterLoop", Edits::Nothing, 3, Edits::PasteShorter, 3, 3},
        EditCase{"LoopChannelAndProgram", Edits::Nothing, 2, Edits::LoopChannel, 2, 2},
        EditCase{"LoopChannelBackToTheSongs", Edits::Nothing, 1, Edits::LoopBackToTheSongs, 1, 1},
        EditCase{"TempoPress", Edits::Nothing, 2, Edits::Tempo, -1, -1},
        EditCase{"ProgramPressWrapping", Edits::Nothing, 2, Edits::Program, -1, -1}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(EditHistory, AMixOfEditsUndoesToTheStartAndRedoesToTheEnd) {
    std::mt19937 random(28);
    const BankState start = State();
    for (int i = 0; i < 300; ++i) {
        CLoop& loop = Bank().CurrentLoop();
        const int nStep = static_cast<int>(random() % static_cast<unsigned>(loop.StepCount()));
        const int nRow = static_cast<int>(random() % kNotes);
        switch (random() % 9) {
        case 0:
            m_history.InsertLoop();
            break;
        case 1:
            m_history.DeleteCurrentLoop();
            break;
        case 2:
            m_history.LengthenLoop();
            break;
        case 3:
            m_history.ShortenLoop();
            break;
        case 4:
            Bank().CopyLoop();
            Bank().StepLoop(+1);
            m_history.PasteLoop();
            break;
        case 5:
            Bank().StepLoop(-1);
            break;
        default:
            Draw(nStep, nRow, MakeCell(1 + static_cast<int>(random() % 60), 12));
            break;
        }
    }
    const BankState end = State();
    while (m_history.Undo()) {
    }
    EXPECT_EQ(State(), start);
    while (m_history.Redo()) {
    }
    EXPECT_EQ(State(), end);
}

TEST_F(EditHistory, AnEditDuringADragIsAStepBetweenTheLiftAndThePlacing) {
    CLoop& loop = Bank().CurrentLoop();
    const BankState start = State();
    m_history.OpenCellEdit(loop);
    m_history.NoteCell(0, 0);
    const CELL lifted = loop.TakeCell(0, 0);
    EXPECT_FALSE(m_history.CanUndo()) << "nothing is undone under a drag";
    // A paste over the loop while the note is lifted (Ctrl+V with the button held).
    Bank().SelectLoop(3);
    Bank().CopyLoop();
    Bank().SelectLoop(0);
    m_history.PasteLoop();
    const BankState pasted = State();
    m_history.NoteCell(7, kRow);
    loop.PutCell(7, kRow, lifted);
    m_history.CloseCellEdit();
    const BankState end = State();

    ASSERT_EQ(m_history.StepCount(), 3u);
    ASSERT_TRUE(m_history.Undo());
    EXPECT_EQ(State(), pasted);
    ASSERT_TRUE(m_history.Undo());
    ASSERT_TRUE(m_history.Undo());
    EXPECT_EQ(State(), start) << "the lifted note is back where it was";
    while (m_history.Redo()) {
    }
    EXPECT_EQ(State(), end);
}

TEST_F(EditHistory, ANewStepForgetsTheUndoneOnesAndEditsThatChangeNothingAreNoSteps) {
    Draw(3, kRow, MakeCell(2, 24));
    Draw(4, kRow, MakeCell(2, 36));
    ASSERT_TRUE(m_history.Undo());
    Draw(5, kRow, MakeCell(2, 48));
    EXPECT_FALSE(m_history.CanRedo());
    EXPECT_EQ(m_history.StepCount(), 2u);
    // A drag let go where it began, a press of the tempo wrapped all the way round.
    Drag(5, kRow, 5, kRow);
    m_history.RecordTempo(m_seq.Tempo(), m_seq.Tempo());
    EXPECT_EQ(m_history.StepCount(), 2u);
}

TEST_F(EditHistory, ADragOnAFullLongLoopKeepsOnlyItsCells) {
    Bank().SelectLoop(0);
    CLoop& loop = Bank().CurrentLoop();
    while (loop.Bars() < 64)
        Bank().LengthenLoop();
    for (int n = 0; n < kNotes; ++n)
        for (int s = 0; s < loop.StepCount(); ++s)
            loop.PutCell(s, n, MakeCell(1, 60));
    Drag(100, kRow, 200, kRow + 1);
    EXPECT_EQ(m_history.StepCount(), 1u);
    // Two cells and the step around them, against the loop's 1 MB.
    EXPECT_LT(m_history.Bytes(), 512u);
}

TEST_F(EditHistory, AtMostSoManyStepsTheOldestGoingFirst) {
    const int nFirstTempo = m_seq.Tempo();
    for (std::size_t i = 0; i < CEditHistory::kMaxSteps + 5; ++i) {
        const int nBefore = m_seq.Tempo();
        m_seq.StepTempo(+1);
        m_history.RecordTempo(nBefore, m_seq.Tempo());
    }
    EXPECT_EQ(m_history.StepCount(), CEditHistory::kMaxSteps);
    while (m_history.Undo()) {
    }
    EXPECT_EQ(m_seq.Tempo(), nFirstTempo + 5) << "the first five steps are gone";
}

TEST_F(EditHistory, AtMostSoMuchMemoryTheOldestGoingFirst) {
    // Pastes of a 128-bar loop (1 MB) over a short one and back: 2 MB a step.
    constexpr int kLongBars = 128;
    Bank().SelectLoop(1);
    while (Bank().CurrentLoop().Bars() < kLongBars)
        Bank().LengthenLoop();
    Bank().CopyLoop();
    m_history.Clear();
    Bank().SelectLoop(0);
    const std::size_t nPerStep = 2 * kLongBars * kStepsPerBar * kNotes * sizeof(CELL);
    const std::size_t nPastes = CEditHistory::kMaxBytes / nPerStep + 4;
    for (std::size_t i = 0; i < nPastes; ++i) {
        m_history.PasteLoop();
        EXPECT_LE(m_history.Bytes(), CEditHistory::kMaxBytes);
    }
    EXPECT_LT(m_history.StepCount(), nPastes);
    EXPECT_GT(m_history.StepCount(), nPastes - 8);
    while (m_history.Undo()) {
    }
    // The first pastes are gone: what is left undoes to a pasted loop, not to the short one.
    EXPECT_EQ(Bank().CurrentLoop().Bars(), kLongBars);
}

} // namespace

namespace {

// Undone into while it plays: a bar less (undoing a bar more) stops the loop first, as the panel's
// button does, its sounding note switched off; a bar more (undoing a bar less) and cells play on,
// and the tempo undone re-times it.
TEST_F(EditHistory, APlayingLoopUndoneIntoStopsOnlyWhenItGetsShorter) {
    CLoop& loop = Bank().CurrentLoop();
    loop.PutCell(0, kRow, MakeCell(8, 90));
    m_seq.PlayCurrentLoop();
    CManualTimers::Ticks(m_seq.Player(), 2);
    ASSERT_EQ(m_seq.PlayingLoop(), &loop);

    m_history.LengthenLoop();
    Draw(1, kRow + 1, MakeCell(1, 30));
    const int nBefore = m_seq.Tempo();
    m_seq.StepTempo(+1);
    m_history.RecordTempo(nBefore, m_seq.Tempo());
    ASSERT_TRUE(m_history.Undo());
    EXPECT_EQ(m_seq.Player().Tempo(), nBefore);
    ASSERT_TRUE(m_history.Undo());
    EXPECT_EQ(m_seq.PlayingLoop(), &loop) << "cells undone play on";
    ASSERT_TRUE(m_history.Redo());
    ASSERT_TRUE(m_history.Undo());
    ASSERT_TRUE(m_history.Undo());
    EXPECT_EQ(m_seq.PlayingLoop(), nullptr) << "a bar less stops the loop";
    EXPECT_EQ(loop.Bars(), 1);
    const std::vector<MidiMessage> sent = m_midi.Messages();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), MidiMessage::NoteOff(1, kRow)) << "its sounding note switched off";

    m_seq.PlayCurrentLoop();
    ASSERT_TRUE(m_history.Redo());
    EXPECT_EQ(loop.Bars(), 2);
    EXPECT_EQ(m_seq.PlayingLoop(), &loop) << "a bar more plays on";
    m_seq.StopPlaying();
}

} // namespace
