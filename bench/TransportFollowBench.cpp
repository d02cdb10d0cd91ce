// Following JACK's transport: the program's sequencer follows the transport of a private server
// (dummy driver, 48 kHz) whose timebase master, a client of the suite's own, keeps 150 beats a
// minute (a step every 2,400 frames); a probe sees in which cycle the transport begins to roll and
// from where. Beside the program, in the same run, a bare reference client plays a note where the
// transport's frame first reaches a step. Trial after trial the transport is located (at a step
// or between two, seeded) and started, then stopped: the frame of each one's first note at the
// receiver against the frame the transport's own reaches that step (for a start at a step, the
// frame it began to roll: goal the same frame).
//
//     transport_follow [--trials N] [--load off|on|both]        (default 40 trials, no load)
#include "bench/BenchOptions.h"
#include "bench/BusyLoad.h"
#include "bench/Spread.h"
#include "core/Loop.h"
#include "e2e/JackBackend.h"
#include "e2e/JackDevices.h"
#include "e2e/JackMidiClient.h"
#include "e2e/JackMidiRecorder.h"
#include "e2e/JackServer.h"
#include "e2e/JackTransportClient.h"
#include "e2e/JackTransportProbe.h"
#include "midi/DeviceNames.h"
#include "platform/system/JackMidiBackend.h"
#include "platform/system/UiThreadWake.h"
#include "support/system/PumpUiThread.h"
#include "support/system/VirtualMidiBackend.h"
#include "ui/MainWnd.h"
#include "ui/SequencerApp.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/transport.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double kSampleRate = CJackServer::kSampleRate;
constexpr double kMasterTempo = 150;
constexpr std::int64_t kFramesPerStep = 2400; // at 150 beats a minute, 48 kHz
constexpr std::int64_t kPositions = 4 * 32;   // steps: four bars to locate in
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kNote = 60;
constexpr std::uint8_t kVelocity = 100;
constexpr auto kConnectTimeout = 5s;
constexpr auto kTrialTimeout = 3s;
constexpr int kDefaultTrials = 40;
constexpr auto kBetweenTrials = 20ms;
constexpr double kMsPerSecond = 1000;

// Where the transport's frame first reaches a step, at or after a frame of it.
std::int64_t StepAtOrAfter(std::int64_t nTransportFrame) {
    return (nTransportFrame + kFramesPerStep - 1) / kFramesPerStep * kFramesPerStep;
}

// A bare client that follows the transport as closely as JACK lets one: each time it rolls, a note
// at the frame where its frame first reaches a step.
class CReferenceFollower {
public:
    explicit CReferenceFollower(const std::string& serverName)
        : m_client(serverName, "vxtfollow", "out", JackPortIsOutput, Process, this) {}

    bool IsOpen() const { return m_client.IsOpen(); }
    bool Connect(const std::string& target) const {
        return jack_connect(m_client.Client(), m_client.PortName().c_str(), target.c_str()) == 0;
    }

private:
    static int Process(jack_nframes_t nFrames, void* pArg) {
        auto* self = static_cast<CReferenceFollower*>(pArg);
        void* pOut = jack_port_get_buffer(self->m_client.Port(), nFrames);
        jack_midi_clear_buffer(pOut);
        jack_position_t position;
        if (jack_transport_query(self->m_client.Client(), &position) != JackTransportRolling) {
            self->m_bPlayed = false;
            return 0;
        }
        const std::int64_t nFrame = position.frame;
        const std::int64_t nOffset = StepAtOrAfter(nFrame) - nFrame;
        if (!self->m_bPlayed && nOffset < nFrames) {
            const std::uint8_t note[] = {kNoteOn, kNote, kVelocity};
            jack_midi_event_write(pOut, static_cast<jack_nframes_t>(nOffset), note, sizeof note);
            self->m_bPlayed = true;
        }
        return 0;
    }

    bool m_bPlayed = false; // process thread only: this roll's note
    // Last: its callback runs from activation and uses the members above.
    CJackMidiClient m_client;
};

std::size_t NoteOns(const CJackMidiRecorder& recorder) {
    std::size_t n = 0;
    for (const auto& e : recorder.Events())
        n += (e.nMsg & 0xF0) == kNoteOn && ((e.nMsg >> 16) & 0x7F) != 0;
    return n;
}
// The frame of the first note-on after the first nBefore.
std::optional<std::int64_t> NoteOnAfter(const CJackMidiRecorder& recorder, std::size_t nBefore) {
    std::size_t n = 0;
    for (const auto& e : recorder.Events()) {
        if ((e.nMsg & 0xF0) != kNoteOn || ((e.nMsg >> 16) & 0x7F) == 0)
            continue;
        if (n++ == nBefore)
            return std::llround(e.dSeconds * kSampleRate);
    }
    return std::nullopt;
}

template <class Condition> bool WaitUntil(Condition bDone) {
    return PumpUiThreadUntil(bDone, kTrialTimeout);
}

struct Errors {
    std::vector<double> atStep, between; // |frames| off where the transport reaches the step
    std::size_t nLost = 0;
};

bool Run(int nPeriod, int nTrials, const CBusyLoad* pLoad) {
    CJackServer server(nPeriod);
    if (!server.IsRunning()) {
        std::fprintf(stderr, "JACK server: %s\n", server.Why().c_str());
        return false;
    }
    CJackMidiRecorder ours(server.Name());
    CJackMidiRecorder reference(server.Name());
    CJackTransportClient master(server.Name());
    CJackTransportProbe probe(server.Name());
    CReferenceFollower follower(server.Name());
    auto pBackend = OpenAnsweredJackBackend();
    if (!ours.IsOpen() || !reference.IsOpen() || !master.IsOpen() || !probe.IsOpen() ||
        !follower.IsOpen() || !pBackend->IsConnected() || !master.BecomeMaster(kMasterTempo) ||
        !follower.Connect(reference.PortName())) {
        std::fprintf(stderr, "JACK clients could not be opened\n");
        return false;
    }
    SetMidiBackend(pBackend);
    Errors oursErrors, refErrors;
    {
        CMainWnd wnd;
        CSequencer& sequencer = wnd.Sequencer();
        CLoop& loop = sequencer.CurrentLoop();
        for (int s = 0; s < kStepsPerBar; ++s)
            loop.PutCell(s, kNote, MakeCell(1, kVelocity));
        const int nOut = FindOutput(ours.PortName());
        if (nOut < 0 || !wnd.SelectMidiOut(nOut) ||
            !ours.WaitForConnection(true, kConnectTimeout) ||
            !reference.WaitForConnection(true, kConnectTimeout)) {
            std::fprintf(stderr, "the recorders were not connected\n");
            return false;
        }
        sequencer.SetJackTransport(TransportMode::Follow);
        std::mt19937 random(static_cast<std::uint32_t>(nPeriod));
        std::uniform_int_distribution<std::int64_t> frames(0, kPositions * kFramesPerStep - 1);
        for (int t = 0; t < nTrials; ++t) {
            // Every other trial at a step, the others anywhere.
            std::int64_t nFrom = frames(random);
            const bool bAtStep = t % 2 == 0;
            if (bAtStep)
                nFrom = nFrom / kFramesPerStep * kFramesPerStep;
            master.Locate(static_cast<jack_nframes_t>(nFrom));
            jack_position_t position;
            WaitUntil([&] {
                return master.Query(position) == JackTransportStopped &&
                       static_cast<std::int64_t>(position.frame) == nFrom;
            });
            const std::size_t nOurs = NoteOns(ours);
            const std::size_t nRef = NoteOns(reference);
            const std::size_t nMarks = probe.Marks().size();
            master.Start();
            const bool bCame =
                WaitUntil([&] { return NoteOns(ours) > nOurs && NoteOns(reference) > nRef; });
            master.Stop();
            WaitUntil([&] {
                return master.Query(position) != JackTransportRolling &&
                       sequencer.PlayingLoop() == nullptr;
            });
            std::this_thread::sleep_for(kBetweenTrials);
            std::optional<CJackTransportProbe::Mark> mark;
            const auto marks = probe.Marks();
            for (std::size_t i = nMarks; i < marks.size() && !mark; ++i)
                if (marks[i].bRolling)
                    mark = marks[i];
            if (!bCame || !mark) {
                ++oursErrors.nLost;
                continue;
            }
            const std::int64_t nExpected =
                mark->nCycleFrame + StepAtOrAfter(mark->nTransportFrame) - mark->nTransportFrame;
            const auto record = [&](Errors& errors, std::optional<std::int64_t> nFrame) {
                if (!nFrame) {
                    ++errors.nLost;
                    return;
                }
                (bAtStep ? errors.atStep : errors.between)
                    .push_back(std::abs(static_cast<double>(*nFrame - nExpected)));
            };
            record(oursErrors, NoteOnAfter(ours, nOurs));
            record(refErrors, NoteOnAfter(reference, nRef));
        }
    }
    SetMidiBackend(std::make_shared<CVirtualMidiBackend>());
    std::printf("  period %4d frames (%.2f ms), %d trials; %s\n", nPeriod,
                nPeriod / kSampleRate * kMsPerSecond, nTrials, CBusyLoad::Describe(pLoad).c_str());
    std::printf("    started at a step: the first step against the frame the transport rolled "
                "(goal 0)\n");
    PrintSpread("Vortiplex", SpreadOf(oursErrors.atStep), "frames");
    PrintSpread("reference client", SpreadOf(refErrors.atStep), "frames");
    std::printf("    started between steps: the first step against the frame the transport "
                "reached it\n");
    PrintSpread("Vortiplex", SpreadOf(oursErrors.between), "frames");
    PrintSpread("reference client", SpreadOf(refErrors.between), "frames");
    std::printf("    trials lost: Vortiplex %zu, reference %zu; cycles the server skipped %zu\n",
                oursErrors.nLost, refErrors.nLost, probe.XrunCount());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    BenchOptions options;
    options.nTrials = kDefaultTrials;
    if (!ParseBenchOptions(argc, argv, options, false, true)) {
        std::fprintf(stderr, "usage: transport_follow [--trials N] [--load off|on|both]\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureQtApplication();
    std::printf("the first step after JACK's transport starts, following it at %.0f BPM\n",
                kMasterTempo);
    for (bool bLoaded : options.loads) {
        std::optional<CBusyLoad> load;
        if (bLoaded)
            load.emplace();
        for (int nPeriod : {64, 256, 1024})
            if (!Run(nPeriod, options.nTrials, load ? &*load : nullptr))
                return 1;
    }
    return 0;
}
