// Output timing through JACK: a loop with a note on every step plays through the native JACK
// backend to a recording client, and a reference client of the suite schedules the same notes
// to the frame in its own process callback to a second recorder, at the same time on the same
// private server (dummy driver, 48 kHz). For each tempo and period: the error of every interval
// between two note-ons at the receiver against the exact step (frames: p50, p99, max of its
// size), and the drift of the last note against the exact tempo from the first (ms), counted
// twice: in the receiver's frames, and in system time (JACK's time of those frames). The two
// differ by how far the driver's sample clock strays from the system clock: the reference keeps
// the sample clock's tempo, the step timer the system clock's.
//
//     jack_timing [seconds per run]        (default 20)
#include "core/Loop.h"
#include "core/LoopPlayer.h"
#include "e2e/JackDevices.h"
#include "e2e/JackMidiClient.h"
#include "e2e/JackMidiRecorder.h"
#include "e2e/JackServer.h"
#include "midi/MidiOut.h"
#include "platform/system/JackMidiBackend.h"
#include "platform/system/MMSystem.h"

#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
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
                self->m_nFirst + static_cast<jack_nframes_t>(std::llround(
                                     static_cast<double>(self->m_nNotes) * self->m_dFramesPerStep));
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

struct Figures {
    std::size_t nNotes = 0;
    double p50 = 0, p99 = 0, max = 0; // |interval - step|, frames
    double dDriftMs = 0;              // last onset against first + (n - 1) exact steps, frames
    double dClockDriftMs = 0;         // the same in system time
};

Figures Measure(const std::vector<CJackMidiRecorder::Event>& events, int nTempo) {
    std::vector<long long> onsets;
    std::vector<std::int64_t> onsetsUs;
    for (const auto& e : events) {
        if ((e.dwMsg & 0xF0) == kNoteOn && ((e.dwMsg >> 16) & 0xFF) != 0) {
            onsets.push_back(std::llround(e.dSeconds * kSampleRate));
            onsetsUs.push_back(e.nMicroseconds);
        }
    }
    Figures f;
    f.nNotes = onsets.size();
    if (onsets.size() < 2)
        return f;
    const double dStep = FramesPerStep(nTempo);
    std::vector<double> errors;
    for (std::size_t i = 1; i < onsets.size(); ++i)
        errors.push_back(std::abs(static_cast<double>(onsets[i] - onsets[i - 1]) - dStep));
    std::sort(errors.begin(), errors.end());
    const auto at = [&](double q) {
        return errors[std::min(errors.size() - 1,
                               static_cast<std::size_t>(q * static_cast<double>(errors.size())))];
    };
    f.p50 = at(0.50);
    f.p99 = at(0.99);
    f.max = errors.back();
    const double dSpan = static_cast<double>(onsets.back() - onsets.front());
    const double dSteps = static_cast<double>(onsets.size() - 1);
    f.dDriftMs = (dSpan - dStep * dSteps) / kSampleRate * kMsPerSecond;
    const double dSpanUs = static_cast<double>(onsetsUs.back() - onsetsUs.front());
    f.dClockDriftMs = (dSpanUs - dStep / kSampleRate * kUsPerSecond * dSteps) / kUsPerMs;
    return f;
}

void Print(const char* pszWho, const Figures& f) {
    std::printf("    %-10s notes %5zu   error p50 %5.1f  p99 %5.1f  max %6.1f frames   drift "
                "%+7.3f ms in frames, %+7.3f ms in system time\n",
                pszWho, f.nNotes, f.p50, f.p99, f.max, f.dDriftMs, f.dClockDriftMs);
}

bool Run(int nPeriod, int nTempo, std::chrono::milliseconds duration) {
    CJackServer server(nPeriod);
    if (!server.IsRunning()) {
        std::fprintf(stderr, "JACK server: %s\n", server.Why().c_str());
        return false;
    }
    CJackMidiRecorder ours(server.Name());
    CJackMidiRecorder reference(server.Name());
    CReferenceClient referenceClient(server.Name(), nTempo);
    auto pBackend = std::make_shared<CJackMidiBackend>();
    if (!ours.IsOpen() || !reference.IsOpen() || !referenceClient.IsOpen() ||
        !pBackend->IsConnected()) {
        std::fprintf(stderr, "JACK clients could not be opened\n");
        return false;
    }
    SetMidiBackend(pBackend);
    jack_connect(referenceClient.Client(), referenceClient.PortName().c_str(),
                 reference.PortName().c_str());
    std::size_t nLate = 0, nDropped = 0;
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
        player.Sync();
        referenceClient.Start();
        player.Play(loop, nTempo);
        std::this_thread::sleep_for(duration);
        player.Stop();
        player.Sync();
        referenceClient.Stop();
        nLate = pBackend->LateCount();
        nDropped = pBackend->DroppedCount();
    }
    SetMidiBackend(nullptr);
    std::printf("  %4d BPM, period %4d frames (%.2f ms), step %.1f frames\n", nTempo, nPeriod,
                nPeriod / kSampleRate * kMsPerSecond, FramesPerStep(nTempo));
    Print("Vortiplex", Measure(ours.Events(), nTempo));
    Print("reference", Measure(reference.Events(), nTempo));
    std::printf("    late %zu, dropped %zu\n", nLate, nDropped);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const long nSeconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 20;
    std::printf("receiver's inter-onset error against the exact step, %ld s a run\n", nSeconds);
    for (int nTempo : {480, 120}) {
        for (int nPeriod : {64, 256, 1024}) {
            if (!Run(nPeriod, nTempo, std::chrono::seconds(nSeconds)))
                return 1;
        }
    }
    return 0;
}
