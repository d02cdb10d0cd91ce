// End to end, sync beside other programs on a private JACK server (dummy driver, 48 kHz): the
// program's sequencer plays a loop with a note on every step to a recording client while real
// peers work the transport and the clock, and a probe sees where the transport rolls.
//
// Following a master whose bar, beat and tick do not keep to its frames (`jack_transport`, whose
// ticks run slow; Hydrogen, whose bar is 0 and whose tick runs over the whole bar): every step
// where the transport's frame reaches it at the master's tempo. Leading: step 0 on the frame the
// transport rolls from, and a follower's beat (`jack_midi_clock`'s clocks, Hydrogen's metronome)
// on the program's steps to the frame, at periods of 256 and 1024. A lead that comes while the
// loop plays (`jack_transport` lets go of it): the transport rolls where the loop's beats are.
// Following `jack_midi_clock` with clock out on: its Start, Stop, song position and Continue go on
// to the device after the program, with its clocks.
#include "core/Loop.h"
#include "e2e/HydrogenPeer.h"
#include "e2e/JackAudioMeter.h"
#include "e2e/JackDevices.h"
#include "e2e/JackMidiRecorder.h"
#include "e2e/JackServer.h"
#include "e2e/JackTransportClient.h"
#include "e2e/JackTransportProbe.h"
#include "e2e/JackTransportTool.h"
#include "e2e/PeerProgram.h"
#include "e2e/SkippedCycles.h"
#include "e2e/WindowOnRecorder.h"
#include "platform/system/JackMidiBackend.h"
#include "platform/system/UiThreadWake.h"
#include "support/MachineRequirement.h"
#include "support/system/PumpUiThread.h"
#include "support/system/VirtualMidiBackend.h"
#include "ui/MainWnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
constexpr auto kConnectTimeout = 5s;
// Loose, for a loaded machine; waited out only when something never comes.
constexpr auto kTimeout = 15s;
constexpr std::int64_t kFramesPerStep = 3000; // at 120 beats a minute, 48 kHz
constexpr std::int64_t kFramesPerBeat = kFramesPerStep * kStepsPerBeat;
constexpr int kClocksPerStep = 3;
constexpr std::uint32_t kStatusMask = 0xFF;
constexpr std::uint32_t kClock = 0xF8;
constexpr std::uint32_t kNoteOnKind = 0x90;
constexpr std::uint32_t kKindMask = 0xF0;
constexpr double kTicksPerBeat = 1920;

const CMachineRequirement kTransportTool{"jack_transport tool", "jackd2"};
const CMachineRequirement kMidiClockTool{"jack_midi_clock", "jack-midi-clock"};
const CMachineRequirement kHydrogen{"Hydrogen", "hydrogen"};

template <class Condition> bool WaitUntil(Condition bDone) {
    return PumpUiThreadUntil(bDone, kTimeout);
}

struct Step {
    int nStep; // the loop's step: its note-on's note
    std::int64_t nFrame;
};

std::int64_t FrameOf(const CJackMidiRecorder::Event& e) {
    return std::llround(e.dSeconds * CJackServer::kSampleRate);
}

class JackSyncPeers : public ::testing::Test {
protected:
    void Open(int nPeriod = CJackServer::kDefaultPeriodFrames) {
        m_pServer = std::make_unique<CJackServer>(nPeriod);
        VX_REQUIRE_JACK_SERVER(*m_pServer);
        m_pRecorder = std::make_unique<CJackMidiRecorder>(m_pServer->Name());
        m_pTransport = std::make_unique<CJackTransportClient>(m_pServer->Name());
        m_pProbe = std::make_unique<CJackTransportProbe>(m_pServer->Name());
        ASSERT_TRUE(m_pRecorder->IsOpen() && m_pTransport->IsOpen() && m_pProbe->IsOpen());
        ASSERT_NO_FATAL_FAILURE(OpenWindowOnRecorder(*m_pRecorder, m_pBackend, m_pWnd));
        PutANoteOnEveryStep(Seq().CurrentLoop());
        m_pChecks = std::make_unique<CSkippedCycles>(*m_pRecorder);
    }
    void TearDown() override {
        if (m_pWnd)
            Seq().StopPlaying();
        m_pWnd.reset();
        SetMidiBackend(std::make_shared<CVirtualMidiBackend>());
        m_pBackend.reset();
        m_pChecks.reset();
        m_pProbe.reset();
        m_pTransport.reset();
        m_pRecorder.reset();
        m_pServer.reset();
        CUiThreadWake::Instance().RunWoken();
    }

    CSequencer& Seq() const { return m_pWnd->Sequencer(); }
    CSkippedCycles& Checks() const { return *m_pChecks; }
    std::vector<Step> Steps() const {
        std::vector<Step> steps;
        for (const auto& e : m_pRecorder->Events())
            if ((e.nMsg & kKindMask) == kNoteOnKind && (e.nMsg >> 16) != 0)
                steps.push_back({static_cast<int>((e.nMsg >> 8) & 0x7F), FrameOf(e)});
        return steps;
    }
    bool WaitForSteps(std::size_t nCount) {
        return WaitUntil([&] { return Steps().size() >= nCount; });
    }
    bool Rolling() const {
        jack_position_t position;
        return m_pTransport->Query(position) == JackTransportRolling;
    }
    // The probe's first rolling mark from the frame on (the cycle the transport rolled in).
    std::optional<CJackTransportProbe::Mark> RolledAfter(std::int64_t nCycleFrame) const {
        for (const auto& mark : m_pProbe->Marks())
            if (mark.bRolling && mark.nCycleFrame >= nCycleFrame)
                return mark;
        return std::nullopt;
    }
    std::optional<CJackTransportProbe::Mark> LastRolled() const {
        std::optional<CJackTransportProbe::Mark> found;
        for (const auto& mark : m_pProbe->Marks())
            if (mark.bRolling)
                found = mark;
        return found;
    }
    // Each step k from the first on, its note k modulo the loop, kFramesPerStep after the one
    // before it, from nFirstFrame.
    void ExpectEvenSteps(const std::vector<Step>& steps, std::int64_t nFirstFrame,
                         const std::string& what) {
        for (std::size_t k = 0; k < steps.size(); ++k) {
            Checks().ExpectEq(steps[k].nStep, static_cast<int>(k) % kStepsPerBar,
                              what + ": the note of step " + std::to_string(k));
            Checks().ExpectEq(steps[k].nFrame,
                              nFirstFrame + static_cast<std::int64_t>(k) * kFramesPerStep,
                              what + ": the frame of step " + std::to_string(k));
        }
    }
    // The bar, beat and tick the transport tells now, against the steps heard: its cycle's first
    // frame so many beats after step 0.
    void ExpectToldBeatsAreTheSteps(std::int64_t nStep0) {
        jack_position_t position;
        ASSERT_EQ(m_pTransport->Query(position), JackTransportRolling);
        ASSERT_TRUE(position.valid & JackPositionBBT);
        const auto nCycleFrame =
            static_cast<std::int64_t>(jack_time_to_frames(m_pTransport->Client(), position.usecs));
        const double dTold = (position.bar - 1) * static_cast<double>(position.beats_per_bar) +
                             (position.beat - 1) + position.tick / position.ticks_per_beat;
        Checks().Expect(
            std::abs(dTold - static_cast<double>(nCycleFrame - nStep0) / kFramesPerBeat) <=
                1 / kTicksPerBeat,
            "told bar " + std::to_string(position.bar) + " beat " + std::to_string(position.beat) +
                " tick " + std::to_string(position.tick) + " at frame " +
                std::to_string(nCycleFrame) + ", step 0 at " + std::to_string(nStep0));
    }
    void EndChecks() {
        if (Checks().AnyWaived())
            GTEST_SKIP() << Checks().Waived();
    }

    std::unique_ptr<CJackServer> m_pServer;
    std::unique_ptr<CJackMidiRecorder> m_pRecorder;
    std::unique_ptr<CJackTransportClient> m_pTransport;
    std::unique_ptr<CJackTransportProbe> m_pProbe;
    std::shared_ptr<CJackMidiBackend> m_pBackend;
    std::unique_ptr<CMainWnd> m_pWnd;
    std::unique_ptr<CSkippedCycles> m_pChecks;
};

class JackSyncPeersAt : public JackSyncPeers, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override { Open(GetParam()); }
};

std::string PeriodName(const ::testing::TestParamInfo<int>& info) {
    return "Frames" + std::to_string(info.param);
}

// `jack_transport` leads at 120 beats a minute, its ticks 2.3 % slow against its tempo.
TEST_F(JackSyncPeers, FollowingJackTransportEveryStepIsWhereItsFrameReachesIt) {
    Open();
    if (IsSkipped() || HasFatalFailure())
        return;
    CJackTransportTool tool;
    VX_REQUIRE_MACHINE(kTransportTool, tool.IsRunning(), tool.Why());
    Seq().SetJackTransport(TransportMode::Follow);
    ASSERT_TRUE(tool.Command("master") && tool.Command("locate 0"));
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(tool.Command("play"));
    constexpr std::size_t kSteps = 49; // six beats: the slow ticks a third of a step behind
    VX_ASSERT_CAME(WaitForSteps(kSteps), "no steps");
    const auto mark = RolledAfter(0);
    VX_ASSERT_CAME(mark.has_value(), "the probe never saw the transport roll");
    ExpectEvenSteps(Steps(), mark->nCycleFrame - mark->nTransportFrame, "following jack_transport");
    EXPECT_EQ(Seq().FollowedTempo(), 120);
    ASSERT_TRUE(tool.Command("stop"));
    EXPECT_TRUE(WaitUntil([&] { return Seq().PlayingLoop() == nullptr; }));
    EndChecks();
}

// Hydrogen leads (its bar 0, its tick over the whole bar), its metronome on every beat: every
// step at its tempo, each beat's step on its click.
TEST_F(JackSyncPeers, FollowingHydrogenEveryStepIsWhereItsFrameReachesItAndOnItsBeats) {
    Open();
    if (IsSkipped() || HasFatalFailure())
        return;
    CHydrogenPeer hydrogen(CHydrogenPeer::Role::Lead);
    VX_REQUIRE_MACHINE(kHydrogen, hydrogen.IsRunning(), hydrogen.Why());
    CJackAudioMeter meter(m_pServer->Name());
    ASSERT_TRUE(meter.IsOpen() &&
                meter.ConnectFrom(meter.OutputPortsOf(CHydrogenPeer::kClientName)));
    Seq().SetJackTransport(TransportMode::Follow);
    const auto nBefore = static_cast<std::int64_t>(jack_frame_time(m_pTransport->Client()));
    hydrogen.Play();
    constexpr std::size_t kSteps = 49;
    VX_ASSERT_CAME(WaitForSteps(kSteps), "no steps");
    const auto mark = RolledAfter(nBefore);
    VX_ASSERT_CAME(mark.has_value(), "the probe never saw the transport roll");
    const std::vector<Step> steps = Steps();
    const std::int64_t nBeat0 = mark->nCycleFrame - mark->nTransportFrame;
    // The loop joins at the step the transport's frame gives.
    const auto nFirst = static_cast<int>((steps[0].nFrame - nBeat0) / kFramesPerStep);
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const auto n = nFirst + static_cast<std::int64_t>(k);
        Checks().ExpectEq(steps[k].nStep, static_cast<int>(n % kStepsPerBar),
                          "the note of step " + std::to_string(n));
        Checks().ExpectEq(steps[k].nFrame, nBeat0 + n * kFramesPerStep,
                          "the frame of step " + std::to_string(n));
    }
    std::size_t nClicks = 0;
    for (const jack_nframes_t nOnset : meter.Onsets()) {
        const std::int64_t nClick = nOnset;
        if (nClick < steps.front().nFrame || nClick > steps.back().nFrame)
            continue;
        ++nClicks;
        Checks().Expect((nClick - nBeat0) % kFramesPerBeat == 0,
                        "Hydrogen's click " + std::to_string(nClick - nBeat0) +
                            " frames after its beat 0, off the steps' beats");
    }
    Checks().Expect(nClicks >= 4, "Hydrogen's clicks not heard: " + std::to_string(nClicks));
    hydrogen.Stop();
    EXPECT_TRUE(WaitUntil([&] { return Seq().PlayingLoop() == nullptr; }));
    EndChecks();
}

// Leading, `jack_midi_clock` follows the transport: bar 1 beat 1 tick 0 is step 0's frame, where
// the transport rolled from, and its clocks fall on the steps, three to a step.
TEST_P(JackSyncPeersAt, LeadingJackMidiClocksClocksFallOnTheSteps) {
    CJackMidiRecorder clocks(m_pServer->Name());
    ASSERT_TRUE(clocks.IsOpen());
    CPeerProgram program({"jack_midi_clock", clocks.PortName()}, SIGINT);
    VX_REQUIRE_MACHINE(kMidiClockTool,
                       program.IsRunning() && clocks.WaitForConnection(true, kConnectTimeout),
                       program.Why().empty() ? "not connected" : program.Why());
    Seq().SetJackTransport(TransportMode::Lead);
    ASSERT_TRUE(WaitUntil([&] { return Seq().TransportLeadState() == TransportLead::Leading; }));
    Seq().PlayCurrentLoop();
    constexpr std::size_t kSteps = 17;
    VX_ASSERT_CAME(WaitForSteps(kSteps) &&
                       WaitUntil([&] { return clocks.Events().size() >= kClocksPerStep * kSteps; }),
                   "no steps or no clocks");
    const auto mark = RolledAfter(0);
    VX_ASSERT_CAME(mark.has_value(), "the probe never saw the transport roll");
    Checks().ExpectEq(mark->nTransportFrame, std::int64_t{0}, "the transport rolled from");
    const std::vector<Step> steps = Steps();
    ExpectEvenSteps(steps, mark->nCycleFrame, "leading");
    ExpectToldBeatsAreTheSteps(steps.front().nFrame);
    std::vector<std::int64_t> clockFrames;
    for (const auto& e : clocks.Events())
        if ((e.nMsg & kStatusMask) == kClock)
            clockFrames.push_back(FrameOf(e));
    for (std::size_t k = 0; k < steps.size() && kClocksPerStep * k < clockFrames.size(); ++k)
        Checks().ExpectEq(clockFrames[kClocksPerStep * k] - steps[k].nFrame, std::int64_t{0},
                          "jack_midi_clock's first clock of step " + std::to_string(k) +
                              ", frames after the step");
    Seq().StopPlaying();
    EXPECT_TRUE(WaitUntil([&] { return !Rolling(); })) << "playback's stop stops the transport";
    EndChecks();
}

// Leading, Hydrogen follows with its metronome on: its clicks fall on the steps of each beat.
TEST_P(JackSyncPeersAt, LeadingHydrogensBeatsFallOnTheSteps) {
    CHydrogenPeer hydrogen(CHydrogenPeer::Role::Follow);
    VX_REQUIRE_MACHINE(kHydrogen, hydrogen.IsRunning(), hydrogen.Why());
    CJackAudioMeter meter(m_pServer->Name());
    ASSERT_TRUE(meter.IsOpen() &&
                meter.ConnectFrom(meter.OutputPortsOf(CHydrogenPeer::kClientName)));
    Seq().SetJackTransport(TransportMode::Lead);
    ASSERT_TRUE(WaitUntil([&] { return Seq().TransportLeadState() == TransportLead::Leading; }));
    Seq().PlayCurrentLoop();
    constexpr std::size_t kSteps = 41;
    VX_ASSERT_CAME(WaitForSteps(kSteps), "no steps");
    const std::vector<Step> steps = Steps();
    std::vector<std::int64_t> clicks;
    for (const jack_nframes_t nOnset : meter.Onsets())
        if (static_cast<std::int64_t>(nOnset) >= steps.front().nFrame - kFramesPerStep)
            clicks.push_back(nOnset);
    VX_ASSERT_CAME(clicks.size() >= 4, "Hydrogen's clicks not heard");
    for (std::size_t j = 0; j < clicks.size() && kStepsPerBeat * j < steps.size(); ++j)
        Checks().ExpectEq(clicks[j] - steps[kStepsPerBeat * j].nFrame, std::int64_t{0},
                          "Hydrogen's click of beat " + std::to_string(j) +
                              ", frames after its step");
    EndChecks();
}

INSTANTIATE_TEST_SUITE_P(Periods, JackSyncPeersAt, ::testing::Values(256, 1024), PeriodName);

// `jack_transport` is the timebase master when Lead is chosen: the loop plays on its own grid
// while the program waits; once the tool lets go, the program leads, and the transport rolls
// where the loop's beats are, the steps going on as they were.
TEST_F(JackSyncPeers, ALeadThatComesWhileTheLoopPlaysRollsTheTransportWhereItsBeatsAre) {
    Open();
    if (IsSkipped() || HasFatalFailure())
        return;
    CJackTransportTool tool;
    VX_REQUIRE_MACHINE(kTransportTool, tool.IsRunning(), tool.Why());
    ASSERT_TRUE(tool.Command("master"));
    ASSERT_TRUE(WaitUntil([&] {
        jack_position_t position;
        m_pTransport->Query(position);
        return (position.valid & JackPositionBBT) != 0;
    }));
    Seq().SetJackTransport(TransportMode::Lead);
    ASSERT_TRUE(WaitUntil([&] { return Seq().TransportLeadState() == TransportLead::Waiting; }));
    Seq().PlayCurrentLoop();
    VX_ASSERT_CAME(WaitForSteps(8), "no steps");
    EXPECT_FALSE(Rolling());
    const auto nReleased = static_cast<std::int64_t>(jack_frame_time(m_pTransport->Client()));
    ASSERT_TRUE(tool.Command("release"));
    ASSERT_TRUE(WaitUntil([&] { return Seq().TransportLeadState() == TransportLead::Leading; }));
    VX_ASSERT_CAME(WaitUntil([&] { return Rolling(); }), "the transport never rolled");
    VX_ASSERT_CAME(RolledAfter(nReleased).has_value(), "the probe never saw the transport roll");
    const std::size_t nNow = Steps().size();
    VX_ASSERT_CAME(WaitForSteps(nNow + 16), "no steps after the transport rolled");
    // Where it rolled from last: a start that took longer than the program asked for is put
    // where the beats are by then.
    const auto mark = LastRolled();
    const std::vector<Step> steps = Steps();
    ExpectEvenSteps(steps, steps.front().nFrame, "through the lead's coming");
    // Step k where the transport's frame is k steps of frames: as had the program led from the
    // start.
    for (std::size_t k = 0; k < steps.size(); ++k) {
        if (steps[k].nFrame < mark->nCycleFrame)
            continue;
        const std::int64_t nTransportFrame =
            mark->nTransportFrame + steps[k].nFrame - mark->nCycleFrame;
        Checks().Expect(std::abs(nTransportFrame - static_cast<std::int64_t>(k) * kFramesPerStep) <=
                            1,
                        "step " + std::to_string(k) + " at the transport's frame " +
                            std::to_string(nTransportFrame));
    }
    ExpectToldBeatsAreTheSteps(steps.front().nFrame);
    EndChecks();
}

// `jack_midi_clock` sends the clock of the transport that `jack_transport` starts, stops and puts
// at bar 2; the program follows it with clock out on: the device after it hears the same Start,
// Stop, song position and Continue, in order, and a clock for each of the source's.
TEST_F(JackSyncPeers, FollowingJackMidiClockWithClockOutItsTransportGoesOnWithItsClocks) {
    Open();
    if (IsSkipped() || HasFatalFailure())
        return;
    CJackTransportTool tool;
    VX_REQUIRE_MACHINE(kTransportTool, tool.IsRunning(), tool.Why());
    CJackMidiRecorder source(m_pServer->Name());
    ASSERT_TRUE(source.IsOpen());
    CPeerProgram program({"jack_midi_clock", source.PortName()}, SIGINT);
    VX_REQUIRE_MACHINE(kMidiClockTool,
                       program.IsRunning() && source.WaitForConnection(true, kConnectTimeout),
                       program.Why().empty() ? "not connected" : program.Why());
    const int nIn = FindInput("jack_midi_clock:mclk_out");
    ASSERT_GE(nIn, 0);
    ASSERT_TRUE(m_pWnd->SelectMidiIn(nIn));
    Seq().SetFollowClock(true);
    Seq().SetSendClock(true);
    ASSERT_TRUE(tool.Command("master") && tool.Command("locate 0"));
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(tool.Command("play"));
    VX_ASSERT_CAME(WaitForSteps(8), "no steps from the source's Start");
    ASSERT_TRUE(tool.Command("stop"));
    VX_ASSERT_CAME(WaitUntil([&] { return Seq().PlayingLoop() == nullptr; }), "no stop");
    ASSERT_TRUE(tool.Command("locate " + std::to_string(4 * kFramesPerBeat)));
    std::this_thread::sleep_for(300ms);
    const std::size_t nBefore = Steps().size();
    ASSERT_TRUE(tool.Command("play"));
    VX_ASSERT_CAME(WaitForSteps(nBefore + 8), "no steps from the source's Continue");
    ASSERT_TRUE(tool.Command("stop"));
    VX_ASSERT_CAME(WaitUntil([&] { return Seq().PlayingLoop() == nullptr; }), "no stop");
    std::this_thread::sleep_for(200ms);
    Seq().SetFollowClock(false);

    const auto transportOf = [](const std::vector<CJackMidiRecorder::Event>& events) {
        std::vector<std::uint32_t> messages;
        for (const auto& e : events)
            if ((e.nMsg & kStatusMask) >= 0xF0 && (e.nMsg & kStatusMask) != kClock)
                messages.push_back(e.nMsg);
        return messages;
    };
    const auto clocksOf = [](const std::vector<CJackMidiRecorder::Event>& events) {
        std::size_t n = 0;
        for (const auto& e : events)
            n += (e.nMsg & kStatusMask) == kClock ? 1 : 0;
        return n;
    };
    const std::vector<std::uint32_t> sent = transportOf(source.Events());
    ASSERT_GE(sent.size(), 3u) << "jack_midi_clock sent too little of its transport";
    EXPECT_EQ(transportOf(m_pRecorder->Events()), sent);
    Checks().ExpectEq(clocksOf(m_pRecorder->Events()), clocksOf(source.Events()),
                      "clocks passed on");
    EndChecks();
}

} // namespace
