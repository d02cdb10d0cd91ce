// One MIDI input device, asked for by index for the life of the object: the port holds the
// backend it was opened on and the device's handle there, and is the device's sink. What the
// device sends goes, on the backend's input thread and at once, to the engine's input it was
// given (the deadline clock's, which runs the engine with it straight away); an engine whose
// clock's cycles bring the device's input themselves (a JACK port's) is given none, and the port
// lets the message go. The index equal to the device count is None: usable, opens nothing.
//
// As an output port's, the open may finish later (CMidiOut): the port is Opening meanwhile, and
// its listener hears how it went once. A device that opens but will not start delivers nothing,
// so it counts as refused: the user is told, as for a device that could not be opened, rather
// than left waiting for input that never comes.
//
// Threads: made, deleted and steered on the user-interface thread; OnMidiIn on the backend's
// input thread; the listener on whichever thread finished the open.
#pragma once

#include "midi/MidiOut.h"
#include "platform/system/MidiBackend.h"

#include <atomic>
#include <cstdint>
#include <memory>

class IRealTimeInput;

class CMidiIn final : private IMidiInputSink, private IDeviceOpenListener {
public:
    // No device at all, before one is chosen.
    CMidiIn() = default;
    // Device nDevice of the backend in use (MidiBackend()); pListener (may be null) hears how the
    // open went, with nRequest (Opened or Refused, NoSuchDevice for an index the lists do not
    // hold).
    explicit CMidiIn(int nDevice, IPortOpenListener* pListener = nullptr,
                     std::uint32_t nRequest = 0);
    ~CMidiIn();
    CMidiIn(const CMidiIn&) = delete;
    CMidiIn& operator=(const CMidiIn&) = delete;

    // Opened, or still opening.
    bool IsUsable() const;
    OutputOpen OpenResult() const { return m_openResult.load(std::memory_order_acquire); }
    // Where the device's messages go from now on; null: nowhere. The MIDI clock's real-time bytes
    // go there only with bClock (an engine that follows the clock), as they come dozens of times
    // a second. pInput must outlive the port: a message under way when it is replaced may still
    // reach it.
    void SetEngineInput(IRealTimeInput* pInput, bool bClock);

private:
    void OnMidiIn(const MidiMessage& message) override;
    void OnDeviceOpenDone(int nResult) override;
    void Tell(OutputOpen result);

    std::shared_ptr<IMidiBackend> m_pBackend;
    int m_nHandle = -1; // the backend's, -1 without a device
    std::atomic<OutputOpen> m_openResult{OutputOpen::Opened};
    IPortOpenListener* m_pListener = nullptr;
    std::uint32_t m_nRequest = 0;
    std::atomic<IRealTimeInput*> m_pEngineInput{nullptr};
    std::atomic<bool> m_bClock{false};
};
