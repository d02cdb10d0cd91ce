// One MIDI output device, asked for by index for the life of the object: the port holds the
// backend it was opened on and the device's handle there, and sends straight to it. The index
// equal to the device count is None: usable, opens nothing, sends nothing.
//
// A backend may finish the open later, once its system has answered (a JACK server connects the
// device between its cycles): the port is Opening meanwhile, and what is sent to it is dropped.
// Its listener hears how the open went, once, whenever that is: at once for None, a device the
// lists do not hold and a backend that opens at once, later otherwise; never after the port has
// gone.
//
// Threads: made and deleted on the user-interface thread; the sends also on the playback engine's
// real-time thread, which lets go of the port before it closes; the listener on whichever thread
// finished the open.
#pragma once

#include "platform/system/MidiBackend.h"
#include "platform/system/MidiMessage.h"

#include <atomic>
#include <cstdint>
#include <memory>

class IEngineClock;

// How opening a device went (an input device's too: Opened, Opening, NoSuchDevice or Refused).
enum class OutputOpen : std::uint8_t {
    Opened,        // or None, which opens nothing
    Opening,       // the backend finishes it later
    NoSuchDevice,  // an index the lists do not hold
    Refused,       // held by another program, or any reason not known
    NoSoundFont,   // the built-in synthesizer found no SoundFont to play with
    NoAudioOutput, // the built-in synthesizer found no audio output to play through
};

// Told how a port's open went, with the number the port was made with. On whichever thread
// finished the open; must not wait (it posts).
class IPortOpenListener {
public:
    virtual void OnPortOpenDone(std::uint32_t nRequest, OutputOpen result) = 0;

protected:
    ~IPortOpenListener() = default;
};

// What a backend's refusal code means to the user.
OutputOpen OpenResultOf(int nResult);

class CMidiOut final : private IDeviceOpenListener {
public:
    // No device at all, before one is chosen: opens nothing, sends nothing.
    CMidiOut() = default;
    // Device nDevice of the backend in use (MidiBackend()); pListener (may be null) hears how the
    // open went, with nRequest.
    explicit CMidiOut(int nDevice, IPortOpenListener* pListener = nullptr,
                      std::uint32_t nRequest = 0);
    ~CMidiOut();
    CMidiOut(const CMidiOut&) = delete;
    CMidiOut& operator=(const CMidiOut&) = delete;

    // Channels are 1 to 16; notes and programs 0 to 127.
    void NoteOn(int nChannel, int nNote, int nVelocity) {
        Send(MidiMessage::NoteOn(nChannel, nNote, nVelocity));
    }
    void NoteOff(int nChannel, int nNote) { Send(MidiMessage::NoteOff(nChannel, nNote)); }
    void ProgramChange(int nChannel, int nProgram) {
        Send(MidiMessage::ProgramChange(nChannel, nProgram));
    }
    // Never waits, never allocates: the backend takes it as it is.
    void Send(const MidiMessage& message);

    // Opened, or still opening.
    bool IsUsable() const;
    OutputOpen OpenResult() const { return m_openResult.load(std::memory_order_acquire); }
    // The audio clock the device plays to, null when it has none (None included).
    IEngineClock* Clock() const;
    // Nanoseconds from a message sent to its being heard, as the device knows it (its audio
    // buffer); 0 where it knows nothing of it, and for a device on an audio clock, whose clock
    // knows the latency of what it plays to. Any thread.
    std::int64_t LatencyNs() const { return m_nLatencyNs; }

private:
    void OnDeviceOpenDone(int nResult) override;
    void Tell(OutputOpen result);

    std::shared_ptr<IMidiBackend> m_pBackend;
    int m_nHandle = -1; // the backend's, -1 without a device
    std::atomic<OutputOpen> m_openResult{OutputOpen::Opened};
    IPortOpenListener* m_pListener = nullptr;
    std::uint32_t m_nRequest = 0;
    // Set once the device is had, before the engine is given the port.
    std::int64_t m_nLatencyNs = 0;
};
