// End to end with JACK's transport, where it starts and where it is put: on a private server with
// the dummy driver, the program's sequencer follows the transport while a client of the suite's
// own is the timebase master at 150 beats a minute (a step every 2,400 frames) and a probe sees,
// cycle by cycle, where the transport rolls. The transport started from a position, or located
// while it rolls (to bar 3 beat 2, say): the loop plays from the step that position gives, each
// step on the frame where the transport's own frame reaches it. And JACK's command-line tool,
// `jack_transport`, starts, locates and stops it as a user would.
#include "core/Loop.h"
#include "e2e/JackMidiRecorder.h"
#include "e2e/JackServer.h"
#include "e2e/JackTransportClient.h"
#include "e2e/JackTransportProbe.h"
#include "e2e/JackTransportTool.h"
#include "e2e/SkippedCycles.h"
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
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
// Loose, for a loaded machine; waited out only when something never comes.
constexpr auto kTimeout = 10s;
constexpr double kMasterTempo = 150;
constexpr std::int64_t kFramesPerBeat = 19200; // at 150 beats a minute, 48 kHz
constexpr std::int64_t kFramesPerStep = kFramesPerBeat / kStepsPerBeat;
constexpr std::int64_t kBeatsPerBar = 4;
constexpr std::size_t kStepsWatched = 6;

constexpr std::int64_t FrameOf(std::int64_t nBar, std::int64_t nBeat, std::int64_t nFrames = 0) {
    return ((nBar - 1) * kBeatsPerBar + (nBeat - 1)) * kFramesPerBeat + nFrames;
}

const CMachineRequirement kTransportTool{"jack_transport tool", "jackd2"};

template <class Condition> bool WaitUntil(Condition bDone) {
    return PumpUiThreadUntil(bDone, kTimeout);
}

struct Step {
    int nStep; // the loop's step: its note-on's note
    std::int64_t nFrame;
};

// A position of the transport and the step of the one-bar loop it gives: the first step at or
// after it.
struct Position {
    const char* name;
    std::int64_t nFrame;
};

std::int64_t FirstStepAtOrAfter(std::int64_t nTransportFrame) {
    return (nTransportFrame + kFramesPerStep - 1) / kFramesPerStep;
}

class JackTransportLocate : public ::testing::Test {
protected:
    void SetUp() override {
        VX_REQUIRE_JACK_SERVER(m_server);
        m_pRecorder = std::make_unique<CJackMidiRecorder>(m_server.Name());
        m_pTransport = std::make_unique<CJackTransportClient>(m_server.Name());
        m_pProbe = std::make_unique<CJackTransportProbe>(m_server.Name());
        ASSERT_TRUE(m_pRecorder->IsOpen() && m_pTransport->IsOpen() && m_pProbe->IsOpen());
        ASSERT_NO_FATAL_FAILURE(OpenWindowOnRecorder(*m_pRecorder, m_pBackend, m_pWnd));
        PutANoteOnEveryStep(Seq().CurrentLoop());
        ASSERT_TRUE(m_pTransport->BecomeMaster(kMasterTempo));
        Seq().SetJackTransport(TransportMode::Follow);
        m_pChecks = std::make_unique<CSkippedCycles>(*m_pRecorder);
    }
    void TearDown() override {
        if (m_pWnd)
            Seq().StopPlaying();
        if (m_pTransport)
            m_pTransport->Stop();
        m_pWnd.reset();
        SetMidiBackend(std::make_shared<CVirtualMidiBackend>());
        m_pBackend.reset();
        m_pChecks.reset();
        m_pProbe.reset();
        m_pTransport.reset();
        m_pRecorder.reset();
        CUiThreadWake::Instance().RunWoken();
    }

    CSequencer& Seq() const { return m_pWnd->Sequencer(); }
    CSkippedCycles& Checks() const { return *m_pChecks; }
    std::int64_t TransportFrame() const {
        jack_position_t position;
        m_pTransport->Query(position);
        return position.frame;
    }
    bool Rolling() const {
        jack_position_t position;
        return m_pTransport->Query(position) == JackTransportRolling;
    }
    // The note-ons recorded, as the loop's step and the server's frame.
    std::vector<Step> Steps() const {
        std::vector<Step> steps;
        for (const auto& e : m_pRecorder->Events())
            if ((e.nMsg & 0xF0) == 0x90 && (e.nMsg >> 16) != 0)
                steps.push_back({static_cast<int>((e.nMsg >> 8) & 0x7F),
                                 std::llround(e.dSeconds * CJackServer::kSampleRate)});
        return steps;
    }
    // The probe's last rolling mark, the cycle the transport rolled from nTransportFrame in.
    std::optional<CJackTransportProbe::Mark> RolledFrom(std::int64_t nTransportFrame) const {
        std::optional<CJackTransportProbe::Mark> found;
        for (const auto& mark : m_pProbe->Marks())
            if (mark.bRolling && mark.nTransportFrame == nTransportFrame)
                found = mark;
        return found;
    }
    // From the first note-on at or after server frame nFrom: the steps the position gives, each
    // on the server's frame where the transport's reaches it, rolling from the mark.
    void ExpectStepsFrom(const CJackTransportProbe::Mark& mark, std::size_t nFrom,
                         const std::string& what) {
        const std::vector<Step> steps = Steps();
        const std::int64_t nFirst = FirstStepAtOrAfter(mark.nTransportFrame);
        for (std::size_t i = 0; i < kStepsWatched && nFrom + i < steps.size(); ++i) {
            const auto k = nFirst + static_cast<std::int64_t>(i);
            const std::string which = what + ", step " + std::to_string(i) + " after it";
            Checks().ExpectEq(steps[nFrom + i].nStep, static_cast<int>(k % kStepsPerBar),
                              which + ": the loop's step");
            Checks().ExpectEq(steps[nFrom + i].nFrame,
                              mark.nCycleFrame + k * kFramesPerStep - mark.nTransportFrame,
                              which + ": its frame");
        }
    }
    // The index of the first note-on at or after the frame.
    std::size_t FirstStepFrom(std::int64_t nFrame) const {
        const std::vector<Step> steps = Steps();
        std::size_t i = 0;
        while (i < steps.size() && steps[i].nFrame < nFrame)
            ++i;
        return i;
    }
    bool WaitForSteps(std::size_t nCount) {
        return WaitUntil([&] { return Steps().size() >= nCount; });
    }

    CJackServer m_server;
    std::unique_ptr<CJackMidiRecorder> m_pRecorder;
    std::unique_ptr<CJackTransportClient> m_pTransport;
    std::unique_ptr<CJackTransportProbe> m_pProbe;
    std::shared_ptr<CJackMidiBackend> m_pBackend;
    std::unique_ptr<CMainWnd> m_pWnd;
    std::unique_ptr<CSkippedCycles> m_pChecks;
};

class JackTransportPositions : public JackTransportLocate,
                               public ::testing::WithParamInterface<Position> {};

TEST_P(JackTransportPositions, StartedThereTheLoopPlaysFromTheStepItGives) {
    const Position& p = GetParam();
    m_pTransport->Locate(static_cast<jack_nframes_t>(p.nFrame));
    ASSERT_TRUE(WaitUntil([&] { return TransportFrame() == p.nFrame; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(Steps().empty()) << "nothing while the transport stands";
    m_pTransport->Start();
    VX_ASSERT_CAME(WaitForSteps(kStepsWatched), "no steps");
    const auto mark = RolledFrom(p.nFrame);
    VX_ASSERT_CAME(mark.has_value(), "the probe never saw the transport roll from there");
    ExpectStepsFrom(*mark, 0, "the start");
    if (Checks().AnyWaived())
        GTEST_SKIP() << Checks().Waived();
}

TEST_P(JackTransportPositions, LocatedThereWhileRollingTheLoopGoesOnFromTheStepItGives) {
    const Position& p = GetParam();
    // Rolling from elsewhere first: a bar and a half from where it goes.
    const std::int64_t nFrom = p.nFrame + FrameOf(2, 3);
    m_pTransport->Locate(static_cast<jack_nframes_t>(nFrom));
    ASSERT_TRUE(WaitUntil([&] { return TransportFrame() == nFrom; }));
    m_pTransport->Start();
    VX_ASSERT_CAME(WaitForSteps(2), "no steps before the locate");
    m_pTransport->Locate(static_cast<jack_nframes_t>(p.nFrame));
    VX_ASSERT_CAME(WaitUntil([&] { return RolledFrom(p.nFrame).has_value(); }),
                   "the probe never saw the transport roll from there");
    const auto mark = *RolledFrom(p.nFrame);
    const std::size_t nFirst = FirstStepFrom(mark.nCycleFrame);
    VX_ASSERT_CAME(WaitForSteps(nFirst + kStepsWatched), "no steps after the locate");
    ExpectStepsFrom(mark, nFirst, "the locate");
    if (Checks().AnyWaived())
        GTEST_SKIP() << Checks().Waived();
}

INSTANTIATE_TEST_SUITE_P(
    Transport, JackTransportPositions,
    ::testing::Values(Position{"TheTop", 0}, Position{"Bar3Beat2", FrameOf(3, 2)},
                      // 1,000 frames on: the next step 1,400 frames after the cycle it rolls in.
                      Position{"Bar3Beat2AndAThirdOfAStep", FrameOf(3, 2, 1000)},
                      Position{"Bar6Beat4", FrameOf(6, 4)}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// `jack_transport` plays, locates and stops the transport; the loop follows each.
TEST_F(JackTransportLocate, JackTransportToolStartsLocatesAndStopsThePlayback) {
    CJackTransportTool tool;
    VX_REQUIRE_MACHINE(kTransportTool, tool.IsRunning(), tool.Why());
    ASSERT_TRUE(tool.Command("locate 0"));
    ASSERT_TRUE(WaitUntil([&] { return TransportFrame() == 0; }));
    ASSERT_TRUE(tool.Command("play"));
    VX_ASSERT_CAME(WaitForSteps(kStepsWatched), "no steps after play");
    const auto start = RolledFrom(0);
    VX_ASSERT_CAME(start.has_value(), "the probe never saw the transport roll");
    ExpectStepsFrom(*start, 0, "play");

    constexpr std::int64_t kTarget = FrameOf(3, 2);
    ASSERT_TRUE(tool.Command("locate " + std::to_string(kTarget)));
    VX_ASSERT_CAME(WaitUntil([&] { return RolledFrom(kTarget).has_value(); }),
                   "the probe never saw the locate");
    const auto located = *RolledFrom(kTarget);
    const std::size_t nFirst = FirstStepFrom(located.nCycleFrame);
    VX_ASSERT_CAME(WaitForSteps(nFirst + kStepsWatched), "no steps after the locate");
    ExpectStepsFrom(located, nFirst, "locate");

    ASSERT_TRUE(tool.Command("stop"));
    ASSERT_TRUE(WaitUntil([&] { return !Rolling() && Seq().PlayingLoop() == nullptr; }));
    const std::size_t nAtStop = Steps().size();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(Steps().size(), nAtStop) << "a step after the transport stopped";
    if (Checks().AnyWaived())
        GTEST_SKIP() << Checks().Waived();
}

} // namespace
