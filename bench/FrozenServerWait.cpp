// How long the window can be kept waiting by a JACK server that does not answer: each call the
// user-interface thread makes of the native JACK backend (the device lists, opening and closing
// an output and an input, the transport's lead, the built-in synthesizer's audio ports), timed
// while a private server (dummy driver, 48 kHz) is frozen by SIGSTOP, first while the backend
// still takes it for running, then once its watchdog has taken it for gone; beside the same
// calls with the server running; and the sequencer's commands that wait for the engine (play,
// stop, a new output device), whose engine runs in the server's cycles. For each: the median and
// the largest, in milliseconds.
//
//     frozen_server_wait [--rounds N] [--period FRAMES]
//
// By default 20 rounds at periods of 256 and 1024 frames.
#include "bench/RoundsAndPeriods.h"
#include "bench/Spread.h"
#include "core/Sequencer.h"
#include "e2e/JackBackend.h"
#include "e2e/JackMidiRecorder.h"
#include "e2e/JackMidiSource.h"
#include "e2e/JackServer.h"
#include "midi/DeviceNames.h"
#include "platform/system/AudioSource.h"
#include "platform/system/JackMidiBackend.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kOpenBeforeFreeze = 8;

// A source that renders silence: it only has to be attached.
class CSilence final : public IAudioSource {
public:
    void RenderCycle(ClockTime, std::span<float> left, std::span<float> right) override {
        std::fill(left.begin(), left.end(), 0.0F);
        std::fill(right.begin(), right.end(), 0.0F);
    }
};

struct Calls {
    std::map<std::string, std::vector<double>> ms;
    void Time(const std::string& name, const std::function<void()>& call) {
        const auto start = Clock::now();
        call();
        ms[name].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    void Print(const char* pszWhen) const {
        std::printf("  %s\n", pszWhen);
        for (const auto& [name, values] : ms) {
            const Spread spread = SpreadOf(values);
            std::printf("    %-28s median %7.3f ms  max %7.3f ms  (%zu calls)\n", name.c_str(),
                        spread.dMedian, spread.dMax, spread.nCount);
        }
    }
};

int IndexOf(const std::vector<std::string>& names, const std::string& name) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<int>(i);
    return -1;
}

std::vector<std::string> Outputs(CJackMidiBackend& backend) {
    std::vector<std::string> names(static_cast<std::size_t>(backend.OutputCount()));
    for (std::size_t i = 0; i < names.size(); ++i)
        backend.OutputName(static_cast<int>(i), names[i]);
    return names;
}

std::vector<std::string> Inputs(CJackMidiBackend& backend) {
    std::vector<std::string> names(static_cast<std::size_t>(backend.InputCount()));
    for (std::size_t i = 0; i < names.size(); ++i)
        backend.InputName(static_cast<int>(i), names[i]);
    return names;
}

// One round of every call the window makes of the backend.
void Round(CJackMidiBackend& backend, CSilence& silence, int nOut, int nIn, IMidiInputSink& sink,
           Calls& calls) {
    calls.Time("OutputCount", [&] { backend.OutputCount(); });
    calls.Time("InputCount", [&] { backend.InputCount(); });
    int nOutHandle = -1;
    int nInHandle = -1;
    calls.Time("OpenOutput", [&] { nOutHandle = backend.OpenOutput(nOut); });
    calls.Time("Send note-on, note-off", [&] {
        backend.Send(nOutHandle, MidiMessage::NoteOn(1, 60, 64));
        backend.Send(nOutHandle, MidiMessage::NoteOff(1, 60));
    });
    calls.Time("CloseOutput", [&] { backend.CloseOutput(nOutHandle); });
    calls.Time("OpenInput", [&] { nInHandle = backend.OpenInput(nIn, &sink); });
    calls.Time("StartInput", [&] { backend.StartInput(nInHandle); });
    calls.Time("CloseInput", [&] { backend.CloseInput(nInHandle); });
    calls.Time("SetLead on, off", [&] {
        backend.SetLead(true);
        backend.SetLead(false);
    });
    bool bAttached = false;
    calls.Time("AttachAudioSource",
               [&] { bAttached = backend.AttachAudioSource(&silence, nullptr); });
    calls.Time("DetachAudioSource", [&] {
        if (bAttached)
            backend.DetachAudioSource(&silence);
    });
}

// The commands of the window to the engine, the output playing to the recorder (device nOut) when
// the round begins.
void SequencerRound(CSequencer& sequencer, int nOut, Calls& calls) {
    calls.Time("sequencer: play", [&] { sequencer.PlayCurrentLoop(); });
    calls.Time("sequencer: stop", [&] { sequencer.StopPlaying(); });
    calls.Time("sequencer: output to None", [&] { sequencer.SelectMidiOut(OutputDeviceCount()); });
    calls.Time("sequencer: output to recorder", [&] { sequencer.SelectMidiOut(nOut); });
}

class CNoSink final : public IMidiInputSink {
public:
    void OnMidiIn(const MidiMessage&) override {}
};

void RunAt(int nPeriod, int nRounds) {
    CJackServer server(nPeriod);
    if (!server.IsRunning()) {
        std::printf("period %d: no JACK server: %s\n", nPeriod, server.Why().c_str());
        return;
    }
    CJackMidiRecorder recorder(server.Name());
    CJackMidiSource source(server.Name());
    CSilence silence;
    CNoSink sink;
    {
        auto pBackend = OpenAnsweredJackBackend();
        CJackMidiBackend& backend = *pBackend;
        SetMidiBackend(pBackend);
        CSequencer sequencer;
        const int nOut = IndexOf(Outputs(backend), recorder.PortName());
        const int nIn = IndexOf(Inputs(backend), source.PortName());
        std::printf("period %d frames (%.1f ms), %d rounds\n", nPeriod,
                    1000.0 * nPeriod / CJackServer::kSampleRate, nRounds);
        sequencer.CurrentLoop().PutCell(0, 60, MakeCell(1, 100));
        sequencer.SelectMidiOut(nOut);
        Calls running;
        for (int i = 0; i < nRounds; ++i) {
            Round(backend, silence, nOut, nIn, sink, running);
            SequencerRound(sequencer, nOut, running);
        }
        running.Print("server running (reference)");
        // A running server must never look stalled: a close would not wait for its note-offs.
        constexpr int kStallSamples = 2000;
        int nSeenStalled = 0;
        for (int i = 0; i < kStallSamples; ++i) {
            nSeenStalled += backend.IsStalled() ? 1 : 0;
            std::this_thread::sleep_for(1ms);
        }
        std::printf("    taken for stalled while running: %d of %d looks, 1 ms apart\n",
                    nSeenStalled, kStallSamples);

        // Devices opened while it runs, closed once it is frozen (a device switch, a loss).
        std::vector<int> outHandles;
        std::vector<int> inHandles;
        for (int i = 0; i < kOpenBeforeFreeze; ++i) {
            outHandles.push_back(backend.OpenOutput(nOut));
            inHandles.push_back(backend.OpenInput(nIn, &sink));
            backend.StartInput(inHandles.back());
        }
        server.Freeze();
        Calls frozen;
        // First, before any call has found the server not answering.
        for (int i = 0; i < kOpenBeforeFreeze; ++i) {
            frozen.Time("CloseOutput opened before", [&] { backend.CloseOutput(outHandles[i]); });
            frozen.Time("CloseInput opened before", [&] { backend.CloseInput(inHandles[i]); });
        }
        for (int i = 0; i < nRounds; ++i) {
            Round(backend, silence, nOut, nIn, sink, frozen);
            SequencerRound(sequencer, nOut, frozen);
        }
        frozen.Print("server frozen, not yet taken for gone");
        const auto giveUp = Clock::now() + CJackMidiBackend::kSilentServerLimit + 2s;
        while (backend.IsConnected() && Clock::now() < giveUp)
            std::this_thread::sleep_for(10ms);
        Calls gone;
        for (int i = 0; i < nRounds; ++i) {
            Round(backend, silence, nOut, nIn, sink, gone);
            SequencerRound(sequencer, nOut, gone);
        }
        gone.Print(backend.IsConnected() ? "server frozen, still taken for running (!)"
                                         : "server frozen and taken for gone");
        // Before the backend goes: its client is closed once the server answers.
        server.Thaw();
        sequencer.Close();
        SetMidiBackend(nullptr);
    }
}

} // namespace

int main(int argc, char** argv) {
    const RoundsAndPeriods options = ParseRoundsAndPeriods(argc, argv, {256, 1024});
    for (int nPeriod : options.periods)
        RunAt(nPeriod, options.nRounds);
    return 0;
}
