// The built-in synthesizer as output device 0, in front of the devices of another backend: its
// outputs follow, one number further on, and its inputs are listed unchanged. So the default
// output device makes sound on a machine with no synthesizer of the user's own. Where the other
// backend hosts sound in its audio clock's cycles (the native JACK backend), the synthesizer is
// rendered there, in the engine's own cycle; else it plays through FluidSynth's audio drivers.
//
// Threads: as IMidiBackend; Send reaches the synthesizer without waiting (see FluidSynthDevice.h).
#pragma once

#include "platform/system/FluidSynthDevice.h"
#include "platform/system/MidiBackend.h"

#include <functional>
#include <memory>

class CSynthFirstBackend final : public IMidiBackend {
public:
    using SynthMaker = std::function<std::unique_ptr<CFluidSynthDevice>()>;

    // pInner may be null: the synthesizer alone. makeSynth opens the synthesizer, null when it
    // cannot be had; by default (empty) OpenSystemSynth on pInner's audio host.
    explicit CSynthFirstBackend(std::shared_ptr<IMidiBackend> pInner, SynthMaker makeSynth = {});

    // With the system's SoundFonts: rendered by pHost where it hosts sound now (pListener, which
    // may be null, told once its outputs are there), else through the machine's audio output.
    static std::unique_ptr<CFluidSynthDevice> OpenSystemSynth(IAudioHost* pHost,
                                                              IDeviceOpenListener* pListener);

    // The open synthesizer, null when it is not open. Owner's thread.
    CFluidSynthDevice* Synth() const { return m_pSynth.get(); }

    bool IsReady() override { return !m_pInner || m_pInner->IsReady(); }
    int OutputCount() override;
    bool OutputName(int nIndex, std::string& name) override;
    int OpenOutput(int nIndex) override;
    // The synthesizer on a host is open once the host has its outputs; the inner backend's
    // devices as it opens them.
    int RequestOutput(int nIndex, IDeviceOpenListener& listener) override;
    void Send(int nHandle, const MidiMessage& message) override;
    void CloseOutput(int nHandle) override;

    int InputCount() override;
    bool InputName(int nIndex, std::string& name) override;
    int OpenInput(int nIndex, IMidiInputSink* pSink) override;
    int RequestInput(int nIndex, IMidiInputSink* pSink, IDeviceOpenListener& listener) override;
    bool StartInput(int nHandle) override;
    void CloseInput(int nHandle) override;
    // The synthesizer plays on the inner backend's audio clock when it renders through JACK (in
    // that backend's cycles, or through FluidSynth's driver on its server); the inner outputs on
    // their own.
    IEngineClock* OutputClock(int nHandle) override;
    // The synthesizer's audio buffer where FluidSynth's own driver plays it off JACK.
    std::int64_t OutputLatencyNs(int nHandle) override;

private:
    // What OpenOutput tells of a synthesizer that could not be opened (kOutputNoSoundFont, ...).
    static int WhySynthFailed();
    // The synthesizer opened; pListener told how it went where it is told later (on a host).
    int OpenSynth(IDeviceOpenListener* pListener);
    // Output 0 and handle 0 are the synthesizer's; the inner backend's are one further on.
    static constexpr int kSynthIndex = 0;
    static constexpr int kSynthHandle = 0;
    static constexpr int kInnerOffset = 1;

    std::shared_ptr<IMidiBackend> m_pInner;
    SynthMaker m_makeSynth;
    std::unique_ptr<CFluidSynthDevice> m_pSynth;
};
