// End to end, recorded: a player of the suite (tests/e2e/JackPlayAlong.h) hears the program's loop
// through a port with a playback latency of a period and plays along through one with a capture
// latency of two, on a private JACK server with the dummy driver, at periods of 64, 256 and 1024
// frames. The program (the sequencer over the native JACK backend) records a take from the loop's
// first step, and every note lands on the step it was aimed at, with its length and velocity, for
// offsets from 45 per cent of a step before the step to 45 per cent after it: the latencies JACK
// gives the ports are taken off to the frame.
#include "core/EditHistory.h"
#include "core/Sequencer.h"
#include "e2e/JackBackend.h"
#include "e2e/JackPlayAlong.h"
#include "e2e/JackServer.h"
#include "e2e/SkippedCycles.h"
#include "midi/DeviceNames.h"
#include "platform/system/FluidSynthDevice.h"
#include "platform/system/JackMidiBackend.h"
#include "platform/system/SynthFirstBackend.h"
#include "support/MachineRequirement.h"
#include "support/system/VirtualMidiBackend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kTempo = 240;                // 1,500 frames a step at 48 kHz
constexpr std::int64_t kStepFrames = 1500; // frames
constexpr int kInChannel = 4;
constexpr int kOutChannel = 1;
constexpr int kGuideNote = 100; // on every step: what the player hears the steps by
constexpr int kFirstRow = 30;
constexpr int kAnswers = 28; // steps 1 to 28 of the first pass
constexpr double kOffsets[] = {-0.45, -0.3, -0.15, 0, 0.15, 0.3, 0.45};
// Loose, for a loaded machine; waited out only when something never comes.
constexpr auto kTimeout = 15s;

CJackPlayAlong::Answer AnswerFor(int nStep) {
    return {kOffsets[nStep % std::size(kOffsets)], kFirstRow + nStep, 20 + 3 * nStep,
            1 + nStep % 3};
}

std::vector<CJackPlayAlong::Answer> Answers() {
    std::vector<CJackPlayAlong::Answer> answers;
    for (int nStep = 1; nStep <= kAnswers; ++nStep)
        answers.push_back(AnswerFor(nStep));
    return answers;
}

class JackRecord : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        m_pServer = std::make_unique<CJackServer>(GetParam());
        VX_REQUIRE_JACK_SERVER(*m_pServer);
        const auto nPeriod = static_cast<jack_nframes_t>(GetParam());
        m_pPlayer =
            std::make_unique<CJackPlayAlong>(m_pServer->Name(), nPeriod, 2 * nPeriod, kGuideNote,
                                             kStepFrames, kInChannel, Answers());
        ASSERT_TRUE(m_pPlayer->IsOpen());
        m_pBackend = OpenAnsweredJackBackend();
        ASSERT_TRUE(m_pBackend->IsConnected());
        SetMidiBackend(m_pBackend);
        m_pSeq = std::make_unique<CSequencer>();
        m_pHistory = std::make_unique<CEditHistory>(*m_pSeq);
        const int nOut = FindOutputDevice(m_pPlayer->EarPortName(), -1);
        const int nIn = FindInputDevice(m_pPlayer->HandsPortName(), -1);
        ASSERT_GE(nOut, 0) << "the player's ear is not listed as an output device";
        ASSERT_GE(nIn, 0) << "the player's hands are not listed as an input device";
        ASSERT_TRUE(m_pSeq->SelectMidiOut(nOut));
        ASSERT_TRUE(m_pSeq->SelectMidiIn(nIn));
        ASSERT_TRUE(PumpUntil([&] {
            return !m_pSeq->IsOutputOpening() && !m_pSeq->IsInputOpening();
        })) << "the devices never opened";
        ASSERT_EQ(m_pSeq->OutOpenResult(), OutputOpen::Opened);
        m_pSeq->SetInChannel(kInChannel);
        m_pSeq->SetOutChannel(kOutChannel);
        m_pSeq->SetTempo(kTempo);
        RecordSettings settings;
        settings.nCountInBars = 0;
        settings.metronome = MetronomeMode::Off;
        m_pSeq->SetRecording(settings);
        for (int nStep = 0; nStep < kStepsPerBar; ++nStep)
            m_pSeq->CurrentLoop().PutCell(nStep, kGuideNote, MakeCell(1, 100));
    }

    void TearDown() override {
        m_pHistory.reset();
        m_pSeq.reset(); // closes the ports while the server still runs
        SetMidiBackend(std::make_shared<CVirtualMidiBackend>());
        m_pBackend.reset();
        m_pPlayer.reset();
        m_pServer.reset();
    }

    // The window's part meanwhile: the engine's events drained, the take written.
    template <class Condition> bool PumpUntil(Condition bDone) {
        const auto giveUp = std::chrono::steady_clock::now() + kTimeout;
        for (;;) {
            EngineEvent event;
            while (m_pSeq->TakeEvent(event)) {
            }
            if (bDone())
                return true;
            if (std::chrono::steady_clock::now() >= giveUp)
                return false;
            std::this_thread::sleep_for(1ms);
        }
    }
    // Until the backend tells the cycles the latencies the player's ports say.
    bool WaitForLatencies() {
        const auto nPeriod = static_cast<jack_nframes_t>(GetParam());
        return PumpUntil([&] {
            const CJackMidiBackend::Latencies latencies = m_pBackend->PortLatencies();
            return latencies.nPlayback == nPeriod && latencies.nCapture == 2 * nPeriod;
        });
    }

    std::unique_ptr<CJackServer> m_pServer;
    std::unique_ptr<CJackPlayAlong> m_pPlayer;
    std::shared_ptr<CJackMidiBackend> m_pBackend;
    std::unique_ptr<CSequencer> m_pSeq;
    std::unique_ptr<CEditHistory> m_pHistory;
};

TEST_P(JackRecord, EveryNoteLandsOnTheStepItWasAimedAt) {
    ASSERT_TRUE(WaitForLatencies()) << "the ports' latencies never reached the engine";
    CSkippedCycles checks(*m_pPlayer);
    m_pSeq->SetRecordArmed(true);
    m_pSeq->PlayCurrentLoop();
    ASSERT_TRUE(PumpUntil([&] { return m_pPlayer->Played() == kAnswers; }))
        << "the player heard " << m_pPlayer->GuidesHeard().size() << " steps" << checks.Said();
    // Its last note-off has been played: once it reaches the engine, the take has it all.
    const std::size_t nGuides = m_pPlayer->GuidesHeard().size();
    ASSERT_TRUE(PumpUntil([&] { return m_pPlayer->GuidesHeard().size() >= nGuides + 8; }));
    m_pSeq->SetRecordArmed(false);
    ASSERT_TRUE(PumpUntil([&] { return m_pSeq->RecordingState() == RecordState::Off; }));
    m_pSeq->StopPlaying();
    PumpUntil([] { return true; });

    checks.ExpectEq(m_pPlayer->Late(), std::size_t{0}, "messages the player played late");
    const CLoop& loop = m_pSeq->CurrentLoop();
    for (int nStep = 1; nStep <= kAnswers; ++nStep) {
        const CJackPlayAlong::Answer answer = AnswerFor(nStep);
        for (int nAt = 0; nAt < kStepsPerBar; ++nAt) {
            const CELL expected = nAt == nStep ? MakeCell(answer.nSteps, answer.nVelocity) : 0;
            checks.ExpectEq(loop.CellAt(nAt, answer.nNote), expected,
                            "the note aimed at step " + std::to_string(nStep) + " at offset " +
                                std::to_string(answer.dOffset) + ", on step " +
                                std::to_string(nAt));
        }
    }
    EXPECT_EQ(m_pHistory->StepCount(), 1u) << "one take";
    if (checks.AnyWaived())
        GTEST_SKIP() << checks.Waived();
}

INSTANTIATE_TEST_SUITE_P(Periods, JackRecord, ::testing::Values(64, 256, 1024),
                         [](const auto& testInfo) {
                             return "Frames" + std::to_string(testInfo.param);
                         });

// The built-in synthesizer rendered in the program's own client is heard through the system's
// playback ports: the engine places notes by their latency.
TEST(JackRecordSynth, TheSynthesizerIsHeardWithThePlaybackPortsLatency) {
    VX_REQUIRE_SOUNDFONT(CFluidSynthDevice::Open(CFluidSynthDevice::Output::Offline) != nullptr);
    CJackServer server;
    VX_REQUIRE_JACK_SERVER(server);
    auto pJack = OpenAnsweredJackBackend();
    ASSERT_TRUE(pJack->IsConnected());
    SetMidiBackend(std::make_shared<CSynthFirstBackend>(pJack));
    jack_nframes_t nPlayback = 0;
    {
        CSequencer seq;
        ASSERT_TRUE(seq.SelectMidiOut(0));
        jack_client_t* pClient = jack_client_open(
            "vxlatency", static_cast<jack_options_t>(JackNoStartServer | JackServerName), nullptr,
            server.Name().c_str());
        ASSERT_NE(pClient, nullptr);
        jack_latency_range_t range{};
        if (jack_port_t* pPort = jack_port_by_name(pClient, "system:playback_1"))
            jack_port_get_latency_range(pPort, JackPlaybackLatency, &range);
        jack_client_close(pClient);
        nPlayback = range.max;
        ASSERT_GT(nPlayback, 0u) << "the dummy driver's playback ports have a latency";
        const auto giveUp = std::chrono::steady_clock::now() + kTimeout;
        while (pJack->PortLatencies().nPlayback != nPlayback &&
               std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(1ms);
        EXPECT_EQ(pJack->PortLatencies().nPlayback, nPlayback);
    }
    SetMidiBackend(std::make_shared<CVirtualMidiBackend>());
}

} // namespace
