// The sequencer without a window: what a MIDI message from the input port does (control notes cue
// loops or stop playback, other messages on the input channel are echoed on the output channel),
// judged by the engine as it comes and told as events; the learner that takes input while it is
// set, the loss of the MIDI system, and the panel's tempo and program steps.
#include "core/Sequencer.h"

#include "midi/MidiOut.h"
#include "platform/system/MidiBackend.h"
#include "support/ManualTimers.h"
#include "support/NoteBalance.h"
#include "support/VirtualMidi.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kInChannel = 2;
constexpr int kOutChannel = 10;
constexpr int kStartNote = 36;
constexpr int kLoops = 4;

MidiMessage Msg(int nStatus, int nData1, int nData2 = 0) {
    return MidiMessage{static_cast<std::uint8_t>(nStatus), static_cast<std::uint8_t>(nData1),
                       static_cast<std::uint8_t>(nData2)}
        .Trimmed();
}

// What the sequencer told whoever shows it, as a window that drains its events would see it.
struct Told {
    int nActivity = 0;
    std::vector<std::pair<bool, bool>> losses;
};

class CRecordingLearner final : public IStartNoteLearner {
public:
    int m_nChannel = kInChannel;
    std::vector<int> m_learned;
    std::vector<int> m_controllers;

    int LearningChannel() const override { return m_nChannel; }
    void OnStartNoteLearned(int nNote) override { m_learned.push_back(nNote); }
    void OnControllerLearned(int nController) override { m_controllers.push_back(nController); }
};

class Sequencer : public ::testing::Test {
protected:
    CVirtualMidi m_midi{1, 1};
    CManualTimers m_timers;
    CSequencer m_seq;

    void SetUp() override {
        ASSERT_TRUE(m_seq.SelectMidiOut(0));
        ASSERT_TRUE(m_seq.SelectMidiIn(0));
        while (m_seq.Bank().Count() < kLoops)
            m_seq.Bank().InsertLoop();
        m_seq.SetInChannel(kInChannel);
        m_seq.SetOutChannel(kOutChannel);
        m_seq.SetStartNote(kStartNote);
        m_midi->ClearSent(0);
    }

    // The bank index of a loop, -1 for none.
    int Index(const CLoop* pLoop) const {
        for (int i = 0; i < m_seq.Bank().Count(); ++i)
            if (&m_seq.Bank().Loop(i) == pLoop)
                return i;
        return -1;
    }
    int Playing() const { return Index(m_seq.PlayingLoop()); }
    int Cued() const { return Index(m_seq.Player().CuedLoop()); }
    void Play(int i) {
        m_seq.CueLoop(i); // nothing plays: it starts at once
        ASSERT_EQ(Playing(), i);
    }
    // Played on the input device: the engine, on the hand-driven clock, judges it at once.
    void PlayIn(const MidiMessage& message) { ASSERT_TRUE(m_midi->Inject(0, message)); }
    Told Drain() {
        Told told;
        EngineEvent event;
        while (m_seq.TakeEvent(event)) {
            if (event.kind == EngineEvent::Kind::MidiActivity)
                ++told.nActivity;
            else if (event.kind == EngineEvent::Kind::MidiSystemLost)
                told.losses.emplace_back(event.bHadOutput, event.bHadInput);
        }
        return told;
    }
};

struct DispatchCase {
    const char* name;
    MidiMessage in;
    bool bEcho;
    int nPlayingBefore; // -1: nothing plays
    int nPlayingAfter;  // -1: nothing plays
    int nCueAfter;      // the playing loop's cue, -1: none
    std::vector<MidiMessage> echoed;
};

class SequencerDispatch : public Sequencer, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(SequencerDispatch, EachMessageHasItsEffect) {
    const DispatchCase& c = GetParam();
    m_seq.SetEcho(c.bEcho);
    if (c.nPlayingBefore >= 0)
        Play(c.nPlayingBefore);
    m_midi->ClearSent(0);
    Drain();
    PlayIn(c.in);
    EXPECT_EQ(Playing(), c.nPlayingAfter);
    EXPECT_EQ(Cued(), c.nCueAfter);
    EXPECT_EQ(m_midi.Messages(), c.echoed);
    EXPECT_EQ(Drain().nActivity, 1) << "every message shows";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SequencerDispatch,
    ::testing::Values(
        DispatchCase{"FirstControlNoteStartsLoop0", Msg(0x91, 36, 100), true, -1, 0, -1, {}},
        DispatchCase{"ControlNoteCuesLoop3WhileLoop0Plays", Msg(0x91, 39, 100), true, 0, 0, 3, {}},
        DispatchCase{"StopNoteStops", Msg(0x91, 40, 100), true, 1, -1, -1, {}},
        DispatchCase{
            "NoteBelowTheRangeIsEchoed", Msg(0x91, 35, 90), true, -1, -1, -1, {Msg(0x99, 35, 90)}},
        DispatchCase{
            "NoteAboveTheRangeIsEchoed", Msg(0x91, 41, 90), true, -1, -1, -1, {Msg(0x99, 41, 90)}},
        DispatchCase{"WithoutEchoNothingGoesOut", Msg(0x91, 41, 90), false, -1, -1, -1, {}},
        DispatchCase{
            "OtherChannelIsDroppedEvenInTheRange", Msg(0x90, 36, 100), true, -1, -1, -1, {}},
        DispatchCase{
            "NoteOffOfAControlNoteIsEchoed", Msg(0x81, 36, 0), true, 0, 0, -1, {Msg(0x89, 36, 0)}},
        DispatchCase{
            "VelocityZeroIsAReleaseNotACue", Msg(0x91, 36, 0), true, 1, 1, -1, {Msg(0x99, 36, 0)}},
        DispatchCase{"VelocityZeroStopNoteDoesNotStop", Msg(0x91, 40, 0), false, 1, 1, -1, {}},
        DispatchCase{
            "ControlChangeMovesChannel", Msg(0xB1, 7, 100), true, -1, -1, -1, {Msg(0xB9, 7, 100)}},
        DispatchCase{"ProgramChangeKeepsItsOneDataByte",
                     MidiMessage{0xC1, 5, 0x33},
                     true,
                     -1,
                     -1,
                     -1,
                     {Msg(0xC9, 5)}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A system message's low four bits are part of what it is, not a channel: with the input channel
// set to match them, as a channel test alone would let it through, it is still neither echoed
// (it would go out as another message) nor taken for anything else. (A device's sysex and most
// real-time bytes never reach the rules, but a JACK cycle hands the engine the clock's bytes.)
TEST(InputRules, NoSystemMessageIsEchoedOrTakenWhateverTheInputChannel) {
    InputRules rules;
    rules.nStartNote = kStartNote;
    rules.bEcho = true;
    for (int nStatus = 0xF0; nStatus <= 0xFF; ++nStatus) {
        rules.nInChannel = (nStatus & 0x0F) + 1;
        // Data bytes that would name a control note, for the kinds that carry data.
        const InputVerdict verdict = JudgeInput(rules, Msg(nStatus, kStartNote, 100), kLoops, 1);
        EXPECT_EQ(verdict.kind, InputVerdict::Kind::Nothing) << std::hex << nStatus;
    }
}

TEST_F(Sequencer, With128LoopsFromNote0EveryNoteCuesAndNoneStops) {
    while (m_seq.Bank().Count() < kMaxLoops)
        m_seq.Bank().InsertLoop();
    m_seq.SetStartNote(0);
    Play(0);
    for (int n = 0; n < 128; ++n) {
        PlayIn(Msg(0x91, n, 64));
        ASSERT_EQ(Playing(), 0) << n;
        EXPECT_EQ(Cued(), n);
    }
}

// The layer range, from the first layer note up, one note a loop: each note-on adds its loop as a
// layer or takes it out; its release and the notes past the last loop are echoed as any other;
// where the range meets the control range the control notes win. Off by default.
TEST_F(Sequencer, LayerNotesAddAndTakeOutLayersFromTheFirstLayerNoteUp) {
    constexpr int kLayerNote = 60;
    m_seq.SetEcho(true);
    EXPECT_EQ(m_seq.LayerNote(), InputRules::kNoLayerNote);
    PlayIn(Msg(0x91, kLayerNote, 100));
    EXPECT_EQ(m_midi.Messages(), std::vector<MidiMessage>{Msg(0x99, kLayerNote, 100)});
    EXPECT_EQ(Playing(), -1);

    m_seq.SetLayerNote(kLayerNote);
    m_midi->ClearSent(0);
    PlayIn(Msg(0x91, kLayerNote + 1, 100)); // nothing plays: at once
    EXPECT_EQ(m_seq.PlayOf(1).layer, LayerState::Playing);
    EXPECT_TRUE(m_seq.PlayOf(1).IsSounding());
    PlayIn(Msg(0x91, kLayerNote + 3, 100)); // at the next bar line
    EXPECT_EQ(m_seq.PlayOf(3).layer, LayerState::Joining);
    PlayIn(Msg(0x91, kLayerNote + 1, 0));
    PlayIn(Msg(0x91, kLayerNote + kLoops, 100));
    EXPECT_EQ(m_midi.Messages(), (std::vector<MidiMessage>{Msg(0x99, kLayerNote + 1, 0),
                                                           Msg(0x99, kLayerNote + kLoops, 100)}));
    PlayIn(Msg(0x91, kLayerNote + 1, 100));
    EXPECT_EQ(m_seq.PlayOf(1).layer, LayerState::Leaving);
    EXPECT_EQ(Playing(), -1) << "a layer is no main loop";

    m_seq.SetLayerNote(kStartNote + 2);
    PlayIn(Msg(0x91, kStartNote + 2, 100));
    EXPECT_EQ(m_seq.PlayOf(0).layer, LayerState::None);
    EXPECT_TRUE(m_seq.PlayOf(2).bCued) << "the control note";
    PlayIn(Msg(0x91, kStartNote + 5, 100)); // the layer note of loop 3, past the stop note
    EXPECT_EQ(m_seq.PlayOf(3).layer, LayerState::None) << "its join taken back";
    m_seq.ToggleLayer(kLoops); // no such loop: nothing
    m_seq.StopPlaying();
    EXPECT_FALSE(m_seq.PlayOf(1).IsSounding());
}

// A loop's own program goes out on its channel when it starts; the panel's program sent on that
// channel meanwhile makes it go out again at the loop's next start.
TEST_F(Sequencer, TheProgramButtonsSendIsKnownToTheEngine) {
    m_seq.CurrentLoop().PutCell(0, 60, MakeCell(1, 90));
    m_seq.SetLoopChannelAndProgram(0, CLoop::kSongChannel, 7);
    m_seq.PlayCurrentLoop();
    m_timers.Clock().Tick();
    m_seq.StopPlaying();
    m_seq.SetProgram(3);
    m_seq.SendProgram();
    m_seq.PlayCurrentLoop();
    m_timers.Clock().Tick();
    m_seq.StopPlaying();
    m_seq.PlayCurrentLoop();
    m_timers.Clock().Tick();
    const MidiMessage on = MidiMessage::NoteOn(kOutChannel, 60, 90);
    const MidiMessage off = MidiMessage::NoteOff(kOutChannel, 60);
    EXPECT_EQ(m_midi.Messages(),
              (std::vector<MidiMessage>{MidiMessage::ProgramChange(kOutChannel, 7), on, off,
                                        MidiMessage::ProgramChange(kOutChannel, 3),
                                        MidiMessage::ProgramChange(kOutChannel, 7), on, off, on}));
}

TEST_F(Sequencer, ALoopKeyPastTheLastLoopStopsPlayback) {
    Play(1);
    m_seq.CueLoop(kLoops);
    EXPECT_EQ(Playing(), -1);
}

// While a learner is set (the settings dialog is open) it takes every message, and nothing else
// happens to any of them: no cue, no stop, no echo, no activity. A controller teaches a control
// that may be one (the record control).
TEST_F(Sequencer, TheLearnerTakesEveryMessageAndOnlyItsChannelsNoteOnsAndControllersTeach) {
    CRecordingLearner learner;
    m_seq.SetEcho(true);
    Play(2);
    m_seq.SetStartNoteLearner(&learner);
    for (const MidiMessage& message :
         {Msg(0x91, 36, 100), Msg(0x91, 40, 100), Msg(0x91, 50, 0), Msg(0x90, 60, 90),
          Msg(0x81, 61, 0), Msg(0xB1, 7, 100), Msg(0xB0, 8, 100), Msg(0xB1, 64, 0)})
        PlayIn(message);
    EXPECT_EQ(Drain().nActivity, 0);
    EXPECT_EQ(learner.m_learned, (std::vector<int>{36, 40, 50})) << "velocity 0 teaches too";
    EXPECT_EQ(learner.m_controllers, (std::vector<int>{7, 64}));
    EXPECT_EQ(Playing(), 2);
    EXPECT_EQ(Cued(), -1);
    EXPECT_TRUE(m_midi.Messages().empty());

    m_seq.SetStartNoteLearner(nullptr);
    PlayIn(Msg(0x91, 36, 100));
    EXPECT_EQ(Cued(), 0) << "without the learner the rules apply again";
    EXPECT_EQ(Drain().nActivity, 1);
}

// From the device to its echo without the user-interface thread: the port hands the message to
// the engine's clock, which judges it at once; the window hears of it when it drains.
TEST_F(Sequencer, InputFromThePortIsJudgedAsItComesAndShownAfter) {
    m_seq.SetEcho(true);
    PlayIn(Msg(0x91, 37, 100)); // cues loop 1: starts it
    PlayIn(Msg(0xB1, 1, 64));
    EXPECT_EQ(Playing(), 1);
    EXPECT_EQ(m_midi.Messages(), std::vector<MidiMessage>{Msg(0xB9, 1, 64)});
    EXPECT_EQ(Drain().nActivity, 2);
}

TEST_F(Sequencer, AfterCloseNothingPlaysOrIsHeard) {
    Play(3);
    m_seq.Close();
    EXPECT_EQ(Playing(), -1);
    EXPECT_FALSE(m_midi->IsOpen(0, false));
    EXPECT_FALSE(m_midi->IsOpen(0, true));
    EXPECT_FALSE(m_midi->Inject(0, Msg(0x91, 36, 100))) << "the input device stays open";
    EXPECT_EQ(Drain().nActivity, 0);
    // The choices stay, to be kept in the settings.
    EXPECT_EQ(m_seq.OutDevice(), 0);
    EXPECT_EQ(m_seq.InDevice(), 0);
}

TEST_F(Sequencer, TheLossOfTheMidiSystemLeavesBothSidesNoneAndTellsTheViewWhatWasThere) {
    Play(0);
    Drain();
    ReportMidiSystemLost(); // as a backend's thread reports it
    EXPECT_EQ(Drain().losses, (std::vector<std::pair<bool, bool>>{{true, true}}));
    EXPECT_EQ(Playing(), -1);
    EXPECT_EQ(m_seq.OutDevice(), 1); // None: the device count
    EXPECT_EQ(m_seq.InDevice(), 1);
    ReportMidiSystemLost();
    EXPECT_EQ(Drain().losses, (std::vector<std::pair<bool, bool>>{{false, false}}))
        << "None had nothing to lose";
}

TEST_F(Sequencer, TempoAndProgramStepsWrapAndTakeEffectOnlyWhenApplied) {
    const struct {
        int nFrom;
        int d;
        int nTo;
    } tempos[] = {{30, -1, 480}, {480, +1, 30}, {100, +1, 101}, {100, -1, 99}},
      programs[] = {{0, -1, 127}, {127, +1, 0}, {64, +1, 65}, {64, -1, 63}};
    for (const auto& c : tempos) {
        m_seq.SetTempo(c.nFrom);
        m_seq.StepTempo(c.d);
        EXPECT_EQ(m_seq.Tempo(), c.nTo) << c.nFrom << " by " << c.d;
    }
    for (const auto& c : programs) {
        m_seq.SetProgram(c.nFrom);
        m_seq.StepProgram(c.d);
        EXPECT_EQ(m_seq.Program(), c.nTo) << c.nFrom << " by " << c.d;
    }
    EXPECT_TRUE(m_midi.Messages().empty()) << "a step sends nothing";
    m_seq.SendProgram();
    EXPECT_EQ(m_midi.Messages(),
              std::vector<MidiMessage>{MidiMessage::ProgramChange(kOutChannel, 63)});

    m_seq.SetTempo(120);
    Play(0);
    m_seq.SetTempo(300);
    EXPECT_EQ(m_seq.Player().Tempo(), 120) << "the playing loop keeps its tempo until applied";
    m_seq.ApplyTempo();
    EXPECT_EQ(m_seq.Player().Tempo(), 300);
}

} // namespace

namespace {

// A new output device while notes sound: the old device hears each of their note-offs once, and
// before it closes; the new one hears none of them.
TEST(SequencerOutputChange, TheOldDeviceHearsEachNoteOffOnceAndTheNewOneNone) {
    CVirtualMidi midi(2);
    CManualTimers timers;
    CSequencer seq;
    ASSERT_TRUE(seq.SelectMidiOut(0));
    seq.CurrentLoop().PutCell(0, 60, MakeCell(16, 90));
    seq.CurrentLoop().PutCell(1, 64, MakeCell(16, 90));
    seq.PlayCurrentLoop();
    timers.Clock().Ticks(4);
    ASSERT_TRUE(seq.SelectMidiOut(1));
    EXPECT_FALSE(midi->IsOpen(0, true));
    EXPECT_EQ(seq.PlayingLoop(), nullptr);
    CNoteBalance old;
    old.Hear(midi.Messages(0));
    EXPECT_TRUE(old.Faults().empty()) << old.Faults()[0];
    EXPECT_TRUE(old.AllReleased());
    EXPECT_EQ(midi.Messages(0).size(), 4u) << "two notes on, each switched off once";
    EXPECT_TRUE(midi.Messages(1).empty());
}

} // namespace
