// One MIDI output device, opened by index for the life of the object: the port holds the backend
// it was opened on and the device's handle there, and sends straight to it. The index equal to the
// device count is None: usable, opens nothing, sends nothing.
//
// Threads: made and deleted on the user-interface thread; the sends also on the playback engine's
// real-time thread, which lets go of the port before it closes.
#pragma once

#include "platform/system/MidiMessage.h"

#include <cstdint>
#include <memory>

class IEngineClock;
class IMidiBackend;

// How opening an output device went.
enum class OutputOpen : std::uint8_t {
    Opened,        // or None, which opens nothing
    NoSuchDevice,  // an index the lists do not hold
    Refused,       // held by another program, or any reason not known
    NoSoundFont,   // the built-in synthesizer found no SoundFont to play with
    NoAudioOutput, // the built-in synthesizer found no audio output to play through
};

class CMidiOut {
public:
    // No device at all, before one is chosen: opens nothing, sends nothing.
    CMidiOut() = default;
    // Device nDevice of the backend in use (MidiBackend()).
    explicit CMidiOut(int nDevice);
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

    bool IsUsable() const;
    OutputOpen OpenResult() const { return m_openResult; }
    // The audio clock the device plays to, null when it has none (None included).
    IEngineClock* Clock() const;

private:
    std::shared_ptr<IMidiBackend> m_pBackend;
    int m_nHandle = -1; // the backend's, -1 without a device
    OutputOpen m_openResult = OutputOpen::Opened;
};
