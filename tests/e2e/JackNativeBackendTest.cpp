// End to end through the native JACK backend on a private server with the dummy driver: one
// client with two named ports, a loop played to a recording client of the suite at several
// periods, and a server that stops in mid-play, with the program carrying on and serving again
// once the server is back.
#include "core/Loop.h"
#include "core/LoopPlayer.h"
#include "e2e/JackBackend.h"
#include "e2e/JackDevices.h"
#include "e2e/JackMidiRecorder.h"
#include "e2e/JackMidiSource.h"
#include "e2e/JackServer.h"
#include "e2e/StepGrid.h"
#include "midi/DeviceNames.h"
#include "midi/MidiOut.h"
#include "platform/system/JackMidiBackend.h"
#include "platform/system/UiThreadWake.h"
#include "support/EngineCatchUp.h"
#include "support/MachineRequirement.h"
#include "support/MessageBoxScript.h"
#include "support/system/PumpUiThread.h"
#include "support/system/VirtualMidiBackend.h"
#include "ui/DeviceList.h"
#include "ui/MainWnd.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kTempo = 480;
constexpr auto kConnectTimeout = 5s;
// The server stopped under a playing loop: a fifth of a pass in, at 480 BPM.
constexpr auto kPlayedBeforeTheLoss = 100ms;
constexpr int kStepNote = 60;
constexpr int kLongNote = 64;
constexpr int kLongNoteSteps = 16;
// Steps of the position seen going round on the deadline clock, and how long that may take:
// 15.6 ms a step, so a few hundred milliseconds is ample on a loaded machine.
constexpr std::size_t kPositionsSeen = 8;
constexpr auto kDeadlineClockTimeout = 500ms;
// Steps heard once the engine is back in JACK's cycle.
constexpr long kStepsHeardBack = 12;
constexpr const char* kMidiOutFailure =
    "Vortiplex could not obtain the desired MIDI output device.\n\nThis is normally because some "
    "other program is using it. You should quit the other program and try again, or change MIDI "
    "device.";

// Every port on the server whose name starts with the prefix.
std::vector<std::string> PortsOf(jack_client_t* pClient, const std::string& prefix) {
    std::vector<std::string> names;
    const char** ppNames = jack_get_ports(pClient, nullptr, nullptr, 0);
    for (const char** pp = ppNames; pp && *pp; ++pp) {
        if (std::string(*pp).starts_with(prefix))
            names.emplace_back(*pp);
    }
    jack_free(ppNames);
    return names;
}

class JackNativeBackend : public ::testing::Test {
protected:
    void StartServer(int nPeriodFrames) {
        m_pServer = std::make_unique<CJackServer>(nPeriodFrames);
        VX_REQUIRE_JACK_SERVER(*m_pServer);
        m_pRecorder = std::make_unique<CJackMidiRecorder>(m_pServer->Name());
        ASSERT_TRUE(m_pRecorder->IsOpen());
        m_pBackend = OpenAnsweredJackBackend();
        ASSERT_TRUE(m_pBackend->IsConnected());
        SetMidiBackend(m_pBackend);
    }

    void TearDown() override {
        SetMidiBackend(std::make_shared<CVirtualMidiBackend>());
        m_pBackend.reset();
        m_pRecorder.reset();
        m_pServer.reset();
        CUiThreadWake::Instance().RunWoken();
    }

    std::unique_ptr<CJackServer> m_pServer;
    std::unique_ptr<CJackMidiRecorder> m_pRecorder;
    std::shared_ptr<CJackMidiBackend> m_pBackend;
};

class JackNativePlayback : public JackNativeBackend, public ::testing::WithParamInterface<int> {};

TEST_P(JackNativePlayback, OneClientWithTwoNamedPortsPlaysALoopInOrder) {
    StartServer(GetParam());
    if (IsSkipped() || HasFatalFailure())
        return;
    const std::vector<std::string> ports = PortsOf(m_pRecorder->Client(), "Vortiplex");
    EXPECT_EQ(ports, (std::vector<std::string>{"Vortiplex:MIDI out", "Vortiplex:MIDI in"}));

    {
        const int nDevice = FindOutput(m_pRecorder->PortName());
        ASSERT_GE(nDevice, 0) << "the recorder's port is not listed as an output device";
        CMidiOut out(nDevice);
        ASSERT_TRUE(out.IsUsable());
        ASSERT_TRUE(m_pRecorder->WaitForConnection(true, kConnectTimeout));
        CLoop loop;
        loop.PutCell(0, 60, MakeCell(4, 72));
        loop.PutCell(8, 64, MakeCell(2, 100));
        loop.PutCell(12, 67, MakeCell(30, 90)); // still sounding at the stop
        // On the port's own clock: the engine runs in JACK's cycles.
        ASSERT_NE(out.Clock(), nullptr);
        CLoopPlayer player(out.Clock());
        player.SetOutput(&out);
        player.Play(loop, kTempo);
        std::this_thread::sleep_for(
            std::chrono::microseconds(CLoopPlayer::StepPeriod(kTempo) * 1000 * 40)); // 40 steps
        player.Stop();
        ASSERT_TRUE(WaitForEngine(player));
    }
    // The port lets go of its connection only once what was sent is out, the stop's note-off
    // included, on the backend's worker: the window's thread does not wait for it.
    ASSERT_TRUE(m_pRecorder->WaitForConnection(false, kConnectTimeout));
    const std::uint32_t expected[] = {
        MidiMessage::NoteOn(1, 60, 72).Packed(),  MidiMessage::NoteOff(1, 60).Packed(),
        MidiMessage::NoteOn(1, 64, 100).Packed(), MidiMessage::NoteOff(1, 64).Packed(),
        MidiMessage::NoteOn(1, 67, 90).Packed(),  MidiMessage::NoteOn(1, 60, 72).Packed(),
        MidiMessage::NoteOff(1, 60).Packed(),     MidiMessage::NoteOff(1, 67).Packed()};
    const auto events = m_pRecorder->Events();
    std::vector<std::uint32_t> messages;
    for (const auto& e : events)
        messages.push_back(e.nMsg);
    EXPECT_EQ(messages, std::vector<std::uint32_t>(std::begin(expected), std::end(expected)));
    EXPECT_EQ(m_pBackend->DroppedCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Periods, JackNativePlayback, ::testing::Values(64, 256, 1024),
                         [](const auto& param) { return "Frames" + std::to_string(param.param); });

// Input through our input port: what another program plays arrives in order, on JACK's thread,
// the clock with it and sysex left out.
TEST_F(JackNativeBackend, InputArrivesInOrderWithTheClockAndWithoutSysex) {
    StartServer(CJackServer::kDefaultPeriodFrames);
    if (IsSkipped() || HasFatalFailure())
        return;
    // Told on JACK's process thread, inside its real-time scope: a fixed array and a count that
    // publishes each entry, no lock and no allocation. What comes past the array is counted.
    constexpr std::size_t kCapacity = 16; // messages kept
    struct CRecordingSink final : IMidiInputSink {
        std::array<MidiMessage, kCapacity> received{};
        std::atomic<std::size_t> nReceived{0};
        void OnMidiIn(const MidiMessage& message) override {
            const std::size_t n = nReceived.load(std::memory_order_relaxed);
            if (n < kCapacity)
                received[n] = message;
            nReceived.store(n + 1, std::memory_order_release);
        }
        std::size_t Count() const { return nReceived.load(std::memory_order_acquire); }
    } sink;
    CJackMidiSource source(m_pServer->Name());
    ASSERT_TRUE(source.IsOpen());
    // Listed once the backend has heard of its port.
    int nDevice = -1;
    PumpUiThreadUntil(
        [&] {
            for (int n = 0, nCount = m_pBackend->InputCount(); n < nCount; ++n) {
                std::string name;
                if (m_pBackend->InputName(n, name) && name == source.PortName())
                    nDevice = n;
            }
            return nDevice >= 0;
        },
        kConnectTimeout);
    ASSERT_GE(nDevice, 0) << "the source is not listed as an input device";
    const int nHandle = m_pBackend->OpenInput(nDevice, &sink);
    ASSERT_GE(nHandle, 0);
    ASSERT_TRUE(m_pBackend->StartInput(nHandle));
    ASSERT_TRUE(source.WaitForConnection(true, kConnectTimeout));
    ASSERT_TRUE(source.Play({0x90, 60, 100}));
    ASSERT_TRUE(source.Play({0xF8}));
    ASSERT_TRUE(source.Play({0xF0, 0x7E, 0x01, 0xF7}));
    ASSERT_TRUE(source.Play({0x80, 60, 0}));
    const auto giveUp = Clock::now() + 5s;
    while (sink.Count() < 3 && Clock::now() < giveUp)
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(20ms); // nothing more may come
    m_pBackend->CloseInput(nHandle);
    ASSERT_EQ(sink.Count(), 3u);
    EXPECT_EQ(sink.received[0], MidiMessage::NoteOn(1, 60, 100));
    EXPECT_EQ(sink.received[1], MidiMessage::Status(MidiStatus::kClock));
    EXPECT_EQ(sink.received[2], MidiMessage::NoteOff(1, 60));
}

TEST(JackNativeBackendWithoutServer, NoServerMeansNoBackendAndRtMidiServes) {
    const char* pszBefore = std::getenv("JACK_DEFAULT_SERVER");
    const std::string before = pszBefore ? pszBefore : "";
    const std::string none = "vortiplex-no-server-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", none.c_str(), 1);
    EXPECT_EQ(CJackMidiBackend::Make(), nullptr);
    EXPECT_NE(MakeMidiBackend(), nullptr);
    if (pszBefore)
        setenv("JACK_DEFAULT_SERVER", before.c_str(), 1);
    else
        unsetenv("JACK_DEFAULT_SERVER");
}

// A server that stops running cycles without a word to its clients (here frozen by SIGSTOP) is
// taken for gone once it has been silent for the backend's limit: the program hears of it as of
// a server that quit.
TEST_F(JackNativeBackend, AServerThatFallsSilentIsTakenForGone) {
    StartServer(CJackServer::kDefaultPeriodFrames);
    if (IsSkipped() || HasFatalFailure())
        return;
    struct CLossListener final : IMidiSystemListener {
        std::atomic<int> nLost{0};
        void OnMidiSystemLost() override { nLost.fetch_add(1); }
    } listener;
    SetMidiSystemListener(&listener);
    m_pServer->Freeze();
    const auto giveUp = Clock::now() + CJackMidiBackend::kSilentServerLimit + 5s;
    while (listener.nLost.load() == 0 && Clock::now() < giveUp)
        std::this_thread::sleep_for(10ms);
    RemoveMidiSystemListener(&listener);
    const bool bConnected = m_pBackend->IsConnected();
    // Before any client closes, which would wait for the frozen server.
    m_pServer->Thaw();
    ASSERT_EQ(listener.nLost.load(), 1) << "no word of the silent server, or more than one";
    EXPECT_FALSE(bConnected);
}

// A server that stops answering without ending (frozen) before the backend takes it for gone:
// the lists stay as last read, nothing waits for it, a device asked for is neither open nor
// refused until the server answers again, and then opens; a device closed meanwhile is
// disconnected then.
TEST_F(JackNativeBackend, AFrozenServerHoldsNoCallAndTheDeviceOpensOnceItAnswers) {
    StartServer(CJackServer::kDefaultPeriodFrames);
    if (IsSkipped() || HasFatalFailure())
        return;
    struct COutcome final : IDeviceOpenListener {
        std::atomic<int> nTold{0};
        std::atomic<int> nResult{1};
        void OnDeviceOpenDone(int nOpenResult) override {
            nResult = nOpenResult;
            nTold.fetch_add(1);
        }
    } outcome;
    const int nDevice = FindOutput(m_pRecorder->PortName());
    ASSERT_GE(nDevice, 0);
    const int nDevices = m_pBackend->OutputCount();
    // Well past what a running server takes to answer.
    constexpr auto kAnswered = 500ms;

    m_pServer->Freeze();
    EXPECT_EQ(m_pBackend->OutputCount(), nDevices) << "the lists were not kept";
    std::string name;
    EXPECT_TRUE(m_pBackend->OutputName(nDevice, name));
    EXPECT_EQ(name, m_pRecorder->PortName());
    const int nHandle = m_pBackend->RequestOutput(nDevice, outcome);
    EXPECT_GE(nHandle, 0);
    std::this_thread::sleep_for(kAnswered);
    EXPECT_EQ(outcome.nTold.load(), 0) << "told of a device the server has not connected";
    m_pServer->Thaw();
    EXPECT_TRUE(m_pRecorder->WaitForConnection(true, kConnectTimeout));
    EXPECT_TRUE(PumpUiThreadUntil([&] { return outcome.nTold.load() > 0; }, kConnectTimeout));
    EXPECT_EQ(outcome.nTold.load(), 1);
    EXPECT_EQ(outcome.nResult.load(), 0);

    m_pServer->Freeze();
    m_pBackend->CloseOutput(nHandle);
    m_pServer->Thaw();
    EXPECT_TRUE(m_pRecorder->WaitForConnection(false, kConnectTimeout))
        << "the device closed while the server was frozen is still connected";
    EXPECT_TRUE(m_pBackend->IsConnected());
}

// A server gone while the MIDI settings dialog is open, which looks at the lists each time it
// hears they are known (as each failed open tells it): the program looks for a server at a pace,
// not as fast as the opens fail, and finds the one that comes back under the same name.
TEST_F(JackNativeBackend, AGoneServerIsLookedForAtAPaceAndFoundWhenItComesBack) {
    StartServer(CJackServer::kDefaultPeriodFrames);
    if (IsSkipped() || HasFatalFailure())
        return;
    struct CListsListener final : IMidiSystemListener {
        std::atomic<int> nTold{0};
        void OnMidiSystemLost() override { nTold.fetch_add(1); }
        void OnMidiDevicesChanged() override { nTold.fetch_add(1); }
    } listener;
    SetMidiSystemListener(&listener);
    int nSeen = 0;
    // As the open dialog does: the lists looked at again each time the program is told of them.
    const auto lookWhenTold = [&] {
        if (listener.nTold.load() != nSeen) {
            nSeen = listener.nTold.load();
            m_pBackend->OutputCount();
        }
        return false;
    };
    m_pServer->StopWith(SIGKILL);
    const auto giveUp = Clock::now() + kConnectTimeout;
    while (m_pBackend->IsConnected() && Clock::now() < giveUp)
        std::this_thread::sleep_for(1ms);
    // Before any new client fails to open (see JackServerStops).
    m_pRecorder.reset();
    constexpr auto kServerAway = 3s;
    PumpUiThreadUntil(lookWhenTold, kServerAway);
    const int nToldWhileAway = nSeen;
    // The loss, then a look a pause: every failed open before the pacing was told, dozens.
    constexpr int kLooksAllowed =
        2 + static_cast<int>(kServerAway / CJackMidiBackend::kReconnectPause);
    EXPECT_LE(nToldWhileAway, kLooksAllowed) << "the program looks for the server without a pause";
    EXPECT_GE(nToldWhileAway, 2) << "the lists were not told known, empty";

    ASSERT_TRUE(m_pServer->Restart()) << m_pServer->Why();
    m_pRecorder = std::make_unique<CJackMidiRecorder>(m_pServer->Name());
    ASSERT_TRUE(m_pRecorder->IsOpen());
    EXPECT_TRUE(PumpUiThreadUntil(
        [&] {
            lookWhenTold();
            return FindOutput(m_pRecorder->PortName()) >= 0;
        },
        kConnectTimeout))
        << "the recorder of the server that came back was never listed";
    RemoveMidiSystemListener(&listener);
}

class JackServerStops : public JackNativeBackend, public ::testing::WithParamInterface<int> {};

// The notes of a loop the recorder holds, checked against the loop's grid and the notes' lengths
// in steps: each note at a step's exact frame, the run's origin (the frame it was taken up at, a
// step before its first note) a cycle's first frame, as an engine in JACK's cycle lays them; and
// none left sounding whose note-off was due before nHeardUntil, the end of the last cycle the
// recorder ran when the events were read (a later one was cut: the server went, or the events
// were read before it came).
struct LoopNotes {
    long nNoteOns = 0;
    std::vector<std::string> faults;
};
LoopNotes CheckLoopNotes(const std::vector<CJackMidiRecorder::Event>& events,
                         const std::map<int, int>& lengths, std::int64_t nHeardUntil) {
    const CStepGrid fromZero(0, CJackServer::kSampleRate, kTempo);
    LoopNotes checked;
    std::optional<CStepGrid> grid;
    std::map<int, std::int64_t> sounding; // note: the step it began at
    for (const auto& e : events) {
        const int nNote = static_cast<int>((e.nMsg >> 8) & 0x7F);
        const bool bOn = (e.nMsg & 0xF0) == 0x90 && (e.nMsg >> 16) != 0;
        if (!lengths.contains(nNote))
            continue;
        const std::string what = "note " + std::to_string(nNote) + (bOn ? " on" : " off") +
                                 " at frame " + std::to_string(e.nFrame);
        if (!grid) {
            grid.emplace(e.nFrame - fromZero.At(1), CJackServer::kSampleRate, kTempo);
            if (grid->Origin() % CJackServer::kDefaultPeriodFrames != 0)
                checked.faults.push_back("the run's origin, frame " +
                                         std::to_string(grid->Origin()) +
                                         ", is not a cycle's first frame");
        }
        const std::int64_t k = grid->StepNear(e.nFrame);
        if (grid->At(k) != e.nFrame)
            checked.faults.push_back(what + ", off the grid");
        if (bOn) {
            ++checked.nNoteOns;
            sounding[nNote] = k;
        } else if (auto it = sounding.find(nNote); it != sounding.end()) {
            if (k != it->second + lengths.at(nNote))
                checked.faults.push_back(what + ", of step " + std::to_string(it->second));
            sounding.erase(it);
        }
    }
    for (const auto& [nNote, k] : sounding) {
        if (grid->At(k + lengths.at(nNote)) < nHeardUntil)
            checked.faults.push_back("note " + std::to_string(nNote) + " of step " +
                                     std::to_string(k) + " left sounding");
    }
    return checked;
}

// The recorder's events and the end of the last cycle it had run before they were read.
std::pair<std::vector<CJackMidiRecorder::Event>, std::int64_t>
HeardSoFar(const CJackMidiRecorder& recorder) {
    const std::int64_t nHeardUntil = recorder.CycleEnd();
    return {recorder.Events(), nHeardUntil};
}

// Notes sounding at the end of the events (note-ons left unmatched, by note).
std::map<int, int> Sounding(const std::vector<CJackMidiRecorder::Event>& events) {
    std::map<int, int> sounding;
    for (const auto& e : events) {
        const int nNote = static_cast<int>((e.nMsg >> 8) & 0x7F);
        if ((e.nMsg & 0xF0) == 0x90 && (e.nMsg >> 16) != 0)
            ++sounding[nNote];
        else if (((e.nMsg & 0xF0) == 0x80 || (e.nMsg & 0xF0) == 0x90) && sounding[nNote] > 0)
            --sounding[nNote];
    }
    std::erase_if(sounding, [](const auto& entry) { return entry.second == 0; });
    return sounding;
}

// The faults of a check, but for one that follows a cycle the server skipped (it loses or moves
// the MIDI of that cycle): those are reported and waived.
void ExpectNoFaults(const LoopNotes& checked, std::size_t nXruns, const char* pszWhen) {
    if (nXruns == 0) {
        EXPECT_EQ(checked.faults, std::vector<std::string>()) << pszWhen;
    } else if (!checked.faults.empty()) {
        std::printf("%s: %zu faults waived after %zu cycles the server skipped: %s\n", pszWhen,
                    checked.faults.size(), nXruns,
                    ::testing::PrintToString(checked.faults).c_str());
    }
}

// The main window plays a loop to the recorder; the server is stopped under it in mid-pass. The
// program carries on with None and says so, the engine plays on the sequencer's deadline clock,
// and once the server is back the recorder can be chosen again and the engine plays in JACK's
// cycle again.
TEST_P(JackServerStops, TheProgramGoesOnWithNoneAndServesAgainWhenTheServerIsBack) {
    StartServer(CJackServer::kDefaultPeriodFrames);
    if (IsSkipped() || HasFatalFailure())
        return;
    // The sequencer's own clock is the one it falls back on, a real deadline clock.
    ASSERT_EQ(InstalledTimerClock(), nullptr);
    CMessageBoxScript boxes;
    CMainWnd wnd;
    CSequencer& sequencer = wnd.Sequencer();
    ASSERT_TRUE(wnd.SelectMidiOut(FindOutput(m_pRecorder->PortName())));
    ASSERT_TRUE(m_pRecorder->WaitForConnection(true, kConnectTimeout));
    // A short note on every step and a longer one every half bar: one of each sounds whenever the
    // server goes.
    const std::map<int, int> lengths = {{kStepNote, 1}, {kLongNote, kLongNoteSteps}};
    for (int nStep = 0; nStep < kStepsPerBar; ++nStep)
        sequencer.CurrentLoop().PutCell(nStep, kStepNote, MakeCell(1, 100));
    for (int nStep = 0; nStep < kStepsPerBar; nStep += kLongNoteSteps)
        sequencer.CurrentLoop().PutCell(nStep, kLongNote, MakeCell(kLongNoteSteps, 90));
    sequencer.SetTempo(kTempo);
    sequencer.PlayCurrentLoop();
    std::this_thread::sleep_for(kPlayedBeforeTheLoss);

    m_pServer->StopWith(GetParam());
    // libjack cannot close a client of a server that has gone once a new client has failed to
    // open in the same process, which the program's next look at the device lists does: the
    // recorder goes first, as the program's own client is the only one a real run has.
    const auto giveUp = Clock::now() + 5s;
    while (m_pBackend->IsConnected() && Clock::now() < giveUp)
        std::this_thread::sleep_for(1ms);
    const auto [before, nHeardUntil] = HeardSoFar(*m_pRecorder);
    const std::size_t nXruns = m_pRecorder->XrunCount();
    m_pRecorder.reset();
    // What the recorder heard before the loss: the loop on its grid, nothing left sounding that
    // the server's end did not cut.
    const LoopNotes beforeLoss = CheckLoopNotes(before, lengths, nHeardUntil);
    EXPECT_GT(beforeLoss.nNoteOns, 0) << "nothing was heard before the loss";
    ExpectNoFaults(beforeLoss, nXruns, "before the loss");
    ASSERT_TRUE(PumpUiThreadUntil([&] { return sequencer.PlayingLoop() == nullptr; }, 5s))
        << "the program did not hear that the server went";
    EXPECT_EQ(sequencer.OutDevice(), OutputDeviceCount());
    EXPECT_EQ(sequencer.OutDeviceName(), kNoMidiDeviceItem);
    ASSERT_EQ(boxes.AskedBoxes().size(), 1u);
    EXPECT_EQ(boxes.AskedBoxes()[0].text, kMidiOutFailure);
    // The engine plays on the deadline clock: the loop plays on the None port, its position
    // going round, and stops.
    sequencer.PlayCurrentLoop();
    ASSERT_TRUE(WaitForEngine(sequencer.Player()));
    EXPECT_EQ(sequencer.PlayingLoop(), &sequencer.CurrentLoop());
    std::set<int> positions;
    EXPECT_TRUE(PumpUiThreadUntil(
        [&] {
            positions.insert(sequencer.Player().Position());
            return positions.size() >= kPositionsSeen;
        },
        kDeadlineClockTimeout))
        << "positions seen: " << ::testing::PrintToString(positions);
    EXPECT_EQ(sequencer.PlayingLoop(), &sequencer.CurrentLoop());
    sequencer.StopPlaying();
    ASSERT_TRUE(WaitForEngine(sequencer.Player()));
    EXPECT_EQ(sequencer.PlayingLoop(), nullptr);

    ASSERT_TRUE(m_pServer->Restart()) << m_pServer->Why();
    m_pRecorder = std::make_unique<CJackMidiRecorder>(m_pServer->Name());
    ASSERT_TRUE(m_pRecorder->IsOpen());
    // The program's new client opens on the backend's worker, not under a look at the lists
    // (which waits for the server a moment only): a later look finds the recorder.
    int nDevice = -1;
    PumpUiThreadUntil(
        [&] {
            nDevice = FindOutput(m_pRecorder->PortName());
            return nDevice >= 0;
        },
        5s);
    ASSERT_GE(nDevice, 0) << "the recorder is not listed once the server is back";
    ASSERT_TRUE(wnd.SelectMidiOut(nDevice));
    ASSERT_TRUE(m_pRecorder->WaitForConnection(true, kConnectTimeout));
    sequencer.SendOut(MidiMessage::NoteOn(1, 62, 80));
    ASSERT_TRUE(PumpUiThreadUntil([&] { return !m_pRecorder->Events().empty(); }, 5s));
    EXPECT_EQ(m_pRecorder->Events()[0].nMsg, MidiMessage::NoteOn(1, 62, 80).Packed());
    EXPECT_EQ(PortsOf(m_pRecorder->Client(), "Vortiplex").size(), 2u);

    // Back in JACK's cycle: the loop's notes at their exact frames again, its steps laid from a
    // cycle's first frame.
    const std::size_t nXrunsBack = m_pRecorder->XrunCount();
    sequencer.PlayCurrentLoop();
    const auto countStepNotes = [&] {
        const auto events = m_pRecorder->Events();
        return std::count_if(events.begin(), events.end(), [](const auto& e) {
            return e.nMsg == MidiMessage::NoteOn(1, kStepNote, 100).Packed();
        });
    };
    EXPECT_TRUE(PumpUiThreadUntil([&] { return countStepNotes() >= kStepsHeardBack; }, 5s));
    // Read before the stop, whose note-offs go at the frame it is taken, off the grid.
    const auto [played, nPlayedUntil] = HeardSoFar(*m_pRecorder);
    sequencer.StopPlaying();
    // The sign-on note of the restart is the recorder's first event, not the loop's.
    const std::vector<CJackMidiRecorder::Event> loopPlayed(played.begin() + 1, played.end());
    const LoopNotes back = CheckLoopNotes(loopPlayed, lengths, nPlayedUntil);
    EXPECT_GE(back.nNoteOns, kStepsHeardBack);
    ExpectNoFaults(back, m_pRecorder->XrunCount() - nXrunsBack, "back in JACK's cycle");
    // And the stop left nothing of it sounding.
    EXPECT_TRUE(PumpUiThreadUntil(
        [&] {
            const auto events = m_pRecorder->Events();
            return Sounding({events.begin() + 1, events.end()}).empty();
        },
        5s));
}

INSTANTIATE_TEST_SUITE_P(Signals, JackServerStops, ::testing::Values(SIGTERM, SIGKILL),
                         [](const auto& param) {
                             return std::string(param.param == SIGKILL ? "Sigkill" : "Sigterm");
                         });

} // namespace
