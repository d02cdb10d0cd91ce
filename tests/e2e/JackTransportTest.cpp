// End to end with JACK's transport, on a private server with the dummy driver: the program's
// sequencer plays to a recording client while a client of the suite's own works the transport as
// another program would. Leading, playback rolls the transport and the bar, beat and tempo it tells
// are where its steps fall; following, the loop plays from the transport's start at its master's
// tempo, each step on its frame, and stops with it; a lead asked for while another program is
// master waits, and leads once that one lets go.
#include "core/Loop.h"
#include "e2e/JackMidiRecorder.h"
#include "e2e/JackServer.h"
#include "e2e/JackTransportClient.h"
#include "e2e/WindowOnRecorder.h"
#include "midi/DeviceNames.h"
#include "platform/system/JackMidiBackend.h"
#include "platform/system/UiThreadWake.h"
#include "support/MachineRequirement.h"
#include "support/system/PumpUiThread.h"
#include "support/system/VirtualMidiBackend.h"
#include "ui/MainWnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
// Loose, for a loaded machine; waited out only when something never comes.
constexpr auto kTimeout = 10s;
constexpr double kTicksPerBeat = 1920;
constexpr int kBeatsPerBar = 4;

template <class Condition> bool WaitUntil(Condition bDone) {
    return PumpUiThreadUntil(bDone, kTimeout);
}

class JackTransport : public ::testing::Test {
protected:
    void SetUp() override {
        VX_REQUIRE_JACK_SERVER(m_server);
        m_pRecorder = std::make_unique<CJackMidiRecorder>(m_server.Name());
        m_pTransport = std::make_unique<CJackTransportClient>(m_server.Name());
        ASSERT_TRUE(m_pRecorder->IsOpen() && m_pTransport->IsOpen());
        m_dRate = jack_get_sample_rate(m_pRecorder->Client());
        ASSERT_NO_FATAL_FAILURE(OpenWindowOnRecorder(*m_pRecorder, m_pBackend, m_pWnd));
        PutANoteOnEveryStep(Seq().CurrentLoop());
    }
    void TearDown() override {
        if (m_pWnd)
            Seq().StopPlaying();
        m_pWnd.reset();
        SetMidiBackend(std::make_shared<CVirtualMidiBackend>());
        m_pBackend.reset();
        m_pTransport.reset();
        m_pRecorder.reset();
        CUiThreadWake::Instance().RunWoken();
    }

    CSequencer& Seq() const { return m_pWnd->Sequencer(); }
    bool Rolling() const {
        jack_position_t position;
        return m_pTransport->Query(position) == JackTransportRolling;
    }
    // The note-ons recorded, as (step, frame).
    std::vector<std::pair<int, std::int64_t>> Steps() const {
        std::vector<std::pair<int, std::int64_t>> steps;
        for (const auto& e : m_pRecorder->Events())
            if ((e.nMsg & 0xF0) == 0x90 && (e.nMsg >> 16) != 0)
                steps.emplace_back(static_cast<int>((e.nMsg >> 8) & 0x7F),
                                   std::llround(e.dSeconds * m_dRate));
        return steps;
    }
    std::string Xruns() const {
        return "; cycles the server skipped: " + std::to_string(m_pRecorder->XrunCount());
    }

    CJackServer m_server;
    std::unique_ptr<CJackMidiRecorder> m_pRecorder;
    std::unique_ptr<CJackTransportClient> m_pTransport;
    std::shared_ptr<CJackMidiBackend> m_pBackend;
    std::unique_ptr<CMainWnd> m_pWnd;
    double m_dRate = 0;
};

TEST_F(JackTransport, LeadingPlaybackRollsTheTransportAndTellsTheBeatsOfItsSteps) {
    constexpr int kTempo = 150; // 2400 frames a step at 48 kHz
    Seq().SetTempo(kTempo);
    Seq().SetJackTransport(TransportMode::Lead);
    // The server is asked on the backend's worker: the lead is Waiting until it answers.
    ASSERT_TRUE(WaitUntil([&] { return Seq().TransportLeadState() == TransportLead::Leading; }));
    Seq().PlayCurrentLoop();
    ASSERT_TRUE(WaitUntil([&] { return Rolling() && Steps().size() >= 12; })) << Xruns();

    jack_position_t position;
    ASSERT_EQ(m_pTransport->Query(position), JackTransportRolling);
    ASSERT_TRUE(position.valid & JackPositionBBT);
    EXPECT_EQ(position.beats_per_minute, kTempo);
    EXPECT_EQ(position.beats_per_bar, kBeatsPerBar);
    EXPECT_EQ(position.ticks_per_beat, kTicksPerBeat);
    // Where the told beats stand against the steps heard: the cycle's first frame so many beats
    // after step 0.
    const auto steps = Steps();
    ASSERT_EQ(steps[0].first, 0);
    const double dFramesPerBeat = m_dRate * 60 / kTempo;
    const auto nCycleFrame =
        static_cast<std::int64_t>(jack_time_to_frames(m_pTransport->Client(), position.usecs));
    const double dTold =
        (position.bar - 1) * kBeatsPerBar + (position.beat - 1) + position.tick / kTicksPerBeat;
    EXPECT_NEAR(dTold, static_cast<double>(nCycleFrame - steps[0].second) / dFramesPerBeat,
                2 / kTicksPerBeat)
        << "bar " << position.bar << " beat " << position.beat << " tick " << position.tick;

    Seq().StopPlaying();
    EXPECT_TRUE(WaitUntil([&] { return !Rolling(); })) << "playback's stop stops the transport";
}

TEST_F(JackTransport, FollowingTheLoopPlaysWithTheTransportAtItsMastersTempo) {
    constexpr double kMasterTempo = 150;
    constexpr std::int64_t kFramesPerStep = 2400;
    ASSERT_TRUE(m_pTransport->BecomeMaster(kMasterTempo));
    Seq().SetJackTransport(TransportMode::Follow);
    m_pTransport->Locate(0);
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(Steps().empty()) << "nothing while the transport stands";
    m_pTransport->Start();
    ASSERT_TRUE(WaitUntil([&] { return Steps().size() >= 16; })) << Xruns();
    EXPECT_EQ(Seq().FollowedTempo(), kMasterTempo);

    const auto steps = Steps();
    EXPECT_EQ(steps[0].first, 0);
    const std::int64_t nPeriod = jack_get_buffer_size(m_pRecorder->Client());
    EXPECT_EQ(steps[0].second % nPeriod, 0) << "step 0 on the first frame the transport rolled";
    for (std::size_t i = 1; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].first, static_cast<int>(i) % kStepsPerBar);
        EXPECT_EQ(steps[i].second - steps[0].second, static_cast<std::int64_t>(i) * kFramesPerStep)
            << "step " << i << Xruns();
    }

    m_pTransport->Stop();
    ASSERT_TRUE(WaitUntil([&] { return Seq().PlayingLoop() == nullptr; }));
    const std::size_t nAtStop = Steps().size();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(Steps().size(), nAtStop) << "nothing after the transport stopped";
}

TEST_F(JackTransport, ALeadAskedWhileAnotherLeadsWaitsAndLeadsOnceItLetsGo) {
    ASSERT_TRUE(m_pTransport->BecomeMaster(100));
    Seq().SetJackTransport(TransportMode::Lead);
    EXPECT_EQ(Seq().TransportLeadState(), TransportLead::Waiting);
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(Seq().TransportLeadState(), TransportLead::Waiting) << "no takeover";
    ASSERT_TRUE(m_pTransport->ReleaseMaster());
    EXPECT_TRUE(WaitUntil([&] { return Seq().TransportLeadState() == TransportLead::Leading; }));
    Seq().SetJackTransport(TransportMode::Off);
    EXPECT_EQ(Seq().TransportLeadState(), TransportLead::Off);
}

// Another program that takes the lead without asking (unconditionally) while the loop plays: the
// program sees it in the cycles that roll without its timebase callback, waits, leaves the
// other's transport rolling when playback stops, and leads again once the other lets go.
TEST_F(JackTransport, ALeadTakenWhilePlayingIsWaitedForAndTakenBackWhenTheOtherLetsGo) {
    Seq().SetJackTransport(TransportMode::Lead);
    // The server is asked on the backend's worker: the lead is Waiting until it answers.
    ASSERT_TRUE(WaitUntil([&] { return Seq().TransportLeadState() == TransportLead::Leading; }));
    Seq().PlayCurrentLoop();
    ASSERT_TRUE(WaitUntil([&] { return Rolling(); }));
    ASSERT_TRUE(m_pTransport->BecomeMaster(100));
    EXPECT_TRUE(WaitUntil([&] { return Seq().TransportLeadState() == TransportLead::Waiting; }))
        << "the lead taken away not seen";
    Seq().StopPlaying();
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(Rolling()) << "the other's transport stopped by a program that no longer leads";
    ASSERT_TRUE(m_pTransport->ReleaseMaster());
    EXPECT_TRUE(WaitUntil([&] { return Seq().TransportLeadState() == TransportLead::Leading; }));
}

} // namespace
