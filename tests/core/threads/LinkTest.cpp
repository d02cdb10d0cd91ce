// The engine in an Ableton Link session, on an audio clock driven by hand that knows when its
// output is heard, with a session driven by hand: each step heard on its beat of the session
// (the port's latency allowed for); a start at once alone and on the session's next bar with
// others; a new tempo from either side; start and stop shared; the session left alone while the
// MIDI clock or JACK's transport is followed.
#include "core/Loop.h"
#include "core/LoopPlayer.h"
#include "core/threads/PlayerTestAids.h"
#include "midi/MidiOut.h"
#include "support/VirtualMidi.h"
#include "support/system/ManualClock.h"
#include "support/system/ManualLinkSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::int64_t kCycle = 256; // frames
constexpr std::int64_t kFramesPerStep120 = 3000;
constexpr double kMicrosPerFrame = CManualClock::kMicrosPerFrame;

class Link : public ::testing::Test {
protected:
    Link() {
        m_clock.SetHostTime(true);
        m_session.Enable(true);
        m_player.SetOutput(&m_out);
        m_player.SetLoops(TableOf({&m_loop}));
        m_player.SetLink(&m_session);
        for (int s = 0; s < kStepsPerBar; ++s)
            m_loop.PutCell(s, s, MakeCell(1, 100));
    }

    void RunFor(std::int64_t nFrames) {
        const ClockTime nEnd = m_clock.Now() + nFrames;
        while (m_clock.Now() < nEnd)
            m_clock.RunCycle(kCycle);
    }
    std::vector<std::pair<int, ClockTime>> Steps(std::size_t nFirst = 0) const {
        return StepsPlayed(m_midi, nFirst);
    }
    // Each step from the first given on, the loop's step after the one before it, heard on the
    // session's beat of its count from nFirstStep (the engine's beat 0 its step 0): within the
    // frame a step is put at and the quarter frame the grid may part from the beats by.
    void ExpectOnTheBeats(const std::vector<std::pair<int, ClockTime>>& steps, int nFirstStep) {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const int nStep = nFirstStep + static_cast<int>(i);
            EXPECT_EQ(steps[i].first, nStep % kStepsPerBar) << i;
            const double dBeat = static_cast<double>(nStep) / kStepsPerBeat;
            EXPECT_NEAR(m_clock.HeardAt(steps[i].second), m_session.Micros(dBeat),
                        1.25 * kMicrosPerFrame)
                << "step " << nStep;
        }
    }

    CVirtualMidi m_midi{1};
    CManualClock m_clock{CManualClock::Kind::Audio};
    CManualLinkSession m_session{120};
    CMidiOut m_out{0};
    CLoop m_loop;
    CLoopPlayer m_player{&m_clock};
};

class LinkLatency : public Link, public ::testing::WithParamInterface<ClockTime> {};

// Alone in the session: Play starts it and the loop at once, step 0 heard at beat 0, each step
// then heard on its beat, a step every 3,000 frames at 120; with the port's latency the frames
// come as much earlier.
TEST_P(LinkLatency, AloneTheLoopStartsAtOnceAndEachStepIsHeardOnItsBeat) {
    m_clock.SetHostTime(true, GetParam());
    m_player.Play(m_loop, 120);
    const ClockTime nPlayed = m_clock.Now();
    RunFor(40 * kFramesPerStep120);
    EXPECT_TRUE(m_session.IsPlaying());
    const auto steps = Steps();
    ASSERT_GE(steps.size(), 40u);
    EXPECT_NEAR(static_cast<double>(steps[0].second), static_cast<double>(nPlayed), 1);
    ExpectOnTheBeats(steps, 0);
    EXPECT_EQ(steps[39].second - steps[0].second, 39 * kFramesPerStep120);
    EXPECT_EQ(m_player.LinkTempo(), 120);
}

INSTANTIATE_TEST_SUITE_P(Link, LinkLatency, ::testing::Values(0, 1024), [](const auto& testInfo) {
    return "Latency" + std::to_string(testInfo.param);
});

// With others in the session, Play waits for the session's next bar: step 0 on its first beat.
TEST_F(Link, WithOthersTheLoopStartsOnTheSessionsNextBar) {
    m_session.SetOthers(1);
    RunFor(7 * kCycle);
    const double dPlayedBeat = m_session.SessionBeatAt(m_clock.HeardAt(m_clock.Now()));
    ASSERT_GT(std::fmod(dPlayedBeat, ILinkSession::kQuantum), 0.1) << "Play falls inside a bar";
    m_player.Play(m_loop, 120);
    RunFor(5 * 8 * kFramesPerStep120);
    const auto steps = Steps();
    ASSERT_GE(steps.size(), 8u);
    const double dFirst = m_session.SessionBeatAt(m_clock.HeardAt(steps[0].second));
    EXPECT_NEAR(dFirst, std::ceil(dPlayedBeat / ILinkSession::kQuantum) * ILinkSession::kQuantum,
                1e-3)
        << "step 0 on the session's next bar";
    ExpectOnTheBeats(steps, 0);
}

// A cycle that does not know when it is heard (JACK gave no times for it) plays on the grid as
// it was laid; the loop stays on the session, and another program's new tempo is taken up after.
TEST_F(Link, ACycleWithoutItsTimesLeavesTheLoopOnTheSession) {
    m_player.Play(m_loop, 120);
    RunFor(5 * kFramesPerStep120);
    m_clock.SetHostTime(false);
    RunFor(kCycle);
    m_clock.SetHostTime(true);
    m_session.OthersSetTempo(90, m_clock.HeardAt(m_clock.Now()));
    const std::size_t nBefore = m_midi->Sent(0).size();
    const auto nNext = static_cast<int>(Steps().size());
    RunFor(10 * kFramesPerStep120);
    ExpectOnTheBeats(Steps(nBefore), nNext);
}

// The beats moved while the loop counts in to the session's bar (its beat 0 put elsewhere): the
// loop still starts with step 0 on beat 0.
TEST_F(Link, BeatsMovedDuringTheCountInStillStartTheLoopAtStep0) {
    m_session.SetOthers(1);
    RunFor(7 * kCycle);
    m_player.Play(m_loop, 120);
    RunFor(kCycle);
    ASSERT_LT(m_session.Beat(m_clock.HeardAt(m_clock.Now())), -0.5) << "no count-in";
    m_session.MoveBeats(0.3);
    RunFor(6 * 8 * kFramesPerStep120);
    const auto steps = Steps();
    ASSERT_GE(steps.size(), 16u);
    ExpectOnTheBeats(steps, 0);
}

// The session's beats a little ahead of the grid (as a new tempo from another program can put
// them): the step they passed is played at once, not left out, and the loop goes on on them.
TEST_F(Link, BeatsThatGetAheadOfTheGridLeaveNoStepOut) {
    m_player.Play(m_loop, 120);
    RunFor(6 * kFramesPerStep120 + 100);
    const std::size_t nBefore = Steps().size();
    // Just past the next step's tick (it was a tenth of a tick away), just under a step ahead.
    constexpr double kTicksAhead = 2.95;
    m_session.MoveBeats(kTicksAhead / (kStepsPerBeat * 3));
    RunFor(10 * kFramesPerStep120);
    const auto steps = Steps();
    ASSERT_GE(steps.size(), nBefore + 9);
    for (std::size_t i = 1; i < steps.size(); ++i)
        EXPECT_EQ(steps[i].first, (steps[i - 1].first + 1) % kStepsPerBar)
            << "at " << i << ", frame " << steps[i].second - steps[i - 1].second << " after";
    // From the one after the step played late, each on its beat: the count one on.
    const std::vector<std::pair<int, ClockTime>> after(steps.begin() + nBefore + 1, steps.end());
    ExpectOnTheBeats(after, static_cast<int>(nBefore) + 1);
}

// Another program's new tempo is taken up on the session's beats without a step twice or left
// out; the engine's is given to the session.
TEST_F(Link, ANewTempoOnEitherSideReachesTheOther) {
    m_player.Play(m_loop, 120);
    RunFor(10 * kFramesPerStep120 + 100);
    m_session.OthersSetTempo(130, m_clock.HeardAt(m_clock.Now()));
    const std::size_t nBefore = m_midi->Sent(0).size();
    const auto nNext = static_cast<int>(Steps().size()); // the count from step 0
    RunFor(20 * kFramesPerStep120);
    ExpectOnTheBeats(Steps(nBefore), nNext);
    EXPECT_EQ(m_player.LinkTempo(), 130);

    m_player.SetLinkTempo(97);
    EXPECT_EQ(m_session.Tempo(), 97);
    const std::size_t nAfter = m_midi->Sent(0).size();
    const auto nThen = static_cast<int>(Steps().size());
    RunFor(20 * kFramesPerStep120);
    ExpectOnTheBeats(Steps(nAfter), nThen);
    EXPECT_EQ(m_player.LinkTempo(), 97);
}

// Another program starts the session: the current loop from step 0 where it starts (its next
// bar, with others there); another program stops it: nothing heard after its stop, every step
// before it played. The engine's own Play and Stop start and stop the session.
TEST_F(Link, StartAndStopAreSharedWithTheSession) {
    m_session.SetOthers(1);
    RunFor(5 * kCycle);
    const double dStart = m_clock.HeardAt(m_clock.Now() + 2 * kCycle);
    m_session.OthersStart(dStart);
    RunFor(5 * 8 * kFramesPerStep120);
    auto steps = Steps();
    ASSERT_GE(steps.size(), 16u) << "the session's start did not start the loop";
    EXPECT_EQ(m_player.PlayingLoop(), &m_loop);
    ExpectOnTheBeats(steps, 0);
    EXPECT_EQ(std::fmod(m_session.SessionBeatAt(m_session.Micros(0)), ILinkSession::kQuantum), 0);

    const double dStop = m_clock.HeardAt(m_clock.Now() + 1000);
    m_session.OthersStop(dStop);
    RunFor(4 * kFramesPerStep120);
    EXPECT_EQ(m_player.PlayingLoop(), nullptr);
    steps = Steps();
    EXPECT_LT(m_clock.HeardAt(steps.back().second), dStop);
    EXPECT_GT(m_clock.HeardAt(steps.back().second), dStop - 3000 * kMicrosPerFrame)
        << "the step before the stop not played";

    m_player.Play(m_loop, 120);
    RunFor(kCycle);
    EXPECT_TRUE(m_session.IsPlaying());
    m_player.Stop();
    RunFor(kCycle);
    EXPECT_FALSE(m_session.IsPlaying());
}

// Layers in the session: one started alone starts it (on its next bar, with others there), the
// main loop's going leaves it playing while a layer plays, and the last layer to leave stops it
// at the end of its pass, as a stop does.
TEST_F(Link, ALayerStartsTheSessionAndTheLastLoopToGoStopsIt) {
    CLoop layer;
    for (int s = 0; s < kStepsPerBar; ++s)
        layer.PutCell(s, s, MakeCell(1, 100));
    m_session.SetOthers(1);
    RunFor(7 * kCycle);
    m_player.ToggleLayer(layer, 120);
    RunFor(kCycle);
    EXPECT_TRUE(m_session.IsPlaying());
    RunFor(5 * 8 * kFramesPerStep120);
    const auto steps = Steps();
    ASSERT_GE(steps.size(), 16u);
    EXPECT_EQ(std::fmod(m_session.SessionBeatAt(m_clock.HeardAt(steps[0].second)),
                        ILinkSession::kQuantum),
              0)
        << "step 0 on the session's bar";
    ExpectOnTheBeats(steps, 0);

    m_player.Cue(m_loop, 120);
    RunFor(2 * kStepsPerBar * kFramesPerStep120);
    ASSERT_EQ(m_player.PlayingLoop(), &m_loop);
    m_player.Stop(m_loop);
    RunFor(kCycle);
    EXPECT_TRUE(m_session.IsPlaying()) << "stopped while a layer plays";
    EXPECT_EQ(m_player.LayerStateOf(layer), LayerState::Playing);

    m_player.ToggleLayer(layer, 120);
    RunFor(kStepsPerBar * kFramesPerStep120 + kCycle);
    EXPECT_EQ(m_player.LayerStateOf(layer), LayerState::None);
    EXPECT_FALSE(m_session.IsPlaying());
}

// Following another's clock (the MIDI clock, JACK's transport), or the session left: the session
// is not started or stopped, and the loop plays as it would without one.
TEST_F(Link, WhileAnotherClockIsFollowedOrTheSessionIsLeftItIsNotPlayedTo) {
    for (const int nCase : {0, 1, 2}) {
        SCOPED_TRACE(nCase == 0 ? "clock followed" : nCase == 1 ? "transport" : "left");
        m_player.SetFollowClock(nCase == 0);
        m_player.SetTransportMode(nCase == 1 ? TransportMode::Follow : TransportMode::Off);
        m_session.Enable(nCase != 2);
        const int nCommits = m_session.Commits();
        m_player.Play(m_loop, 120);
        RunFor(4 * kFramesPerStep120);
        m_player.Stop();
        RunFor(kCycle);
        EXPECT_FALSE(m_session.IsPlaying());
        EXPECT_EQ(m_session.Commits(), nCommits) << "the session changed";
        EXPECT_EQ(m_player.LinkTempo(), 0);
    }
}

} // namespace
