// What a take records, on a hand-driven audio clock as on JACK: the three take modes over an
// existing loop, arming by command, by the record control note and by a controller, each
// taking effect at the frame the player meant; the notes of the take (lengths, a key struck
// again, a note still held at the end, what is not recorded); a recorded note heard from the next
// pass on and never twice; a take as one step to undo; and a flood of input that leaves the
// loop's cells valid and no note sounding.
#include "core/RecordFixture.h"
#include "support/NoteBalance.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using recording::kInChannel;

// A loop's cells in the rows a test looks at: (row, step) to cell, the empty ones left out.
using Cells = std::map<std::pair<int, int>, CELL>;

constexpr int kRowA = 60;
constexpr int kRowB = 62;
constexpr int kRowC = 64;
constexpr int kRecordNote = 101;
constexpr int kRecordController = 64; // a sustain pedal
constexpr int kStartNote = 110;       // the cue notes, out of the way

class Takes : public RecordingFixture {
protected:
    Takes() {
        m_seq.SetStartNote(kStartNote);
        m_settings.nCountInBars = 0;
        m_settings.metronome = MetronomeMode::Off;
        m_settings.nControlNote = kRecordNote;
        m_settings.nControlCC = kRecordController;
        m_seq.SetRecording(m_settings);
        SetLatencies(256, 256);
    }
    void SetMode(TakeMode mode) {
        m_settings.mode = mode;
        m_seq.SetRecording(m_settings);
    }
    Cells CellsOf(std::initializer_list<int> rows) {
        Cells cells;
        const CLoop& loop = m_seq.CurrentLoop();
        for (int nRow : rows)
            for (int nStep = 0; nStep < loop.StepCount(); ++nStep)
                if (const CELL cell = loop.CellAt(nStep, nRow); cell != 0)
                    cells[{nRow, nStep}] = cell;
        return cells;
    }
    // A command from the window heard at dOffset steps from step nStep: given when it comes.
    void CommandAt(ClockTime nStart, std::int64_t nStep, double dOffset, bool bArm) {
        RunUntil(Heard(nStart, nStep, dOffset) - m_nCapture);
        m_seq.SetRecordArmed(bArm);
    }
    void PressRecordNote(ClockTime nAt) {
        Play(nAt, MidiMessage::NoteOn(kInChannel, kRecordNote, 100));
        Play(nAt + 40, MidiMessage::NoteOff(kInChannel, kRecordNote));
    }

    RecordSettings m_settings;
};

struct ModeCase {
    const char* name;
    TakeMode mode;
    Cells expected;
};

class TakeModes : public Takes, public ::testing::WithParamInterface<ModeCase> {};

// The loop before: kRowA on every beat, two steps long, and one note of kRowB. Armed at step 10
// and disarmed at step 6 of the second pass, while three notes are played: two in the first
// pass, one in the second; the one on step 16 goes where kRowA already has a note.
TEST_P(TakeModes, ATakeOverAnExistingLoop) {
    CLoop& loop = m_seq.CurrentLoop();
    for (int nStep = 0; nStep < kStepsPerBar; nStep += kStepsPerBeat)
        loop.PutCell(nStep, kRowA, MakeCell(2, 50));
    loop.PutCell(4, kRowB, MakeCell(1, 50));
    SetMode(GetParam().mode);
    const ClockTime nStart = Start();
    Play(Heard(nStart, 12, 0.2), Heard(nStart, 14, 0.2), kRowB, 90);
    Play(Heard(nStart, 16, -0.3), Heard(nStart, 19, -0.3), kRowA, 91);
    Play(Heard(nStart, kStepsPerBar + 2, 0.1), Heard(nStart, kStepsPerBar + 3, 0), kRowC, 92);
    CommandAt(nStart, 10, 0.1, true);
    CommandAt(nStart, kStepsPerBar + 6, 0.1, false);
    RunUntil(StepFrame(nStart, 4 * kStepsPerBar));
    EXPECT_EQ(CellsOf({kRowA, kRowB, kRowC}), GetParam().expected);
    EXPECT_EQ(m_seq.RecordingState(), RecordState::Off);
    EXPECT_EQ(m_seq.PlayingLoop(), &loop);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, TakeModes,
    ::testing::Values(
        // Added, and the note on step 16 replaced.
        ModeCase{"Merge",
                 TakeMode::Merge,
                 {{{kRowA, 0}, MakeCell(2, 50)},
                  {{kRowA, 8}, MakeCell(2, 50)},
                  {{kRowA, 16}, MakeCell(3, 91)},
                  {{kRowA, 24}, MakeCell(2, 50)},
                  {{kRowB, 4}, MakeCell(1, 50)},
                  {{kRowB, 12}, MakeCell(2, 90)},
                  {{kRowC, 2}, MakeCell(1, 92)}}},
        // Steps 10 to 31 and 0 to 5 cleared: only the beat on step 8 is left of the loop before.
        ModeCase{"Replace",
                 TakeMode::Replace,
                 {{{kRowA, 8}, MakeCell(2, 50)},
                  {{kRowA, 16}, MakeCell(3, 91)},
                  {{kRowB, 12}, MakeCell(2, 90)},
                  {{kRowC, 2}, MakeCell(1, 92)}}},
        // Armed in the first pass: the take waits for the second, and ends with the disarming.
        ModeCase{"OnePass",
                 TakeMode::OnePass,
                 {{{kRowA, 0}, MakeCell(2, 50)},
                  {{kRowA, 8}, MakeCell(2, 50)},
                  {{kRowA, 16}, MakeCell(2, 50)},
                  {{kRowA, 24}, MakeCell(2, 50)},
                  {{kRowB, 4}, MakeCell(1, 50)},
                  {{kRowC, 2}, MakeCell(1, 92)}}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(Takes, OnePassRecordsTheWholeNextPassThenPlaysOn) {
    SetMode(TakeMode::OnePass);
    const ClockTime nStart = Start();
    CommandAt(nStart, 10, 0, true);
    // Early on the next pass's first step: in; early on the pass after: out.
    Play(Heard(nStart, kStepsPerBar, -0.4), Heard(nStart, kStepsPerBar + 1, 0), kRowA, 80);
    Play(Heard(nStart, 2 * kStepsPerBar - 1, 0), Heard(nStart, 2 * kStepsPerBar, -0.1), kRowB, 81);
    Play(Heard(nStart, 2 * kStepsPerBar, -0.4), Heard(nStart, 2 * kStepsPerBar + 1, 0), kRowC, 82);
    RunUntil(StepFrame(nStart, 3 * kStepsPerBar));
    EXPECT_EQ(CellsOf({kRowA, kRowB, kRowC}),
              (Cells{{{kRowA, 0}, MakeCell(1, 80)}, {{kRowB, 31}, MakeCell(1, 81)}}));
    EXPECT_EQ(m_states, (std::vector<RecordState>{RecordState::Armed, RecordState::Recording,
                                                  RecordState::Off}));
    EXPECT_EQ(m_seq.PlayingLoop(), &m_seq.CurrentLoop());
}

TEST_F(Takes, AReplacedStepIsSilentFromThePassItIsClearedIn) {
    SetLatencies(0, 0);
    CLoop& loop = m_seq.CurrentLoop();
    for (int nStep = 0; nStep < kStepsPerBar; ++nStep)
        loop.PutCell(nStep, kRowA, MakeCell(1, 50));
    SetMode(TakeMode::Replace);
    const ClockTime nStart = Start();
    CommandAt(nStart, 10, -0.1, true);
    CommandAt(nStart, kStepsPerBar + 8, -0.1, false);
    RunUntil(StepFrame(nStart, 3 * kStepsPerBar));
    std::vector<int> played;
    for (const auto& [message, nAt] : NoteOns())
        played.push_back(static_cast<int>((nAt - nStart) / kStep - 1));
    // Steps 10 to 31 and 0 to 7 passed while recording: silent then, and empty since.
    EXPECT_EQ(played, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 40, 41, 72, 73}));
}

TEST_F(Takes, WhatAReplaceTakeRecordedIsHeardInItsNextPass) {
    SetLatencies(0, 0);
    SetMode(TakeMode::Replace);
    m_seq.CurrentLoop().PutCell(12, kRowB, MakeCell(1, 50));
    m_seq.SetRecordArmed(true);
    const ClockTime nStart = Start();
    Play(Heard(nStart, 5, 0.1), Heard(nStart, 6, 0), kRowA, 77);
    RunUntil(StepFrame(nStart, 3 * kStepsPerBar));
    std::vector<std::pair<int, ClockTime>> heard;
    for (const auto& [message, nAt] : NoteOns())
        heard.emplace_back(message.data1, nAt);
    EXPECT_EQ(heard, (std::vector<std::pair<int, ClockTime>>{
                         {kRowA, StepFrame(nStart, kStepsPerBar + 5)},
                         {kRowA, StepFrame(nStart, 2 * kStepsPerBar + 5)}}));
    EXPECT_EQ(m_seq.RecordingState(), RecordState::Recording);
}

TEST_F(Takes, ADisarmingOnItsWayGivesBackTheStepsItClearedPastTheTakesEnd) {
    // Three periods of 1024 frames: four steps pass before a message reaches the engine.
    SetLatencies(1024, 2048);
    CLoop& loop = m_seq.CurrentLoop();
    for (int nStep = 0; nStep < kStepsPerBar; ++nStep)
        loop.PutCell(nStep, kRowA, MakeCell(1, 50));
    SetMode(TakeMode::Replace);
    const ClockTime nStart = Start();
    // The control a little before steps 10 and 20: the take clears steps 10 to 19, those it had
    // cleared before it came included, and none of those that played after step 20 meanwhile.
    PressRecordNote(Heard(nStart, 10, -0.3));
    PressRecordNote(Heard(nStart, 20, -0.3));
    RunUntil(StepFrame(nStart, 2 * kStepsPerBar));
    Cells expected;
    for (int nStep = 0; nStep < kStepsPerBar; ++nStep)
        if (nStep < 10 || nStep >= 20)
            expected[{kRowA, nStep}] = MakeCell(1, 50);
    EXPECT_EQ(CellsOf({kRowA, kRecordNote}), expected);
}

struct ControlCase {
    const char* name;
    std::vector<MidiMessage> messages;
    std::vector<RecordState> states;
};

class RecordControls : public Takes, public ::testing::WithParamInterface<ControlCase> {};

MidiMessage In(int nStatus, int nData1, int nData2) {
    return MidiMessage{static_cast<std::uint8_t>(nStatus + kInChannel - 1),
                       static_cast<std::uint8_t>(nData1), static_cast<std::uint8_t>(nData2)};
}

// With echo on, while the loop plays: the control is neither echoed nor recorded.
TEST_P(RecordControls, EachMessageOfTheControlDoesWhatItSays) {
    m_seq.SetEcho(true);
    const ClockTime nStart = Start();
    ClockTime nAt = Heard(nStart, 2, 0);
    for (const MidiMessage& message : GetParam().messages) {
        Play(nAt, message);
        nAt += kStep;
    }
    RunUntil(StepFrame(nStart, kStepsPerBar));
    EXPECT_EQ(m_states, GetParam().states);
    EXPECT_TRUE(m_jack.Midi().Messages().empty()) << "the empty loop plays nothing";
    EXPECT_TRUE(CellsOf({kRecordNote, kRecordController}).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Messages, RecordControls,
    ::testing::Values(
        ControlCase{"NoteOnArmsAndDisarmsItsNoteOffDoesNothing",
                    {In(0x90, kRecordNote, 100), In(0x80, kRecordNote, 0), In(0x90, kRecordNote, 1),
                     In(0x90, kRecordNote, 0)},
                    {RecordState::Recording, RecordState::Off}},
        ControlCase{"ControllerFrom64Toggles",
                    {In(0xB0, kRecordController, 127), In(0xB0, kRecordController, 0),
                     In(0xB0, kRecordController, 63), In(0xB0, kRecordController, 64)},
                    {RecordState::Recording, RecordState::Off}},
        ControlCase{"OnAnotherChannelNothing",
                    {MidiMessage::NoteOn(kInChannel + 1, kRecordNote, 100),
                     MidiMessage::ControlChange(kInChannel + 1, kRecordController, 127)},
                    {}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(Takes, TheControlArmsAtTheFrameItWasPlayedAt) {
    const ClockTime nStart = Start();
    // Played a little after the control, and a little before it (so arriving first).
    Play(Heard(nStart, 6, 0.3), Heard(nStart, 7, 0.3), kRowA, 70);
    Play(Heard(nStart, 6, 0.1), Heard(nStart, 7, 0.1), kRowB, 71);
    PressRecordNote(Heard(nStart, 6, 0.2));
    // The same at the disarming.
    Play(Heard(nStart, 20, 0.1), Heard(nStart, 21, 0), kRowC, 72);
    Play(Heard(nStart, 20, 0.3), Heard(nStart, 21, 0.3), kRowC + 1, 73);
    PressRecordNote(Heard(nStart, 20, 0.2));
    RunUntil(StepFrame(nStart, kStepsPerBar + 2));
    EXPECT_EQ(CellsOf({kRowA, kRowB, kRowC, kRowC + 1}),
              (Cells{{{kRowA, 6}, MakeCell(1, 70)}, {{kRowC, 20}, MakeCell(1, 72)}}));
}

TEST_F(Takes, TheWindowsToggleGoesByTheEnginesState) {
    const ClockTime nStart = Start();
    PressRecordNote(Heard(nStart, 2, 0));
    RunUntil(Heard(nStart, 4, 0));
    EXPECT_EQ(m_seq.RecordingState(), RecordState::Recording);
    m_seq.ToggleRecordArmed();
    RunUntil(Heard(nStart, 5, 0));
    EXPECT_EQ(m_seq.RecordingState(), RecordState::Off);
    m_seq.ToggleRecordArmed();
    m_seq.StopPlaying();
    RunUntil(Heard(nStart, 6, 0));
    EXPECT_EQ(m_seq.RecordingState(), RecordState::Armed) << "armed while nothing plays";
}

// A note: its on and off as played (step, offset in steps), or one message.
struct Played {
    int nStep;
    double dOffset;
    MidiMessage message;
};

struct NoteCase {
    const char* name;
    int nBars;
    std::vector<Played> played;
    Cells expected;
};

class TakeNotes : public Takes, public ::testing::WithParamInterface<NoteCase> {};

constexpr int kN = 70; // the row the notes are played on

MidiMessage On(int nVelocity = 90) {
    return MidiMessage::NoteOn(kInChannel, kN, nVelocity);
}
MidiMessage Off() {
    return MidiMessage::NoteOff(kInChannel, kN);
}

TEST_P(TakeNotes, EachNoteAsTheTakeRecordsIt) {
    const NoteCase& c = GetParam();
    while (m_seq.CurrentLoop().Bars() < c.nBars)
        m_seq.CurrentLoop().AddBar();
    m_seq.SetRecordArmed(true);
    const ClockTime nStart = Start();
    for (const Played& p : c.played)
        Play(Heard(nStart, p.nStep, p.dOffset), p.message);
    RunUntil(StepFrame(nStart, 2 * c.nBars * kStepsPerBar));
    m_seq.StopPlaying();
    Drain();
    EXPECT_EQ(CellsOf({kN, kStartNote, kRecordNote}), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TakeNotes,
    ::testing::Values(NoteCase{"ReleasedInItsStepIsOneStepLong",
                               1,
                               {{5, 0, On(33)}, {5, 0.3, Off()}},
                               {{{kN, 5}, MakeCell(1, 33)}}},
                      NoteCase{"AtMost255Steps",
                               10,
                               {{2, 0, On()}, {300, 0, Off()}},
                               {{{kN, 2}, MakeCell(255, 90)}}},
                      NoteCase{"CutAtTheLoopsEnd",
                               1,
                               {{29, 0, On()}, {kStepsPerBar + 2, 0, Off()}},
                               {{{kN, 29}, MakeCell(3, 90)}}},
                      NoteCase{"StillHeldWhenRecordingEndsEndsThere",
                               1,
                               {{5, 0, On()},
                                {9, 0, MidiMessage::NoteOn(kInChannel, kRecordNote, 100)},
                                {15, 0, Off()}},
                               {{{kN, 5}, MakeCell(4, 90)}}},
                      NoteCase{"StruckAgainWhileHeldTheFirstEndsThere",
                               1,
                               {{5, 0, On(40)}, {8, 0, On(41)}, {10, 0, Off()}},
                               {{{kN, 5}, MakeCell(3, 40)}, {{kN, 8}, MakeCell(2, 41)}}},
                      NoteCase{"VelocityZeroIsANoteOff",
                               1,
                               {{5, 0, On()}, {7, 0, MidiMessage::NoteOn(kInChannel, kN, 0)}},
                               {{{kN, 5}, MakeCell(2, 90)}}},
                      NoteCase{"ANoteOffWithNoNoteOnIsNothing", 1, {{5, 0, Off()}}, {}},
                      NoteCase{"OtherChannelsAreNotRecorded",
                               1,
                               {{5, 0, MidiMessage::NoteOn(kInChannel + 1, kN, 90)},
                                {6, 0, MidiMessage::NoteOff(kInChannel + 1, kN)}},
                               {}},
                      NoteCase{"ACueNoteIsNotRecorded",
                               1,
                               {{5, 0, MidiMessage::NoteOn(kInChannel, kStartNote, 90)},
                                {6, 0, MidiMessage::NoteOff(kInChannel, kStartNote)}},
                               {}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(Takes, ARecordedNoteIsHeardFromTheNextPassNeverTwiceInItsOwn) {
    SetLatencies(0, 0);
    m_seq.SetRecordArmed(true);
    const ClockTime nStart = Start();
    // Early on step 9, released before step 9 plays: it waits for the step, then is written.
    Play(Heard(nStart, 9, -0.4), Heard(nStart, 9, -0.1), kRowA, 77);
    RunUntil(StepFrame(nStart, 3 * kStepsPerBar));
    std::vector<ClockTime> heard;
    for (const auto& [message, nAt] : NoteOns())
        heard.push_back(nAt);
    EXPECT_EQ(heard, (std::vector<ClockTime>{StepFrame(nStart, kStepsPerBar + 9),
                                             StepFrame(nStart, 2 * kStepsPerBar + 9)}));
}

TEST_F(Takes, ATakeIsOneStepToUndoAndItsChangeIsUnsaved) {
    CLoop& loop = m_seq.CurrentLoop();
    loop.PutCell(8, kRowA, MakeCell(2, 50));
    SetMode(TakeMode::Replace);
    const Revision nBefore = m_seq.LastChange();
    const ClockTime nStart = Start();
    CommandAt(nStart, 4, 0, true);
    Play(Heard(nStart, 6, 0), Heard(nStart, 7, 0), kRowB, 90);
    Play(Heard(nStart, 12, 0), Heard(nStart, 14, 0), kRowC, 91);
    CommandAt(nStart, 20, 0, false);
    RunUntil(StepFrame(nStart, kStepsPerBar));
    const Cells taken{{{kRowB, 6}, MakeCell(1, 90)}, {{kRowC, 12}, MakeCell(2, 91)}};
    ASSERT_EQ(CellsOf({kRowA, kRowB, kRowC}), taken);
    EXPECT_GT(m_seq.LastChange(), nBefore);
    EXPECT_EQ(m_history.StepCount(), 1u);

    ASSERT_TRUE(m_history.Undo());
    EXPECT_EQ(CellsOf({kRowA, kRowB, kRowC}), (Cells{{{kRowA, 8}, MakeCell(2, 50)}}));
    EXPECT_FALSE(m_history.CanUndo());
    ASSERT_TRUE(m_history.Redo());
    EXPECT_EQ(CellsOf({kRowA, kRowB, kRowC}), taken);
}

// A take goes on through a hand-over: a note on the playing loop's last step and one on the cued
// loop's first land in their loops, and the one take is one step to undo in both.
TEST_F(Takes, ATakeAcrossAHandOverWritesBothLoopsAndIsUndoneWhole) {
    ASSERT_TRUE(m_seq.Bank().InsertLoop());
    const CLoop& second = m_seq.Bank().Loop(1);
    m_seq.Bank().SelectLoop(0);
    const CLoop& first = m_seq.Bank().Loop(0);
    m_seq.SetRecordArmed(true);
    const ClockTime nStart = Start();
    m_seq.CueLoop(1);
    Play(Heard(nStart, kStepsPerBar - 1, 0.2), Heard(nStart, kStepsPerBar + 1, 0.2), kRowA, 61);
    Play(Heard(nStart, kStepsPerBar, -0.2), Heard(nStart, kStepsPerBar + 2, -0.2), kRowB, 62);
    RunUntil(StepFrame(nStart, kStepsPerBar + 6));
    m_seq.SetRecordArmed(false);
    RunUntil(StepFrame(nStart, kStepsPerBar + 8));
    EXPECT_EQ(first.CellAt(kStepsPerBar - 1, kRowA), MakeCell(1, 61)) << "cut at its loop's end";
    EXPECT_EQ(second.CellAt(0, kRowB), MakeCell(2, 62));
    ASSERT_EQ(m_history.StepCount(), 1u);
    ASSERT_TRUE(m_history.Undo());
    EXPECT_EQ(first.CellAt(kStepsPerBar - 1, kRowA), CELL{0});
    EXPECT_EQ(second.CellAt(0, kRowB), CELL{0});
}

// With a layer beside it, a take writes into the main loop only: a Replace take clears and
// silences the main loop's steps, and the layer plays on, untouched and heard.
TEST_F(Takes, WithALayerTheTakeWritesIntoTheMainLoopOnly) {
    ASSERT_TRUE(m_seq.Bank().InsertLoop());
    CLoop& layer = m_seq.Bank().Loop(1);
    layer.PutCell(8, kRowC, MakeCell(1, 51));
    m_seq.Bank().SelectLoop(0);
    CLoop& main = m_seq.Bank().Loop(0);
    main.PutCell(8, kRowA, MakeCell(1, 50));
    SetMode(TakeMode::Replace);
    const ClockTime nStart = Start();
    m_seq.ToggleLayer(1); // joins at the first bar line: the main loop's first step
    Play(Heard(nStart, kStepsPerBar + 12, 0.1), Heard(nStart, kStepsPerBar + 13, 0), kRowB, 90);
    CommandAt(nStart, kStepsPerBar + 4, 0, true);
    CommandAt(nStart, kStepsPerBar + 20, 0, false);
    RunUntil(StepFrame(nStart, 2 * kStepsPerBar));
    ASSERT_EQ(m_seq.PlayOf(1).layer, LayerState::Playing);
    EXPECT_EQ(CellsOf({kRowA, kRowB, kRowC}), (Cells{{{kRowB, 12}, MakeCell(1, 90)}}));
    EXPECT_EQ(layer.CellAt(8, kRowC), MakeCell(1, 51));
    for (int nRow : {kRowA, kRowB})
        for (int nStep = 0; nStep < kStepsPerBar; ++nStep)
            EXPECT_EQ(layer.CellAt(nStep, nRow), CELL{0}) << nRow << " " << nStep;
    std::vector<std::pair<int, ClockTime>> heard;
    for (const auto& [message, nAt] : NoteOns())
        heard.emplace_back(message.data1, nAt);
    EXPECT_EQ(heard, (std::vector<std::pair<int, ClockTime>>{
                         {kRowA, StepFrame(nStart, 8)},
                         {kRowC, StepFrame(nStart, 8)},
                         {kRowC, StepFrame(nStart, kStepsPerBar + 8)}}))
        << "the main loop's step 8 silent in the take's pass, the layer's heard";
}

// Layers started alone have no loop to record into: they start at once, with no count-in, and
// what is played meanwhile is recorded nowhere. A main loop cued to them takes over at their bar
// line and the take begins with its first step, as at a start.
TEST_F(Takes, LayersAloneRecordNothingAndTheTakeBeginsWithTheMainLoopThatJoinsThem) {
    m_settings.nCountInBars = 1;
    m_seq.SetRecording(m_settings);
    ASSERT_TRUE(m_seq.Bank().InsertLoop());
    CLoop& layer = m_seq.Bank().Loop(1);
    layer.PutCell(0, kRowC, MakeCell(1, 51));
    m_seq.Bank().SelectLoop(0);
    const CLoop& main = m_seq.Bank().Loop(0);
    m_seq.SetRecordArmed(true);
    const ClockTime nStart = Now();
    m_seq.ToggleLayer(1);
    Play(Heard(nStart, 4, 0), Heard(nStart, 5, 0), kRowA, 70);
    RunUntil(StepFrame(nStart, 10));
    EXPECT_EQ(m_seq.RecordingState(), RecordState::Armed);
    m_seq.CueLoop(0);
    // Early on the main loop's first step, and on its third.
    Play(Heard(nStart, kStepsPerBar, -0.4), Heard(nStart, kStepsPerBar + 1, 0), kRowB, 71);
    Play(Heard(nStart, kStepsPerBar + 2, 0.3), Heard(nStart, kStepsPerBar + 4, 0), kRowC, 72);
    RunUntil(StepFrame(nStart, kStepsPerBar + 8));
    EXPECT_EQ(m_seq.RecordingState(), RecordState::Recording);
    ASSERT_FALSE(NoteOns().empty());
    EXPECT_EQ(NoteOns().front().second, StepFrame(nStart, 0)) << "no count-in for the layer";
    EXPECT_EQ(CellsOf({kRowA, kRowB, kRowC}),
              (Cells{{{kRowB, 0}, MakeCell(1, 71)}, {{kRowC, 2}, MakeCell(2, 72)}}));
    EXPECT_EQ(&m_seq.CurrentLoop(), &main);
    for (int nStep = 0; nStep < kStepsPerBar; ++nStep)
        EXPECT_EQ(layer.CellAt(nStep, kRowA), CELL{0}) << nStep;
    EXPECT_EQ(m_states, (std::vector<RecordState>{RecordState::Armed, RecordState::Recording}));
}

TEST_F(Takes, AFloodOfNotesLeavesTheCellsValidAndNothingSounding) {
    // 10,000 notes a second for a minute, on 24 rows, in Replace over two bars, with echo.
    constexpr int kSeconds = 60;
    constexpr int kNotesPerSecond = 10'000;
    constexpr int kLowRow = 40;
    constexpr int kRows = 24;
    m_seq.SetEcho(true);
    m_seq.CurrentLoop().AddBar();
    SetMode(TakeMode::Replace);
    m_seq.SetRecordArmed(true);
    std::mt19937 random(37);
    CNoteBalance balance;
    const ClockTime nStart = Start();
    const ClockTime nEnd = nStart + kSeconds * CManualClock::kSampleRate;
    // Two of three keys struck: half of those held are released, the rest struck again.
    constexpr int kMessagesPerSecond = kNotesPerSecond * 3 / 2;
    std::int64_t nMessage = 0;
    // A key held is released, or struck again while held; one not held is struck.
    std::array<bool, kNotes> held{};
    const auto release = [&](ClockTime nAt, int nRow) {
        Play(nAt, MidiMessage::NoteOff(kInChannel, nRow));
        held[static_cast<std::size_t>(nRow)] = false;
    };
    for (ClockTime nAt = nStart; nAt < nEnd;) {
        const ClockTime nChunkEnd = std::min(nEnd, nAt + CManualClock::kSampleRate / 10);
        for (; nAt < nChunkEnd;
             nAt = nStart + ++nMessage * CManualClock::kSampleRate / kMessagesPerSecond) {
            const int nRow = kLowRow + static_cast<int>(random() % kRows);
            if (held[static_cast<std::size_t>(nRow)] && random() % 2 == 0) {
                release(nAt, nRow);
                continue;
            }
            Play(nAt, MidiMessage::NoteOn(kInChannel, nRow, 1 + static_cast<int>(random() % 127)));
            held[static_cast<std::size_t>(nRow)] = true;
        }
        if (nChunkEnd == nEnd) {
            for (int nRow = kLowRow; nRow < kLowRow + kRows; ++nRow)
                if (held[static_cast<std::size_t>(nRow)])
                    release(nEnd - 1, nRow);
        }
        RunUntil(nChunkEnd);
        m_input.clear();
        balance.Hear(m_jack.Midi().Messages());
        m_jack.Midi()->ClearSent(0);
    }
    m_seq.StopPlaying();
    Drain();
    balance.Hear(m_jack.Midi().Messages());
    EXPECT_TRUE(balance.AllReleased()) << "the loop's notes switched off at the stop";

    const CLoop& loop = m_seq.CurrentLoop();
    int nNotes = 0;
    for (int nRow = 0; nRow < kNotes; ++nRow) {
        for (int nStep = 0; nStep < loop.StepCount(); ++nStep) {
            const CELL cell = loop.CellAt(nStep, nRow);
            if (cell == 0)
                continue;
            ++nNotes;
            EXPECT_TRUE(nRow >= kLowRow && nRow < kLowRow + kRows) << nRow;
            EXPECT_GE(CellLength(cell), 1);
            EXPECT_LE(CellLength(cell), loop.StepCount() - nStep);
            EXPECT_GE(CellVelocity(cell), 1);
            EXPECT_LE(CellVelocity(cell), 127);
        }
    }
    EXPECT_GT(nNotes, kRows);
    // One take, which keeps each cell it wrote once, whatever was played on it.
    EXPECT_EQ(m_history.StepCount(), 1u);
    EXPECT_LT(m_history.Bytes(), std::size_t{64} * 1024);
}

} // namespace
