#include "platform/system/FluidSynthDevice.h"

#include "platform/system/AudioHost.h"
#include "platform/system/MidiBackend.h"
#include "platform/system/RealTimeScope.h"

#include <fluidsynth.h>
#include <jack/jack.h>

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace {

// FluidSynth's audio drivers to try, in order. A running JACK server is the user's own choice of
// audio system, so it comes first (and only when it already runs: libjack would otherwise try
// to start one); then the desktop's sound server, then ALSA's default device.
constexpr const char* kJackDriver = kJackAudioDriver;
constexpr const char* kAudioDrivers[] = {kJackDriver, "pipewire", "pulseaudio", "alsa"};
constexpr const char* kJackClientName = CFluidSynthDevice::kDeviceName;

constexpr int kMaxDataValue = 127;
constexpr int kDataBits = 7;

void Quiet(int, const char*, void*) {}
void QuietJack(const char*) {}

// Failures are answered by return values; FluidSynth would also print them on the terminal.
void QuietenFluidSynth() {
    static const bool bDone = [] {
        for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, Quiet, nullptr);
        return true;
    }();
    (void)bDone;
}

// The sample rate of a JACK server that already runs, asked without starting one; 0 when none.
jack_nframes_t RunningJackSampleRate() {
    jack_set_error_function(QuietJack);
    jack_set_info_function(QuietJack);
    jack_status_t status;
    jack_client_t* pClient = jack_client_open("Vortiplex probe", JackNoStartServer, &status);
    if (!pClient)
        return 0;
    const jack_nframes_t nRate = jack_get_sample_rate(pClient);
    jack_client_close(pClient);
    return nRate;
}

} // namespace

namespace {
// Read right after a failed open, by the thread that opened (errno's way).
thread_local CFluidSynthDevice::OpenFailure t_lastOpenFailure =
    CFluidSynthDevice::OpenFailure::None;

std::unique_ptr<CFluidSynthDevice> FailedOpen(CFluidSynthDevice::OpenFailure failure) {
    t_lastOpenFailure = failure;
    return nullptr;
}
} // namespace

CFluidSynthDevice::OpenFailure CFluidSynthDevice::LastOpenFailure() {
    return t_lastOpenFailure;
}

std::unique_ptr<CFluidSynthDevice>
CFluidSynthDevice::Open(Output output, std::span<const char* const> soundFonts) {
    t_lastOpenFailure = OpenFailure::None;
    // Played through JACK, the synthesizer renders at the server's rate.
    const jack_nframes_t nJackRate = output == Output::Audio ? RunningJackSampleRate() : 0;
    auto pDevice = Make(static_cast<double>(nJackRate), soundFonts);
    if (!pDevice)
        return nullptr;
    if (output != Output::Offline && !pDevice->StartAudio(nJackRate > 0))
        return FailedOpen(OpenFailure::NoAudioOutput);
    return pDevice;
}

std::unique_ptr<CFluidSynthDevice>
CFluidSynthDevice::OpenOn(IAudioHost& host, IDeviceOpenListener* pListener,
                          std::span<const char* const> soundFonts) {
    t_lastOpenFailure = OpenFailure::None;
    const std::int64_t nRate = host.CycleSampleRate();
    if (nRate <= 0)
        return FailedOpen(OpenFailure::NoAudioOutput);
    auto pDevice = Make(static_cast<double>(nRate), soundFonts);
    if (!pDevice)
        return nullptr;
    // Known before the first cycle renders, and before anything is sent.
    pDevice->m_pHostClock = host.CycleClock();
    if (!host.AttachAudioSource(pDevice.get(), pListener))
        return FailedOpen(OpenFailure::NoAudioOutput);
    pDevice->m_pHost = &host;
    return pDevice;
}

std::unique_ptr<CFluidSynthDevice>
CFluidSynthDevice::Make(double dSampleRate, std::span<const char* const> soundFonts) {
    QuietenFluidSynth();
    std::unique_ptr<CFluidSynthDevice> pDevice(new CFluidSynthDevice);
    pDevice->m_pSettings = new_fluid_settings();
    if (!pDevice->m_pSettings)
        return FailedOpen(OpenFailure::Other);
    if (dSampleRate > 0)
        fluid_settings_setnum(pDevice->m_pSettings, "synth.sample-rate", dSampleRate);
    // One thread at a time calls into the synthesizer (see the header), so FluidSynth need not
    // take its lock around every call, which the audio thread would wait on.
    fluid_settings_setint(pDevice->m_pSettings, "synth.threadsafe-api", 0);
    pDevice->m_pSynth = new_fluid_synth(pDevice->m_pSettings);
    if (!pDevice->m_pSynth)
        return FailedOpen(OpenFailure::Other);
    if (!pDevice->LoadSoundFont(soundFonts))
        return FailedOpen(OpenFailure::NoSoundFont);
    return pDevice;
}

CFluidSynthDevice::~CFluidSynthDevice() {
    // Whoever renders goes first: the host's cycles, or the audio thread.
    if (m_pHost)
        m_pHost->DetachAudioSource(this);
    if (m_pDriver)
        delete_fluid_audio_driver(m_pDriver);
    if (m_pSynth)
        delete_fluid_synth(m_pSynth);
    if (m_pSettings)
        delete_fluid_settings(m_pSettings);
}

bool CFluidSynthDevice::LoadSoundFont(std::span<const char* const> soundFonts) {
    for (const char* pszPath : soundFonts) {
        if (access(pszPath, R_OK) == 0 && fluid_synth_sfload(m_pSynth, pszPath, 1) != FLUID_FAILED)
            return true;
    }
    return false;
}

bool CFluidSynthDevice::StartAudio(bool bJackRuns) {
    fluid_settings_setstr(m_pSettings, "audio.jack.id", kJackClientName);
    // Straight to the speakers, as the desktop's own sound server would play it.
    fluid_settings_setint(m_pSettings, "audio.jack.autoconnect", 1);
    for (const char* pszDriver : kAudioDrivers) {
        if (pszDriver == kJackDriver && !bJackRuns)
            continue;
        // Fails for a driver this FluidSynth was built without.
        if (fluid_settings_setstr(m_pSettings, "audio.driver", pszDriver) != FLUID_OK)
            continue;
        m_pDriver = new_fluid_audio_driver2(m_pSettings, &CFluidSynthDevice::OnAudio, this);
        if (m_pDriver) {
            m_audioDriver = pszDriver;
            return true;
        }
    }
    return false;
}

int CFluidSynthDevice::OnAudio(void* pData, int nFrames, int nFx, float* apFx[], int nOut,
                               float* apOut[]) {
    CRealTimeScope realTime;
    auto* pDevice = static_cast<CFluidSynthDevice*>(pData);
    pDevice->TakeSent();
    // A driver without effect buffers gets reverb and chorus mixed into its outputs.
    if (!apFx)
        return fluid_synth_process(pDevice->m_pSynth, nFrames, nOut, apOut, nOut, apOut);
    return fluid_synth_process(pDevice->m_pSynth, nFrames, nFx, apFx, nOut, apOut);
}

void CFluidSynthDevice::Send(const MidiMessage& message) {
    if (!m_ring.Push({DueFrame(), message}))
        m_nDropped.fetch_add(1, std::memory_order_relaxed);
}

ClockTime CFluidSynthDevice::DueFrame() const {
    const CClockSlice* pSlice = CClockSlice::Current();
    if (m_pHostClock && pSlice && pSlice->IsCycle() && pSlice->Clock() == m_pHostClock)
        return pSlice->Time();
    return kDueAtOnce;
}

void CFluidSynthDevice::Render(std::span<float> left, std::span<float> right) {
    // Offline, the caller's thread is the audio thread.
    CRealTimeScope realTime;
    TakeSent();
    const int nFrames = static_cast<int>(std::min(left.size(), right.size()));
    fluid_synth_write_float(m_pSynth, nFrames, left.data(), 0, 1, right.data(), 0, 1);
}

void CFluidSynthDevice::RenderCycle(ClockTime nStart, std::span<float> left,
                                    std::span<float> right) {
    CRealTimeScope realTime;
    const std::size_t nFrames = std::min(left.size(), right.size());
    const ClockTime nEnd = nStart + static_cast<ClockTime>(nFrames);
    std::size_t nDone = 0;
    TimedMidiMessage message;
    while (TakeDue(nEnd, message)) {
        // One due before the cycle, or before what is rendered already, plays where the
        // rendering stands.
        const std::size_t nAt =
            message.nTime <= nStart ? 0 : static_cast<std::size_t>(message.nTime - nStart);
        if (nAt > nDone) {
            Write(left, right, nDone, nAt);
            nDone = nAt;
        }
        Play(message.message);
    }
    Write(left, right, nDone, nFrames);
}

bool CFluidSynthDevice::TakeDue(ClockTime nEnd, TimedMidiMessage& message) {
    if (!m_bHeld && !m_ring.Pop(m_held))
        return false;
    // Held until its cycle, and the messages behind it with it: they play in the order sent.
    m_bHeld = m_held.nTime >= nEnd;
    if (m_bHeld)
        return false;
    message = m_held;
    return true;
}

void CFluidSynthDevice::Write(std::span<float> left, std::span<float> right, std::size_t nFrom,
                              std::size_t nTo) {
    if (nTo <= nFrom)
        return;
    fluid_synth_write_float(m_pSynth, static_cast<int>(nTo - nFrom), left.data(),
                            static_cast<int>(nFrom), 1, right.data(), static_cast<int>(nFrom), 1);
}

double CFluidSynthDevice::SampleRate() const {
    double dRate = 0;
    fluid_settings_getnum(m_pSettings, "synth.sample-rate", &dRate);
    return dRate;
}

std::int64_t CFluidSynthDevice::BufferLatencyNs() const {
    constexpr double kNsPerSecond = 1e9;
    int nPeriodFrames = 0;
    int nPeriods = 0;
    const double dRate = SampleRate();
    if (!m_pDriver || dRate <= 0 ||
        fluid_settings_getint(m_pSettings, "audio.period-size", &nPeriodFrames) != FLUID_OK ||
        fluid_settings_getint(m_pSettings, "audio.periods", &nPeriods) != FLUID_OK)
        return 0;
    return std::llround(static_cast<double>(nPeriodFrames) * nPeriods * kNsPerSecond / dRate);
}

void CFluidSynthDevice::TakeSent() {
    // Everything sent, whatever its frame: these outputs know no frames.
    TimedMidiMessage message;
    while (TakeDue(kNever, message))
        Play(message.message);
}

void CFluidSynthDevice::Play(const MidiMessage& message) {
    using namespace MidiStatus;
    // FluidSynth counts channels from 0.
    const int nChannel = message.Channel() - 1;
    const int nData1 = message.data1;
    // What another program sends may carry anything; the synthesizer takes 127 at most.
    const int nData2 = std::min(static_cast<int>(message.data2), kMaxDataValue);
    if (message.IsSystem())
        return; // system messages mean nothing to the synthesizer
    switch (message.Kind()) {
    case kNoteOff:
        fluid_synth_noteoff(m_pSynth, nChannel, nData1);
        break;
    case kNoteOn:
        if (nData2 == 0)
            fluid_synth_noteoff(m_pSynth, nChannel, nData1);
        else
            fluid_synth_noteon(m_pSynth, nChannel, nData1, nData2);
        break;
    case kKeyPressure:
        fluid_synth_key_pressure(m_pSynth, nChannel, nData1, nData2);
        break;
    case kControlChange:
        fluid_synth_cc(m_pSynth, nChannel, nData1, nData2);
        break;
    case kProgramChange:
        fluid_synth_program_change(m_pSynth, nChannel, nData1);
        break;
    case kChannelPressure:
        fluid_synth_channel_pressure(m_pSynth, nChannel, nData1);
        break;
    case kPitchBend:
        fluid_synth_pitch_bend(m_pSynth, nChannel, (nData2 << kDataBits) | nData1);
        break;
    default:
        break; // system messages mean nothing to the synthesizer
    }
}
