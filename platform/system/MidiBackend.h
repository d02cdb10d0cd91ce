// What the multimedia functions need from a MIDI system: numbered output and input devices.
// The running program has the native JACK backend when a JACK server runs, else RtMidi's for the
// ALSA sequencer, with the built-in synthesizer put in front of either as output 0; the virtual
// backend serves tests.
//
// Threads: Send may be called from the engine's real-time thread and must not allocate or block.
// Input arrives on a backend thread and goes to the sink given at open, which only posts.
#pragma once

#include "platform/system/MidiStatus.h"
#include "platform/system/WinTypes.h"

class IAudioHost;
class IEngineClock;

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

// Posted (wParam and lParam 0) to the window set with SetMidiSystemLostWindow when the MIDI system
// goes away while the program runs, a sound server stopped: the open devices are dead, the
// lists have changed.
constexpr UINT MM_MIDI_SYSTEM_LOST = 0x2410;

// A short message is at most this many bytes: a status and two data bytes.
constexpr std::size_t kShortMessageBytes = 3;
constexpr int kBitsPerByte = 8;

// Bytes in a short message with this status byte; 0 for a data byte. Every backend sends a
// message at its own length, so that no receiver's stream gets a byte too many or too few.
constexpr std::uint8_t ShortMessageLength(BYTE status) {
    using namespace MidiStatus;
    if (status < kFirstStatus)
        return 0;
    if (status < kProgramChange || (status >= kPitchBend && status < kFirstSystem) ||
        status == kSongPosition)
        return 3;
    if (status < kPitchBend || status == kTimeCodeQuarterFrame || status == kSongSelect)
        return 2;
    return 1;
}

// The bytes of a packed short message (status in bits 0-7, data in 8-15 and 16-23), status first.
constexpr std::array<BYTE, kShortMessageBytes> ShortMessageBytes(DWORD dwMsg) {
    constexpr DWORD kByteMask = 0xFF;
    std::array<BYTE, kShortMessageBytes> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>((dwMsg >> (kBitsPerByte * i)) & kByteMask);
    return bytes;
}

// Only channel and common messages come in from a device. Sysex is no short message, a byte
// below a status is a stray data byte, and clock, active sensing and the other real-time bytes
// come dozens of times a second: none of them may crowd the ring that the user-interface thread
// drains.
constexpr bool IsReceivedStatus(BYTE status) {
    using namespace MidiStatus;
    return status >= kFirstStatus && status != kSysexStart && status != kSysexEnd &&
           status < kFirstRealTime;
}

// A channel or common message that no device sends: one cut short (a client may write anything
// into a JACK port), which would otherwise read as one with zero data bytes, or one with a status
// byte where a data byte belongs, which an echo would pass on to a receiver that reads the output
// as a byte stream and takes for a clock or a reset. Any thread; allocates nothing.
constexpr bool IsMalformedShortMessage(std::span<const BYTE> bytes) {
    if (bytes.empty() || !IsReceivedStatus(bytes[0]))
        return false;
    const std::size_t nLength = ShortMessageLength(bytes[0]);
    if (bytes.size() < nLength)
        return true;
    for (std::size_t i = 1; i < nLength; ++i) {
        if (bytes[i] >= MidiStatus::kFirstStatus)
            return true;
    }
    return false;
}

// What a backend received, as the packed short message its input sink is given: the bytes as
// they came, up to three. Nothing for an empty message, what IsReceivedStatus refuses, or a
// malformed message (IsMalformedShortMessage). Any thread; allocates nothing.
constexpr std::optional<DWORD> ReceivedShortMessage(std::span<const BYTE> bytes) {
    if (bytes.empty() || !IsReceivedStatus(bytes[0]) || IsMalformedShortMessage(bytes))
        return std::nullopt;
    DWORD dwMsg = 0;
    for (std::size_t i = 0; i < bytes.size() && i < kShortMessageBytes; ++i)
        dwMsg |= static_cast<DWORD>(bytes[i]) << (kBitsPerByte * i);
    return dwMsg;
}

// The MIDI clock's real-time bytes a backend with an engine's cycle hands the engine (which may
// follow them) and no sink: the clock itself, start, continue and stop, as the packed message of
// their one byte. Nothing for any other bytes. Any thread; allocates nothing.
constexpr std::optional<DWORD> ReceivedClockMessage(std::span<const BYTE> bytes) {
    namespace Status = MidiStatus;
    if (bytes.size() != 1)
        return std::nullopt;
    const BYTE status = bytes[0];
    if (status != Status::kClock && status != Status::kStart && status != Status::kContinue &&
        status != Status::kStop)
        return std::nullopt;
    return DWORD{status};
}

// What of another device's clock an engine that follows it needs as soon as it comes: the clock's
// real-time bytes (ReceivedClockMessage's) and the song position pointer, which must be taken
// before the Continue that follows it. Nothing for any other bytes. Any thread; allocates nothing.
constexpr std::optional<DWORD> ReceivedSyncMessage(std::span<const BYTE> bytes) {
    if (!bytes.empty() && bytes[0] == MidiStatus::kSongPosition)
        return ReceivedShortMessage(bytes);
    return ReceivedClockMessage(bytes);
}

class IMidiInputSink {
public:
    // A short message (status in bits 0-7, data in 8-15 and 16-23), on any thread. Backends
    // deliver only what ReceivedShortMessage gives.
    virtual void OnShortMessage(DWORD dwMsg) = 0;
    // The same, from a backend that knows the frame of its clock the message arrived at.
    virtual void OnTimedShortMessage(DWORD dwMsg, std::uint64_t /*nFrame*/) {
        OnShortMessage(dwMsg);
    }
    // What ReceivedSyncMessage gives, as it arrives, on the backend's input thread (the JACK
    // process callback's included): for an engine that follows the clock on a clock other than
    // the backend's own cycles. Never waits; by default nothing.
    virtual void OnSyncMessage(DWORD /*dwMsg*/) {}

protected:
    ~IMidiInputSink() = default;
};

// What OpenOutput gives for a device that cannot be had: held by another program (or any reason
// not known), and the built-in synthesizer's two reasons of its own.
constexpr int kOutputRefused = -1;
constexpr int kOutputNoSoundFont = -2;
constexpr int kOutputNoAudio = -3;

class IMidiBackend {
public:
    virtual ~IMidiBackend() = default;

    virtual int OutputCount() = 0;
    // False when the name cannot be read.
    virtual bool OutputName(int nIndex, std::string& name) = 0;
    // A device number for Send and CloseOutput, or a negative value (kOutputRefused, ...) when
    // the device cannot be had.
    virtual int OpenOutput(int nIndex) = 0;
    virtual void Send(int nHandle, DWORD dwMsg) = 0;
    virtual void CloseOutput(int nHandle) = 0;

    virtual int InputCount() = 0;
    virtual bool InputName(int nIndex, std::string& name) = 0;
    virtual int OpenInput(int nIndex, IMidiInputSink* pSink) = 0;
    virtual bool StartInput(int nHandle) = 0;
    virtual void CloseInput(int nHandle) = 0;

    // The audio clock an open output plays to, which the engine then runs on, so that what it
    // sends goes out at the frame; null for an output with none (the engine keeps deadlines).
    virtual IEngineClock* OutputClock(int /*nHandle*/) { return nullptr; }
    // The backend's own audio clock, whatever output is open; null when it has none.
    virtual IEngineClock* AudioClock() { return nullptr; }
    // The backend as a host of sound in its audio clock's cycles (the built-in synthesizer
    // rendered there); null when it cannot host any.
    virtual IAudioHost* AudioHost() { return nullptr; }
};

// The backend in use; made on first use by MakeMidiBackend unless a test set one.
IMidiBackend& MidiBackend();
// The built-in synthesizer as output 0, in front of the first backend of the table in
// MidiBackends.cpp whose system can be reached.
std::shared_ptr<IMidiBackend> MakeMidiBackend();
// The name of the program's client on a MIDI system that names its clients (a JACK server):
// "Vortiplex" unless set, before the backend is first made, to one MidiClientNameFault passes.
// User-interface thread.
void SetMidiClientName(std::string name);
// Why a name cannot name the client (empty, too long, a colon in it), for the user; nothing when
// it can.
std::optional<std::string> MidiClientNameFault(const std::string& name);
// Replaces the backend; null brings back a freshly made one on next use. User-interface
// thread, with no device open.
void SetMidiBackend(std::shared_ptr<IMidiBackend> pBackend);
// Where a backend reports MM_MIDI_SYSTEM_LOST; null: nowhere. Set on the user-interface thread,
// read on any.
void SetMidiSystemLostWindow(HWND hWnd);
HWND MidiSystemLostWindow();
