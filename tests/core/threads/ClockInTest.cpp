// Following MIDI clock, on an audio clock driven by hand with the clock messages at the frames a
// source sends them: each step on the first of its three clocks, at the clock's frame, whatever the
// clocks do (steady, drifting, jittered); Start, Stop, Continue and the song position pointer; the
// tempo heard; and a source that falls silent without a Stop and comes back.
#include "core/Loop.h"
#include "core/LoopPlayer.h"
#include "core/threads/PlayerTestAids.h"
#include "midi/MidiOut.h"
#include "support/VirtualMidi.h"
#include "support/system/ManualClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr std::int64_t kCycle = 256; // frames
constexpr MidiMessage kClock = MidiMessage::Status(MidiStatus::kClock);
constexpr MidiMessage kStart = MidiMessage::Status(MidiStatus::kStart);
constexpr MidiMessage kContinue = MidiMessage::Status(MidiStatus::kContinue);
constexpr MidiMessage kStop = MidiMessage::Status(MidiStatus::kStop);
constexpr double kFramesPerMinute = CManualClock::kSampleRate * 60.0;

double FramesPerClock(double dTempo) {
    return kFramesPerMinute / (dTempo * 24);
}
MidiMessage SongPosition(int nSixteenths) {
    return {MidiStatus::kSongPosition, static_cast<std::uint8_t>(nSixteenths & 0x7F),
            static_cast<std::uint8_t>((nSixteenths >> 7) & 0x7F)};
}

class ClockIn : public ::testing::Test {
protected:
    ClockIn() {
        m_player.SetOutput(&m_out);
        m_player.SetFollowClock(true);
        m_player.SetLoops(TableOf({&m_loop}));
        // A note on every step, its row the step: which step played when is in every note-on.
        for (int s = 0; s < kStepsPerBar; ++s)
            m_loop.PutCell(s, s, MakeCell(1, 100));
    }

    // Runs cycles up to frame nUntil, the messages given delivered in the cycles that hold them.
    void Deliver(std::vector<TimedMidiMessage> messages, ClockTime nUntil) {
        std::size_t i = 0;
        while (m_clock.Now() < nUntil) {
            std::vector<TimedMidiMessage> cycle;
            while (i < messages.size() && messages[i].nTime < m_clock.Now() + kCycle)
                cycle.push_back(messages[i++]);
            m_clock.RunCycle(kCycle, cycle);
        }
    }
    // The steps played, as (step, frame) from the note-ons sent.
    std::vector<std::pair<int, ClockTime>> Steps() const { return StepsPlayed(m_midi); }
    // Clocks from nFrom, nClocks of them, the n-th at nFrom + round(n x interval), plus jitter.
    static std::vector<TimedMidiMessage> Clocks(ClockTime nFrom, int nClocks, double dInterval,
                                                double dDrift = 0, int nJitter = 0) {
        std::vector<TimedMidiMessage> clocks;
        std::mt19937 random(3);
        std::uniform_int_distribution<int> jitter(-nJitter, nJitter);
        double dAt = static_cast<double>(nFrom);
        for (int n = 0; n < nClocks; ++n) {
            clocks.push_back({static_cast<ClockTime>(std::llround(dAt)) + jitter(random), kClock});
            dAt += dInterval * (1 + dDrift * n / nClocks);
        }
        return clocks;
    }

    CVirtualMidi m_midi{1};
    CManualClock m_clock{CManualClock::Kind::Audio};
    CMidiOut m_out{0};
    CLoop m_loop;
    CLoopPlayer m_player{&m_clock};
};

struct ClocksCase {
    const char* name;
    double dDrift; // how much faster or slower the clocks get by the end
    int nJitter;   // frames each way: 48 frames is a millisecond
};

class ClockInCases : public ClockIn, public ::testing::WithParamInterface<ClocksCase> {};

// Start, then 60 clocks: steps 0 to 19, each on the first of its three clocks, at its frame.
TEST_P(ClockInCases, EachStepPlaysOnTheFirstOfItsThreeClocks) {
    const ClocksCase& c = GetParam();
    const ClockTime nStart = m_clock.Now() + 100;
    std::vector<TimedMidiMessage> messages = {{nStart, kStart}};
    const std::vector<TimedMidiMessage> clocks =
        Clocks(nStart + 50, 60, FramesPerClock(120), c.dDrift, c.nJitter);
    messages.insert(messages.end(), clocks.begin(), clocks.end());
    Deliver(messages, clocks.back().nTime + 1);
    const auto steps = Steps();
    ASSERT_EQ(steps.size(), 20u);
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(steps[k].first, k);
        EXPECT_EQ(steps[k].second, clocks[3 * k].nTime) << "step " << k;
    }
    EXPECT_NEAR(m_player.FollowedTempo(), 120 / (1 + c.dDrift), 120 * std::abs(c.dDrift) + 1);
}

INSTANTIATE_TEST_SUITE_P(Clocks, ClockInCases,
                         ::testing::Values(ClocksCase{"Steady", 0, 0},
                                           ClocksCase{"TwoPercentFaster", -0.02, 0},
                                           ClocksCase{"TwoPercentSlower", 0.02, 0},
                                           ClocksCase{"JitteredAMillisecondEachWay", 0, 48}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(ClockIn, StopContinueAndTheSongPositionPointer) {
    const double dInterval = FramesPerClock(120);
    const ClockTime t0 = m_clock.Now() + 10;
    std::vector<TimedMidiMessage> messages = {{t0, kStart}};
    auto clocks = Clocks(t0 + 10, 12, dInterval); // steps 0 to 3
    messages.insert(messages.end(), clocks.begin(), clocks.end());
    const ClockTime tStop = clocks.back().nTime + 20;
    messages.push_back({tStop, kStop});
    Deliver(messages, tStop + 1);
    EXPECT_EQ(m_player.PlayingLoop(), nullptr);
    const std::size_t nBefore = Steps().size();
    ASSERT_EQ(nBefore, 4u);

    // Continue: on from step 4, where it stopped.
    ClockTime t = m_clock.Now() + 500;
    messages = {{t, kContinue}};
    clocks = Clocks(t + 10, 6, dInterval);
    messages.insert(messages.end(), clocks.begin(), clocks.end());
    messages.push_back({clocks.back().nTime + 20, kStop});
    Deliver(messages, clocks.back().nTime + 21);
    auto steps = Steps();
    ASSERT_EQ(steps.size(), 6u);
    EXPECT_EQ(steps[4].first, 4);
    EXPECT_EQ(steps[5].first, 5);

    // A song position pointer of 5 sixteenths, then Continue: on from step 10.
    t = m_clock.Now() + 500;
    messages = {{t, SongPosition(5)}, {t + 5, kContinue}};
    clocks = Clocks(t + 10, 3, dInterval);
    messages.insert(messages.end(), clocks.begin(), clocks.end());
    Deliver(messages, clocks.back().nTime + 1);
    steps = Steps();
    ASSERT_EQ(steps.size(), 7u);
    EXPECT_EQ(steps[6].first, 10);
    EXPECT_EQ(steps[6].second, clocks[0].nTime);
}

// The clocks stop without a Stop: after half a second the loop goes on at their tempo on the
// engine's own clock; when they come back the steps follow them again, none played twice and none
// left out, and every note the steps started is ended.
TEST_F(ClockIn, ASourceThatFallsSilentIsFollowedOnTheOwnClockAndLockedOnToAgain) {
    const double dInterval = FramesPerClock(120); // 1000 frames
    const ClockTime t0 = m_clock.Now() + 10;
    std::vector<TimedMidiMessage> messages = {{t0, kStart}};
    auto clocks = Clocks(t0 + 10, 30, dInterval); // steps 0 to 9
    messages.insert(messages.end(), clocks.begin(), clocks.end());
    const ClockTime tLast = clocks.back().nTime;
    // Silence, then clocks again well after the half second.
    const ClockTime tBack = tLast + CManualClock::kSampleRate * 2;
    const auto back = Clocks(tBack, 30, dInterval);
    messages.insert(messages.end(), back.begin(), back.end());
    Deliver(messages, back.back().nTime + 1);
    const auto steps = Steps();
    // Played on the own clock meanwhile, at the clocks' tempo: a step every three intervals.
    std::vector<ClockTime> ownClock;
    for (const auto& step : steps)
        if (step.second > tLast + CManualClock::kSampleRate / 2 && step.second < tBack)
            ownClock.push_back(step.second);
    ASSERT_GE(ownClock.size(), 10u) << "nothing played while the clocks were silent";
    for (std::size_t i = 1; i < ownClock.size(); ++i)
        EXPECT_NEAR(static_cast<double>(ownClock[i] - ownClock[i - 1]), 3 * dInterval, 1);
    // Every step once, in order, round the loop: no step twice, none left out.
    for (std::size_t i = 1; i < steps.size(); ++i)
        EXPECT_EQ(steps[i].first, (steps[i - 1].first + 1) % kStepsPerBar) << "at " << i;
    // Back on the incoming clocks: every step from their return on one of their frames, three
    // clocks apart.
    std::vector<std::size_t> onClocks;
    for (const auto& step : steps) {
        if (step.second < tBack)
            continue;
        std::size_t nClock = 0;
        while (nClock < back.size() && back[nClock].nTime != step.second)
            ++nClock;
        ASSERT_LT(nClock, back.size()) << "a step off the clocks at frame " << step.second;
        onClocks.push_back(nClock);
    }
    ASSERT_GE(onClocks.size(), 8u);
    for (std::size_t i = 1; i < onClocks.size(); ++i)
        EXPECT_EQ(onClocks[i] - onClocks[i - 1], 3u);
    m_player.Stop();
    m_clock.RunCycle(kCycle);
    int nOn = 0;
    int nOff = 0;
    for (const RecordedMessage& m : m_midi->Sent(0)) {
        nOn += m.message.IsNoteOn();
        nOff += m.message.IsNoteOff();
    }
    EXPECT_EQ(nOn, nOff) << "a note left sounding";
}

} // namespace
