// The grid of steps, on both kinds of clock driven by hand: on a deadline clock the times the
// engine asks to be run at, on an audio clock the frames its notes are sent at, each checked to
// the unit against step k = origin + k x units a minute / (tempo x 8), over long runs and a
// hundred hand-overs.
#include "core/Loop.h"
#include "core/LoopPlayer.h"
#include "midi/MidiOut.h"
#include "support/VirtualMidi.h"
#include "support/system/ManualClock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr std::int64_t kSecondsPerMinute = 60;

// The exact time of step k after an origin, in a clock's units, rounded down (the runs here are
// short enough for the product to stay far inside 64 bits).
ClockTime StepAt(ClockTime nOrigin, std::int64_t k, int nTempo, std::int64_t nUnitsPerSecond) {
    return nOrigin +
           k * nUnitsPerSecond * kSecondsPerMinute / (std::int64_t{nTempo} * kStepsPerBeat);
}

class HandOverGrid : public ::testing::TestWithParam<int> {
protected:
    CVirtualMidi m_midi{1};
    CMidiOut m_out{0};
};

TEST_P(HandOverGrid, StepsFollowTheTempoExactlyOnADeadlineClock) {
    const int nTempo = GetParam();
    CManualClock clock;
    CLoop loop;
    CLoopPlayer player(&clock);
    player.SetOutput(&m_out);
    const ClockTime nOrigin = clock.Now();
    player.Play(loop, nTempo);
    clock.Ticks(1000);
    EXPECT_EQ(clock.NextDeadline(), StepAt(nOrigin, 1001, nTempo, CManualClock::kNsPerSecond))
        << "after 1000 steps at " << nTempo;
}

// A and B cue each other at every pass: 100 hand-overs, and every first step of the new loop on
// the grid of A's start.
TEST_P(HandOverGrid, AHundredHandOversStayOnTheGridOfTheFirstStart) {
    const int nTempo = GetParam();
    CManualClock clock;
    CLoop a, b;
    a.PutCell(0, 60, MakeCell(1, 90));
    b.PutCell(0, 62, MakeCell(1, 91));
    CLoopPlayer player(&clock);
    player.SetOutput(&m_out);
    const ClockTime nOrigin = clock.Now();
    player.Play(a, nTempo);
    CLoop* pPlaying = &a;
    for (int nHandOver = 1; nHandOver <= 100; ++nHandOver) {
        CLoop* pNext = pPlaying == &a ? &b : &a;
        player.Cue(*pNext, nTempo);
        clock.Ticks(a.StepCount());
        ASSERT_EQ(player.PlayingLoop(), pNext) << "hand-over " << nHandOver;
        const std::int64_t nNextStep = std::int64_t{nHandOver} * a.StepCount() + 1;
        ASSERT_EQ(clock.NextDeadline(),
                  StepAt(nOrigin, nNextStep, nTempo, CManualClock::kNsPerSecond))
            << "hand-over " << nHandOver;
        pPlaying = pNext;
    }
}

// On an audio clock every note goes out at its step's frame, in whatever cycle holds it, across
// hand-overs: a note on every step of A and B, which cue each other, over cycles of 256 frames.
TEST_P(HandOverGrid, OnAnAudioClockEveryNoteGoesOutAtItsStepsFrame) {
    const int nTempo = GetParam();
    constexpr std::int64_t kCycle = 256; // frames
    CManualClock clock(CManualClock::Kind::Audio);
    CLoop a, b;
    for (int s = 0; s < kStepsPerBar; ++s) {
        a.PutCell(s, 60, MakeCell(1, 90));
        b.PutCell(s, 62, MakeCell(1, 91));
    }
    CLoopPlayer player(&clock);
    player.SetOutput(&m_out);
    const ClockTime nOrigin = clock.Now();
    player.Play(a, nTempo); // taken at once, at the time as it stands
    const std::int64_t nSteps = 5 * kStepsPerBar;
    const ClockTime nEnd = StepAt(nOrigin, nSteps, nTempo, CManualClock::kSampleRate);
    while (clock.Now() <= nEnd) {
        if (player.CuedLoop() == nullptr)
            player.Cue(player.PlayingLoop() == &a ? b : a, nTempo);
        clock.RunCycle(kCycle);
    }
    std::vector<ClockTime> noteOns;
    for (const RecordedMessage& m : m_midi->Sent(0))
        if (m.message.IsNoteOn())
            noteOns.push_back(m.nClockTime);
    ASSERT_GE(noteOns.size(), static_cast<std::size_t>(nSteps));
    for (std::int64_t k = 0; k < nSteps; ++k)
        ASSERT_EQ(noteOns[k], StepAt(nOrigin, k + 1, nTempo, CManualClock::kSampleRate))
            << "step " << k << " at " << nTempo;
}

INSTANTIATE_TEST_SUITE_P(Tempos, HandOverGrid, ::testing::Values(480, 130, 120, 30),
                         [](const auto& param) { return "Bpm" + std::to_string(param.param); });

} // namespace
