// MIDI devices of the machine's ALSA sequencer, through RtMidi. Where the sequencer cannot be
// reached there are no devices; nothing here throws or hangs. A running JACK server is served by
// the native JACK backend, which places each message at its frame.
//
// Threads: as for every backend (MidiBackend.h), Send also from the timer thread and the rest on
// the user-interface thread; input arrives on RtMidi's own thread, which hands it to the sink.
#pragma once

#include "platform/system/MidiBackend.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class RtMidiIn;
class RtMidiOut;

class CRtMidiBackend final : public IMidiBackend {
public:
    static constexpr int kMaxOpen = 16; // devices open at once in each direction

    CRtMidiBackend();
    ~CRtMidiBackend() override;
    // Always a backend: without the sequencer, one with no devices.
    static std::shared_ptr<IMidiBackend> Make();

    int OutputCount() override;
    bool OutputName(int nIndex, std::string& name) override;
    int OpenOutput(int nIndex) override;
    void Send(int nHandle, DWORD dwMsg) override;
    void CloseOutput(int nHandle) override;

    int InputCount() override;
    bool InputName(int nIndex, std::string& name) override;
    int OpenInput(int nIndex, IMidiInputSink* pSink) override;
    bool StartInput(int nHandle) override;
    void CloseInput(int nHandle) override;

private:
    struct Input {
        std::unique_ptr<RtMidiIn> pPort;
        IMidiInputSink* pSink = nullptr;
        std::atomic<bool> bStarted{false};
    };

    static void OnInput(double dDelta, std::vector<unsigned char>* pMessage, void* pUser);

    // The sequencer's lists; null where it did not answer.
    std::unique_ptr<RtMidiOut> m_pOutProbe;
    std::unique_ptr<RtMidiIn> m_pInProbe;
    std::array<std::unique_ptr<RtMidiOut>, kMaxOpen> m_outputs;
    std::array<Input, kMaxOpen> m_inputs;
};
