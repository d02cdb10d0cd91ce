// MIDI devices of the machine's ALSA sequencer, through RtMidi. Where the sequencer cannot be
// reached there are no devices; nothing here throws or hangs. A running JACK server is served by
// the native JACK backend, which places each message at its frame.
//
// Output goes through a sender thread (MidiSenderThread.h): RtMidi's send makes system calls and
// may allocate, so Send only puts the message into the sender's ring, and the playback step never
// waits for the sequencer or for a receiver that has stopped reading. Messages keep their order;
// closing a device first lets what was sent to it go out (the note-offs of a loop just stopped),
// waiting at most CMidiSenderThread::kDrainTimeout.
//
// Threads: as for every backend (MidiBackend.h), Send also from the engine's thread and the rest on
// the user-interface thread; the messages go out on the sender thread, woken by the send; input
// arrives on RtMidi's own thread, which hands it to the sink (and so, at once, to the engine).
#pragma once

#include "platform/system/MidiBackend.h"
#include "platform/system/MidiSenderThread.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class RtMidiIn;
class RtMidiOut;

class CRtMidiBackend final : public IMidiBackend {
public:
    static constexpr int kMaxOpen = 16; // devices open at once in each direction

    CRtMidiBackend();
    ~CRtMidiBackend() override;
    // Always a backend: without the sequencer, one with no devices.
    static std::shared_ptr<IMidiBackend> Make();

    // Messages dropped since start because the sender's ring was full. User-interface thread.
    std::size_t DroppedCount() const;

    int OutputCount() override;
    bool OutputName(int nIndex, std::string& name) override;
    int OpenOutput(int nIndex) override;
    void Send(int nHandle, const MidiMessage& message) override;
    void CloseOutput(int nHandle) override;

    int InputCount() override;
    bool InputName(int nIndex, std::string& name) override;
    int OpenInput(int nIndex, IMidiInputSink* pSink) override;
    bool StartInput(int nHandle) override;
    void CloseInput(int nHandle) override;

private:
    static constexpr int kClosed = -1;
    // An opening of a device: its messages are marked with a tag that names the slot and this
    // opening, so that a message still on its way when the device closes is never sent to a
    // device opened later in the same slot.
    struct Output {
        std::unique_ptr<RtMidiOut> pPort; // under m_portMutex
        std::atomic<int> nTag{kClosed};   // written on the user-interface thread only
    };
    // Openings a tag tells apart before the count starts again; a message would have to wait
    // that many openings of other devices to be taken for a newer one.
    static constexpr int kTagLaps = 1 << 24;

    struct Input {
        std::unique_ptr<RtMidiIn> pPort;
        IMidiInputSink* pSink = nullptr;
        std::atomic<bool> bStarted{false};
    };

    static void OnInput(double dDelta, std::vector<unsigned char>* pMessage, void* pUser);
    // On the sender thread.
    void SendNow(int nTag, const MidiMessage& message);

    // The sequencer's lists; null where it did not answer.
    std::unique_ptr<RtMidiOut> m_pOutProbe;
    std::unique_ptr<RtMidiIn> m_pInProbe;
    // Held by the sender around each send and by the user-interface thread while it puts a port
    // in or takes one out. RtMidi opens the sequencer without blocking, so a send that holds it
    // returns promptly even when the receiver is full.
    std::mutex m_portMutex;
    std::array<Output, kMaxOpen> m_outputs;
    int m_nOpenings = 0; // user-interface thread
    std::array<Input, kMaxOpen> m_inputs;
    // Made with the first device opened, and so only where the sequencer answers; Send reads it
    // only after it has seen an open tag, which was stored after it. Last: its thread sends to
    // m_outputs until it is joined.
    std::unique_ptr<CMidiSenderThread> m_pSender;
};
