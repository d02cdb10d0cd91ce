// What the multimedia functions need from a MIDI system: numbered output and input devices.
// The RtMidi backend serves the running program; the virtual backend serves tests.
//
// Threads: Send may be called from the timer thread and must not allocate or block for long.
// Input arrives on a backend thread and goes to the sink given at open, which only posts.
#pragma once

#include "platform/system/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>

// Posted (wParam and lParam 0) to the window set with SetMidiSystemLostWindow when the MIDI system
// goes away while the program runs, a sound server stopped: the open devices are dead, the
// lists have changed.
constexpr UINT MM_MIDI_SYSTEM_LOST = 0x2410;

// Bytes in a short message with this status byte; 0 for a data byte. Every backend sends a
// message at its own length, so that no receiver's stream gets a byte too many or too few.
constexpr std::uint8_t ShortMessageLength(BYTE status) {
    if (status < 0x80)
        return 0;
    if (status < 0xC0 || (status >= 0xE0 && status < 0xF0) || status == 0xF2)
        return 3;
    if (status < 0xE0 || status == 0xF1 || status == 0xF3)
        return 2;
    return 1;
}

class IMidiInputSink {
public:
    // A short message (status in bits 0-7, data in 8-15 and 16-23), on any thread.
    virtual void OnShortMessage(DWORD dwMsg) = 0;
    // The same, from a backend that knows the frame of its clock the message arrived at.
    virtual void OnTimedShortMessage(DWORD dwMsg, std::uint64_t /*nFrame*/) {
        OnShortMessage(dwMsg);
    }

protected:
    ~IMidiInputSink() = default;
};

class IMidiBackend {
public:
    virtual ~IMidiBackend() = default;

    virtual int OutputCount() = 0;
    // False when the name cannot be read.
    virtual bool OutputName(int nIndex, std::string& name) = 0;
    // A device number for Send and CloseOutput, or -1 when the device cannot be had.
    virtual int OpenOutput(int nIndex) = 0;
    virtual void Send(int nHandle, DWORD dwMsg) = 0;
    virtual void CloseOutput(int nHandle) = 0;

    virtual int InputCount() = 0;
    virtual bool InputName(int nIndex, std::string& name) = 0;
    virtual int OpenInput(int nIndex, IMidiInputSink* pSink) = 0;
    virtual bool StartInput(int nHandle) = 0;
    virtual void CloseInput(int nHandle) = 0;
};

// The backend in use; made on first use by MakeMidiBackend unless a test set one.
IMidiBackend& MidiBackend();
// The built-in synthesizer as output 0, in front of the first backend of the table in
// MidiBackends.cpp whose system can be reached.
std::shared_ptr<IMidiBackend> MakeMidiBackend();
// Replaces the backend; null brings back a freshly made one on next use. User-interface
// thread, with no device open.
void SetMidiBackend(std::shared_ptr<IMidiBackend> pBackend);
// Where a backend reports MM_MIDI_SYSTEM_LOST; null: nowhere. Set on the user-interface thread,
// read on any.
void SetMidiSystemLostWindow(HWND hWnd);
HWND MidiSystemLostWindow();
