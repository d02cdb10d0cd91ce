// MIDI devices of the machine through RtMidi: the ALSA sequencer where it can be reached, else a
// running JACK server. With neither there are no devices; nothing here throws or hangs.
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

    // Which MIDI systems may serve: the program takes the first one there, a test of the JACK
    // path insists on JACK even on a machine with the ALSA sequencer.
    enum class Systems { AlsaThenJack, JackOnly };

    explicit CRtMidiBackend(Systems systems = Systems::AlsaThenJack);
    ~CRtMidiBackend() override;
    // Always a backend: with no system to reach, one with no devices.
    static std::shared_ptr<IMidiBackend> Make();

    // "ALSA", "JACK" or "none".
    const char* ApiName() const;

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

    int m_nApi = 0; // RtMidi::Api of the system found, 0 when none
    std::unique_ptr<RtMidiOut> m_pOutProbe;
    std::unique_ptr<RtMidiIn> m_pInProbe;
    std::array<std::unique_ptr<RtMidiOut>, kMaxOpen> m_outputs;
    std::array<Input, kMaxOpen> m_inputs;
};
