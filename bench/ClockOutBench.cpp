// MIDI clock out's timing through JACK: the engine plays a loop with clock out on, through the
// native JACK backend, to a recording client, and beside it in the same run on the same private
// server (dummy driver, 48 kHz) `jack_midi_clock` (package jack-midi-clock) sends its clock from
// JACK's transport to a second recorder, a client of the suite's own being the timebase master at
// the same tempo. For each tempo and period, every clock at the receiver against the exact grid of
// its tempo (frames): the engine's from the frame of its Start (its tick 3 the first step's), the
// reference's from the frame its transport began to roll; and each interval against the exact
// one. For the engine also against its own grid rounded down to the frame, where the goal is 0.
//
//     clock_out [--seconds N] [--load off|on|both]        (default 10 s a run, no load)
#include "bench/BenchOptions.h"
#include "bench/BusyLoad.h"
#include "bench/Spread.h"
#include "core/Loop.h"
#include "core/LoopPlayer.h"
#include "e2e/JackBackend.h"
#include "e2e/JackDevices.h"
#include "e2e/JackMidiRecorder.h"
#include "e2e/JackServer.h"
#include "e2e/JackTransportClient.h"
#include "e2e/JackTransportProbe.h"
#include "e2e/PeerProgram.h"
#include "midi/DeviceNames.h"
#include "midi/MidiOut.h"
#include "platform/system/JackMidiBackend.h"
#include "support/EngineCatchUp.h"

#include <jack/jack.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr double kSampleRate = CJackServer::kSampleRate;
constexpr std::int64_t kFramesPerMinute = std::int64_t{CJackServer::kSampleRate} * 60;
constexpr std::int64_t kClocksPerBeat = 24;
constexpr std::int64_t kClocksPerStep = 3;
constexpr std::uint32_t kStatusMask = 0xFF;
constexpr std::uint32_t kClock = 0xF8;
constexpr std::uint32_t kStart = 0xFA;
constexpr auto kConnectTimeout = 5s;
constexpr auto kSettle = 200ms; // for the reference's port to appear and connect
constexpr double kMsPerSecond = 1000;
constexpr const char* kReferenceProgram = "jack_midi_clock";

double FramesPerClock(int nTempo) {
    return static_cast<double>(kFramesPerMinute) / (nTempo * kClocksPerBeat);
}
// The engine's grid: tick k at origin + k x frames a minute / (tempo x 24), rounded down.
std::int64_t TickAt(std::int64_t nOrigin, std::int64_t k, int nTempo) {
    const std::int64_t nTicksPerMinute = std::int64_t{nTempo} * kClocksPerBeat;
    return nOrigin + k / nTicksPerMinute * kFramesPerMinute +
           k % nTicksPerMinute * kFramesPerMinute / nTicksPerMinute;
}

struct ClockFigures {
    Spread grid;     // |clock - the engine's own grid|
    Spread exact;    // |clock - the exact grid|
    Spread interval; // |interval - the exact interval|
};

std::vector<std::int64_t> ClocksAfter(const std::vector<CJackMidiRecorder::Event>& events,
                                      std::optional<std::int64_t>* pStart = nullptr) {
    std::vector<std::int64_t> clocks;
    for (const auto& e : events) {
        const std::int64_t nFrame = std::llround(e.dSeconds * kSampleRate);
        if ((e.nMsg & kStatusMask) == kStart && pStart && !*pStart)
            *pStart = nFrame;
        if ((e.nMsg & kStatusMask) == kClock)
            clocks.push_back(nFrame);
    }
    return clocks;
}

// Clock i against the exact tick nFirstTick + i from nOrigin.
ClockFigures Measure(const std::vector<std::int64_t>& clocks, double dOrigin,
                     std::int64_t nFirstTick, int nTempo, std::optional<std::int64_t> nGridOrigin) {
    const double dPerClock = FramesPerClock(nTempo);
    std::vector<double> grid, exact, interval;
    for (std::size_t i = 0; i < clocks.size(); ++i) {
        const auto k = nFirstTick + static_cast<std::int64_t>(i);
        exact.push_back(std::abs(static_cast<double>(clocks[i]) -
                                 (dOrigin + static_cast<double>(k) * dPerClock)));
        if (nGridOrigin)
            grid.push_back(
                std::abs(static_cast<double>(clocks[i] - TickAt(*nGridOrigin, k, nTempo))));
        if (i > 0)
            interval.push_back(
                std::abs(static_cast<double>(clocks[i] - clocks[i - 1]) - dPerClock));
    }
    return {SpreadOf(grid), SpreadOf(exact), SpreadOf(interval)};
}

bool Run(int nPeriod, int nTempo, std::chrono::seconds duration, bool bLoaded) {
    std::optional<CBusyLoad> load;
    if (bLoaded)
        load.emplace();
    CJackServer server(nPeriod);
    if (!server.IsRunning()) {
        std::fprintf(stderr, "JACK server: %s\n", server.Why().c_str());
        return false;
    }
    CJackMidiRecorder ours(server.Name());
    CJackMidiRecorder reference(server.Name());
    CJackTransportClient master(server.Name());
    CJackTransportProbe probe(server.Name());
    auto pBackend = OpenAnsweredJackBackend();
    if (!ours.IsOpen() || !reference.IsOpen() || !master.IsOpen() || !probe.IsOpen() ||
        !pBackend->IsConnected()) {
        std::fprintf(stderr, "JACK clients could not be opened\n");
        return false;
    }
    SetMidiBackend(pBackend);
    std::size_t nLate = 0, nDropped = 0;
    {
        // The reference program, connected to the recorder's port, until it is told to go.
        CPeerProgram program({kReferenceProgram, reference.PortName()}, SIGINT);
        if (!program.IsRunning() || !reference.WaitForConnection(true, kConnectTimeout)) {
            std::fprintf(stderr,
                         "%s could not be started or connected (tools/setup-debian.sh "
                         "installs jack-midi-clock)\n",
                         kReferenceProgram);
            return false;
        }
        std::this_thread::sleep_for(kSettle);
        if (!master.BecomeMaster(nTempo)) {
            std::fprintf(stderr, "the timebase master was refused\n");
            return false;
        }
        master.Locate(0);
        CMidiOut out(FindOutput(ours.PortName()));
        if (!ours.WaitForConnection(true, kConnectTimeout)) {
            std::fprintf(stderr, "the recorder was not connected\n");
            return false;
        }
        CLoop loop;
        CLoopPlayer player(out.Clock());
        player.SetOutput(&out);
        player.SetClockOut(true);
        WaitForEngine(player);
        master.Start();
        player.Play(loop, nTempo);
        std::this_thread::sleep_for(duration);
        player.Stop();
        master.Stop();
        WaitForEngine(player);
        std::this_thread::sleep_for(kSettle);
        nLate = pBackend->LateCount();
        nDropped = pBackend->DroppedCount();
    }
    SetMidiBackend(nullptr);

    std::printf("  %3d BPM, period %4d frames (%.2f ms), a clock every %.3f frames; %s\n", nTempo,
                nPeriod, nPeriod / kSampleRate * kMsPerSecond, FramesPerClock(nTempo),
                CBusyLoad::Describe(load ? &*load : nullptr).c_str());
    std::optional<std::int64_t> nStart;
    const auto oursClocks = ClocksAfter(ours.Events(), &nStart);
    if (!nStart || oursClocks.empty()) {
        std::printf("    Vortiplex sent no Start or no clock\n");
        return false;
    }
    // The engine lays its grid at its Start; tick 3 is the first step's, its first clock.
    const ClockFigures o =
        Measure(oursClocks, static_cast<double>(*nStart), kClocksPerStep, nTempo, *nStart);
    // The reference counts its ticks from the frame its transport rolled from frame 0.
    std::optional<std::int64_t> nRolled;
    for (const auto& mark : probe.Marks())
        if (mark.bRolling && !nRolled)
            nRolled = mark.nCycleFrame - mark.nTransportFrame;
    const auto refClocks = ClocksAfter(reference.Events());
    std::printf("    Vortiplex, off its own grid rounded to the frame (goal 0):\n");
    PrintSpread("clock", o.grid, "frames");
    std::printf("    off the exact grid:\n");
    PrintSpread("Vortiplex clock", o.exact, "frames");
    if (nRolled && !refClocks.empty()) {
        const auto nFirstTick = std::llround(static_cast<double>(refClocks.front() - *nRolled) /
                                             FramesPerClock(nTempo));
        const ClockFigures r =
            Measure(refClocks, static_cast<double>(*nRolled), nFirstTick, nTempo, std::nullopt);
        PrintSpread("jack_midi_clock clock", r.exact, "frames");
        std::printf("    interval against the exact interval:\n");
        PrintSpread("Vortiplex", o.interval, "frames");
        PrintSpread("jack_midi_clock", r.interval, "frames");
    } else {
        std::printf("    jack_midi_clock sent no clock\n");
    }
    std::printf("    late %zu, dropped %zu, cycles the server skipped %zu\n", nLate, nDropped,
                ours.XrunCount());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    BenchOptions options;
    if (!ParseBenchOptions(argc, argv, options, true, false)) {
        std::fprintf(stderr, "usage: clock_out [--seconds N] [--load off|on|both]\n");
        return 2;
    }
    std::printf("MIDI clock out at the receiver against the exact grid, %lld s a run\n",
                static_cast<long long>(options.duration.count()));
    for (bool bLoaded : options.loads)
        for (int nTempo : {120, 130})
            for (int nPeriod : {64, 256, 1024})
                if (!Run(nPeriod, nTempo, options.duration, bLoaded))
                    return 1;
    return 0;
}
