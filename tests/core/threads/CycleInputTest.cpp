// Input judged in the cycle it arrives, on an audio clock driven by hand: an echo goes out in the
// same cycle at the frame the message came in, a control note takes effect in that cycle, and a
// cue that comes before the frame of the pass end is taken at that pass end, one that comes at or
// after it at the next.
#include "core/InputRules.h"
#include "core/Loop.h"
#include "core/LoopPlayer.h"
#include "core/threads/PlayerTestAids.h"
#include "midi/MidiOut.h"
#include "support/VirtualMidi.h"
#include "support/system/ManualClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr int kTempo = 480;          // 750 frames a step at 48 kHz
constexpr ClockTime kStep = 750;     // frames
constexpr std::int64_t kCycle = 256; // frames
constexpr int kStartNote = 36;

MidiMessage NoteOn(int nChannel, int nNote, int nVelocity) {
    return MidiMessage::NoteOn(nChannel, nNote, nVelocity);
}

class CycleInput : public ::testing::Test {
protected:
    CycleInput() {
        m_player.SetOutput(&m_out);
        m_player.SetOutChannel(5);
        InputRules rules;
        rules.nInChannel = 2;
        rules.nStartNote = kStartNote;
        rules.bEcho = true;
        rules.nTempo = kTempo;
        m_player.SetInputRules(rules);
        m_player.SetLoops(TableOf({&m_a, &m_b}));
        m_a.PutCell(0, 60, MakeCell(1, 90));
        m_b.PutCell(0, 62, MakeCell(1, 91));
        m_midi->ClearSent(0);
    }

    // Messages sent, with the frames they went out at.
    std::vector<std::pair<MidiMessage, ClockTime>> Sent() { return m_midi.TimedMessages(); }

    CVirtualMidi m_midi{1};
    CManualClock m_clock{CManualClock::Kind::Audio};
    CMidiOut m_out{0};
    CLoop m_a;
    CLoop m_b;
    CLoopPlayer m_player{&m_clock};
};

TEST_F(CycleInput, AnEchoGoesOutInTheSameCycleAtTheFrameItCameIn) {
    const ClockTime nCycleStart = m_clock.Now();
    // A pitch bend and a note above the control range, on the input channel, 2.
    const TimedMidiMessage input[] = {{nCycleStart + 17, Packed(0x4007E1)},
                                      {nCycleStart + 200, Packed(0x403091)}};
    m_clock.RunCycle(kCycle, input);
    // Moved to the output channel, 5, each at its frame.
    EXPECT_EQ(Sent(),
              (std::vector<std::pair<MidiMessage, ClockTime>>{
                  {Packed(0x4007E4), nCycleStart + 17}, {Packed(0x403094), nCycleStart + 200}}));
}

TEST_F(CycleInput, AControlNoteStartsItsLoopFromItsFrameAndTheStopNoteStopsInItsCycle) {
    const ClockTime nStart = m_clock.Now();
    const TimedMidiMessage cue[] = {{nStart + 100, NoteOn(2, kStartNote + 1, 100)}};
    m_clock.RunCycle(kCycle, cue);
    EXPECT_EQ(m_player.PlayingLoop(), &m_b);
    // Step 0 of b one period after the note that started it.
    while (m_clock.Now() < nStart + 100 + kStep + kCycle)
        m_clock.RunCycle(kCycle);
    EXPECT_EQ(Sent(), (std::vector<std::pair<MidiMessage, ClockTime>>{
                          {NoteOn(5, 62, 91), nStart + 100 + kStep}}));

    const TimedMidiMessage stop[] = {{m_clock.Now() + 3, NoteOn(2, kStartNote + 2, 100)}};
    m_clock.RunCycle(kCycle, stop);
    EXPECT_EQ(m_player.PlayingLoop(), nullptr);
}

// Loop a plays; its pass ends at the frame of its step 31's successor, step 32 of the grid. A cue
// for b that arrives one frame before the last step's frame is taken there; one that arrives at
// that frame comes too late for this pass.
TEST_F(CycleInput, ACueBeforeTheFrameOfThePassEndIsTakenThereOneAtItIsNot) {
    for (const bool bInTime : {true, false}) {
        CVirtualMidi midi(1);
        CManualClock clock(CManualClock::Kind::Audio);
        CMidiOut out(0);
        CLoop a, b;
        CLoopPlayer player(&clock);
        player.SetOutput(&out);
        InputRules rules;
        rules.nInChannel = 2;
        rules.nStartNote = kStartNote;
        player.SetInputRules(rules);
        player.SetLoops(TableOf({&a, &b}));
        const ClockTime nOrigin = clock.Now();
        player.Play(a, kTempo);
        // The frame of a's last step (step 31, the grid's 32nd): the pass ends when it plays.
        const ClockTime nLastStep = nOrigin + 32 * kStep;
        const ClockTime nCueAt = bInTime ? nLastStep - 1 : nLastStep;
        // Run up to the cycle that holds the cue, then that cycle with the cue in it.
        while (clock.Now() + kCycle <= nCueAt)
            clock.RunCycle(kCycle);
        const TimedMidiMessage cue[] = {{nCueAt, NoteOn(2, kStartNote + 1, 100)}};
        clock.RunCycle(kCycle, cue);
        while (clock.Now() <= nLastStep + kStep)
            clock.RunCycle(kCycle);
        EXPECT_EQ(player.PlayingLoop(), bInTime ? &b : &a)
            << (bInTime ? "in time" : "at the frame");
        EXPECT_EQ(player.CuedLoop(), bInTime ? nullptr : &b);
    }
}

} // namespace
