// Output timing through JACK: a loop with a note on every step plays through the native JACK
// backend to a recording client, and a reference client of the suite schedules the same notes
// to the frame in its own process callback to a second recorder, at the same time on the same
// private server (dummy driver, 48 kHz). For each tempo and period, every onset at the receiver
// is put on the step of its client's grid that it belongs to, and for each client:
//   - off its grid: how many onsets lie off their step's exact frame, and how far each lies from it
//     (whole frames: p50, p99, max). The engine lays step k at floor(k x frames per step) from the
//     run's origin, the reference at round(k x frames per step) from its first note; 0 is every
//     onset exact.
//   - IOI error: each interval between two neighbouring steps' onsets against the exact step
//     (frames: p50, p99, max). Where the step is not a whole number of frames (130 BPM: 2769.23)
//     an interval of whole frames is off by the fraction even when both onsets are exact.
//   - drift: how far the onsets at the end of the run lie from the exact tempo kept from the
//     first, beside how far those at its start lie (the median of each end's kDriftWindow
//     onsets, so that a note a skipped cycle moved does not count), in the receiver's frames
//     (JACK's frame clock) and in system time (JACK's time of those frames). The two differ by
//     how far the driver's sample clock strays from the system clock.
//   - missing: steps between the first and last onset with no onset (a cycle the server skipped
//     loses the MIDI in it). The cycles the server skipped (xruns) are counted by the recorders.
//
//     jack_timing [--seconds N | --minutes N] [--tempo BPM]... [--period FRAMES]...
//                 [--load off|on|both]
//     jack_timing N                          N seconds a run
//
// By default 20 s a run at 480, 130 and 120 BPM and periods of 64, 256 and 1024 frames, without
// load; --load on runs them beside two busy processes (bench/BusyLoad.h), --load both each way.
// A long run, for the drift over time: jack_timing --minutes 10 --tempo 130 --period 256
#include "bench/BusyLoad.h"
#include "core/Loop.h"
#include "core/LoopPlayer.h"
#include "e2e/JackBackend.h"
#include "e2e/JackDevices.h"
#include "e2e/JackMidiClient.h"
#include "e2e/JackMidiRecorder.h"
#include "e2e/JackServer.h"
#include "e2e/StepGrid.h"
#include "midi/DeviceNames.h"
#include "midi/MidiOut.h"
#include "platform/system/JackMidiBackend.h"
#include "support/EngineCatchUp.h"

#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr double kSampleRate = CJackServer::kSampleRate;
constexpr double kSecondsPerMinute = 60;
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kNote = 60;
constexpr std::uint8_t kVelocity = 100;
constexpr auto kConnectTimeout = 5s;
constexpr double kMsPerSecond = 1000;
constexpr double kUsPerSecond = 1000000;
constexpr double kUsPerMs = 1000;
constexpr long kDefaultSeconds = 20;
constexpr long kSecondsPerMinuteWhole = 60;
const std::vector<int> kDefaultTempos = {480, 130, 120};
const std::vector<int> kDefaultPeriods = {64, 256, 1024};
// Events a recorder keeps: ours has a note-on and a note-off a step, the reference a note-on;
// the margin is for the steps of the start and the stop.
constexpr std::size_t kEventsPerStep = 2;
constexpr std::size_t kEventMargin = 1024;
// Onsets at each end of a run whose median deviation from the exact tempo gives the drift; a
// quarter of them in a run too short for two windows.
constexpr std::size_t kDriftWindow = 32;
constexpr std::size_t kWindowsInAShortRun = 4;

double FramesPerStep(int nTempo) {
    return kSampleRate * kSecondsPerMinute / (nTempo * kStepsPerBeat);
}

// Writes a note-on at frame f0 + round(k x step) for k = 0, 1, ... in its own process callback:
// what a client that schedules to the frame gets.
class CReferenceClient {
public:
    CReferenceClient(const std::string& serverName, int nTempo)
        : m_dFramesPerStep(FramesPerStep(nTempo)),
          m_client(serverName, "vxref", "out", JackPortIsOutput, Process, this) {}

    bool IsOpen() const { return m_client.IsOpen(); }
    std::string PortName() const { return m_client.PortName(); }
    jack_client_t* Client() const { return m_client.Client(); }
    void Start() { m_bRunning.store(true); }
    void Stop() { m_bRunning.store(false); }
    // The frame of its note k after the first.
    static std::int64_t NoteOffset(std::int64_t k, double dFramesPerStep) {
        return std::llround(static_cast<double>(k) * dFramesPerStep);
    }

private:
    static int Process(jack_nframes_t nFrames, void* pArg) {
        auto* self = static_cast<CReferenceClient*>(pArg);
        void* pBuffer = jack_port_get_buffer(self->m_client.Port(), nFrames);
        jack_midi_clear_buffer(pBuffer);
        if (!self->m_bRunning.load())
            return 0;
        const jack_nframes_t nCycle = jack_last_frame_time(self->m_client.Client());
        if (self->m_nNotes == 0)
            self->m_nFirst = nCycle;
        for (;;) {
            const auto nFrame =
                self->m_nFirst +
                static_cast<jack_nframes_t>(NoteOffset(self->m_nNotes, self->m_dFramesPerStep));
            if (nFrame >= nCycle + nFrames)
                break;
            const std::uint8_t bytes[] = {kNoteOn, kNote, kVelocity};
            jack_midi_event_write(pBuffer, nFrame - nCycle, bytes, sizeof bytes);
            ++self->m_nNotes;
        }
        return 0;
    }

    const double m_dFramesPerStep;
    std::atomic<bool> m_bRunning{false};
    jack_nframes_t m_nFirst = 0; // process thread only
    long long m_nNotes = 0;      // process thread only
    CJackMidiClient m_client;    // last: its callback uses the members above
};

struct Spread {
    double p50 = 0, p99 = 0, max = 0;
};

Spread SpreadOf(std::vector<double> values) {
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) {
        return values[std::min(values.size() - 1,
                               static_cast<std::size_t>(q * static_cast<double>(values.size())))];
    };
    return {at(0.50), at(0.99), values.back()};
}

struct Figures {
    std::size_t nNotes = 0;
    std::int64_t nMissing = 0;
    std::size_t nOffGrid = 0; // onsets not at their step's exact frame
    Spread offGrid;           // |onset - its step's exact frame|, whole frames
    Spread ioi;               // |interval - exact step|, frames
    double dDriftFrames = 0;  // the end's deviation from the exact tempo less the start's, frames
    double dClockDriftMs = 0; // the same in system time
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median of the first and of the last values of a run; their difference is its drift.
double Drift(const std::vector<double>& deviations) {
    const std::size_t nWindow =
        std::max<std::size_t>(1, std::min(kDriftWindow, deviations.size() / kWindowsInAShortRun));
    const auto start = deviations.begin();
    const auto end = deviations.end();
    return Median({end - static_cast<std::ptrdiff_t>(nWindow), end}) -
           Median({start, start + static_cast<std::ptrdiff_t>(nWindow)});
}

// A client's grid: the frame of its step k after the step of its first onset, from that onset.
using GridOffset = std::function<std::int64_t(std::int64_t)>;

Figures Measure(const std::vector<CJackMidiRecorder::Event>& events, int nTempo,
                const GridOffset& offsetOf) {
    std::vector<std::int64_t> onsets;
    std::vector<std::int64_t> onsetsUs;
    for (const auto& e : events) {
        if ((e.nMsg & 0xF0) == kNoteOn && ((e.nMsg >> 16) & 0xFF) != 0) {
            onsets.push_back(e.nFrame);
            onsetsUs.push_back(e.nMicroseconds);
        }
    }
    Figures f;
    f.nNotes = onsets.size();
    if (onsets.size() < 2)
        return f;
    const double dStep = FramesPerStep(nTempo);
    const std::int64_t nFirst = onsets.front();
    const double dStepUs = dStep / kSampleRate * kUsPerSecond;
    std::vector<double> offGrid, ioi, deviations, deviationsUs;
    std::int64_t kLast = 0;
    for (std::size_t i = 0; i < onsets.size(); ++i) {
        const std::int64_t k = std::llround(static_cast<double>(onsets[i] - nFirst) / dStep);
        const std::int64_t nOff = std::llabs(onsets[i] - nFirst - offsetOf(k));
        offGrid.push_back(static_cast<double>(nOff));
        f.nOffGrid += nOff != 0 ? 1 : 0;
        if (i > 0 && k == kLast + 1)
            ioi.push_back(std::abs(static_cast<double>(onsets[i] - onsets[i - 1]) - dStep));
        const auto dExactSteps = static_cast<double>(k);
        deviations.push_back(static_cast<double>(onsets[i] - nFirst) - dStep * dExactSteps);
        deviationsUs.push_back(static_cast<double>(onsetsUs[i] - onsetsUs.front()) -
                               dStepUs * dExactSteps);
        kLast = k;
    }
    f.nMissing = kLast + 1 - static_cast<std::int64_t>(onsets.size());
    f.offGrid = SpreadOf(offGrid);
    f.ioi = SpreadOf(ioi);
    f.dDriftFrames = Drift(deviations);
    f.dClockDriftMs = Drift(deviationsUs) / kUsPerMs;
    return f;
}

void Print(const char* pszWho, const Figures& f) {
    std::printf(
        "    %-10s notes %6zu  missing %3lld   off its grid %3zu: p50 %2.0f p99 %2.0f max %3.0f"
        "   IOI error p50 %5.2f p99 %5.2f max %6.2f frames   drift %+6.2f frames "
        "(%+.3f ms), %+8.3f ms in system time\n",
        pszWho, f.nNotes, static_cast<long long>(f.nMissing), f.nOffGrid, f.offGrid.p50,
        f.offGrid.p99, f.offGrid.max, f.ioi.p50, f.ioi.p99, f.ioi.max, f.dDriftFrames,
        f.dDriftFrames / kSampleRate * kMsPerSecond, f.dClockDriftMs);
}

struct Options {
    std::chrono::seconds duration{kDefaultSeconds};
    std::vector<int> tempos;
    std::vector<int> periods;
    std::vector<bool> loads{false};
};

bool Run(int nPeriod, int nTempo, std::chrono::seconds duration, bool bLoaded) {
    std::optional<CBusyLoad> load;
    if (bLoaded)
        load.emplace();
    CJackServer server(nPeriod);
    if (!server.IsRunning()) {
        std::fprintf(stderr, "JACK server: %s\n", server.Why().c_str());
        return false;
    }
    const auto nSteps = static_cast<std::size_t>(static_cast<double>(duration.count()) * nTempo *
                                                 kStepsPerBeat / kSecondsPerMinute);
    const std::size_t nCapacity = nSteps * kEventsPerStep + kEventMargin;
    CJackMidiRecorder ours(server.Name(), nCapacity);
    CJackMidiRecorder reference(server.Name(), nCapacity);
    CReferenceClient referenceClient(server.Name(), nTempo);
    auto pBackend = OpenAnsweredJackBackend();
    if (!ours.IsOpen() || !reference.IsOpen() || !referenceClient.IsOpen() ||
        !pBackend->IsConnected()) {
        std::fprintf(stderr, "JACK clients could not be opened\n");
        return false;
    }
    SetMidiBackend(pBackend);
    jack_connect(referenceClient.Client(), referenceClient.PortName().c_str(),
                 reference.PortName().c_str());
    std::size_t nLate = 0, nDropped = 0, nXrunsBefore = 0, nXruns = 0;
    {
        CMidiOut out(FindOutput(ours.PortName()));
        if (!ours.WaitForConnection(true, kConnectTimeout) ||
            !reference.WaitForConnection(true, kConnectTimeout)) {
            std::fprintf(stderr, "the recorders were not connected\n");
            return false;
        }
        CLoop loop;
        for (int nStep = 0; nStep < loop.StepCount(); ++nStep)
            loop.PutCell(nStep, kNote, MakeCell(1, kVelocity));
        // On the port's clock: the steps run in JACK's cycles, each at its frame.
        CLoopPlayer player(out.Clock());
        player.SetOutput(&out);
        WaitForEngine(player);
        nXrunsBefore = ours.XrunCount();
        referenceClient.Start();
        player.Play(loop, nTempo);
        std::this_thread::sleep_for(duration);
        player.Stop();
        WaitForEngine(player);
        referenceClient.Stop();
        nXruns = ours.XrunCount() - nXrunsBefore;
        nLate = pBackend->LateCount();
        nDropped = pBackend->DroppedCount();
    }
    SetMidiBackend(nullptr);
    std::printf("  %4d BPM, period %4d frames (%.2f ms), step %.2f frames, %lld s, %s\n", nTempo,
                nPeriod, nPeriod / kSampleRate * kMsPerSecond, FramesPerStep(nTempo),
                static_cast<long long>(duration.count()),
                load ? (std::to_string(load->Count()) + " busy processes").c_str() : "no load");
    const CStepGrid grid(0, CJackServer::kSampleRate, nTempo);
    // The engine's first onset is its grid's step 1.
    Print("Vortiplex", Measure(ours.Events(), nTempo,
                               [&](std::int64_t k) { return grid.At(k + 1) - grid.At(1); }));
    const double dStep = FramesPerStep(nTempo);
    Print("reference", Measure(reference.Events(), nTempo, [&](std::int64_t k) {
              return CReferenceClient::NoteOffset(k, dStep);
          }));
    std::printf("    cycles the server skipped %zu; late %zu, dropped %zu\n", nXruns, nLate,
                nDropped);
    std::fflush(stdout);
    return true;
}

bool Usage() {
    std::fprintf(stderr, "usage: jack_timing [--seconds N | --minutes N] [--tempo BPM]... "
                         "[--period FRAMES]... [--load off|on|both]\n");
    return false;
}

// Reads the options; false (having said how they go) for one it does not know.
bool ReadOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const char* pszArg = argv[i];
        const char* pszValue = i + 1 < argc ? argv[i + 1] : nullptr;
        const auto number = [&] { return std::strtol(pszValue, nullptr, 10); };
        if (std::strcmp(pszArg, "--seconds") == 0 && pszValue) {
            options.duration = std::chrono::seconds(number());
            ++i;
        } else if (std::strcmp(pszArg, "--minutes") == 0 && pszValue) {
            options.duration = std::chrono::seconds(number() * kSecondsPerMinuteWhole);
            ++i;
        } else if (std::strcmp(pszArg, "--tempo") == 0 && pszValue) {
            options.tempos.push_back(CLoopPlayer::ClampTempo(static_cast<int>(number())));
            ++i;
        } else if (std::strcmp(pszArg, "--period") == 0 && pszValue) {
            options.periods.push_back(static_cast<int>(number()));
            ++i;
        } else if (std::strcmp(pszArg, "--load") == 0 && pszValue &&
                   !CBusyLoad::Runs(pszValue).empty()) {
            options.loads = CBusyLoad::Runs(pszValue);
            ++i;
        } else if (i == 1 && argc == 2 && std::strtol(pszArg, nullptr, 10) > 0) {
            options.duration = std::chrono::seconds(std::strtol(pszArg, nullptr, 10));
        } else {
            return Usage();
        }
    }
    if (options.duration.count() <= 0)
        return Usage();
    if (options.tempos.empty())
        options.tempos = kDefaultTempos;
    if (options.periods.empty())
        options.periods = kDefaultPeriods;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ReadOptions(argc, argv, options))
        return 2;
    std::printf("onsets at the receiver against the exact steps, %lld s a run\n",
                static_cast<long long>(options.duration.count()));
    for (int nTempo : options.tempos) {
        for (int nPeriod : options.periods) {
            for (bool bLoaded : options.loads) {
                if (!Run(nPeriod, nTempo, options.duration, bLoaded))
                    return 1;
            }
        }
    }
    return 0;
}
