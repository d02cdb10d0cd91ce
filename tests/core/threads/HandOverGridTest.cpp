// Hand-overs driven by hand: each tick runs at its timer's deadline, so the deadlines the
// playback timers are given can be checked exactly, with no wall clock in the test.
#include "core/Loop.h"
#include "core/LoopPlayer.h"
#include "midi/MidiOut.h"
#include "support/ManualTimers.h"
#include "support/VirtualMidi.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

constexpr long long kNsPerMinute = 60'000'000'000LL;

Clock::time_point NextDeadline(const CLoopPlayer& player) {
    Clock::time_point t;
    EXPECT_TRUE(CManualTimers::NextDeadline(player.TimerId(), t));
    return t;
}

// The exact time of n steps at the tempo, to the nanosecond.
nanoseconds Steps(long long n, int nTempo) {
    return nanoseconds(n * kNsPerMinute / (static_cast<long long>(nTempo) * kStepsPerBeat));
}

class HandOverGrid : public ::testing::TestWithParam<int> {
protected:
    CVirtualMidi m_midi{1};
    CManualTimers m_timers;
    CMidiOut m_out{0};
    CLoopPlayer m_player;
};

TEST_P(HandOverGrid, StepsFollowTheTempoExactly) {
    const int nTempo = GetParam();
    CLoop loop;
    m_player.Play(loop, &m_out, nTempo);
    const Clock::time_point first = NextDeadline(m_player);
    CManualTimers::Ticks(m_player, 1000);
    const nanoseconds off = NextDeadline(m_player) - first - Steps(1000, nTempo);
    m_player.Stop();
    EXPECT_LE(std::abs(off.count()), 1) << "after 1000 steps at " << nTempo;
}

// A and B cue each other at every pass: 100 hand-overs, each on a new timer, and every first
// step of the new loop on the grid of A's start.
TEST_P(HandOverGrid, AHundredHandOversStayOnTheGridOfTheFirstStart) {
    const int nTempo = GetParam();
    CLoop a, b;
    a.PutCell(0, 60, MakeCell(1, 90));
    b.PutCell(0, 62, MakeCell(1, 91));
    m_player.Play(a, &m_out, nTempo);
    const Clock::time_point first = NextDeadline(m_player);
    CLoop* pPlaying = &a;
    for (int nHandOver = 1; nHandOver <= 100; ++nHandOver) {
        CLoop* pNext = pPlaying == &a ? &b : &a;
        m_player.Cue(*pNext, &m_out, nTempo);
        CManualTimers::Ticks(m_player, a.StepCount());
        ASSERT_EQ(m_player.PlayingLoop(), pNext) << "hand-over " << nHandOver;
        const nanoseconds off =
            NextDeadline(m_player) - first - Steps(nHandOver * a.StepCount(), nTempo);
        ASSERT_LE(std::abs(off.count()), 1) << "hand-over " << nHandOver;
        pPlaying = pNext;
    }
    m_player.Stop();
}

INSTANTIATE_TEST_SUITE_P(Tempos, HandOverGrid, ::testing::Values(480, 130, 120, 30),
                         [](const auto& param) { return "Bpm" + std::to_string(param.param); });

} // namespace
