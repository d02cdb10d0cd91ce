// Following MIDI clock, on an audio clock driven by hand with the clock messages at the frames a
// source sends them: each step on the first of its three clocks, at the clock's frame, whatever the
// clocks do (steady, drifting, jittered); Start, Stop, Continue and the song position pointer; the
// tempo heard; a source that falls silent without a Stop and comes back; and the source's
// transport messages passed on with its clocks.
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

struct SilenceCase {
    const char* name;
    ClockTime nPhase; // frames the returning clocks stand off the grid of those before
};

class ClockInSilence : public ClockIn, public ::testing::WithParamInterface<SilenceCase> {};

// Start, then 30 clocks (steps 0 to 9); then two seconds without a clock or a Stop, the source
// counting on meanwhile. The loop goes on at the clocks' tempo on the engine's own clock from
// where the first missing clock was due (no gap); when the clocks come back, a little off that
// grid, the steps keep to them: their phase and their count, every step once, none left out,
// and every note the steps started is ended.
TEST_P(ClockInSilence, TheLoopGoesOnWhereTheMissingClockWasDueAndTakesUpTheClocksWhenBack) {
    const double dInterval = FramesPerClock(120); // 1000 frames
    const ClockTime t0 = m_clock.Now() + 10;
    std::vector<TimedMidiMessage> messages = {{t0, kStart}};
    const auto clocks = Clocks(t0 + 10, 30, dInterval);
    messages.insert(messages.end(), clocks.begin(), clocks.end());
    // The source's clock n at the origin and n intervals: back at clock 126, two seconds on.
    const ClockTime nOrigin = clocks.front().nTime;
    constexpr int kBack = 126;
    const auto back = Clocks(nOrigin + kBack * 1000 + GetParam().nPhase, 30, dInterval);
    messages.insert(messages.end(), back.begin(), back.end());
    Deliver(messages, back.back().nTime + 1);

    const auto steps = Steps();
    // The own clock's steps, 10 to 41: each on the grid of the clocks before, the first of them
    // no later than a missing clock is taken to be (5 ms).
    constexpr ClockTime kAllowance = 240;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const ClockTime nFrame = steps[k].second;
        if (nFrame <= clocks.back().nTime || nFrame >= back.front().nTime)
            continue;
        const ClockTime nDue = nOrigin + 3000 * static_cast<ClockTime>(k);
        if (k == 10)
            EXPECT_LE(nFrame - nDue, kAllowance) << "the missing step";
        else
            EXPECT_EQ(nFrame, nDue) << "step " << k;
    }
    for (std::size_t i = 1; i < steps.size(); ++i)
        ASSERT_EQ(steps[i].first, (steps[i - 1].first + 1) % kStepsPerBar) << "at " << i;
    // Back on the source's clocks: each step from then on at the frame of clock 3k, step k.
    std::size_t nOnClocks = 0;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        if (steps[k].second < back.front().nTime)
            continue;
        const std::size_t nClock = 3 * k - kBack;
        ASSERT_LT(nClock, back.size());
        EXPECT_EQ(steps[k].second, back[nClock].nTime) << "step " << k;
        ++nOnClocks;
    }
    EXPECT_GE(nOnClocks, 9u);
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

INSTANTIATE_TEST_SUITE_P(Clocks, ClockInSilence,
                         ::testing::Values(SilenceCase{"BackALittleLate", 300},
                                           SilenceCase{"BackALittleEarly", -300}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// With clock out on too, what the source says of its transport is passed on as it comes (a song
// position, Continue, Stop, Start) and its clocks as their ticks play, each at its frame: a device
// after the engine starts, goes on and stops with it.
TEST_F(ClockIn, WithClockOutTheSourcesTransportMessagesArePassedOn) {
    m_player.SetClockOut(true);
    const double dInterval = FramesPerClock(120);
    const ClockTime t = m_clock.Now() + 500;
    std::vector<TimedMidiMessage> messages = {{t, SongPosition(5)}, {t + 5, kContinue}};
    auto clocks = Clocks(t + 10, 6, dInterval);
    messages.insert(messages.end(), clocks.begin(), clocks.end());
    const ClockTime tStop = clocks.back().nTime + 20;
    messages.push_back({tStop, kStop});
    messages.push_back({tStop + 2000, kStart});
    const auto more = Clocks(tStop + 2010, 3, dInterval);
    messages.insert(messages.end(), more.begin(), more.end());
    messages.push_back({more.back().nTime + 20, kStop});
    Deliver(messages, more.back().nTime + 21);

    std::vector<std::pair<MidiMessage, ClockTime>> sync;
    for (const auto& [message, nFrame] : m_midi.TimedMessages(0))
        if (message.IsSystem())
            sync.emplace_back(message, nFrame);
    std::vector<std::pair<MidiMessage, ClockTime>> expected = {{SongPosition(5), t},
                                                               {kContinue, t + 5}};
    for (const TimedMidiMessage& clock : clocks)
        expected.emplace_back(kClock, clock.nTime);
    expected.emplace_back(kStop, tStop);
    expected.emplace_back(kStart, tStop + 2000);
    for (const TimedMidiMessage& clock : more)
        expected.emplace_back(kClock, clock.nTime);
    expected.emplace_back(kStop, more.back().nTime + 20);
    EXPECT_EQ(sync, expected);
}

} // namespace
