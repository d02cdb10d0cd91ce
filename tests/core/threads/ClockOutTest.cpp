// MIDI clock out, on an audio clock driven by hand, frame by frame: song position 0 and Start when
// playback starts, then 24 clocks a beat (three a step, the first with the step) each at its exact
// frame, on one grid across a hand-over and taken up anew at a tempo change (each step keeping its
// three), and Stop after the note-offs when playback stops. Nothing of it while clock out is off.
#include "core/Loop.h"
#include "core/LoopPlayer.h"
#include "midi/MidiOut.h"
#include "support/VirtualMidi.h"
#include "support/system/ManualClock.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

constexpr std::int64_t kCycle = 256; // frames
constexpr MidiMessage kClock = MidiMessage::Status(MidiStatus::kClock);
constexpr MidiMessage kStart = MidiMessage::Status(MidiStatus::kStart);
constexpr MidiMessage kStop = MidiMessage::Status(MidiStatus::kStop);
constexpr MidiMessage kSongPositionZero{MidiStatus::kSongPosition, 0, 0};
constexpr std::int64_t kFramesPerMinute = CManualClock::kSampleRate * 60;

// The exact frame of clock tick k (24 a beat) after an origin, rounded down.
ClockTime TickAt(ClockTime nOrigin, std::int64_t k, int nTempo) {
    return nOrigin + k * kFramesPerMinute / (std::int64_t{nTempo} * 24);
}

using Sent = std::vector<std::pair<MidiMessage, ClockTime>>;

class ClockOut : public ::testing::Test {
protected:
    ClockOut() {
        m_player.SetOutput(&m_out);
        m_player.SetClockOut(true);
        m_a.PutCell(0, 60, MakeCell(2, 90));
        m_b.PutCell(0, 62, MakeCell(40, 91)); // still sounding at the stop
    }
    void RunUntil(ClockTime nFrame) {
        while (m_clock.Now() <= nFrame)
            m_clock.RunCycle(kCycle);
    }
    Sent SentFrom(std::size_t nFirst) const { return m_midi.TimedMessages(0, nFirst); }
    // The clocks of ticks nFrom to nTo of a grid, as they go out.
    static Sent Clocks(ClockTime nOrigin, std::int64_t nFrom, std::int64_t nTo, int nTempo) {
        Sent clocks;
        for (std::int64_t k = nFrom; k <= nTo; ++k)
            clocks.emplace_back(kClock, TickAt(nOrigin, k, nTempo));
        return clocks;
    }

    CVirtualMidi m_midi{1};
    CManualClock m_clock{CManualClock::Kind::Audio};
    CMidiOut m_out{0};
    CLoop m_a;
    CLoop m_b;
    CLoopPlayer m_player{&m_clock};
};

TEST_F(ClockOut, StartThenThreeClocksAStepFromStepZeroEachAtItsFrame) {
    constexpr int kTempo = 130; // 923.08 frames a tick: no whole number
    const ClockTime nOrigin = m_clock.Now();
    m_player.Play(m_a, kTempo);
    RunUntil(TickAt(nOrigin, 12, kTempo));
    Sent expected = {{kSongPositionZero, nOrigin}, {kStart, nOrigin}};
    // Step 0 at tick 3, its note after its clock; the note ends two steps on, at tick 9.
    for (std::int64_t k = 3; k <= 12; ++k) {
        expected.emplace_back(kClock, TickAt(nOrigin, k, kTempo));
        if (k == 3)
            expected.emplace_back(MidiMessage::NoteOn(1, 60, 90), TickAt(nOrigin, 3, kTempo));
        if (k == 9)
            expected.emplace_back(MidiMessage::NoteOff(1, 60), TickAt(nOrigin, 9, kTempo));
    }
    EXPECT_EQ(SentFrom(0), expected);
}

TEST_F(ClockOut, AHandOverKeepsTheGridATempoChangeTakesItUpAndStopComesAfterTheNoteOffs) {
    constexpr int kTempo = 480;
    const ClockTime nOrigin = m_clock.Now();
    m_player.Play(m_a, kTempo);
    m_player.Cue(m_b, kTempo);
    // a's last step is tick 3 x 32; b's first the tick three after it, on the same grid.
    RunUntil(TickAt(nOrigin, 3 * 33, kTempo));
    const Sent sent = SentFrom(0);
    Sent clocks;
    for (const auto& m : sent)
        if (m.first == kClock)
            clocks.push_back(m);
    EXPECT_EQ(clocks, Clocks(nOrigin, 3, 3 * 33, kTempo))
        << "no clock lost or moved at the hand-over";
    EXPECT_EQ(m_player.PlayingLoop(), &m_b);

    // A new tempo takes the grid up from now: the next step one new period on, its clocks between.
    const std::size_t nBefore = m_midi->Sent(0).size();
    const ClockTime nRetime = m_clock.Now();
    m_player.SetTempo(m_b, 240);
    RunUntil(TickAt(nRetime, 6, 240));
    EXPECT_EQ(SentFrom(nBefore), Clocks(nRetime, 1, 6, 240));

    const std::size_t nAtStop = m_midi->Sent(0).size();
    const ClockTime nStopAt = m_clock.Now();
    m_player.Stop();
    RunUntil(nStopAt + 10 * kCycle);
    EXPECT_EQ(SentFrom(nAtStop), (Sent{{MidiMessage::NoteOff(1, 62), nStopAt}, {kStop, nStopAt}}))
        << "the note-off, then Stop, then nothing";
}

TEST_F(ClockOut, ATempoChangeBetweenAStepsClocksKeepsThreeToEveryStep) {
    CLoop steps; // a note on every step, its row the step
    for (int s = 0; s < kStepsPerBar; ++s)
        steps.PutCell(s, s, MakeCell(1, 100));
    const ClockTime nOrigin = m_clock.Now();
    m_player.Play(steps, 120);          // a tick every 1000 frames
    RunUntil(TickAt(nOrigin, 13, 120)); // step 3's tick 12 and the clock after it
    ASSERT_LT(m_clock.Now(), TickAt(nOrigin, 14, 120));
    const ClockTime nRetime = m_clock.Now();
    m_player.SetTempo(steps, 240);
    RunUntil(nRetime + 20 * 500);

    // The next step one new period from the change, its clock still due before it between.
    std::vector<ClockTime> stepFrames;
    int nClocksSinceStep = 0;
    for (const auto& [message, nFrame] : SentFrom(0)) {
        if (message == kClock) {
            ++nClocksSinceStep;
        } else if (message.IsNoteOn()) {
            EXPECT_EQ(nClocksSinceStep, stepFrames.empty() ? 1 : 3)
                << "clocks up to step " << stepFrames.size() << ", its own the last";
            nClocksSinceStep = 0;
            stepFrames.push_back(nFrame);
        }
    }
    ASSERT_GE(stepFrames.size(), 6u);
    EXPECT_EQ(stepFrames[4], nRetime + 3 * 500);
    EXPECT_EQ(stepFrames[5] - stepFrames[4], 3 * 500);
}

// Layers keep the one grid: a layer that starts with nothing playing starts the clock as Play
// does, the main loop cued over it joins on the same clocks, and Stop comes once the last of them
// has gone, after its note-offs; a layer leaving while the main loop plays stops nothing.
TEST_F(ClockOut, LayersKeepTheClocksGridAndOnlyTheLastToGoStopsIt) {
    constexpr int kTempo = 480;
    const ClockTime nOrigin = m_clock.Now();
    m_player.ToggleLayer(m_a, kTempo);
    m_player.Cue(m_b, kTempo); // takes over as the main loop at a's next bar line
    RunUntil(TickAt(nOrigin, 3 * 40, kTempo));
    Sent clocks;
    for (const auto& m : SentFrom(0))
        if (m.first.IsSystem())
            clocks.push_back(m);
    Sent expected = {{kSongPositionZero, nOrigin}, {kStart, nOrigin}};
    for (const auto& clock : Clocks(nOrigin, 3, 3 * 40, kTempo))
        expected.push_back(clock);
    EXPECT_EQ(clocks, expected) << "one start, then the clocks of one grid";
    EXPECT_EQ(m_player.PlayingLoop(), &m_b);

    m_player.ToggleLayer(m_a, kTempo); // leaves at the end of its pass, tick 3 x 64
    RunUntil(TickAt(nOrigin, 3 * 66, kTempo));
    for (const auto& m : SentFrom(0))
        EXPECT_NE(m.first, kStop) << "the main loop plays on";
    const std::size_t nAtStop = m_midi->Sent(0).size();
    const ClockTime nStopAt = m_clock.Now();
    m_player.Stop(m_b);
    RunUntil(nStopAt + 10 * kCycle);
    EXPECT_EQ(SentFrom(nAtStop), (Sent{{MidiMessage::NoteOff(1, 62), nStopAt}, {kStop, nStopAt}}))
        << "the last to go stops the clock, after its notes";
}

// The main loop stopped with another cued and nothing else playing ends the run: the cue goes
// with it, and the clock stops after the notes.
TEST_F(ClockOut, StoppingTheMainLoopWithAnotherCuedStopsTheClock) {
    constexpr int kTempo = 480;
    m_player.Play(m_b, kTempo);
    m_player.Cue(m_a, kTempo);
    RunUntil(m_clock.Now() + 20 * kCycle);
    const std::size_t nAtStop = m_midi->Sent(0).size();
    const ClockTime nStopAt = m_clock.Now();
    m_player.Stop(m_b);
    RunUntil(nStopAt + 200 * kCycle);
    EXPECT_EQ(SentFrom(nAtStop), (Sent{{MidiMessage::NoteOff(1, 62), nStopAt}, {kStop, nStopAt}}))
        << "the note-off, then Stop, then nothing";
    EXPECT_EQ(m_player.PlayingLoop(), nullptr);
}

TEST_F(ClockOut, NothingOfTheClockGoesOutWhileItIsOff) {
    m_player.SetClockOut(false);
    const ClockTime nOrigin = m_clock.Now();
    m_player.Play(m_a, 480);
    RunUntil(TickAt(nOrigin, 12, 480));
    m_player.Stop();
    m_clock.RunCycle(kCycle);
    for (const auto& m : SentFrom(0))
        EXPECT_FALSE(m.first.IsSystem()) << ::testing::PrintToString(m.first);
}

} // namespace
