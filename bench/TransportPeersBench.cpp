// JACK's transport led and followed beside real programs, on a private server (dummy driver,
// 48 kHz) at 120 beats a minute, a run of so many seconds each way at each period. The program's
// loop has a note on every beat; each beat of a peer is paired with the program's note nearest
// it: the first beat's frames apart (the peer's less the program's), the drift (the last pair's
// less the first's) and the spread of all pairs, goal 0 frames at every period.
//
//   lead     the program leads; `jack_midi_clock` (its clock 24 j, beat j) and Hydrogen (its
//            metronome's click on every beat) follow
//   follow   Hydrogen leads (its bar 0, its tick over the whole bar); the program follows
//   reference, in the same run: `jack_transport` leads, the same two follow, each beat against
//            the frame where the transport's own reaches it
//
//     transport_peers [--seconds N]        (default 60 s a run, at periods 64, 256 and 1024)
#include "bench/BenchOptions.h"
#include "bench/Spread.h"
#include "core/Loop.h"
#include "e2e/HydrogenPeer.h"
#include "e2e/JackAudioMeter.h"
#include "e2e/JackBackend.h"
#include "e2e/JackDevices.h"
#include "e2e/JackMidiRecorder.h"
#include "e2e/JackServer.h"
#include "e2e/JackTransportProbe.h"
#include "e2e/JackTransportTool.h"
#include "e2e/PeerProgram.h"
#include "platform/system/JackMidiBackend.h"
#include "platform/system/UiThreadWake.h"
#include "support/MessageBoxScript.h"
#include "support/system/PumpUiThread.h"
#include "ui/MainWnd.h"
#include "ui/SequencerApp.h"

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
constexpr std::int64_t kFramesPerBeat = 24000; // 120 beats a minute
constexpr std::size_t kEvents = 100000;        // a recorder's, for a minute of clocks
constexpr std::uint32_t kClock = 0xF8;
constexpr auto kConnectTimeout = 5s;
constexpr auto kSettle = 300ms;
constexpr int kSelectTries = 10;
constexpr std::chrono::milliseconds kSettleMs{kSettle};

std::int64_t FrameOf(const CJackMidiRecorder::Event& e) {
    return std::llround(e.dSeconds * kSampleRate);
}

std::vector<std::int64_t> NoteOns(const CJackMidiRecorder& recorder) {
    std::vector<std::int64_t> frames;
    for (const auto& e : recorder.Events())
        if ((e.nMsg & 0xF0) == 0x90 && (e.nMsg >> 16) != 0)
            frames.push_back(FrameOf(e));
    return frames;
}

// Every 24th clock: a beat's, counted from the first; a clock lost in a cycle the server skipped
// is counted where it was due.
std::vector<std::int64_t> ClockBeats(const CJackMidiRecorder& recorder) {
    constexpr std::int64_t kFramesPerClock = kFramesPerBeat / 24;
    std::vector<std::int64_t> beats;
    std::int64_t n = 0;
    std::optional<std::int64_t> nLast;
    for (const auto& e : recorder.Events()) {
        if ((e.nMsg & 0xFF) != kClock)
            continue;
        const std::int64_t nFrame = FrameOf(e);
        if (nLast)
            n += std::max<std::int64_t>(
                1, std::llround(static_cast<double>(nFrame - *nLast) / kFramesPerClock));
        nLast = nFrame;
        if (n % 24 == 0)
            beats.push_back(nFrame);
    }
    return beats;
}

std::vector<std::int64_t> Onsets(const CJackAudioMeter& meter) {
    std::vector<std::int64_t> onsets;
    for (const jack_nframes_t n : meter.Onsets())
        onsets.push_back(n);
    return onsets;
}

// Each beat of the peer against the nearest of ours (within half a beat), from the first of
// ours on: peer less ours.
struct Pairing {
    std::optional<std::int64_t> nFirst;
    std::int64_t nLast = 0;
    std::vector<double> errors;
};

Pairing Pair(const std::vector<std::int64_t>& peer, const std::vector<std::int64_t>& ours) {
    Pairing pairing;
    if (ours.empty())
        return pairing;
    for (const std::int64_t nBeat : peer) {
        std::int64_t nNearest = ours.front();
        for (const std::int64_t n : ours)
            if (std::abs(n - nBeat) < std::abs(nNearest - nBeat))
                nNearest = n;
        if (std::abs(nNearest - nBeat) > kFramesPerBeat / 2)
            continue;
        const std::int64_t nError = nBeat - nNearest;
        if (!pairing.nFirst)
            pairing.nFirst = nError;
        pairing.nLast = nError;
        pairing.errors.push_back(std::abs(static_cast<double>(nError)));
    }
    return pairing;
}

void Print(const char* pszWho, const Pairing& pairing) {
    if (!pairing.nFirst) {
        std::printf("      %-34s no beat heard\n", pszWho);
        return;
    }
    const Spread spread = SpreadOf(pairing.errors);
    std::printf(
        "      %-34s first %+6lld  drift %+6lld  n %4zu  median %5.1f  p99 %5.1f  max %5.1f "
        "frames\n",
        pszWho, static_cast<long long>(*pairing.nFirst),
        static_cast<long long>(pairing.nLast - *pairing.nFirst), spread.nCount, spread.dMedian,
        spread.dP99, spread.dMax);
}

// The transport's beats: where its own frame reaches beat j, from the mark it rolled at.
std::vector<std::int64_t> TransportBeats(const CJackTransportProbe& probe, std::size_t nCount) {
    std::vector<std::int64_t> beats;
    for (const auto& mark : probe.Marks()) {
        if (!mark.bRolling)
            continue;
        const std::int64_t nBeat0 = mark.nCycleFrame - mark.nTransportFrame;
        for (std::size_t j = 0; j < nCount; ++j)
            beats.push_back(nBeat0 + static_cast<std::int64_t>(j) * kFramesPerBeat);
        break;
    }
    return beats;
}

struct Rig {
    explicit Rig(int nPeriod)
        : server(nPeriod), ours(server.Name(), kEvents), clocks(server.Name(), kEvents),
          probe(server.Name()), meter(server.Name()) {}
    CJackServer server;
    CJackMidiRecorder ours;
    CJackMidiRecorder clocks;
    CJackTransportProbe probe;
    CJackAudioMeter meter;
};

enum class Way { Lead, Follow, Reference };

bool RunWay(int nPeriod, Way way, std::chrono::seconds duration) {
    Rig rig(nPeriod);
    if (!rig.server.IsRunning()) {
        std::fprintf(stderr, "JACK server: %s\n", rig.server.Why().c_str());
        return false;
    }
    CPeerProgram midiClock({"jack_midi_clock", rig.clocks.PortName()}, SIGINT);
    CHydrogenPeer hydrogen(way == Way::Follow ? CHydrogenPeer::Role::Lead
                                              : CHydrogenPeer::Role::Follow);
    if (!hydrogen.IsRunning() || !midiClock.IsRunning() ||
        !rig.clocks.WaitForConnection(true, kConnectTimeout) ||
        !rig.meter.ConnectFrom(rig.meter.OutputPortsOf(CHydrogenPeer::kClientName))) {
        std::fprintf(stderr,
                     "the peers did not start (Hydrogen: %s; tools/setup-debian.sh "
                     "installs hydrogen and jack-midi-clock)\n",
                     hydrogen.Why().c_str());
        return false;
    }
    auto pBackend = OpenAnsweredJackBackend();
    SetMidiBackend(pBackend);
    {
        // A device refused (a server slow to answer) is asked for again, with no box on screen.
        CMessageBoxScript boxes;
        CMainWnd wnd;
        CSequencer& sequencer = wnd.Sequencer();
        CLoop& loop = sequencer.CurrentLoop();
        for (int s = 0; s < kStepsPerBar; s += kStepsPerBeat)
            loop.PutCell(s, 60, MakeCell(2, 100));
        const int nOut = FindOutput(rig.ours.PortName());
        bool bSelected = false;
        for (int nTry = 0; nTry < kSelectTries && nOut >= 0 && !bSelected; ++nTry) {
            bSelected = wnd.SelectMidiOut(nOut) && rig.ours.WaitForConnection(true, kSettleMs);
            if (!bSelected)
                std::this_thread::sleep_for(kSettle);
        }
        if (!bSelected || !rig.ours.WaitForConnection(true, kConnectTimeout)) {
            std::fprintf(stderr, "the recorder was not connected\n");
            return false;
        }
        std::optional<CJackTransportTool> tool;
        switch (way) {
        case Way::Lead:
            sequencer.SetJackTransport(TransportMode::Lead);
            PumpUiThreadUntil(
                [&] { return sequencer.TransportLeadState() == TransportLead::Leading; },
                kConnectTimeout);
            sequencer.PlayCurrentLoop();
            break;
        case Way::Follow:
            sequencer.SetJackTransport(TransportMode::Follow);
            std::this_thread::sleep_for(kSettle);
            hydrogen.Play();
            break;
        case Way::Reference:
            tool.emplace();
            tool->Command("master");
            tool->Command("locate 0");
            std::this_thread::sleep_for(kSettle);
            tool->Command("play");
            break;
        }
        PumpUiThreadUntil([] { return false; }, duration);
        if (tool)
            tool->Command("stop");
        sequencer.StopPlaying();
        hydrogen.Stop();
        std::this_thread::sleep_for(kSettle);
    }
    SetMidiBackend(nullptr);

    const auto clickBeats = Onsets(rig.meter);
    const auto clockBeats = ClockBeats(rig.clocks);
    std::printf("    %s: cycles the server skipped %zu\n",
                way == Way::Lead     ? "lead"
                : way == Way::Follow ? "follow"
                                     : "reference",
                rig.ours.XrunCount());
    if (way == Way::Reference) {
        const auto beats = TransportBeats(rig.probe, clockBeats.size() + clickBeats.size());
        Print("jack_midi_clock on jack_transport's", Pair(clockBeats, beats));
        Print("Hydrogen on jack_transport's", Pair(clickBeats, beats));
        return true;
    }
    const auto notes = NoteOns(rig.ours);
    if (way == Way::Lead) {
        Print("jack_midi_clock following ours", Pair(clockBeats, notes));
        Print("Hydrogen following ours", Pair(clickBeats, notes));
    } else {
        Print("Hydrogen leading, ours following", Pair(clickBeats, notes));
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    BenchOptions options;
    options.duration = 60s;
    if (!ParseBenchOptions(argc, argv, options, true, false)) {
        std::fprintf(stderr, "usage: transport_peers [--seconds N]\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    EnsureQtApplication();
    std::printf("JACK's transport led and followed beside jack_midi_clock and Hydrogen, 120 BPM, "
                "%lld s a run; peer's beat less ours, in frames\n",
                static_cast<long long>(options.duration.count()));
    for (const int nPeriod : {64, 256, 1024}) {
        std::printf("  period %d frames\n", nPeriod);
        for (const Way way : {Way::Lead, Way::Follow, Way::Reference})
            if (!RunWay(nPeriod, way, options.duration))
                return 1;
    }
    return 0;
}
