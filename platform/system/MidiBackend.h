// What the MIDI ports need from a MIDI system: numbered output and input devices.
// The running program has the native JACK backend when a JACK server runs, else RtMidi's for the
// ALSA sequencer, with the built-in synthesizer put in front of either as output 0; the virtual
// backend serves tests.
//
// Threads: Send may be called from the engine's real-time thread and must not allocate or block.
// Input arrives on a backend thread and goes to the sink given at open, which only posts.
#pragma once

#include "platform/system/MidiMessage.h"
#include "platform/system/MidiStatus.h"

class IAudioHost;
class IEngineClock;

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

// Only channel and common messages come in from a device. Sysex is no short message, a byte
// below a status is a stray data byte, clock, active sensing and the other real-time bytes come
// dozens of times a second, and so does time code, which means nothing here: none of them is
// taken for a message of the input.
constexpr bool IsReceivedStatus(std::uint8_t status) {
    using namespace MidiStatus;
    return status >= kFirstStatus && status != kSysexStart && status != kSysexEnd &&
           status != kTimeCodeQuarterFrame && status < kFirstRealTime;
}

// A channel or common message that no device sends: one cut short (a client may write anything
// into a JACK port), which would otherwise read as one with zero data bytes, or one with a status
// byte where a data byte belongs, which an echo would pass on to a receiver that reads the output
// as a byte stream and takes for a clock or a reset. Any thread; allocates nothing.
constexpr bool IsMalformedShortMessage(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || !IsReceivedStatus(bytes[0]))
        return false;
    const std::size_t nLength = MidiMessage::LengthOf(bytes[0]);
    if (bytes.size() < nLength)
        return true;
    for (std::size_t i = 1; i < nLength; ++i) {
        if (bytes[i] >= MidiStatus::kFirstStatus)
            return true;
    }
    return false;
}

// What a backend received, as the message its input sink is given: its own bytes, what follows
// them not taken. Nothing for an empty message, what IsReceivedStatus refuses, or a malformed
// message (IsMalformedShortMessage). Any thread; allocates nothing.
constexpr std::optional<MidiMessage> ReceivedShortMessage(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || !IsReceivedStatus(bytes[0]) || IsMalformedShortMessage(bytes))
        return std::nullopt;
    const std::size_t nLength = MidiMessage::LengthOf(bytes[0]);
    return MidiMessage{bytes[0], nLength > 1 ? bytes[1] : std::uint8_t{0},
                       nLength > 2 ? bytes[2] : std::uint8_t{0}};
}

// The MIDI clock's real-time bytes, which an engine may follow: the clock itself, start, continue
// and stop, each alone in its message. Nothing for any other bytes. Any thread; allocates nothing.
constexpr std::optional<MidiMessage> ReceivedClockMessage(std::span<const std::uint8_t> bytes) {
    namespace Status = MidiStatus;
    if (bytes.size() != 1)
        return std::nullopt;
    const std::uint8_t status = bytes[0];
    if (status != Status::kClock && status != Status::kStart && status != Status::kContinue &&
        status != Status::kStop)
        return std::nullopt;
    return MidiMessage::Status(status);
}

// Everything an input sink is given: a received short message or one of the clock's bytes.
constexpr std::optional<MidiMessage> ReceivedMessage(std::span<const std::uint8_t> bytes) {
    if (const std::optional<MidiMessage> message = ReceivedShortMessage(bytes))
        return message;
    return ReceivedClockMessage(bytes);
}

class IMidiInputSink {
public:
    // What the device sent (ReceivedMessage's: a channel or common message, or one of the MIDI
    // clock's real-time bytes), as it arrives, on the backend's input thread: RtMidi's, or JACK's
    // process callback. Must not allocate or wait.
    virtual void OnMidiIn(const MidiMessage& message) = 0;

protected:
    ~IMidiInputSink() = default;
};

// Told when the MIDI system goes away while the program runs (a sound server stopped): the open
// devices are dead, the lists have changed; and when the lists change or come to be known (a
// client of the server started or quit, a server answered at last). On any thread (libjack's, a
// watchdog's, a backend's worker); must not allocate or wait.
class IMidiSystemListener {
public:
    virtual void OnMidiSystemLost() = 0;
    virtual void OnMidiDevicesChanged() {}

protected:
    ~IMidiSystemListener() = default;
};

// What OpenOutput gives for a device that cannot be had: held by another program (or any reason
// not known), and the built-in synthesizer's two reasons of its own.
constexpr int kOutputRefused = -1;
constexpr int kOutputNoSoundFont = -2;
constexpr int kOutputNoAudio = -3;

// How a device asked for with RequestOutput or RequestInput went: nResult 0 when it is open, else
// why it was refused (kOutputRefused, ...). Told once, on the thread that finished the open: the
// caller's, inside the request, for a backend that opens at once; the backend's own (a server's
// answer on its worker) otherwise. Must not wait: it posts.
class IDeviceOpenListener {
public:
    virtual void OnDeviceOpenDone(int nResult) = 0;

protected:
    ~IDeviceOpenListener() = default;
};

class IMidiBackend {
public:
    virtual ~IMidiBackend() = default;

    // Whether the lists are known: false while the MIDI system has not yet answered (a server
    // asked for the first time, or again after it went, that has not said what it has). Its
    // listener hears OnMidiDevicesChanged once they are.
    virtual bool IsReady() { return true; }

    virtual int OutputCount() = 0;
    // False when the name cannot be read.
    virtual bool OutputName(int nIndex, std::string& name) = 0;
    // A device number for Send and CloseOutput, or a negative value (kOutputRefused, ...) when
    // the device cannot be had.
    virtual int OpenOutput(int nIndex) = 0;
    // Any thread, the engine's real-time one included: must not allocate or wait.
    virtual void Send(int nHandle, const MidiMessage& message) = 0;
    virtual void CloseOutput(int nHandle) = 0;
    // As OpenOutput, for a backend that may finish the open later, on a thread of its own (a
    // server to answer first): the device's number at once, or a refusal; the listener is told
    // how the open went, once, and never after CloseOutput has returned. The number is closed
    // with CloseOutput whatever the listener hears; what is sent before the device is open is
    // dropped. By default, OpenOutput, told at once.
    virtual int RequestOutput(int nIndex, IDeviceOpenListener& listener);

    virtual int InputCount() = 0;
    virtual bool InputName(int nIndex, std::string& name) = 0;
    // The sink must outlive the device: it hears nothing once CloseInput has returned.
    virtual int OpenInput(int nIndex, IMidiInputSink* pSink) = 0;
    virtual bool StartInput(int nHandle) = 0;
    virtual void CloseInput(int nHandle) = 0;
    // As OpenInput and StartInput, told as RequestOutput's listener is; the sink hears what the
    // device sends once it is open.
    virtual int RequestInput(int nIndex, IMidiInputSink* pSink, IDeviceOpenListener& listener);

    // The audio clock an open output plays to, which the engine then runs on, so that what it
    // sends goes out at the frame; null for an output with none (the engine keeps deadlines).
    virtual IEngineClock* OutputClock(int /*nHandle*/) { return nullptr; }
    // Nanoseconds from a message sent to an open output to its being heard, where the device
    // knows (a synthesizer's audio buffer); 0 where it does not, and for an output on an audio
    // clock, whose cycles know the latency of their ports.
    virtual std::int64_t OutputLatencyNs(int /*nHandle*/) { return 0; }
    // The backend's own audio clock, whatever output is open; null when it has none.
    virtual IEngineClock* AudioClock() { return nullptr; }
    // The backend as a host of sound in its audio clock's cycles (the built-in synthesizer
    // rendered there); null when it cannot host any.
    virtual IAudioHost* AudioHost() { return nullptr; }
};

// The backend in use; made on first use by MakeMidiBackend unless a test set one. Any thread.
std::shared_ptr<IMidiBackend> MidiBackend();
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
// Who a backend tells of the MIDI system's loss from now on, in place of any before; the listener
// must stay alive until it is removed. User-interface thread.
void SetMidiSystemListener(IMidiSystemListener* pListener);
// Nobody is told any more, if pListener was the one told; a report under way is waited out (it
// only posts). User-interface thread.
void RemoveMidiSystemListener(IMidiSystemListener* pListener);
// What a backend calls when its system is gone. Any thread; never waits.
void ReportMidiSystemLost();
// What a backend calls when its lists have changed or come to be known. Any thread; never waits.
void ReportMidiDevicesChanged();
