// End to end through a private JACK server (dummy driver): the sequencer plays a main loop and a
// layer through the native JACK backend to a recording client, and the layer is judged against
// the main loop frame by frame at the recorder: joining at the main loop's next bar line after it
// was asked, each of its steps at the frame of the main loop's step, gone at the end of its own
// pass after a leave; through main loops of one to four bars, hand-overs, a stop and a tempo
// change. Then sixteen layers and the main loop at the fastest tempo for a minute, joining and
// leaving, with no note left sounding.
#include "core/Loop.h"
#include "core/Sequencer.h"
#include "e2e/JackBackend.h"
#include "e2e/JackDevices.h"
#include "e2e/JackMidiRecorder.h"
#include "e2e/JackServer.h"
#include "e2e/SkippedCycles.h"
#include "platform/system/JackMidiBackend.h"
#include "support/LoopsHeard.h"
#include "support/MachineRequirement.h"
#include "support/NoteBalance.h"
#include "support/system/VirtualMidiBackend.h"

#include <gtest/gtest.h>

#include <jack/jack.h>

#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kTempo = 480; // 750 frames a step at 48 kHz
constexpr int kSongChannel = 1;
constexpr int kLayerChannel = 2;
constexpr auto kConnectTimeout = 5s;
// Loose, for a loaded machine; waited out only when something never comes.
constexpr auto kStepTimeout = 10s;
constexpr auto kPoll = 1ms;
// Main loop steps played after the last command: the layer's longest pass and some.
constexpr int kStepsAfter = 4 * kStepsPerBar + 16;

MidiMessage MessageOf(const CJackMidiRecorder::Event& event) {
    return {static_cast<std::uint8_t>(event.nMsg), static_cast<std::uint8_t>(event.nMsg >> 8),
            static_cast<std::uint8_t>(event.nMsg >> 16)};
}

// A sequencer playing to a recorder through the native JACK backend.
class JackLayersBase : public ::testing::Test {
protected:
    void Open(int nPeriod, std::size_t nRecorderCapacity = CJackMidiRecorder::kDefaultCapacity) {
        m_pServer = std::make_unique<CJackServer>(nPeriod);
        VX_REQUIRE_JACK_SERVER(*m_pServer);
        m_pRecorder = std::make_unique<CJackMidiRecorder>(m_pServer->Name(), nRecorderCapacity);
        ASSERT_TRUE(m_pRecorder->IsOpen());
        m_pBackend = OpenAnsweredJackBackend();
        ASSERT_TRUE(m_pBackend->IsConnected());
        SetMidiBackend(m_pBackend);
        m_pSequencer = std::make_unique<CSequencer>();
        ASSERT_TRUE(m_pSequencer->SelectMidiOut(FindOutput(m_pRecorder->PortName())));
        ASSERT_TRUE(m_pRecorder->WaitForConnection(true, kConnectTimeout));
        m_pSequencer->SetTempo(kTempo);
        m_pChecks.emplace(*m_pRecorder);
    }
    void TearDown() override {
        if (m_pSequencer)
            m_pSequencer->StopPlaying();
        m_pSequencer.reset(); // closes the port while the server still runs
        SetMidiBackend(std::make_shared<CVirtualMidiBackend>());
        m_pBackend.reset();
        m_pRecorder.reset();
        m_pServer.reset();
    }
    CSkippedCycles& Checks() { return *m_pChecks; }
    CSequencer& Sequencer() { return *m_pSequencer; }
    CLoop& Loop(int i) { return m_pSequencer->Bank().Loop(i); }
    // The frame JACK's clock stands at now.
    std::int64_t Now() const { return jack_frame_time(m_pRecorder->Client()); }
    // The note-ons of a channel heard so far.
    std::size_t OnsetsOn(int nChannel) const {
        std::size_t n = 0;
        for (const CJackMidiRecorder::Event& event : m_pRecorder->Events()) {
            const MidiMessage message = MessageOf(event);
            n += message.IsNoteOn() && message.data2 != 0 && message.Channel() == nChannel ? 1 : 0;
        }
        return n;
    }
    // Until the channel's loop has played n steps; false when they did not come.
    bool WaitForSteps(int nChannel, std::size_t n) const {
        const auto giveUp = std::chrono::steady_clock::now() + kStepTimeout;
        while (OnsetsOn(nChannel) < n) {
            if (std::chrono::steady_clock::now() > giveUp)
                return false;
            std::this_thread::sleep_for(kPoll);
        }
        return true;
    }
    void Hear(CLoopsHeard& heard, CNoteBalance& balance) const {
        for (const CJackMidiRecorder::Event& event : m_pRecorder->Events()) {
            heard.Hear(MessageOf(event), event.nFrame);
            balance.Hear(MessageOf(event));
        }
    }

    std::unique_ptr<CJackServer> m_pServer;
    std::unique_ptr<CJackMidiRecorder> m_pRecorder;
    std::shared_ptr<CJackMidiBackend> m_pBackend;
    std::unique_ptr<CSequencer> m_pSequencer;
    std::optional<CSkippedCycles> m_pChecks;
};

enum class Then { Nothing, HandOver, Stop, Tempo };

struct JackLayerCase {
    const char* pszName;
    int nMainBars;
    int nLayerBars;
    int nJoinAfter;  // main steps heard before the join is asked (not just before a bar line)
    int nLeaveAfter; // -1: never asked
    Then then;
    int nThenAfter;
};

void PrintTo(const JackLayerCase& c, std::ostream* pOut) {
    *pOut << c.pszName;
}

class JackLayers : public JackLayersBase, public ::testing::WithParamInterface<JackLayerCase> {
protected:
    void SetUp() override { Open(CJackServer::kDefaultPeriodFrames); }
};

TEST_P(JackLayers, TheLayerKeepsToTheMainLoopsFramesAndBars) {
    const JackLayerCase& c = GetParam();
    ASSERT_TRUE(Sequencer().Bank().InsertLoop());
    ASSERT_TRUE(Sequencer().Bank().InsertLoop());
    Sequencer().Bank().SelectLoop(0);
    // Loop 0 the main loop, 1 the layer on a channel of its own, 2 the one handed over to.
    const auto fill = [&](int i, int nBars) {
        while (Loop(i).Bars() < nBars)
            Loop(i).AddBar();
        NameEveryStep(Loop(i));
    };
    fill(0, c.nMainBars);
    fill(1, c.nLayerBars);
    fill(2, 1);
    Sequencer().SetLoopChannelAndProgram(1, kLayerChannel, CLoop::kSongProgram);

    Sequencer().PlayCurrentLoop();
    VX_ASSERT_CAME(WaitForSteps(kSongChannel, static_cast<std::size_t>(c.nJoinAfter)),
                   "the main loop's steps");
    const std::int64_t nJoinAsked = Now();
    Sequencer().ToggleLayer(1);
    std::optional<std::int64_t> nLeaveAsked;
    std::optional<std::int64_t> nStopped;
    const auto at = [&](int nSteps, auto command) {
        if (nSteps < 0)
            return;
        ASSERT_TRUE(WaitForSteps(kSongChannel, static_cast<std::size_t>(nSteps)));
        command();
    };
    const auto then = [&] {
        switch (c.then) {
        case Then::HandOver:
            Sequencer().CueLoop(2);
            break;
        case Then::Stop:
            nStopped = Now();
            Sequencer().StopPlaying();
            break;
        case Then::Tempo:
            Sequencer().SetTempo(kTempo / 2 + 7);
            Sequencer().ApplyTempo();
            break;
        case Then::Nothing:
            break;
        }
    };
    const bool bThenFirst =
        c.then != Then::Nothing && (c.nLeaveAfter < 0 || c.nThenAfter < c.nLeaveAfter);
    if (bThenFirst)
        at(c.nThenAfter, then);
    at(c.nLeaveAfter, [&] {
        nLeaveAsked = Now();
        Sequencer().ToggleLayer(1);
    });
    if (!bThenFirst)
        at(c.then == Then::Nothing ? -1 : c.nThenAfter, then);
    if (!nStopped) {
        const int nLast = std::max({c.nJoinAfter, c.nLeaveAfter, c.nThenAfter});
        ASSERT_TRUE(WaitForSteps(kSongChannel, static_cast<std::size_t>(nLast + kStepsAfter)));
        Sequencer().StopPlaying();
    }
    std::this_thread::sleep_for(100ms);

    CLoopsHeard heard;
    CNoteBalance balance;
    Hear(heard, balance);
    for (const std::string& fault : heard.LayerFaults(kSongChannel, kLayerChannel,
                                                      Loop(1).StepCount(), nJoinAsked, nLeaveAsked))
        Checks().Expect(false, fault);
    if (nStopped) {
        for (int nChannel : {kSongChannel, kLayerChannel})
            Checks().Expect(heard.On(nChannel).back().nFrame <
                                *nStopped + 2 * CJackServer::kDefaultPeriodFrames,
                            "a note after the stop");
    }
    Checks().Expect(balance.Faults().empty(), "each note-off once");
    Checks().Expect(balance.AllReleased(), "every note released");
    if (Checks().AnyWaived())
        GTEST_SKIP() << Checks().Waived();
}

INSTANTIATE_TEST_SUITE_P(
    JoinsAndLeaves, JackLayers,
    ::testing::Values(JackLayerCase{"OneOverOne", 1, 1, 5, 40, Then::Nothing, 0},
                      JackLayerCase{"OneOverFourJoinsAtTheNextBar", 4, 1, 10, 77, Then::Nothing, 0},
                      JackLayerCase{"FourOverOnePlaysItsWholePass", 1, 4, 3, 70, Then::Nothing, 0},
                      JackLayerCase{"ThreeOverTwo", 2, 3, 20, 100, Then::Nothing, 0},
                      JackLayerCase{"AHandOverLeavesItAlone", 2, 1, 5, 90, Then::HandOver, 40},
                      JackLayerCase{"StopStopsBoth", 1, 2, 4, -1, Then::Stop, 50},
                      JackLayerCase{"ATempoChangeKeepsOneGrid", 2, 1, 12, -1, Then::Tempo, 45}),
    [](const auto& param) { return std::string(param.param.pszName); });

// The main loop and sixteen layers at the fastest tempo for a minute, on period 64: layers join
// and leave and the main loop hands over at random, two loops on every channel and on the same
// keys, some notes long. The recorder hears each note-off once, nothing is dropped on the way,
// and after the stop no note sounds.
class JackSixteenLayers : public JackLayersBase {};

TEST_F(JackSixteenLayers, AMinuteLeavesNoNoteStuck) {
    constexpr int kPeriod = 64;
    constexpr int kLoops = 1 + CLoopPlayer::kMaxLayers;
    constexpr auto kMinute = 60s;
    // At most a note-on and a note-off a row a loop a step, a few rows: ample for the minute.
    constexpr std::size_t kCapacity = 4 << 20;
    Open(kPeriod, kCapacity);
    if (IsSkipped() || HasFatalFailure())
        return;
    std::mt19937 random(38);
    while (Sequencer().Bank().Count() < kLoops)
        ASSERT_TRUE(Sequencer().Bank().InsertLoop());
    for (int i = 0; i < kLoops; ++i) {
        CLoop& loop = Loop(i);
        while (loop.Bars() < 1 + i % 4)
            loop.AddBar();
        for (int s = 0; s < loop.StepCount(); ++s)
            for (int nRow = 36 + i % 3; nRow < 96; nRow += 12)
                if (random() % 4 == 0)
                    loop.PutCell(s, nRow, MakeCell(1 + static_cast<int>(random() % 24), 100));
        Sequencer().SetLoopChannelAndProgram(i, 1 + i % kMidiChannels,
                                             i % 5 == 0 ? CLoop::kSongProgram : i);
    }
    Sequencer().Bank().SelectLoop(0);
    const std::size_t nUnsentBefore = m_pBackend->DroppedCount();
    Sequencer().PlayCurrentLoop();
    for (int i = 1; i < kLoops; ++i)
        Sequencer().ToggleLayer(i);
    const auto end = std::chrono::steady_clock::now() + kMinute;
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50 + random() % 400));
        const int i = static_cast<int>(random() % kLoops);
        if (i == 0)
            Sequencer().CueLoop(static_cast<int>(random() % kLoops));
        else
            Sequencer().ToggleLayer(i);
    }
    Sequencer().StopPlaying();
    std::this_thread::sleep_for(200ms);

    CLoopsHeard heard;
    CNoteBalance balance;
    Hear(heard, balance);
    ASSERT_LT(m_pRecorder->Events().size(), kCapacity) << "the recorder kept everything";
    EXPECT_GT(heard.On(kSongChannel).size(), 1000u) << "the loops played";
    EXPECT_EQ(m_pBackend->DroppedCount(), nUnsentBefore) << "nothing dropped on the way";
    Checks().Expect(balance.Faults().empty(),
                    balance.Faults().empty() ? "" : balance.Faults().front());
    Checks().Expect(balance.AllReleased(), "every note released after the stop");
    if (Checks().AnyWaived())
        GTEST_SKIP() << Checks().Waived();
}

} // namespace
