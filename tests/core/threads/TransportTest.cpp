// JACK's transport, on an audio clock and a transport driven by hand, frame by frame. Following:
// the current loop starts when the transport rolls, at the step its beats give within the loop
// and at the frame of that step; it keeps to a new tempo of the timebase master and to a locate,
// and stops when the transport stops; without a master it keeps its own tempo over the
// transport's frames; Play while the transport stands starts the transport. Leading: playback
// starts the transport from the top and stops it, and the engine tells the beats it plays at.
// Off: the transport changes nothing. Followed or led, the transport's frame is what the steps
// keep to, whatever a master tells of its bars and beats.
#include "core/Loop.h"
#include "core/LoopPlayer.h"
#include "core/threads/PlayerTestAids.h"
#include "midi/MidiOut.h"
#include "support/VirtualMidi.h"
#include "support/system/ManualClock.h"
#include "support/system/ManualTransport.h"

#include <gtest/gtest.h>

#include <algorithm>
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

struct OddMasterCase {
    const char* name;
    double dBeatsScale; // the beats it tells for those its frames make
    bool bWellFormed;   // its bar, beat and tick in their ranges
};

class OddMasters : public Transport, public ::testing::WithParamInterface<OddMasterCase> {};

// A master whose count of beats does not keep to its frames: the loop keeps to the transport's
// frame at the master's tempo, a step every 3,000 frames at 120, and a locate lands where the
// frame says.
TEST_P(OddMasters, TheLoopKeepsToTheTransportsFrameAtTheMastersTempo) {
    const OddMasterCase& c = GetParam();
    m_transport.SetOtherMastersBeats(c.dBeatsScale, c.bWellFormed);
    Follow(120);
    m_transport.Locate(44 * kFramesPerStep120); // step 44: 12 in the loop
    m_transport.Roll(true);
    const ClockTime nRolled = m_clock.Now();
    RunFor(40 * kFramesPerStep120);
    auto steps = Steps();
    ASSERT_GE(steps.size(), 40u);
    for (std::size_t i = 0; i < steps.size(); ++i)
        ASSERT_EQ(steps[i], std::make_pair((12 + static_cast<int>(i)) % kStepsPerBar,
                                           nRolled + static_cast<ClockTime>(i) * kFramesPerStep120))
            << i;
    EXPECT_EQ(m_player.FollowedTempo(), 120);

    m_transport.Locate(72 * kFramesPerStep120 + 1000); // step 72 and a third: the next is 73
    const ClockTime nLocated = m_clock.Now();
    const std::size_t nBefore = m_midi->Sent(0).size();
    RunFor(3 * kFramesPerStep120);
    steps = Steps(nBefore);
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps[0], std::make_pair(73 % kStepsPerBar, nLocated + 2000));
    EXPECT_EQ(steps[1], std::make_pair(74 % kStepsPerBar, nLocated + 2000 + kFramesPerStep120));
}

INSTANTIATE_TEST_SUITE_P(
    Transport, OddMasters,
    ::testing::Values(
        // jack_transport adds up whole ticks each cycle: 20 of the 20.48 a 256-frame cycle has.
        OddMasterCase{"TicksRunSlow", 20.0 / 20.48, true},
        // a bar 0, or a tick run over the whole bar: beats that say nothing
        OddMasterCase{"BeatsOutOfRange", 1, false},
        OddMasterCase{"BeatsAQuarterAsFast", 0.25, true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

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

// Leading: Play rolls the transport from its top and step 0 plays at the first frame it rolls;
// what the engine tells as master is where its steps are, through a locate by another program and
// a new tempo; a stop, its own or another program's, stops both.
TEST_F(Transport, LeadingStep0IsAtTheTransportsFirstFrameAndTheBeatsToldAreWhereTheStepsAre) {
    m_player.SetTransportMode(TransportMode::Lead);
    m_transport.SetLead(true);
    m_transport.Locate(7 * kFramesPerStep120); // where an earlier run left it
    m_player.Play(m_b, 120);
    m_player.Play(m_b, 120); // a restart: no stop in between
    EXPECT_EQ(m_transport.StartRequests(), 2);
    EXPECT_EQ(m_transport.StopRequests(), 0);
    // The hand-driven transport rolls from the command's own cycle of no frames: the next
    // cycle's first frame is its frame 0.
    ASSERT_TRUE(m_transport.State().bRolling);
    ASSERT_EQ(m_transport.State().nFrame, 0);
    const ClockTime nRolled = m_clock.Now();
    RunFor(8 * kFramesPerStep120);
    auto steps = Steps();
    ASSERT_GE(steps.size(), 8u);
    for (std::size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(steps[i],
                  std::make_pair(static_cast<int>(i),
                                 nRolled + static_cast<ClockTime>(i) * kFramesPerStep120));
    // Told for the next cycle's first frame, where the transport will be.
    const auto toldAtFrame = [&] {
        return static_cast<double>(m_transport.State().nFrame) / kFramesPerBeat120;
    };
    EXPECT_NEAR(m_transport.LastLeadPosition().dBeats, toldAtFrame(), 1e-9);
    EXPECT_EQ(m_transport.LastLeadPosition().dBeatsPerMinute, 120);

    // Another program puts the transport at step 20: the loop goes on from there, and the beats
    // told follow it.
    m_transport.Locate(20 * kFramesPerStep120);
    const ClockTime nLocated = m_clock.Now();
    const std::size_t nBefore = m_midi->Sent(0).size();
    RunFor(2 * kFramesPerStep120);
    steps = Steps(nBefore);
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps[0], std::make_pair(20, nLocated));
    EXPECT_EQ(steps[1], std::make_pair(21, nLocated + kFramesPerStep120));
    EXPECT_NEAR(m_transport.LastLeadPosition().dBeats, toldAtFrame(), 1e-9);

    const double dBefore = m_transport.LastLeadPosition().dBeats;
    m_player.SetTempo(m_b, 97);
    RunFor(kCycle);
    EXPECT_EQ(m_transport.LastLeadPosition().dBeatsPerMinute, 97);
    EXPECT_NEAR(m_transport.LastLeadPosition().dBeats, dBefore + kCycle * 97.0 / (60.0 * kRate),
                1e-9)
        << "on from where the old tempo had got to";

    m_player.Stop();
    EXPECT_EQ(m_transport.StopRequests(), 1);
    RunFor(kCycle);
    EXPECT_FALSE(m_transport.State().bRolling);

    m_player.Play(m_b, 120);
    RunFor(2 * kCycle);
    ASSERT_EQ(m_player.PlayingLoop(), &m_b);
    m_transport.Roll(false); // another program's stop
    RunFor(2 * kCycle);
    EXPECT_EQ(m_player.PlayingLoop(), nullptr);
}

// Leading with layers: a layer started alone waits for the roll as a loop played does, and so
// does one added before the roll; both play their step 0 at the transport's first frame. Play
// restarts them with the main loop on a new roll from the top; the last layer to leave stops the
// transport, and a start taken back before the roll stops it again with nothing played.
TEST_F(Transport, LeadingLayersStartOnTheRollAndTheLastToLeaveStopsIt) {
    m_player.SetTransportMode(TransportMode::Lead);
    m_transport.SetLead(true);
    m_player.ToggleLayer(m_b, 120);
    m_player.ToggleLayer(m_a, 120);
    ASSERT_TRUE(m_transport.State().bRolling);
    ASSERT_EQ(m_transport.State().nFrame, 0);
    EXPECT_EQ(m_transport.StartRequests(), 1);
    const ClockTime nRolled = m_clock.Now();
    RunFor(4 * kFramesPerStep120);
    auto steps = Steps();
    ASSERT_GE(steps.size(), 5u);
    // m_a's one note (row 100) with m_b's step 0, then m_b's steps on the transport's frames.
    EXPECT_EQ(steps[0].second, nRolled);
    EXPECT_EQ(steps[1].second, nRolled);
    EXPECT_EQ(std::min(steps[0].first, steps[1].first), 0);
    EXPECT_EQ(std::max(steps[0].first, steps[1].first), 100);
    for (std::size_t i = 2; i < steps.size(); ++i)
        EXPECT_EQ(steps[i],
                  std::make_pair(static_cast<int>(i) - 1,
                                 nRolled + static_cast<ClockTime>(i - 1) * kFramesPerStep120));

    // Play: the main loop and the layer from the top on a new roll.
    m_player.Play(m_a, 120);
    EXPECT_EQ(m_transport.StartRequests(), 2);
    EXPECT_EQ(m_transport.StopRequests(), 0);
    const ClockTime nAgain = m_clock.Now();
    std::size_t nBefore = m_midi->Sent(0).size();
    RunFor(2 * kFramesPerStep120);
    steps = Steps(nBefore);
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps[0].second, nAgain);
    EXPECT_EQ(steps[1].second, nAgain);
    ASSERT_EQ(m_player.LayerStateOf(m_b), LayerState::Playing);

    // The main loop goes, the layer plays on and the transport with it; the layer leaves at the
    // end of its pass and the transport stops there.
    m_player.Stop(m_a);
    m_player.ToggleLayer(m_b, 120);
    RunFor(kStepsPerBar * kFramesPerStep120 - 4 * kFramesPerStep120);
    EXPECT_EQ(m_transport.StopRequests(), 0);
    EXPECT_TRUE(m_transport.State().bRolling);
    RunFor(3 * kFramesPerStep120);
    EXPECT_EQ(m_player.LayerStateOf(m_b), LayerState::None);
    EXPECT_EQ(m_transport.StopRequests(), 1);
    RunFor(kCycle);
    EXPECT_FALSE(m_transport.State().bRolling);

    // Taken back before the roll could start it.
    m_player.ToggleLayer(m_b, 120);
    m_player.ToggleLayer(m_b, 120);
    nBefore = m_midi->Sent(0).size();
    RunFor(4 * kFramesPerStep120);
    EXPECT_EQ(m_transport.StartRequests(), 3);
    EXPECT_EQ(m_transport.StopRequests(), 2);
    EXPECT_TRUE(Steps(nBefore).empty());
}

// Lead asked for while another program led: the loop plays on its own grid, and once the other
// lets go the transport rolls from where the loop's beats are, the steps going on without a jump.
TEST_F(Transport, ALeadThatComesWhileTheLoopPlaysRollsTheTransportWhereItsBeatsAre) {
    m_transport.SetOtherMaster(100);
    m_player.SetTransportMode(TransportMode::Lead);
    m_transport.SetLead(true);
    ASSERT_EQ(m_transport.Lead(), TransportLead::Waiting);
    const ClockTime nStep0 = m_clock.Now() + kFramesPerStep120;
    m_player.Play(m_b, 120);
    RunFor(10 * kFramesPerStep120 + 100);
    EXPECT_FALSE(m_transport.State().bRolling);
    m_transport.SetOtherMaster(0); // it lets go, and the lead is the program's
    ASSERT_EQ(m_transport.Lead(), TransportLead::Leading);
    RunFor(10 * kFramesPerStep120);
    ASSERT_TRUE(m_transport.State().bRolling) << "the transport never rolled";
    EXPECT_EQ(m_transport.StartRequests(), 1);
    const auto steps = Steps();
    ASSERT_GE(steps.size(), 20u);
    for (std::size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(steps[i], std::make_pair(static_cast<int>(i) % kStepsPerBar,
                                           nStep0 + static_cast<ClockTime>(i) * kFramesPerStep120));
    // The beats told and the transport's frame are both where the steps are.
    const double dBeatsThen = static_cast<double>(m_clock.Now() - nStep0) / kFramesPerBeat120;
    EXPECT_NEAR(m_transport.LastLeadPosition().dBeats, dBeatsThen, 1e-9);
    EXPECT_NEAR(static_cast<double>(m_transport.State().nFrame) / kFramesPerBeat120, dBeatsThen,
                1.0 / kFramesPerBeat120);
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
