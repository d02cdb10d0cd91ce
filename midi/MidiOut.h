// One MIDI output device, opened by index for the life of the object. The index equal to the
// device count is None: usable, opens nothing, sends nothing. While a device is open it asks for
// the finest timer resolution, which the timer service always runs at.
//
// Threads: made and deleted on the user-interface thread; NoteOn and NoteOff are also called by
// the playback engine on its clock's thread, which lets go of the port before it closes.
#pragma once

#include "platform/system/MMSystem.h"

class CMidiOut {
public:
    // No device at all, before one is chosen: opens nothing, sends nothing.
    CMidiOut() = default;
    explicit CMidiOut(int nDevice);
    ~CMidiOut();
    CMidiOut(const CMidiOut&) = delete;
    CMidiOut& operator=(const CMidiOut&) = delete;

    // Channels are 1 to 16; notes and programs 0 to 127.
    void NoteOn(int nChannel, int nNote, int nVelocity);
    void NoteOff(int nChannel, int nNote);
    void ProgramChange(int nChannel, int nProgram);
    // A packed short message, unchanged.
    void Send(DWORD dwMsg);

    bool IsUsable() const;
    // Why the device could not be opened (MMSYSERR_ALLOCATED, MMSYSERR_NOSOUNDFONT,
    // MMSYSERR_NODRIVER, ...); MMSYSERR_NOERROR when it was, or for None.
    MMRESULT OpenResult() const { return m_nOpenResult; }
    // The audio clock the device plays to, null when it has none (None included).
    IEngineClock* Clock() const { return midiOutGetClock(m_hMidiOut); }

    // The packed values that go out.
    static DWORD PackNoteOn(int nChannel, int nNote, int nVelocity);
    static DWORD PackNoteOff(int nChannel, int nNote);
    static DWORD PackProgramChange(int nChannel, int nProgram);

private:
    HMIDIOUT m_hMidiOut = nullptr;
    int m_nDevice = -1;
    MMRESULT m_nOpenResult = MMSYSERR_NOERROR;
};
