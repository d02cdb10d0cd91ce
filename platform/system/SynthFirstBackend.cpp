/*
 * Presents the built-in synthesizer as one more output in front of those of an inner backend.
 * Output indexes and handles other than the synthesizer's are shifted by kInnerOffset on their way
 * in and out, while inputs pass through unchanged. Opening the synthesizer goes through OpenSynth,
 * which uses the maker given at construction or else OpenSystemSynth, and the listener, if there
 * is one, hears of the result. The inner backend may be null: then the synthesizer is the only
 * output that opens, and there are no inputs.
 */
#include "platform/system/SynthFirstBackend.h"

#include "platform/system/AudioHost.h"

CSynthFirstBackend::CSynthFirstBackend(std::shared_ptr<IMidiBackend> pInner, SynthMaker makeSynth)
    : m_pInner(std::move(pInner)), m_makeSynth(std::move(makeSynth)) {}

// Turns the device's last recorded failure into a return code, so it is to be asked right after
// the attempt that failed.
int CSynthFirstBackend::WhySynthFailed() {
    switch (CFluidSynthDevice::LastOpenFailure()) {
    case CFluidSynthDevice::OpenFailure::NoSoundFont:
        return kOutputNoSoundFont;
    case CFluidSynthDevice::OpenFailure::NoAudioOutput:
        return kOutputNoAudio;
    default:
        return kOutputRefused;
    }
}

std::unique_ptr<CFluidSynthDevice>
CSynthFirstBackend::OpenSystemSynth(IAudioHost* pHost, IDeviceOpenListener* pListener) {
    // In the host's own cycles each note sounds from the frame the engine gave it; FluidSynth's
    // driver, a client of its own, would play it at the start of whichever buffer it renders next.
    const bool bHostRuns = pHost && pHost->CycleSampleRate() > 0;
    if (bHostRuns) {
        // OpenOn is handed the listener, so nothing is reported here on success. If it fails
        // although the host runs, FluidSynth's own driver is tried next, with JACK still allowed.
        if (auto pSynth = CFluidSynthDevice::OpenOn(*pHost, pListener))
            return pSynth;
    }
    // A host whose server does not answer now is not asked again through FluidSynth's driver.
    auto pSynth =
        CFluidSynthDevice::Open(pHost && !bHostRuns ? CFluidSynthDevice::Output::AudioWithoutJack
                                                    : CFluidSynthDevice::Output::Audio);
    // Only success is told here; a failure comes back as null, and RequestOutput reports it with
    // its code.
    if (pSynth && pListener)
        pListener->OnDeviceOpenDone(0);
    return pSynth;
}

int CSynthFirstBackend::OutputCount() {
    return kInnerOffset + (m_pInner ? m_pInner->OutputCount() : 0);
}

bool CSynthFirstBackend::OutputName(int nIndex, std::string& name) {
    if (nIndex == kSynthIndex) {
        name = CFluidSynthDevice::kDeviceName;
        return true;
    }
    // The synthesizer's index was dealt with above, so the test for a greater one keeps negative
    // indexes from the inner backend.
    return m_pInner && nIndex > kSynthIndex && m_pInner->OutputName(nIndex - kInnerOffset, name);
}

int CSynthFirstBackend::OpenSynth(IDeviceOpenListener* pListener) {
    // One synthesizer at a time, like a device that only one port can hold.
    if (m_pSynth)
        return kOutputRefused;
    // A maker replaces the system's synthesizer altogether: when it returns null, OpenSystemSynth
    // is not tried.
    if (m_makeSynth) {
        m_pSynth = m_makeSynth();
        if (m_pSynth && pListener)
            pListener->OnDeviceOpenDone(0);
    } else {
        m_pSynth = OpenSystemSynth(m_pInner ? m_pInner->AudioHost() : nullptr, pListener);
    }
    return m_pSynth ? kSynthHandle : WhySynthFailed();
}

int CSynthFirstBackend::OpenOutput(int nIndex) {
    if (nIndex == kSynthIndex)
        return OpenSynth(nullptr);
    if (!m_pInner || nIndex < kSynthIndex)
        return kOutputRefused;
    const int nHandle = m_pInner->OpenOutput(nIndex - kInnerOffset);
    // Failure is tested before the shift, because a negative code plus kInnerOffset could pass for
    // a valid handle. The inner backend's own code is not passed on.
    return nHandle < 0 ? kOutputRefused : nHandle + kInnerOffset;
}

int CSynthFirstBackend::RequestOutput(int nIndex, IDeviceOpenListener& listener) {
    if (nIndex == kSynthIndex) {
        const int nHandle = OpenSynth(&listener);
        // OpenSynth tells the listener of success at most, so the failure is reported here, before
        // the call returns.
        if (nHandle < 0)
            listener.OnDeviceOpenDone(nHandle);
        return nHandle;
    }
    if (!m_pInner || nIndex < kSynthIndex) {
        listener.OnDeviceOpenDone(kOutputRefused);
        return kOutputRefused;
    }
    // The inner backend gets the listener itself and answers it directly; only the returned handle
    // is shifted.
    const int nHandle = m_pInner->RequestOutput(nIndex - kInnerOffset, listener);
    return nHandle < 0 ? kOutputRefused : nHandle + kInnerOffset;
}

void CSynthFirstBackend::Send(int nHandle, const MidiMessage& message) {
    if (nHandle == kSynthHandle) {
        // After the synthesizer is closed its handle still leads here, and the message is dropped.
        if (m_pSynth)
            m_pSynth->Send(message);
    } else if (m_pInner && nHandle > kSynthHandle) {
        m_pInner->Send(nHandle - kInnerOffset, message);
    }
}

void CSynthFirstBackend::CloseOutput(int nHandle) {
    // Destroying the synthesizer is also what lets OpenSynth succeed again, as it refuses while
    // one exists.
    if (nHandle == kSynthHandle)
        m_pSynth.reset();
    else if (m_pInner && nHandle > kSynthHandle)
        m_pInner->CloseOutput(nHandle - kInnerOffset);
}

int CSynthFirstBackend::InputCount() {
    return m_pInner ? m_pInner->InputCount() : 0;
}

bool CSynthFirstBackend::InputName(int nIndex, std::string& name) {
    return m_pInner && m_pInner->InputName(nIndex, name);
}

int CSynthFirstBackend::OpenInput(int nIndex, IMidiInputSink* pSink) {
    return m_pInner ? m_pInner->OpenInput(nIndex, pSink) : kOutputRefused;
}

int CSynthFirstBackend::RequestInput(int nIndex, IMidiInputSink* pSink,
                                     IDeviceOpenListener& listener) {
    if (m_pInner)
        return m_pInner->RequestInput(nIndex, pSink, listener);
    // The listener gets its answer even with no inner backend, so a caller that waits for it is
    // not left waiting.
    listener.OnDeviceOpenDone(kOutputRefused);
    return kOutputRefused;
}

bool CSynthFirstBackend::StartInput(int nHandle) {
    return m_pInner && m_pInner->StartInput(nHandle);
}

void CSynthFirstBackend::CloseInput(int nHandle) {
    if (m_pInner)
        m_pInner->CloseInput(nHandle);
}

IEngineClock* CSynthFirstBackend::OutputClock(int nHandle) {
    if (nHandle == kSynthHandle) {
        // The synthesizer follows JACK's time either in the host's cycles or through FluidSynth's
        // JACK driver; with another driver there is no clock to give, and the result is null.
        const bool bOnJack =
            m_pSynth && (m_pSynth->Host() || m_pSynth->AudioDriver() == kJackAudioDriver);
        return bOnJack && m_pInner ? m_pInner->AudioClock() : nullptr;
    }
    return m_pInner ? m_pInner->OutputClock(nHandle - kInnerOffset) : nullptr;
}

std::int64_t CSynthFirstBackend::OutputLatencyNs(int nHandle) {
    if (nHandle != kSynthHandle)
        return m_pInner ? m_pInner->OutputLatencyNs(nHandle - kInnerOffset) : 0;
    // The buffer's latency is reported only when OutputClock gives no clock; with one, or with no
    // synthesizer open, the answer is 0.
    return m_pSynth && !OutputClock(nHandle) ? m_pSynth->BufferLatencyNs() : 0;
}
