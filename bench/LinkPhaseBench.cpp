// Ableton Link's beat beside LinkHut: the real program (Link on through its settings file, a
// one-bar song with a note on every beat) in one network namespace of the benchmark's own, LinkHut
// in another, a veth pair between them, both on one private JACK server (dummy driver, 48 kHz,
// period 256); a second LinkHut beside the program, the reference. LinkHut starts the session and
// for the run every note the program plays is paired with the first LinkHut's nearest click, as
// is every click of the second: the phase error in milliseconds, each where it is heard (its
// frame and its port's playback latency). Goal: p99 under 1 ms. Needs root (for the namespaces).
//
//     link_phase [--seconds N]        (default 600 s)
#include "bench/BenchOptions.h"
#include "bench/Spread.h"
#include "core/Loop.h"
#include "e2e/JackAudioMeter.h"
#include "e2e/JackMidiRecorder.h"
#include "e2e/JackServer.h"
#include "e2e/LinkHutPeer.h"
#include "e2e/NetworkNamespaces.h"
#include "e2e/PeerProgram.h"
#include "file/SongFile.h"

#include <jack/jack.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
constexpr double kSampleRate = CJackServer::kSampleRate;
constexpr double kMsPerFrame = 1000 / kSampleRate;
constexpr std::size_t kEvents = 100000;
constexpr auto kStartTimeout = 15s;

template <class Condition> bool WaitUntil(Condition bDone) {
    const auto giveUp = std::chrono::steady_clock::now() + kStartTimeout;
    while (!bDone()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::int64_t Latency(jack_client_t* pClient, const std::string& port) {
    jack_port_t* pPort = jack_port_by_name(pClient, port.c_str());
    jack_latency_range_t range{};
    if (pPort)
        jack_port_get_latency_range(pPort, JackPlaybackLatency, &range);
    return range.max;
}

std::vector<std::int64_t> Heard(const std::vector<jack_nframes_t>& onsets, std::int64_t nLatency) {
    std::vector<std::int64_t> heard;
    for (const jack_nframes_t n : onsets)
        heard.push_back(static_cast<std::int64_t>(n) + nLatency);
    return heard;
}

constexpr std::int64_t kHalfBeat = 12000; // frames at 120 beats a minute

// |each beat less the nearest click|, in milliseconds: the beats while LinkHut clicked, the first
// few (the start) left out.
std::vector<double> PhaseErrors(const std::vector<std::int64_t>& beats,
                                const std::vector<std::int64_t>& clicks) {
    constexpr std::size_t kStartBeats = 2;
    std::vector<double> errors;
    std::size_t j = 0;
    for (std::size_t i = kStartBeats; i < beats.size() && !clicks.empty(); ++i) {
        if (beats[i] > clicks.back() + kHalfBeat)
            break;
        while (j + 1 < clicks.size() &&
               std::abs(clicks[j + 1] - beats[i]) <= std::abs(clicks[j] - beats[i]))
            ++j;
        errors.push_back(static_cast<double>(std::abs(clicks[j] - beats[i])) * kMsPerFrame);
    }
    return errors;
}

} // namespace

int main(int argc, char** argv) {
    BenchOptions options;
    options.duration = 600s;
    if (!ParseBenchOptions(argc, argv, options, true, false)) {
        std::fprintf(stderr, "usage: link_phase [--seconds N]\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    CJackServer server;
    CNetworkNamespaces namespaces;
    if (!server.IsRunning() || !namespaces.IsReady()) {
        std::fprintf(stderr, "no JACK server (%s) or no namespaces (%s)\n", server.Why().c_str(),
                     namespaces.Why().c_str());
        return 1;
    }
    CJackMidiRecorder ours(server.Name(), kEvents);
    CJackAudioMeter hut(server.Name());
    CJackAudioMeter reference(server.Name());
    CLinkHutPeer first(namespaces.Prefix(0));
    if (!first.IsRunning() || !WaitUntil([&] { return first.Now().bValid; })) {
        std::fprintf(stderr, "LinkHut did not start (tools/setup-debian.sh installs "
                             "ableton-link-utils)\n");
        return 1;
    }
    CLinkHutPeer second(namespaces.Prefix(1));
    WaitUntil([&] { return second.Now().bValid; });
    for (CLinkHutPeer* pHut : {&first, &second}) {
        pHut->Key('a');
        pHut->Key('s');
    }
    WaitUntil([&] {
        return hut.ConnectFrom(hut.OutputPortsOf("LinkHut")) &&
               reference.ConnectFrom(reference.OutputPortsOf("LinkHut-01"));
    });

    char pattern[] = "/tmp/vx-link-phase-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::filesystem::path folder = pattern;
    std::filesystem::create_directories(folder / "config" / "Tolvenmarck");
    std::ofstream(folder / "config" / "Tolvenmarck" / "Vortiplex.conf")
        << "[MIDI]\nOutputDeviceName=" << ours.PortName()
        << "\nLink=1\n\n[One-shot%20information]\n1=1\n";
    {
        CLoop loop;
        for (int s = 0; s < kStepsPerBar; s += kStepsPerBeat)
            loop.PutCell(s, 60, MakeCell(2, 100));
        CLoop* loops[] = {&loop};
        CSongFile::Save((folder / "beats.Vortiplex").string(), 120, 1, 0, loops);
    }
    CPeerProgram::Options program;
    program.args = {VX_PROGRAM, (folder / "beats.Vortiplex").string()};
    program.prefix = namespaces.Prefix(1);
    program.environment = {
        "QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + (folder / "config").string(),
        "XDG_STATE_HOME=" + (folder / "state").string(), "XDG_RUNTIME_DIR=" + folder.string()};
    bool bOk = false;
    {
        CPeerProgram vortiplex(program);
        bOk = vortiplex.IsRunning() &&
              ours.WaitForConnection(
                  true, std::chrono::duration_cast<std::chrono::milliseconds>(kStartTimeout)) &&
              WaitUntil([&] { return first.Now().nPeers == 2; });
        if (bOk) {
            first.Key(' ');
            std::this_thread::sleep_for(options.duration);
            first.Key(' ');
            std::this_thread::sleep_for(1s);
        }
    }
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (!bOk) {
        std::fprintf(stderr, "the program did not join the session\n");
        return 1;
    }

    std::vector<std::int64_t> notes;
    const std::int64_t nOursLatency = Latency(hut.Client(), "Vortiplex:MIDI out");
    for (const auto& e : ours.Events())
        if ((e.nMsg & 0xF0) == 0x90 && (e.nMsg >> 16) != 0)
            notes.push_back(std::llround(e.dSeconds * kSampleRate) + nOursLatency);
    const auto clicks = Heard(hut.Onsets(), Latency(hut.Client(), "LinkHut:out_1"));
    const auto referenceClicks =
        Heard(reference.Onsets(), Latency(hut.Client(), "LinkHut-01:out_1"));
    std::printf(
        "Link's beat beside LinkHut, 120 BPM, period 256, %lld s: |beat - LinkHut's click|\n",
        static_cast<long long>(options.duration.count()));
    PrintSpread("ours", SpreadOf(PhaseErrors(notes, clicks)), "ms");
    PrintSpread("a second LinkHut", SpreadOf(PhaseErrors(referenceClicks, clicks)), "ms");
    // The stop LinkHut shares: the beats played after its last click.
    const auto after = [&](const std::vector<std::int64_t>& beats) {
        std::size_t n = 0;
        for (const std::int64_t nBeat : beats)
            n += !clicks.empty() && nBeat > clicks.back() + kHalfBeat ? 1 : 0;
        return n;
    };
    std::printf("      beats after LinkHut's stop: ours %zu, the second LinkHut's %zu\n",
                after(notes), after(referenceClicks));
    return 0;
}
