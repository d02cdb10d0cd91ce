// The built-in synthesizer on the timer thread's side, three figures:
//  1. What a note-on costs the caller while an audio thread renders: FluidSynth's own call,
//     which takes the synthesizer's lock that rendering holds, beside a push into the ring that
//     the device uses instead.
//  2. Note-on to the first audible sample through FluidSynth's JACK driver, on a private JACK
//     server with the dummy driver at period 256, beside the period itself.
//  3. The playback step of a loop with a note in every cell (128 note-offs and 128 note-ons a
//     tick) with the synthesizer as its device, beside the None port, in the same run.
//
//     bench_synth
#include "core/Loop.h"
#include "core/LoopPlayer.h"
#include "e2e/JackAudioMeter.h"
#include "e2e/JackServer.h"
#include "midi/MidiOut.h"
#include "platform/system/FluidSynthDevice.h"
#include "platform/system/ShortMessageRing.h"
#include "platform/system/SynthFirstBackend.h"
#include "support/system/ManualClock.h"
#include "support/system/VirtualMidiBackend.h"

#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPeriodFrames = 256;
constexpr double kSampleRate = 48000;
constexpr auto kPeriod = std::chrono::microseconds(5333); // 256 frames at 48 kHz
constexpr int kSoundingVoices = 48;                       // notes held while measuring
constexpr int kFirstNote = 36;
constexpr int kChurchOrgan = 19;
constexpr int kCalls = 4000;
constexpr auto kCallSpacing = std::chrono::microseconds(250);

struct Figures {
    double dMedian, dP99, dMax;
};

Figures Summarise(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty())
        return {0, 0, 0};
    return {v[v.size() / 2], v[v.size() * 99 / 100], v.back()};
}

void Print(const char* pszWhat, const Figures& f, const char* pszUnit) {
    std::printf("  %-44s median %9.2f  p99 %9.2f  max %9.2f %s\n", pszWhat, f.dMedian, f.dP99,
                f.dMax, pszUnit);
}

double MicrosSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

// An audio thread at real-time pace: renders a period, sleeps to the next period's start.
class CRenderThread {
public:
    template <class Render> explicit CRenderThread(Render render) {
        m_thread = std::thread([this, render] {
            auto next = Clock::now();
            while (!m_bStop.load(std::memory_order_relaxed)) {
                const auto t0 = Clock::now();
                render();
                m_renderMicros.push_back(MicrosSince(t0));
                next += kPeriod;
                std::this_thread::sleep_until(next);
            }
        });
    }
    ~CRenderThread() { Stop(); }
    void Stop() {
        m_bStop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    const std::vector<double>& RenderMicros() const { return m_renderMicros; }

private:
    std::atomic<bool> m_bStop{false};
    std::vector<double> m_renderMicros;
    std::thread m_thread;
};

DWORD Pack(int nStatus, int nData1, int nData2) {
    return static_cast<DWORD>(nStatus | (nData1 << 8) | (nData2 << 16));
}

void NoteOnCost() {
    std::puts(
        "1. A note-on and its note-off from the caller's thread while the audio thread renders"
        " 256 frames every 5.3 ms, 48 voices sounding (microseconds)");
    fluid_settings_t* pSettings = new_fluid_settings();
    fluid_settings_setnum(pSettings, "synth.sample-rate", kSampleRate);
    fluid_synth_t* pSynth = new_fluid_synth(pSettings);
    if (fluid_synth_sfload(pSynth, CFluidSynthDevice::kSystemSoundFonts[0], 1) == FLUID_FAILED) {
        std::puts("  no SoundFont");
        return;
    }
    fluid_synth_program_change(pSynth, 0, kChurchOrgan);
    for (int i = 0; i < kSoundingVoices; ++i)
        fluid_synth_noteon(pSynth, 0, kFirstNote + i, 100);
    std::vector<float> left(kPeriodFrames), right(kPeriodFrames);
    std::vector<double> direct;
    {
        CRenderThread audio([&] {
            fluid_synth_write_float(pSynth, kPeriodFrames, left.data(), 0, 1, right.data(), 0, 1);
        });
        for (int i = 0; i < kCalls; ++i) {
            const auto t0 = Clock::now();
            fluid_synth_noteon(pSynth, 1, 100, 90);
            fluid_synth_noteoff(pSynth, 1, 100);
            direct.push_back(MicrosSince(t0));
            std::this_thread::sleep_for(kCallSpacing);
        }
        audio.Stop();
        Print("rendering one period (the audio thread)", Summarise(audio.RenderMicros()), "us");
    }
    Print("fluid_synth_noteon + noteoff, direct", Summarise(direct), "us");
    delete_fluid_synth(pSynth);
    delete_fluid_settings(pSettings);

    auto pDevice = CFluidSynthDevice::Open(CFluidSynthDevice::Output::Offline);
    pDevice->Send(Pack(0xC0, kChurchOrgan, 0));
    for (int i = 0; i < kSoundingVoices; ++i)
        pDevice->Send(Pack(0x90, kFirstNote + i, 100));
    std::vector<double> ring;
    {
        CRenderThread audio([&] { pDevice->Render(left, right); });
        for (int i = 0; i < kCalls; ++i) {
            const auto t0 = Clock::now();
            pDevice->Send(Pack(0x91, 100, 90));
            pDevice->Send(Pack(0x81, 100, 0));
            ring.push_back(MicrosSince(t0));
            std::this_thread::sleep_for(kCallSpacing);
        }
        audio.Stop();
        Print("rendering one period, draining the ring first", Summarise(audio.RenderMicros()),
              "us");
    }
    Print("CFluidSynthDevice::Send x 2, through the ring", Summarise(ring), "us");
    std::printf("  dropped: %llu\n", static_cast<unsigned long long>(pDevice->DroppedCount()));
}

constexpr int kLatencyTrials = 20;
constexpr auto kHeardTimeout = std::chrono::milliseconds(500);
constexpr auto kQuietTime = std::chrono::milliseconds(400);
constexpr int kReverbSend = 91;
constexpr int kChorusSend = 93;
constexpr auto kPhaseStep = std::chrono::microseconds(277);

// The same note rendered offline: from the note-on to its first audible sample, the sound's own
// attack with no audio system in between.
double OfflineOnsetMs() {
    auto pDevice = CFluidSynthDevice::Open(CFluidSynthDevice::Output::Offline);
    pDevice->Send(Pack(0x90, 60, 100));
    constexpr int kBlock = 64;
    constexpr int kMaxBlocks = 1000;
    std::vector<float> left(kBlock), right(kBlock);
    for (int b = 0; b < kMaxBlocks; ++b) {
        pDevice->Render(left, right);
        for (int i = 0; i < kBlock; ++i)
            if (std::abs(left[i]) > CJackAudioMeter::kAudible ||
                std::abs(right[i]) > CJackAudioMeter::kAudible)
                return 1000.0 * (b * kBlock + i) / pDevice->SampleRate();
    }
    return -1;
}

void JackLatency(CSynthFirstBackend& backend, int nHandle, CJackAudioMeter& meter) {
    std::puts("2. Note-on to the first audible sample through JACK, period 256 at 48 kHz (ms)");
    // Dry, so that a note falls silent soon after its note-off.
    backend.Send(nHandle, Pack(0xB0, kReverbSend, 0));
    backend.Send(nHandle, Pack(0xB0, kChorusSend, 0));
    std::this_thread::sleep_for(kQuietTime);
    std::vector<double> latency;
    for (int i = 0; i < kLatencyTrials; ++i) {
        meter.Reset();
        const jack_nframes_t nSent = jack_frame_time(meter.Client());
        backend.Send(nHandle, Pack(0x90, 60, 100));
        const auto deadline = Clock::now() + kHeardTimeout;
        jack_nframes_t nHeard = 0;
        while (!meter.FirstAudibleFrame(nHeard) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (meter.FirstAudibleFrame(nHeard))
            latency.push_back(1000.0 * static_cast<jack_nframes_t>(nHeard - nSent) / kSampleRate);
        backend.Send(nHandle, Pack(0x80, 60, 0));
        // A whole number of periods would send at the same phase of the cycle every time.
        std::this_thread::sleep_for(kQuietTime + i * kPhaseStep);
    }
    Print("note-on to the cycle carrying its first sample", Summarise(latency), "ms");
    std::printf("  reference: one period is %.2f ms; the note's own attack, rendered offline, "
                "%.2f ms; heard in %zu of %d trials\n",
                1000.0 * kPeriodFrames / kSampleRate, OfflineOnsetMs(), latency.size(),
                kLatencyTrials);
}

constexpr int kSteps = 300;
constexpr auto kStepSpacing = std::chrono::milliseconds(6);

std::vector<double> StepCosts(int nDevice) {
    // Only this function steps the loop: its clock runs it only when told.
    CManualClock clock;
    CMidiOut out(nDevice);
    CLoop loop;
    for (int n = 0; n < kNotes; ++n)
        for (int s = 0; s < loop.StepCount(); ++s)
            loop.PutCell(s, n, MakeCell(1, 64));
    CLoopPlayer player(&clock);
    player.SetOutput(&out);
    player.Play(loop, kMaxTempo);
    std::vector<double> costs;
    for (int i = 0; i < kSteps; ++i) {
        const auto t0 = Clock::now();
        clock.Tick();
        costs.push_back(MicrosSince(t0));
        std::this_thread::sleep_for(kStepSpacing);
    }
    player.Stop();
    return costs;
}

} // namespace

int main() {
    NoteOnCost();

    CJackServer server;
    if (!server.IsRunning()) {
        std::printf("JACK is not available: %s\n", server.Why().c_str());
        return 0;
    }
    CJackAudioMeter meter(server.Name());
    auto pBackend = std::make_shared<CSynthFirstBackend>(std::make_shared<CVirtualMidiBackend>());
    const int nHandle = pBackend->OpenOutput(0);
    if (nHandle < 0 || !meter.IsOpen() ||
        !meter.ConnectFrom(meter.OutputPortsOf(CFluidSynthDevice::kDeviceName))) {
        std::puts("the synthesizer could not be opened on JACK");
        return 1;
    }
    JackLatency(*pBackend, nHandle, meter);
    pBackend->CloseOutput(nHandle);

    std::puts("3. One step of a loop with a note in every cell: 256 messages (microseconds)");
    SetMidiBackend(pBackend);
    const auto synth = Summarise(StepCosts(0));
    const auto none = Summarise(StepCosts(static_cast<int>(midiOutGetNumDevs())));
    Print("the synthesizer (JACK) as the device", synth, "us");
    Print("reference: the None port", none, "us");
    SetMidiBackend(std::make_shared<CVirtualMidiBackend>());
    return 0;
}
