// Input to echo through JACK: a source client of the suite plays notes into the program's input
// port (native JACK backend), the engine of the main window's sequencer judges each in the JACK
// cycle it arrives in and echoes it on the output channel through the program's output port, in
// that cycle, to a recording client; the user-interface thread hears of each message as in the
// program (Qt's event loop, woken by the user-interface thread's wake-up, UiThreadWake.h; the
// window flashes its activity). Beside it, in the same run, the same source is connected straight
// to a second recorder: what JACK itself costs. Latency is counted in the server's frames, from the
// frame the source wrote a note at to the frame each recorder received it at, and in milliseconds
// of those frames; p50, p99 and max over the notes.
//
// Notes go one at a time, the next only after the last echo was received, so the figures are
// latency and not queueing. Private JACK servers with the dummy driver at 48 kHz, one per period.
// On a loaded machine the server may skip a client's cycle (an xrun), and the MIDI of that cycle
// is gone: such a note is counted as lost and left out of the figures, which are of the notes
// both recorders received. The cycles the server skipped are counted by the direct recorder.
//
//     echo_latency [notes] [--load off|on|both]     (default 1000 notes, at most 4000; no load)
//
// --load on runs each period beside two busy processes (bench/BusyLoad.h), --load both each way.
#include "bench/BusyLoad.h"
#include "e2e/JackBackend.h"
#include "e2e/JackMidiRecorder.h"
#include "e2e/JackMidiSource.h"
#include "e2e/JackServer.h"
#include "midi/DeviceNames.h"
#include "platform/system/JackMidiBackend.h"
#include "support/system/VirtualMidiBackend.h"
#include "ui/MainWnd.h"
#include "ui/SequencerApp.h"

#include <QCoreApplication>

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kDefaultNotes = 1000;
constexpr std::size_t kMaxNotes = 4000; // within what a recorder keeps
constexpr int kInChannel = 1;
constexpr int kOutChannel = 2;
// The control range is put above every note played: 120 cues the one loop, 121 stops.
constexpr int kStartNote = 120;
constexpr int kNotesPlayed = 120;
constexpr std::uint8_t kNoteOn = 0x90;
constexpr int kVelocities = 127; // 1 to 127, so 15,240 notes are told apart
constexpr auto kConnectTimeout = 5s;
// One note's echo: far beyond the longest period's latency; later, it was lost.
constexpr auto kEchoTimeout = 300ms;
constexpr auto kPauseBetweenNotes = 1ms;
constexpr double kMsPerSecond = 1000;

std::uint8_t NoteOf(std::size_t i) {
    return static_cast<std::uint8_t>(i % kNotesPlayed);
}
std::uint8_t VelocityOf(std::size_t i) {
    return static_cast<std::uint8_t>(i / kNotesPlayed % kVelocities + 1);
}
// A note's number and velocity, which tell it from every other note played.
std::uint32_t IdentityOf(std::uint32_t nMsg) {
    return (nMsg >> 8) & 0x7F7F;
}
std::uint32_t IdentityOf(std::size_t i) {
    return static_cast<std::uint32_t>(NoteOf(i)) | static_cast<std::uint32_t>(VelocityOf(i)) << 8;
}

struct Figures {
    double p50 = 0, p99 = 0, max = 0; // frames
};

Figures Summarise(std::vector<double> frames) {
    std::sort(frames.begin(), frames.end());
    const auto at = [&](double q) {
        return frames[static_cast<std::size_t>(q * static_cast<double>(frames.size() - 1))];
    };
    return {at(0.5), at(0.99), frames.back()};
}

void Print(const char* pszWhat, const Figures& f, double dSampleRate) {
    const auto ms = [&](double dFrames) { return dFrames / dSampleRate * kMsPerSecond; };
    std::printf("    %-34s p50 %6.0f frames %6.2f ms   p99 %6.0f frames %6.2f ms   max %6.0f "
                "frames %6.2f ms\n",
                pszWhat, f.p50, ms(f.p50), f.p99, ms(f.p99), f.max, ms(f.max));
}

bool WaitForCount(const CJackMidiRecorder& recorder, std::size_t n) {
    const auto giveUp = std::chrono::steady_clock::now() + kEchoTimeout;
    while (recorder.Events().size() < n) {
        if (std::chrono::steady_clock::now() >= giveUp)
            return false;
        std::this_thread::sleep_for(50us);
    }
    return true;
}

// Waits until the port has at least n connections, as the server's graph stands.
bool WaitForConnections(jack_client_t* pClient, const std::string& portName, int n) {
    const auto giveUp = std::chrono::steady_clock::now() + kConnectTimeout;
    jack_port_t* pPort = jack_port_by_name(pClient, portName.c_str());
    while (pPort && jack_port_connected(pPort) < n) {
        if (std::chrono::steady_clock::now() >= giveUp)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return pPort != nullptr;
}

bool Run(int nPeriodFrames, std::size_t nNotes, bool bLoaded) {
    std::optional<CBusyLoad> load;
    if (bLoaded)
        load.emplace();
    CJackServer server(nPeriodFrames);
    if (!server.IsRunning()) {
        std::fprintf(stderr, "JACK server: %s\n", server.Why().c_str());
        return false;
    }
    CJackMidiSource source(server.Name());
    CJackMidiRecorder echoed(server.Name());
    CJackMidiRecorder direct(server.Name());
    if (!source.IsOpen() || !echoed.IsOpen() || !direct.IsOpen()) {
        std::fprintf(stderr, "JACK clients could not be opened\n");
        return false;
    }
    jack_connect(direct.Client(), source.PortName().c_str(), direct.PortName().c_str());
    auto pBackend = OpenAnsweredJackBackend();
    if (!pBackend->IsConnected()) {
        std::fprintf(stderr, "the backend could not reach the server\n");
        return false;
    }
    SetMidiBackend(pBackend);
    const double dSampleRate = jack_get_sample_rate(direct.Client());

    std::size_t nLost = 0;
    const std::size_t nXrunsBefore = direct.XrunCount();
    {
        CMainWnd wnd;
        CSequencer& sequencer = wnd.Sequencer();
        sequencer.SetInChannel(kInChannel);
        sequencer.SetOutChannel(kOutChannel);
        sequencer.SetStartNote(kStartNote);
        sequencer.SetEcho(true);
        const int nOut = FindOutputDevice(echoed.PortName(), -1);
        const int nIn = FindInputDevice(source.PortName(), -1);
        if (nOut < 0 || nIn < 0 || !wnd.SelectMidiOut(nOut) || !wnd.SelectMidiIn(nIn) ||
            !echoed.WaitForConnection(true, kConnectTimeout) ||
            !WaitForConnections(direct.Client(), source.PortName(), 2)) {
            std::fprintf(stderr, "the program's ports could not be connected\n");
            return false;
        }
        // The player stands in for the musician, off the user-interface thread, which runs Qt's
        // event loop here as the program's does.
        std::thread player([&] {
            for (std::size_t i = 0; i < nNotes; ++i) {
                const std::size_t nBefore = echoed.Events().size();
                source.Play({static_cast<std::uint8_t>(kNoteOn | (kInChannel - 1)), NoteOf(i),
                             VelocityOf(i)});
                if (!WaitForCount(echoed, nBefore + 1))
                    ++nLost;
                std::this_thread::sleep_for(kPauseBetweenNotes);
            }
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                      Qt::QueuedConnection);
        });
        QCoreApplication::exec();
        player.join();
    }
    SetMidiBackend(std::make_shared<CVirtualMidiBackend>());
    const std::size_t nXruns = direct.XrunCount() - nXrunsBefore;
    std::printf("  period %4d frames (%.2f ms), %zu notes, %s\n", nPeriodFrames,
                nPeriodFrames / dSampleRate * kMsPerSecond, nNotes,
                load ? (std::to_string(load->Count()) + " busy processes").c_str() : "no load");

    // Each recorder's frame for each note, by the note's identity.
    std::map<std::uint32_t, double> echoFrames, directFrames;
    for (const auto& e : echoed.Events())
        echoFrames.emplace(IdentityOf(e.nMsg), e.dSeconds * dSampleRate);
    for (const auto& e : direct.Events())
        directFrames.emplace(IdentityOf(e.nMsg), e.dSeconds * dSampleRate);
    std::vector<double> through, straight; // frames from the source's
    for (std::size_t i = 0; i < source.Written(); ++i) {
        const auto itEcho = echoFrames.find(IdentityOf(i));
        const auto itDirect = directFrames.find(IdentityOf(i));
        if (itEcho == echoFrames.end() || itDirect == directFrames.end())
            continue;
        const auto dWritten = static_cast<double>(source.WrittenFrame(i));
        through.push_back(itEcho->second - dWritten);
        straight.push_back(itDirect->second - dWritten);
    }
    if (through.empty()) {
        std::printf("    no note reached both recorders\n");
        return false;
    }
    Print("through Vortiplex (input to echo)", Summarise(through), dSampleRate);
    Print("direct connection", Summarise(straight), dSampleRate);
    std::printf("    measured %zu; lost (a skipped cycle, or played before a connection took): "
                "%zu echoes, %zu direct; "
                "late %zu, dropped %zu; cycles the server skipped %zu\n",
                through.size(), nLost, nNotes - directFrames.size(), pBackend->LateCount(),
                pBackend->DroppedCount(), nXruns);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::size_t nNotes = kDefaultNotes;
    std::vector<bool> loads{false};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--load") == 0 && i + 1 < argc &&
            !CBusyLoad::Runs(argv[i + 1]).empty()) {
            loads = CBusyLoad::Runs(argv[++i]);
        } else if (const unsigned long n = std::strtoul(argv[i], nullptr, 10); n > 0) {
            nNotes = std::min<std::size_t>(kMaxNotes, n);
        } else {
            std::fprintf(stderr, "usage: echo_latency [notes] [--load off|on|both]\n");
            return 1;
        }
    }
    // The window is never looked at; the timing is of MIDI alone.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureQtApplication();
    std::printf("input to echo through JACK beside a direct connection, dummy driver\n");
    for (int nPeriod : {64, 256, 1024}) {
        for (bool bLoaded : loads) {
            if (!Run(nPeriod, nNotes, bLoaded))
                return 1;
        }
    }
    return 0;
}
