// Every command the engine takes, given at each place against a pass end, on an audio clock
// driven by hand: in the cycle before the one that holds the pass end, or after that cycle. A
// command waits in the queue until the next cycle takes it at its start, before any step or input
// of that cycle, so its place against the step decides what it does.
#include "core/InputRules.h"
#include "core/Loop.h"
#include "core/LoopPlayer.h"
#include "core/threads/PlayerTestAids.h"
#include "midi/MidiOut.h"
#include "support/VirtualMidi.h"
#include "support/system/ManualClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kTempo = 480;          // 750 frames a step at 48 kHz
constexpr ClockTime kStep = 750;     // frames
constexpr std::int64_t kCycle = 256; // frames
constexpr int kStartNote = 36;
constexpr int kInChannel = 2;

enum class Place { BeforeThePassEnd, AfterThePassEnd };
enum Loop { kNone = -1, kA = 0, kB = 1 };

struct CommandCase {
    const char* name;
    std::function<void(CLoopPlayer&, CLoop& a, CLoop& b)> give;
    Place place;
    int nPlayingAfter; // after the pass end and one more step
    int nCuedAfter;
    int nTempoAfter;
};

class CommandQueue : public ::testing::TestWithParam<CommandCase> {
protected:
    CommandQueue() {
        m_player.SetOutput(&m_out);
        InputRules rules;
        rules.nInChannel = kInChannel;
        rules.nStartNote = kStartNote;
        rules.nTempo = kTempo;
        m_player.SetInputRules(rules);
        m_player.SetLoops(TableOf({&m_a, &m_b}));
    }
    int Index(const CLoop* pLoop) const { return pLoop == &m_a ? kA : pLoop == &m_b ? kB : kNone; }

    CVirtualMidi m_midi{1};
    CManualClock m_clock{CManualClock::Kind::Audio};
    CMidiOut m_out{0};
    CLoop m_a;
    CLoop m_b;
    CLoopPlayer m_player{&m_clock};
};

TEST_P(CommandQueue, TakesEffectAtTheStartOfTheNextCycle) {
    const CommandCase& c = GetParam();
    const ClockTime nOrigin = m_clock.Now();
    m_player.Play(m_a, kTempo);
    // a's last step, the pass end, at the grid's 32nd step.
    const ClockTime nPassEnd = nOrigin + 32 * kStep;
    // Up to the cycle that holds the pass end; the command goes in before it or after it.
    while (m_clock.Now() + kCycle <= nPassEnd)
        m_clock.RunCycle(kCycle);
    if (c.place == Place::AfterThePassEnd)
        m_clock.RunCycle(kCycle);
    c.give(m_player, m_a, m_b);
    while (m_clock.Now() <= nPassEnd + kStep)
        m_clock.RunCycle(kCycle);
    EXPECT_EQ(Index(m_player.PlayingLoop()), c.nPlayingAfter);
    EXPECT_EQ(Index(m_player.CuedLoop()), c.nCuedAfter);
    EXPECT_EQ(m_player.Tempo(), c.nTempoAfter);
}

constexpr auto kBefore = Place::BeforeThePassEnd;
constexpr auto kAfter = Place::AfterThePassEnd;

void CueB(CLoopPlayer& player, CLoop&, CLoop& b) {
    player.Cue(b, 240);
}
void StopAll(CLoopPlayer& player, CLoop&, CLoop&) {
    player.Stop();
}
void StopA(CLoopPlayer& player, CLoop& a, CLoop&) {
    player.Stop(a);
}
void StopB(CLoopPlayer& player, CLoop&, CLoop& b) {
    player.Stop(b);
}
void CueBThenReleaseIt(CLoopPlayer& player, CLoop&, CLoop& b) {
    player.Cue(b, kTempo);
    player.Release(b);
}
void ReleaseA(CLoopPlayer& player, CLoop& a, CLoop&) {
    player.Release(a);
}
void RetimeA(CLoopPlayer& player, CLoop& a, CLoop&) {
    player.SetTempo(a, 240);
}
void RetimeB(CLoopPlayer& player, CLoop&, CLoop& b) {
    player.SetTempo(b, 240);
}
void PlayB(CLoopPlayer& player, CLoop&, CLoop& b) {
    player.Play(b, 240);
}
void ControlNoteForB(CLoopPlayer& player, CLoop&, CLoop&) {
    player.Input(MidiMessage::NoteOn(kInChannel, kStartNote + 1, 100));
}
void StopNote(CLoopPlayer& player, CLoop&, CLoop&) {
    player.Input(MidiMessage::NoteOn(kInChannel, kStartNote + 2, 100));
}
void ControlNoteOnAnotherChannel(CLoopPlayer& player, CLoop&, CLoop&) {
    player.Input(MidiMessage::NoteOn(kInChannel + 1, kStartNote + 1, 100));
}
void LearningThenControlNote(CLoopPlayer& player, CLoop&, CLoop&) {
    InputRules rules;
    rules.nInChannel = kInChannel;
    rules.nStartNote = kStartNote;
    rules.bLearning = true;
    player.SetInputRules(rules);
    player.Input(MidiMessage::NoteOn(kInChannel, kStartNote + 1, 100));
}
void ATableWithoutBThenControlNote(CLoopPlayer& player, CLoop& a, CLoop&) {
    player.SetLoops(TableOf({&a}));
    // Note 37 is now the stop note: one loop, so the note after it.
    player.Input(MidiMessage::NoteOn(kInChannel, kStartNote + 1, 100));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandQueue,
    ::testing::Values(
        // A cue before the pass end is taken there, at the old tempo; after it, it waits a pass.
        CommandCase{"CueBefore", CueB, kBefore, kB, kNone, kTempo},
        CommandCase{"CueAfter", CueB, kAfter, kA, kB, kTempo},
        CommandCase{"StopBefore", StopAll, kBefore, kNone, kNone, kTempo},
        CommandCase{"StopAfter", StopAll, kAfter, kNone, kNone, kTempo},
        CommandCase{"StopThePlayingLoop", StopA, kBefore, kNone, kNone, kTempo},
        CommandCase{"StopAnotherLoopChangesNothing", StopB, kBefore, kA, kNone, kTempo},
        CommandCase{"ReleaseTheCuedLoopBefore", CueBThenReleaseIt, kBefore, kA, kNone, kTempo},
        CommandCase{"ReleaseThePlayingLoop", ReleaseA, kAfter, kNone, kNone, kTempo},
        CommandCase{"RetimeThePlayingLoop", RetimeA, kBefore, kA, kNone, 240},
        CommandCase{"RetimeAnotherLoopChangesNothing", RetimeB, kBefore, kA, kNone, kTempo},
        CommandCase{"PlayAnotherLoop", PlayB, kBefore, kB, kNone, 240},
        CommandCase{"ControlNoteBefore", ControlNoteForB, kBefore, kB, kNone, kTempo},
        CommandCase{"ControlNoteAfter", ControlNoteForB, kAfter, kA, kB, kTempo},
        CommandCase{"StopNote", StopNote, kBefore, kNone, kNone, kTempo},
        CommandCase{"ControlNoteOnAnotherChannel", ControlNoteOnAnotherChannel, kBefore, kA, kNone,
                    kTempo},
        CommandCase{"NothingWhileLearning", LearningThenControlNote, kBefore, kA, kNone, kTempo},
        CommandCase{"ANewTableMovesTheStopNote", ATableWithoutBThenControlNote, kBefore, kNone,
                    kNone, kTempo}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A clock that does not run (a server that stopped answering) takes nothing; what is given
// meanwhile waits, beyond the queue's capacity too, and is all taken in order once a clock runs.
TEST(CommandQueueStalled, CommandsGivenWhileNoClockRunsAreAllTakenInOrderLater) {
    CVirtualMidi midi(1);
    CMidiOut out(0);
    CManualClock clock(CManualClock::Kind::Audio);
    CLoopPlayer player(nullptr);
    player.SetOutput(&out);
    InputRules rules;
    rules.nInChannel = kInChannel;
    rules.bEcho = true;
    player.SetInputRules(rules);
    constexpr int kMessages = 3000; // well past the queue's capacity
    // Controller 0 on the input channel, echoed on the output channel, 1.
    for (int i = 0; i < kMessages; ++i)
        player.Input(MidiMessage::ControlChange(kInChannel, 0, i % 128));
    EXPECT_FALSE(player.IsCaughtUp());
    EXPECT_TRUE(midi.Messages().empty());
    player.SetClock(&clock);
    // The engine takes a queue's worth a slice; the user-interface thread hands it the rest, as
    // the sequencer does when the engine says it ran.
    for (int i = 0; i < 10 && !player.IsCaughtUp(); ++i)
        player.FreeRetired();
    EXPECT_TRUE(player.IsCaughtUp());
    const std::vector<MidiMessage> echoed = midi.Messages();
    ASSERT_EQ(echoed.size(), static_cast<std::size_t>(kMessages));
    for (int i = 0; i < kMessages; ++i)
        ASSERT_EQ(echoed[i], MidiMessage::ControlChange(1, 0, i % 128)) << "message " << i;
}

} // namespace
