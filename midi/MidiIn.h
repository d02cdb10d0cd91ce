// One MIDI input device, opened and started by index for the life of the object: the port holds
// the backend it was opened on and the device's handle there, and is the device's sink. What the
// device sends goes, on the backend's input thread and at once, to the engine's input it was
// given (the deadline clock's, which runs the engine with it straight away); an engine whose
// clock's cycles bring the device's input themselves (a JACK port's) is given none, and the port
// lets the message go. The index equal to the device count is None: usable, opens nothing.
//
// A device that opens but will not start delivers nothing, so the port closes it again and counts
// as failed (not usable): the user is told, as for a device that could not be opened, rather than
// left waiting for input that never comes.
//
// Threads: made, deleted and steered on the user-interface thread; OnMidiIn on the backend's
// input thread.
#pragma once

#include "platform/system/MidiBackend.h"

#include <atomic>
#include <memory>

class IRealTimeInput;

class CMidiIn final : private IMidiInputSink {
public:
    // No device at all, before one is chosen.
    CMidiIn() = default;
    // Device nDevice of the backend in use (MidiBackend()).
    explicit CMidiIn(int nDevice);
    ~CMidiIn();
    CMidiIn(const CMidiIn&) = delete;
    CMidiIn& operator=(const CMidiIn&) = delete;

    bool IsUsable() const { return m_bUsable; }
    // Where the device's messages go from now on; null: nowhere. The MIDI clock's real-time bytes
    // go there only with bClock (an engine that follows the clock), as they come dozens of times
    // a second. pInput must outlive the port: a message under way when it is replaced may still
    // reach it.
    void SetEngineInput(IRealTimeInput* pInput, bool bClock);

private:
    void OnMidiIn(const MidiMessage& message) override;

    std::shared_ptr<IMidiBackend> m_pBackend;
    int m_nHandle = -1; // the backend's, -1 without a device
    bool m_bUsable = true;
    std::atomic<IRealTimeInput*> m_pEngineInput{nullptr};
    std::atomic<bool> m_bClock{false};
};
