// JACK's transport, on an audio clock and a transport driven by hand, frame by frame. Following:
// the current loop starts when the transport rolls, at the step its beats give within the loop
// and at the frame of that step; it keeps to a new tempo of the timebase master and to a locate,
// and stops when the transport stops; without a master it keeps its own tempo over the
// transport's frames; Play while the transport stands starts the transport. Leading: playback
// starts the transport from the top and stops it, and the engine tells the beats it plays at.
// Off: the transport changes nothing.
#include "core/Loop.h"
#include "core/LoopPlayer.h"
#include "core/threads/PlayerTestAids.h"
#include "midi/MidiOut.h"
#include "support/VirtualMidi.h"
#include "support/system/ManualClock.h"
#include "support/system/ManualTransport.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr std::int64_t kCycle = 256; // frames
constexpr std::int64_t kRate = CManualClock::kSampleRate;
// 48000 x 60 / (tempo x 8) frames a step.
constexpr std::int64_t kFramesPerStep120 = 3000;
constexpr std::int64_t kFramesPerStep150 = 2400;
constexpr std::int64_t kFramesPerBeat120 = 24000;

class Transport : public ::testing::Test {
protected:
    Transport() {
        m_clock.SetTransport(&m_transport);
        m_player.SetOutput(&m_out);
        m_player.SetLoops(TableOf({&m_a, &m_b}, 1));
        // A note on every step of the current loop, its row the step: which step played when is
        // in every note-on.
        for (int s = 0; s < kStepsPerBar; ++s)
            m_b.PutCell(s, s, MakeCell(1, 100));
        m_a.PutCell(0, 100, MakeCell(1, 100));
    }

    void Follow(double dMasterTempo) {
        m_player.SetTransportMode(TransportMode::Follow);
        m_transport.SetOtherMaster(dMasterTempo);
    }
    void RunFor(std::int64_t nFrames) {
        const ClockTime nEnd = m_clock.Now() + nFrames;
        while (m_clock.Now() < nEnd)
            m_clock.RunCycle(kCycle);
    }
    // The steps played since message nFirst, as (step, frame) from the note-ons.
    std::vector<std::pair<int, ClockTime>> Steps(std::size_t nFirst = 0) const {
        return StepsPlayed(m_midi, nFirst);
    }

    CVirtualMidi m_midi{1};
    CManualClock m_clock{CManualClock::Kind::Audio};
    CManualTransport m_transport{kRate};
    CMidiOut m_out{0};
    CLoop m_a;
    CLoop m_b;
    CLoopPlayer m_player{&m_clock};
};

struct LocateCase {
    const char* name;
    double dBeats;     // where the transport stands when it rolls
    int nFirstStep;    // the step of the current loop that plays first
    double dStepsLate; // after the cycle's first frame, in steps of the tempo
};

class TransportStarts : public Transport, public ::testing::WithParamInterface<LocateCase> {};

// The transport rolls from where it was located: the loop plays from the step those beats give
// within it, each step at its frame of the transport's beats.
TEST_P(TransportStarts, TheCurrentLoopAtTheStepItsBeatsGive) {
    const LocateCase& c = GetParam();
    Follow(120);
    m_transport.Locate(static_cast<std::int64_t>(c.dBeats * kFramesPerBeat120));
    RunFor(4 * kCycle);
    ASSERT_EQ(m_player.PlayingLoop(), nullptr) << "nothing while the transport stands";
    const ClockTime nRolled = m_clock.Now();
    m_transport.Roll(true);
    RunFor(10 * kFramesPerStep120);
    const auto steps = Steps();
    ASSERT_GE(steps.size(), 9u);
    EXPECT_EQ(m_player.PlayingLoop(), &m_b);
    const auto nFirstAt = nRolled + static_cast<ClockTime>(c.dStepsLate * kFramesPerStep120 + 0.5);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].first, (c.nFirstStep + static_cast<int>(i)) % kStepsPerBar) << i;
        EXPECT_EQ(steps[i].second, nFirstAt + static_cast<ClockTime>(i) * kFramesPerStep120) << i;
    }
    EXPECT_EQ(m_player.Tempo(), 120);
    EXPECT_EQ(m_player.FollowedTempo(), 120);
}

INSTANTIATE_TEST_SUITE_P(
    Located, TransportStarts,
    ::testing::Values(LocateCase{"Top", 0, 0, 0}, LocateCase{"OnAStepOfBar2", 5.5, 12, 0},
                      // beat 5.55 is 44.4 steps in: step 45 (13 in the loop) comes 0.6 on
                      LocateCase{"BetweenSteps", 5.55, 13, 0.6},
                      LocateCase{"ManyBarsIn", 4 * 9 + 0.25, 2, 0}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(Transport, ANewTempoOfTheMasterIsTakenUpAndTheLoopGoesOnWithoutAJump) {
    Follow(120);
    m_transport.Roll(true);
    RunFor(5 * kFramesPerStep120 + 100); // steps 0 to 5
    m_transport.SetOtherMaster(150);
    const std::size_t nBefore = m_midi->Sent(0).size();
    RunFor(8 * kFramesPerStep150);
    const auto steps = Steps(nBefore);
    ASSERT_GE(steps.size(), 7u);
    for (std::size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(steps[i].first, 6 + static_cast<int>(i));
    for (std::size_t i = 1; i < steps.size(); ++i)
        EXPECT_NEAR(static_cast<double>(steps[i].second - steps[i - 1].second), kFramesPerStep150,
                    1)
            << i;
    EXPECT_EQ(m_player.FollowedTempo(), 150);
}

TEST_F(Transport, ALocateWhileRollingPutsTheLoopThereAndAStopStopsIt) {
    Follow(120);
    m_transport.Roll(true);
    RunFor(3 * kFramesPerStep120 + 100);
    m_transport.Locate(20 * kFramesPerStep120); // step 20
    const std::size_t nBefore = m_midi->Sent(0).size();
    const ClockTime nLocated = m_clock.Now();
    RunFor(3 * kFramesPerStep120 - 100);
    const auto steps = Steps(nBefore);
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps[0], std::make_pair(20, nLocated));
    EXPECT_EQ(steps[1], std::make_pair(21, nLocated + kFramesPerStep120));

    m_b.PutCell(23, 90, MakeCell(16, 100)); // still sounding when the transport stops
    RunFor(2 * kFramesPerStep120);
    m_transport.Roll(false);
    const std::size_t nAtStop = m_midi->Sent(0).size();
    RunFor(4 * kFramesPerStep120);
    EXPECT_EQ(m_player.PlayingLoop(), nullptr);
    EXPECT_EQ(Steps(nAtStop).size(), 0u);
    bool bNoteOff = false;
    for (const auto& m : m_midi->Sent(0))
        bNoteOff |= m.message == MidiMessage::NoteOff(1, 90);
    EXPECT_TRUE(bNoteOff) << "the sounding note switched off";
}

TEST_F(Transport, WithoutAMasterTheEngineKeepsItsTempoOverTheTransportsFrames) {
    InputRules rules;
    rules.nTempo = 150;
    m_player.SetInputRules(rules);
    m_player.SetTransportMode(TransportMode::Follow);
    m_transport.Locate(10 * kFramesPerStep150); // step 10 at 150
    m_transport.Roll(true);
    const ClockTime nRolled = m_clock.Now();
    RunFor(4 * kFramesPerStep150);
    const auto steps = Steps();
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps[0], std::make_pair(10, nRolled));
    EXPECT_EQ(steps[2], std::make_pair(12, nRolled + 2 * kFramesPerStep150));
    EXPECT_EQ(m_player.Tempo(), 150);
}

TEST_F(Transport, PlayWhileTheTransportStandsStartsItAndWhileItRollsJoinsIt) {
    Follow(120);
    m_player.Play(m_a, 120);
    EXPECT_EQ(m_transport.StartRequests(), 1);
    EXPECT_EQ(m_player.PlayingLoop(), nullptr) << "not before the transport rolls";
    RunFor(kCycle);
    RunFor(kCycle);
    EXPECT_EQ(m_player.PlayingLoop(), &m_a) << "the loop asked for, not the current one";

    m_player.Stop();
    RunFor(kFramesPerStep120);
    EXPECT_EQ(m_transport.StopRequests(), 0) << "stopping here leaves the others rolling";
    m_player.Play(m_b, 120);
    RunFor(kCycle);
    EXPECT_EQ(m_player.PlayingLoop(), &m_b);
    EXPECT_EQ(m_transport.StartRequests(), 1);
}

TEST_F(Transport, LeadingPlaybackStartsAndStopsTheTransportAndTellsItsBeats) {
    m_player.SetTransportMode(TransportMode::Lead);
    m_transport.SetLead(true);
    const ClockTime nPlay = m_clock.Now();
    m_player.Play(m_b, 120);
    m_player.Play(m_b, 120); // a restart: no stop in between
    EXPECT_EQ(m_transport.StartRequests(), 2);
    EXPECT_EQ(m_transport.StopRequests(), 0);
    RunFor(8 * kFramesPerStep120);
    EXPECT_TRUE(m_transport.State().bRolling);
    // Step 0 one step from Play, at beat 0; the next cycle's first frame so many beats on.
    const double dBeats =
        static_cast<double>(m_clock.Now() - nPlay - kFramesPerStep120) / kFramesPerBeat120;
    EXPECT_NEAR(m_transport.LastLeadPosition().dBeats, dBeats, 1e-9);
    EXPECT_EQ(m_transport.LastLeadPosition().dBeatsPerMinute, 120);

    m_player.SetTempo(m_b, 97);
    RunFor(kCycle);
    const double dAfter = m_transport.LastLeadPosition().dBeats;
    EXPECT_EQ(m_transport.LastLeadPosition().dBeatsPerMinute, 97);
    EXPECT_GE(dAfter, dBeats) << "never back";
    m_player.Stop();
    EXPECT_EQ(m_transport.StopRequests(), 1);
    RunFor(kCycle);
    EXPECT_FALSE(m_transport.State().bRolling);
}

TEST_F(Transport, LeadWaitingForAnotherMasterAndOffLeaveTheTransportAlone) {
    for (const bool bWaiting : {true, false}) {
        SCOPED_TRACE(bWaiting ? "lead, another master" : "off");
        if (bWaiting) {
            m_transport.SetOtherMaster(100);
            m_player.SetTransportMode(TransportMode::Lead);
            m_transport.SetLead(true);
            ASSERT_EQ(m_transport.Lead(), TransportLead::Waiting);
        } else {
            m_player.SetTransportMode(TransportMode::Off);
            m_transport.SetLead(false);
            m_transport.Roll(true);
        }
        const std::size_t nBefore = m_midi->Sent(0).size();
        const ClockTime nPlay = m_clock.Now();
        m_player.Play(m_b, 120);
        RunFor(4 * kFramesPerStep120);
        m_player.Stop();
        EXPECT_EQ(m_transport.StartRequests(), 0);
        EXPECT_EQ(m_transport.StopRequests(), 0);
        const auto steps = Steps(nBefore);
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps[0], std::make_pair(0, nPlay + kFramesPerStep120)) << "on its own grid";
    }
}

} // namespace
