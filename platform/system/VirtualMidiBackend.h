// In-process MIDI devices for tests: outputs record what is sent with a timestamp, inputs deliver
// what a test injects, and any device can be made to refuse an open, as a device held by another
// program would. Thread-safe: the timer thread sends while a test reads.
#pragma once

#include "platform/system/MidiBackend.h"

#include <chrono>
#include <mutex>
#include <vector>

struct RecordedMessage {
    std::chrono::steady_clock::time_point time;
    DWORD dwMsg;
};

class CVirtualMidiBackend final : public IMidiBackend {
public:
    static constexpr std::size_t kRecordCapacity = 1 << 16; // messages kept per output device

    int AddOutput(std::string name, bool bRefuseOpen = false);
    int AddInput(std::string name, bool bRefuseOpen = false);
    void SetUnreadableName(int nIndex, bool bOutput);
    void SetRefuseStart(int nInIndex, bool bRefuse);

    std::vector<RecordedMessage> Sent(int nOutIndex);
    void ClearSent(int nOutIndex);
    int OpenCount(int nIndex, bool bOutput);
    bool IsOpen(int nIndex, bool bOutput);
    // Delivers a message from input device nInIndex, on the calling thread, if it is open and
    // started. False when it is not.
    bool Inject(int nInIndex, DWORD dwMsg);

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
    struct Device {
        std::string name;
        bool bRefuseOpen = false;
        bool bUnreadableName = false;
        bool bRefuseStart = false;
        bool bOpen = false;
        bool bStarted = false;
        int nOpenCount = 0;
        IMidiInputSink* pSink = nullptr;
        std::vector<RecordedMessage> sent;
    };

    std::mutex m_mutex;
    std::vector<Device> m_outputs;
    std::vector<Device> m_inputs;
};
