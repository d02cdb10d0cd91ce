// The built-in synthesizer, three figures:
//  1. What a note-on costs the caller while an audio thread renders: FluidSynth's own call,
//     which takes the synthesizer's lock that rendering holds, beside a push into the ring that
//     the device uses instead.
//  2. Each note's audio onset against the frame of its step, through a private JACK server with
//     the dummy driver at 48 kHz, at periods 64, 256 and 1024: a loop plays to the synthesizer
//     rendered in the program's own client, then, beside it on the same server, to the
//     synthesizer played by FluidSynth's own JACK driver, a client of its own; a meter client
//     downstream hears each onset. Two busy processes load the machine meanwhile. The onset is
//     counted from the frame the engine played the step at, less the sound's own attack (its
//     first audible sample after a note-on at a block's start, rendered offline); p50, p99, max
//     and min in frames, with the notes heard of those played and the cycles the server missed.
//  3. The playback step of a loop with a note in every cell (128 note-offs and 128 note-ons a
//     tick) with the synthesizer as its device, beside the None port, in the same run.
//
//     bench_synth [seconds per run]        (default 20)
#include "core/Loop.h"
#include "core/LoopPlayer.h"
#include "e2e/JackAudioMeter.h"
#include "e2e/JackBackend.h"
#include "e2e/JackServer.h"
#include "midi/DeviceNames.h"
#include "midi/MidiOut.h"
#include "platform/system/FluidSynthDevice.h"
#include "platform/system/JackMidiBackend.h"
#include "platform/system/ShortMessageRing.h"
#include "platform/system/SynthFirstBackend.h"
#include "support/EngineCatchUp.h"
#include "support/system/ManualAudioHost.h"
#include "support/system/ManualClock.h"
#include "support/system/VirtualMidiBackend.h"

#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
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

MidiMessage Pack(int nStatus, int nData1, int nData2) {
    return MidiMessage{static_cast<std::uint8_t>(nStatus), static_cast<std::uint8_t>(nData1),
                       static_cast<std::uint8_t>(nData2)}
        .Trimmed();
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

// Section 2: onsets against the steps' frames.
constexpr double kMsPerSecond = 1000;
constexpr int kOnsetTempo = 433; // a step of no whole number of frames: onsets fall at every phase
constexpr int kDrumChannel = 10; // counted from 1: General MIDI's percussion
constexpr int kSideStick = 37;   // a short sound with a sharp attack
constexpr int kOnsetVelocity = 100;
constexpr std::array<int, 2> kOnsetSteps = {0, 16}; // of the 32 of a bar: a note every 16 steps
constexpr int kReverbSend = 91;
constexpr int kChorusSend = 93;
constexpr auto kSettleTime = std::chrono::milliseconds(300);
// An onset is the first audible sample after this many frames below audible: the note before has
// died away by then.
constexpr jack_nframes_t kQuietFrames = 2400;
constexpr std::size_t kMaxOnsets = 4096;

// A meter client downstream of the synthesizer: the frame of every onset, and the cycles the
// server missed. Its figures are read once the run is over.
class COnsetMeter {
public:
    explicit COnsetMeter(const std::string& serverName) {
        jack_status_t status;
        m_pClient = jack_client_open(
            "vortiplex-onsets", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
            &status, serverName.c_str());
        if (!m_pClient)
            return;
        for (std::size_t i = 0; i < m_apPorts.size(); ++i)
            m_apPorts[i] = jack_port_register(m_pClient, i == 0 ? "in_l" : "in_r",
                                              JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_xrun_callback(m_pClient, OnXrun, this);
        if (!m_apPorts[0] || !m_apPorts[1] ||
            jack_set_process_callback(m_pClient, OnProcess, this) || jack_activate(m_pClient)) {
            jack_client_close(m_pClient);
            m_pClient = nullptr;
        }
    }
    ~COnsetMeter() {
        if (m_pClient)
            jack_client_close(m_pClient);
    }
    COnsetMeter(const COnsetMeter&) = delete;
    COnsetMeter& operator=(const COnsetMeter&) = delete;

    bool IsOpen() const { return m_pClient != nullptr; }
    // Listens to the audio output ports of a client, by its name, and to nothing else.
    bool ListenTo(const std::string& clientName) {
        for (jack_port_t* pPort : m_apPorts)
            jack_port_disconnect(m_pClient, pPort);
        std::vector<std::string> ports;
        const char** ppszPorts =
            jack_get_ports(m_pClient, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
        for (const char** pp = ppszPorts; pp && *pp; ++pp) {
            if (std::string(*pp).starts_with(clientName + ":"))
                ports.emplace_back(*pp);
        }
        jack_free(ppszPorts);
        for (std::size_t i = 0; i < ports.size() && i < m_apPorts.size(); ++i) {
            if (jack_connect(m_pClient, ports[i].c_str(), jack_port_name(m_apPorts[i])) != 0)
                return false;
        }
        return !ports.empty();
    }
    // Forgets what was heard (only while nothing plays).
    void Reset() {
        m_nOnsets.store(0);
        m_nXruns.store(0);
    }
    std::vector<jack_nframes_t> Onsets() const {
        const std::size_t n = std::min(m_nOnsets.load(std::memory_order_acquire), kMaxOnsets);
        return {m_anOnsets.begin(), m_anOnsets.begin() + static_cast<std::ptrdiff_t>(n)};
    }
    std::size_t XrunCount() const { return m_nXruns.load(); }

private:
    static int OnXrun(void* pArg) {
        static_cast<COnsetMeter*>(pArg)->m_nXruns.fetch_add(1);
        return 0;
    }
    static int OnProcess(jack_nframes_t nFrames, void* pArg) {
        auto* self = static_cast<COnsetMeter*>(pArg);
        const jack_nframes_t nStart = jack_last_frame_time(self->m_pClient);
        const auto* pLeft =
            static_cast<const float*>(jack_port_get_buffer(self->m_apPorts[0], nFrames));
        const auto* pRight =
            static_cast<const float*>(jack_port_get_buffer(self->m_apPorts[1], nFrames));
        for (jack_nframes_t i = 0; i < nFrames; ++i) {
            const bool bAudible = std::abs(pLeft[i]) > CJackAudioMeter::kAudible ||
                                  std::abs(pRight[i]) > CJackAudioMeter::kAudible;
            if (!bAudible) {
                ++self->m_nQuiet;
                continue;
            }
            if (self->m_nQuiet >= kQuietFrames) {
                const std::size_t n = self->m_nOnsets.load(std::memory_order_relaxed);
                if (n < kMaxOnsets)
                    self->m_anOnsets[n] = nStart + i;
                self->m_nOnsets.store(n + 1, std::memory_order_release);
            }
            self->m_nQuiet = 0;
        }
        return 0;
    }

    jack_client_t* m_pClient = nullptr;
    std::array<jack_port_t*, 2> m_apPorts{};
    jack_nframes_t m_nQuiet = 0; // the process thread's
    std::array<jack_nframes_t, kMaxOnsets> m_anOnsets{};
    std::atomic<std::size_t> m_nOnsets{0};
    std::atomic<std::size_t> m_nXruns{0};
};

// The backend the program sees, in front of the synthesizer's: it notes the frame of every
// note-on the engine sends in a cycle (the frame it played the step at), and passes everything on.
class CStepFrameTap final : public IMidiBackend {
public:
    explicit CStepFrameTap(std::shared_ptr<IMidiBackend> pInner) : m_pInner(std::move(pInner)) {}

    std::vector<ClockTime> Frames() const {
        const std::size_t n = std::min(m_nFrames.load(std::memory_order_acquire), kMaxOnsets);
        return {m_anFrames.begin(), m_anFrames.begin() + static_cast<std::ptrdiff_t>(n)};
    }

    int OutputCount() override { return m_pInner->OutputCount(); }
    bool OutputName(int nIndex, std::string& name) override {
        return m_pInner->OutputName(nIndex, name);
    }
    int OpenOutput(int nIndex) override { return m_pInner->OpenOutput(nIndex); }
    void Send(int nHandle, const MidiMessage& message) override {
        const CClockSlice* pSlice = CClockSlice::Current();
        const bool bNoteOn = message.IsNoteOn() && message.data2 != 0;
        if (pSlice && pSlice->IsCycle() && bNoteOn) {
            const std::size_t n = m_nFrames.load(std::memory_order_relaxed);
            if (n < kMaxOnsets)
                m_anFrames[n] = pSlice->Time();
            m_nFrames.store(n + 1, std::memory_order_release);
        }
        m_pInner->Send(nHandle, message);
    }
    void CloseOutput(int nHandle) override { m_pInner->CloseOutput(nHandle); }
    int InputCount() override { return m_pInner->InputCount(); }
    bool InputName(int nIndex, std::string& name) override {
        return m_pInner->InputName(nIndex, name);
    }
    int OpenInput(int nIndex, IMidiInputSink* pSink) override {
        return m_pInner->OpenInput(nIndex, pSink);
    }
    bool StartInput(int nHandle) override { return m_pInner->StartInput(nHandle); }
    void CloseInput(int nHandle) override { m_pInner->CloseInput(nHandle); }
    IEngineClock* OutputClock(int nHandle) override { return m_pInner->OutputClock(nHandle); }
    IEngineClock* AudioClock() override { return m_pInner->AudioClock(); }

private:
    std::shared_ptr<IMidiBackend> m_pInner;
    std::array<ClockTime, kMaxOnsets> m_anFrames{};
    std::atomic<std::size_t> m_nFrames{0};
};

// Dry, so that a note dies away before the next.
void SendDry(CMidiOut& out) {
    const int nStatus = 0xB0 | (kDrumChannel - 1);
    out.Send(Pack(nStatus, kReverbSend, 0));
    out.Send(Pack(nStatus, kChorusSend, 0));
}

// The sound's own attack at the server's rate: from a note-on at a block's start to its first
// audible sample, rendered offline. What is left of an onset once it is taken off is the
// synthesizer's lateness.
long OwnAttackFrames() {
    CManualAudioHost host(static_cast<std::int64_t>(kSampleRate));
    auto pDevice = CFluidSynthDevice::OpenOn(host);
    if (!pDevice)
        return -1;
    const int nChannel = kDrumChannel - 1;
    pDevice->Send(Pack(0xB0 | nChannel, kReverbSend, 0));
    pDevice->Send(Pack(0xB0 | nChannel, kChorusSend, 0));
    host.AtFrame(host.NextFrame(),
                 [&] { pDevice->Send(Pack(0x90 | nChannel, kSideStick, kOnsetVelocity)); });
    CManualAudioHost::Stereo sound;
    host.RenderCycle(static_cast<std::size_t>(kSampleRate) / 10, sound);
    for (std::size_t i = 0; i < sound.left.size(); ++i) {
        if (std::abs(sound.left[i]) > CJackAudioMeter::kAudible ||
            std::abs(sound.right[i]) > CJackAudioMeter::kAudible)
            return static_cast<long>(i);
    }
    return -1;
}

struct OnsetFigures {
    std::size_t nPlayed = 0, nHeard = 0, nXruns = 0;
    std::uint64_t nDropped = 0;
    std::vector<double> lateness; // onset - step's frame - the attack, frames
};

// Each note's onset: the first heard within half a note's spacing of its frame.
OnsetFigures Match(const std::vector<ClockTime>& frames, const std::vector<jack_nframes_t>& onsets,
                   long nAttack) {
    constexpr std::int64_t kWindow = 4096; // frames either side: beyond two periods of 1024
    OnsetFigures f;
    f.nPlayed = frames.size();
    std::size_t nOnset = 0;
    for (const ClockTime nFrame : frames) {
        const auto frame32 = static_cast<jack_nframes_t>(nFrame);
        const auto distance = [&](std::size_t i) {
            return static_cast<std::int64_t>(static_cast<std::int32_t>(onsets[i] - frame32));
        };
        while (nOnset < onsets.size() && distance(nOnset) < -kWindow)
            ++nOnset;
        if (nOnset < onsets.size() && distance(nOnset) <= kWindow) {
            f.lateness.push_back(static_cast<double>(distance(nOnset) - nAttack));
            ++f.nHeard;
            ++nOnset;
        }
    }
    return f;
}

void PrintOnsets(const char* pszWho, const OnsetFigures& f) {
    const Figures figures = Summarise(f.lateness);
    const double dMin =
        f.lateness.empty() ? 0 : *std::min_element(f.lateness.begin(), f.lateness.end());
    std::printf("    %-36s p50 %6.0f  p99 %6.0f  max %6.0f  min %6.0f frames   heard %zu of %zu,"
                " xruns %zu, dropped %llu\n",
                pszWho, figures.dMedian, figures.dP99, figures.dMax, dMin, f.nHeard, f.nPlayed,
                f.nXruns, static_cast<unsigned long long>(f.nDropped));
}

// Plays the loop for the run's length to the synthesizer that makeSynth opens in front of the
// native backend, and hears it in the client named listenTo; null figures when it cannot.
std::optional<OnsetFigures> PlayAndHear(COnsetMeter& meter,
                                        CSynthFirstBackend::SynthMaker makeSynth,
                                        const char* pszListenTo, std::chrono::seconds duration,
                                        long nAttack) {
    auto pJack = OpenAnsweredJackBackend();
    if (!pJack->IsConnected())
        return std::nullopt;
    auto pSynthFirst = std::make_shared<CSynthFirstBackend>(pJack, std::move(makeSynth));
    auto pTap = std::make_shared<CStepFrameTap>(pSynthFirst);
    SetMidiBackend(pTap);
    std::optional<OnsetFigures> figures;
    {
        CMidiOut out(0);
        CFluidSynthDevice* pSynth = pSynthFirst->Synth();
        if (out.IsUsable() && pSynth && out.Clock() == pJack.get() && meter.ListenTo(pszListenTo)) {
            SendDry(out);
            std::this_thread::sleep_for(kSettleTime);
            meter.Reset();
            CLoop loop;
            for (int nStep : kOnsetSteps)
                loop.PutCell(nStep, kSideStick, MakeCell(1, kOnsetVelocity));
            CLoopPlayer player(out.Clock());
            player.SetOutput(&out);
            player.SetOutChannel(kDrumChannel);
            player.Play(loop, kOnsetTempo);
            std::this_thread::sleep_for(duration);
            player.Stop();
            WaitForEngine(player);
            std::this_thread::sleep_for(kSettleTime); // the last note's onset
            figures = Match(pTap->Frames(), meter.Onsets(), nAttack);
            figures->nXruns = meter.XrunCount();
            figures->nDropped = pSynth->DroppedCount() + pJack->DroppedCount();
        }
    }
    SetMidiBackend(std::make_shared<CVirtualMidiBackend>());
    return figures;
}

// Two processes that only spin, for as long as the object lives.
class CBusyProcesses {
public:
    static constexpr int kCount = 2;
    CBusyProcesses() {
        for (pid_t& pid : m_pids) {
            pid = fork();
            if (pid == 0)
                Spin();
        }
    }
    ~CBusyProcesses() {
        for (pid_t pid : m_pids) {
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    }
    CBusyProcesses(const CBusyProcesses&) = delete;
    CBusyProcesses& operator=(const CBusyProcesses&) = delete;

private:
    [[noreturn]] static void Spin() {
        // A volatile read is a side effect the compiler keeps: the loop is not empty.
        volatile int nBusy = 0;
        for (;;)
            (void)nBusy;
    }

    std::array<pid_t, kCount> m_pids{};
};

void OnsetsAgainstSteps(std::chrono::seconds duration) {
    const long nAttack = OwnAttackFrames();
    std::printf("2. Each note's audio onset against its step's frame, less the sound's own attack"
                " (%ld frames), at 48 kHz, %lld s a run, %d busy processes\n",
                nAttack, static_cast<long long>(duration.count()), CBusyProcesses::kCount);
    if (nAttack < 0) {
        std::puts("  no SoundFont");
        return;
    }
    const CBusyProcesses load;
    for (int nPeriod : {64, 256, 1024}) {
        CJackServer server(nPeriod);
        if (!server.IsRunning()) {
            std::printf("  JACK is not available: %s\n", server.Why().c_str());
            return;
        }
        COnsetMeter meter(server.Name());
        if (!meter.IsOpen()) {
            std::puts("  the meter could not be opened");
            return;
        }
        std::printf("  period %4d frames (%.2f ms)\n", nPeriod,
                    nPeriod / kSampleRate * kMsPerSecond);
        const auto ours = PlayAndHear(meter, {}, CJackMidiBackend::kClientName, duration, nAttack);
        if (!ours) {
            std::puts("    the synthesizer could not be opened in the program's client");
            return;
        }
        PrintOnsets("in the program's client", *ours);
        const auto reference = PlayAndHear(
            meter, [] { return CFluidSynthDevice::Open(CFluidSynthDevice::Output::Audio); },
            CFluidSynthDevice::kDeviceName, duration, nAttack);
        if (reference)
            PrintOnsets("reference: FluidSynth's JACK driver", *reference);
        else
            std::puts("    reference: FluidSynth's JACK driver could not be had");
    }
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

int main(int argc, char** argv) {
    const long nSeconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 20;
    NoteOnCost();
    OnsetsAgainstSteps(std::chrono::seconds(nSeconds));

    CJackServer server;
    if (!server.IsRunning()) {
        std::printf("JACK is not available: %s\n", server.Why().c_str());
        return 0;
    }
    auto pJack = CJackMidiBackend::Make();
    if (!pJack) {
        std::puts("the program's JACK client could not be opened");
        return 1;
    }
    std::puts("3. One step of a loop with a note in every cell: 256 messages (microseconds)");
    SetMidiBackend(std::make_shared<CSynthFirstBackend>(pJack));
    const auto synth = Summarise(StepCosts(0));
    const auto none = Summarise(StepCosts(OutputDeviceCount()));
    Print("the synthesizer (JACK) as the device", synth, "us");
    Print("reference: the None port", none, "us");
    SetMidiBackend(std::make_shared<CVirtualMidiBackend>());
    return 0;
}
