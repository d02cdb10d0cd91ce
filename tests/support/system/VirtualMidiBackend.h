// In-process MIDI devices, installed with SetMidiBackend: outputs record what is sent with a
// timestamp, inputs deliver what a test injects, and any device can be made to refuse an open, as
// a device held by another program would. Any thread: the timer thread sends while a test reads.
#pragma once

#include "platform/system/EngineClock.h"
#include "platform/system/MidiBackend.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

struct RecordedMessage {
    std::chrono::steady_clock::time_point time;
    MidiMessage message;
    // Sent by an engine inside a slice of its clock: the slice's time it belongs at (the frame on
    // an audio clock); kNever for a message sent outside one.
    ClockTime nClockTime = kNever;
};

class CVirtualMidiBackend final : public IMidiBackend {
public:
    static constexpr std::size_t kRecordCapacity = 1 << 16; // messages kept per output device

    // Devices are named by the number Add gave them, here and in the test functions below. The
    // index the device lists show is the same until a device is removed.
    int AddOutput(std::string name, bool bRefuseOpen = false);
    // The device goes away as the port of a client that quits does: the devices after it move
    // down one index, and it can no longer be opened. A handle still open on it stays valid.
    void RemoveOutput(int nOut);
    int AddInput(std::string name, bool bRefuseOpen = false);
    void SetUnreadableName(int nIndex, bool bOutput);
    void SetRefuseStart(int nInIndex, bool bRefuse);
    // What output nOut says of its latency (OutputLatencyNs) once opened, as a synthesizer with
    // an audio buffer does.
    void SetOutputLatencyNs(int nOut, std::int64_t nLatencyNs);

    // As a sound server that has not yet said what it has: IsReady false; SetReady(true) tells
    // the MIDI system's listener that the lists are known.
    void SetReady(bool bReady);
    // As a server that answers a device's open later: RequestOutput and RequestInput give the
    // device at once and tell their listener only when AnswerOpens says how it went (a device
    // closed before is told nothing); a refused one is closed then, as a connection the server
    // refused leaves nothing open.
    void SetAnswersLater(bool bLater);
    void AnswerOpens(bool bOpened);

    std::vector<RecordedMessage> Sent(int nOutIndex);
    void ClearSent(int nOutIndex);
    int OpenCount(int nIndex, bool bOutput);
    bool IsOpen(int nIndex, bool bOutput);
    // Sends a message from input device nInIndex, on the calling thread, if it is open and
    // started; the sink gets it unless the backends' input filter drops it. False when the
    // device is not open and started.
    bool Inject(int nInIndex, const MidiMessage& message);

    bool IsReady() override { return m_bReady.load(); }
    int RequestOutput(int nIndex, IDeviceOpenListener& listener) override;
    int RequestInput(int nIndex, IMidiInputSink* pSink, IDeviceOpenListener& listener) override;
    int OutputCount() override;
    bool OutputName(int nIndex, std::string& name) override;
    int OpenOutput(int nIndex) override;
    void Send(int nHandle, const MidiMessage& message) override;
    void CloseOutput(int nHandle) override;
    std::int64_t OutputLatencyNs(int nHandle) override;

    int InputCount() override;
    bool InputName(int nIndex, std::string& name) override;
    int OpenInput(int nIndex, IMidiInputSink* pSink) override;
    bool StartInput(int nHandle) override;
    void CloseInput(int nHandle) override;

private:
    // The backend's lock: a spin on an atomic flag, not a mutex, so that an engine sending from
    // inside a real-time scope meets no blocking lock the test programs' checks would count as its
    // own fault (the device stands in for one that takes the message at once). Held briefly; a
    // test reading the record holds it for the length of a copy.
    class CSpinLock {
    public:
        void lock() {
            while (m_flag.test_and_set(std::memory_order_acquire))
                std::this_thread::yield();
        }
        void unlock() { m_flag.clear(std::memory_order_release); }

    private:
        std::atomic_flag m_flag;
    };

    struct Device {
        std::string name;
        bool bRefuseOpen = false;
        bool bUnreadableName = false;
        bool bRefuseStart = false;
        bool bOpen = false;
        bool bStarted = false;
        bool bRemoved = false;
        int nOpenCount = 0;
        std::int64_t nLatencyNs = 0;
        IMidiInputSink* pSink = nullptr;
        std::vector<RecordedMessage> sent;
    };

    // The output listed at nIndex now, or -1. Under m_mutex.
    int ListedOutput(int nIndex) const;

    // An open whose listener AnswerOpens tells.
    struct HeldOpen {
        bool bOutput;
        int nHandle;
        IDeviceOpenListener* pListener;
    };
    void DropHeldOpen(bool bOutput, int nHandle);

    std::atomic<bool> m_bReady{true};
    std::atomic<bool> m_bAnswersLater{false};
    std::mutex m_heldMutex; // never taken with m_mutex held
    std::vector<HeldOpen> m_held;
    CSpinLock m_mutex;
    // Held while a sink is given input and while an input closes, never with m_mutex held.
    std::mutex m_deliveryMutex;
    std::vector<Device> m_outputs;
    std::vector<Device> m_inputs;
};
