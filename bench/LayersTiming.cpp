// Layers through JACK: the main loop and 16 layers of 4 bars, each with a note in every cell, play
// through the native JACK backend to a meter client on a private server (dummy driver, 48 kHz),
// beside one loop of the same kind in the same run. For each:
//   - onsets: how far each note-on at the meter lies from its step's exact frame (whole frames:
//     p50, p99, max; the engine lays step k at floor(k x frames per step) from the run's origin),
//     and the note-ons that never came (a note is one a cell a step: 128 x loops);
//   - the engine's share of the JACK cycle: the time its slice takes in each cycle against the
//     cycle's period (mean over the run, and the cycles' p99 and max), read around the engine's
//     slice by a clock that stands between it and the backend;
//   - what the backend could not send (its cycle's buffer or JACK's port buffer full) and the
//     cycles the server skipped.
// The 17 loops share 16 channels: the main loop and the last layer are both on channel 1, on the
// same keys, so every step of theirs ends the other's note before it strikes its own.
//
//     layers_timing [--seconds N] [--period FRAMES]... [--tempo BPM] [--length STEPS]
//
// By default 20 s a run at 480 BPM, period 64, notes 2 steps long (so that each step strikes
// every key of every loop again, its note-on ending what sounds: see the note on --length 1 in
// the README).
#include "bench/Spread.h"
#include "core/Loop.h"
#include "core/LoopPlayer.h"
#include "e2e/JackBackend.h"
#include "e2e/JackDevices.h"
#include "e2e/JackMidiClient.h"
#include "e2e/JackServer.h"
#include "e2e/StepGrid.h"
#include "midi/DeviceNames.h"
#include "midi/MidiOut.h"
#include "platform/system/JackMidiBackend.h"
#include "support/EngineCatchUp.h"

#include <jack/midiport.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kLoops = 1 + CLoopPlayer::kMaxLayers;
constexpr int kBars = 4;
constexpr int kVelocity = 100;
constexpr auto kConnectTimeout = 5s;
constexpr long kDefaultSeconds = 20;
constexpr int kDefaultTempo = 480;
constexpr int kDefaultPeriod = 64;
constexpr int kDefaultLength = 2;
constexpr double kNsPerSecond = 1e9;
constexpr double kPercent = 100;
constexpr std::uint8_t kNoteOnKind = 0x90;
constexpr std::uint8_t kKindMask = 0xF0;

// Note-ons at the meter, each put on the step its frame is nearest, against that step's exact
// frame on the grid whose step 1 is the first onset heard. Counts only, in JACK's process thread.
class COnsetMeter {
public:
    static constexpr std::size_t kOffBuckets = 1024; // frames; the last holds any further

    COnsetMeter(const std::string& serverName, int nTempo)
        : m_grid(0, CJackServer::kSampleRate, nTempo),
          m_client(serverName, "vxmeter", "in", JackPortIsInput, Process, this) {}

    bool IsOpen() const { return m_client.IsOpen(); }
    std::string PortName() const { return m_client.PortName(); }
    bool WaitForConnection() const { return m_client.WaitForConnection(true, kConnectTimeout); }
    std::size_t Xruns() const { return m_client.XrunCount(); }
    // From now on, a new run.
    void Reset() {
        m_bReset.store(true, std::memory_order_release);
        while (m_bReset.load(std::memory_order_acquire))
            std::this_thread::sleep_for(1ms);
    }

    struct Figures {
        std::uint64_t nOnsets = 0;
        std::int64_t nSteps = 0; // from the first onset's step to the last's
        Spread off;              // frames from the exact step
    };
    Figures Read() const {
        Figures figures;
        figures.nOnsets = m_nOnsets.load(std::memory_order_acquire);
        figures.nSteps = m_nLastStep.load(std::memory_order_acquire) + 1;
        // The spread of the histogram, as SpreadOf would give it of the values themselves.
        std::vector<double> values;
        for (std::size_t i = 0; i < kOffBuckets; ++i) {
            const std::uint64_t n = m_anOff[i].load(std::memory_order_relaxed);
            values.insert(values.end(), static_cast<std::size_t>(std::min<std::uint64_t>(n, kKept)),
                          static_cast<double>(i));
        }
        figures.off = SpreadOf(std::move(values));
        figures.off.nCount = static_cast<std::size_t>(figures.nOnsets);
        return figures;
    }

private:
    // Values kept of each bucket for the spread: more than any run gives in all but bucket 0,
    // whose share then stands for the rest.
    static constexpr std::uint64_t kKept = 1u << 22;

    static int Process(jack_nframes_t nFrames, void* pArg) {
        auto* self = static_cast<COnsetMeter*>(pArg);
        if (self->m_bReset.load(std::memory_order_acquire)) {
            self->m_nFirst = -1;
            self->m_nOnsets.store(0, std::memory_order_relaxed);
            self->m_nLastStep.store(-1, std::memory_order_relaxed);
            for (auto& n : self->m_anOff)
                n.store(0, std::memory_order_relaxed);
            self->m_bReset.store(false, std::memory_order_release);
        }
        void* pBuffer = jack_port_get_buffer(self->m_client.Port(), nFrames);
        const jack_nframes_t nCycle = jack_last_frame_time(self->m_client.Client());
        const jack_nframes_t nCount = jack_midi_get_event_count(pBuffer);
        for (jack_nframes_t i = 0; i < nCount; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, pBuffer, i) != 0 || event.size < 3 ||
                (event.buffer[0] & kKindMask) != kNoteOnKind || event.buffer[2] == 0)
                continue;
            self->Onset(static_cast<std::int64_t>(nCycle) + event.time);
        }
        return 0;
    }
    void Onset(std::int64_t nFrame) {
        if (m_nFirst < 0)
            m_nFirst = nFrame;
        // The first onset is step 1 of the engine's grid.
        const std::int64_t nOrigin = m_nFirst - m_grid.At(1);
        const std::int64_t k = m_grid.StepNear(nFrame - nOrigin);
        const std::int64_t nOff = std::llabs(nFrame - nOrigin - m_grid.At(k));
        m_anOff[static_cast<std::size_t>(std::min<std::int64_t>(nOff, kOffBuckets - 1))].fetch_add(
            1, std::memory_order_relaxed);
        m_nOnsets.fetch_add(1, std::memory_order_relaxed);
        m_nLastStep.store(std::max(m_nLastStep.load(std::memory_order_relaxed), k - 1),
                          std::memory_order_release);
    }

    const CStepGrid m_grid;
    std::atomic<bool> m_bReset{false};
    std::int64_t m_nFirst = -1; // process thread only
    std::atomic<std::uint64_t> m_nOnsets{0};
    std::atomic<std::int64_t> m_nLastStep{-1};
    std::array<std::atomic<std::uint64_t>, kOffBuckets> m_anOff{};
    CJackMidiClient m_client; // last: its callback uses the members above
};

// Stands between the engine and the JACK backend's clock and times every slice the backend runs
// on the engine: what the engine costs each cycle.
class CTimedClock final : public IEngineClock, private IClockClient {
public:
    static constexpr std::size_t kShareBuckets = 1000; // tenths of a per cent of the cycle

    CTimedClock(IEngineClock& clock, int nPeriodFrames)
        : m_clock(clock), m_dPeriodNs(static_cast<double>(nPeriodFrames) * kNsPerSecond /
                                      CJackServer::kSampleRate) {}

    void Attach(IClockClient* pClient) override {
        m_pClient.store(pClient, std::memory_order_release);
        m_clock.Attach(this);
    }
    void Detach(IClockClient* /*pClient*/) override {
        m_clock.Detach(this);
        m_pClient.store(nullptr, std::memory_order_release);
    }
    void Wake() override { m_clock.Wake(); }
    bool IsAudioClock() const override { return m_clock.IsAudioClock(); }
    ITransport* Transport() override { return m_clock.Transport(); }

    void Reset() {
        m_nSlices.store(0);
        m_nBusyNs.store(0);
        for (auto& n : m_anShare)
            n.store(0);
        m_start = std::chrono::steady_clock::now();
    }
    // The mean share of the time since Reset, and the cycles' spread, in per cent.
    double MeanShare() const {
        const auto wall = std::chrono::steady_clock::now() - m_start;
        return kPercent * static_cast<double>(m_nBusyNs.load()) /
               static_cast<double>(std::chrono::nanoseconds(wall).count());
    }
    Spread CycleShares() const {
        std::vector<double> shares;
        for (std::size_t i = 0; i < kShareBuckets; ++i)
            shares.insert(shares.end(), static_cast<std::size_t>(m_anShare[i].load()),
                          static_cast<double>(i) / 10);
        return SpreadOf(std::move(shares));
    }

private:
    ClockTime OnSlice(CClockSlice& slice) override {
        IClockClient* pClient = m_pClient.load(std::memory_order_acquire);
        if (!pClient)
            return kNever;
        const auto start = std::chrono::steady_clock::now();
        const ClockTime nNext = pClient->OnSlice(slice);
        const auto nNs = std::chrono::nanoseconds(std::chrono::steady_clock::now() - start).count();
        m_nSlices.fetch_add(1, std::memory_order_relaxed);
        m_nBusyNs.fetch_add(static_cast<std::uint64_t>(nNs), std::memory_order_relaxed);
        const double dTenths = static_cast<double>(nNs) / m_dPeriodNs * kPercent * 10;
        m_anShare[std::min(kShareBuckets - 1, static_cast<std::size_t>(dTenths))].fetch_add(
            1, std::memory_order_relaxed);
        return nNext;
    }
    MusicalPosition MusicAt(ClockTime nAt, std::int64_t nTransportFrame) override {
        IClockClient* pClient = m_pClient.load(std::memory_order_acquire);
        return pClient ? pClient->MusicAt(nAt, nTransportFrame) : MusicalPosition{};
    }

    IEngineClock& m_clock;
    const double m_dPeriodNs;
    std::atomic<IClockClient*> m_pClient{nullptr};
    std::atomic<std::uint64_t> m_nSlices{0};
    std::atomic<std::uint64_t> m_nBusyNs{0};
    std::array<std::atomic<std::uint64_t>, kShareBuckets> m_anShare{};
    std::chrono::steady_clock::time_point m_start;
};

struct Options {
    std::chrono::seconds duration{kDefaultSeconds};
    std::vector<int> periods;
    int nTempo = kDefaultTempo;
    int nLength = kDefaultLength;
};

// Loop i of the run: 4 bars, a note in every cell, on channel 1 + i % 16 (the song's, 1, for the
// main loop).
std::vector<std::unique_ptr<CLoop>> MakeLoops(int nLength) {
    std::vector<std::unique_ptr<CLoop>> loops;
    for (int i = 0; i < kLoops; ++i) {
        auto pLoop = std::make_unique<CLoop>(kBars);
        pLoop->FillNewLoop([&](auto put) {
            for (int nRow = 0; nRow < kNotes; ++nRow)
                for (int nStep = 0; nStep < pLoop->StepCount(); ++nStep)
                    put(nStep, nRow, MakeCell(nLength, kVelocity));
        });
        if (i > 0)
            pLoop->SetChannelAndProgram(1 + i % kMidiChannels, CLoop::kSongProgram);
        loops.push_back(std::move(pLoop));
    }
    return loops;
}

struct RunFigures {
    COnsetMeter::Figures onsets;
    double dMeanShare = 0;
    Spread cycleShares;
    std::size_t nUnsent = 0;
    std::size_t nXruns = 0;
};

RunFigures Play(CLoopPlayer& player, CTimedClock& timed, COnsetMeter& meter,
                const CJackMidiBackend& backend, std::span<const std::unique_ptr<CLoop>> loops,
                const Options& options) {
    WaitForEngine(player);
    meter.Reset();
    timed.Reset();
    const std::size_t nUnsentBefore = backend.DroppedCount();
    const std::size_t nXrunsBefore = meter.Xruns();
    player.Play(*loops[0], options.nTempo);
    // Taken at the main loop's first bar line: its step 0.
    for (std::size_t i = 1; i < loops.size(); ++i)
        player.ToggleLayer(*loops[i], options.nTempo);
    std::this_thread::sleep_for(options.duration);
    RunFigures figures;
    figures.dMeanShare = timed.MeanShare();
    figures.cycleShares = timed.CycleShares();
    player.Stop();
    WaitForEngine(player);
    std::this_thread::sleep_for(50ms);
    figures.onsets = meter.Read();
    figures.nUnsent = backend.DroppedCount() - nUnsentBefore;
    figures.nXruns = meter.Xruns() - nXrunsBefore;
    return figures;
}

void Print(const char* pszWho, std::size_t nLoops, const RunFigures& f) {
    const auto nExpected = static_cast<std::uint64_t>(f.onsets.nSteps) * kNotes * nLoops;
    std::printf("    %-10s onsets %8llu of %8llu   off their step: p50 %.0f p99 %.0f max %.0f "
                "frames   engine %.2f %% of the cycle (cycles: p50 %.1f p99 %.1f max %.1f %%)   "
                "unsent %zu, cycles skipped %zu\n",
                pszWho, static_cast<unsigned long long>(f.onsets.nOnsets),
                static_cast<unsigned long long>(nExpected), f.onsets.off.dMedian, f.onsets.off.dP99,
                f.onsets.off.dMax, f.dMeanShare, f.cycleShares.dMedian, f.cycleShares.dP99,
                f.cycleShares.dMax, f.nUnsent, f.nXruns);
}

bool Run(int nPeriod, const Options& options) {
    CJackServer server(nPeriod);
    if (!server.IsRunning()) {
        std::fprintf(stderr, "JACK server: %s\n", server.Why().c_str());
        return false;
    }
    COnsetMeter meter(server.Name(), options.nTempo);
    auto pBackend = OpenAnsweredJackBackend();
    if (!meter.IsOpen() || !pBackend->IsConnected()) {
        std::fprintf(stderr, "JACK clients could not be opened\n");
        return false;
    }
    SetMidiBackend(pBackend);
    RunFigures one, all;
    {
        CMidiOut out(FindOutput(meter.PortName()));
        if (!out.Clock() || !meter.WaitForConnection()) {
            std::fprintf(stderr, "the meter was not connected\n");
            return false;
        }
        CTimedClock timed(*out.Clock(), nPeriod);
        const std::vector<std::unique_ptr<CLoop>> loops = MakeLoops(options.nLength);
        CLoopPlayer player(&timed);
        player.SetOutput(&out);
        one = Play(player, timed, meter, *pBackend, std::span(loops).first(1), options);
        all = Play(player, timed, meter, *pBackend, loops, options);
        player.Close();
    }
    SetMidiBackend(nullptr);
    std::printf("  %d BPM, period %d frames (%.2f ms), %d bars a loop, every cell a note of %d "
                "steps, %lld s a run\n",
                options.nTempo, nPeriod, nPeriod * 1000.0 / CJackServer::kSampleRate, kBars,
                options.nLength, static_cast<long long>(options.duration.count()));
    Print("1 loop", 1, one);
    Print("17 loops", kLoops, all);
    std::fflush(stdout);
    return true;
}

bool Usage() {
    std::fprintf(stderr, "usage: layers_timing [--seconds N] [--period FRAMES]... [--tempo BPM] "
                         "[--length STEPS]\n");
    return false;
}

bool ReadOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const char* pszValue = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!pszValue)
            return Usage();
        const long n = std::strtol(pszValue, nullptr, 10);
        if (std::strcmp(argv[i], "--seconds") == 0 && n > 0)
            options.duration = std::chrono::seconds(n);
        else if (std::strcmp(argv[i], "--period") == 0 && n > 0)
            options.periods.push_back(static_cast<int>(n));
        else if (std::strcmp(argv[i], "--tempo") == 0)
            options.nTempo = CLoopPlayer::ClampTempo(static_cast<int>(n));
        else if (std::strcmp(argv[i], "--length") == 0 && n >= 1 && n <= kMaxNoteLength)
            options.nLength = static_cast<int>(n);
        else
            return Usage();
        ++i;
    }
    if (options.periods.empty())
        options.periods.push_back(kDefaultPeriod);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ReadOptions(argc, argv, options))
        return 2;
    std::printf("the main loop and 16 layers beside one loop, onsets at the receiver against the "
                "exact steps\n");
    for (const int nPeriod : options.periods) {
        if (!Run(nPeriod, options))
            return 1;
    }
    return 0;
}
