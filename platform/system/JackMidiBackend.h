// MIDI devices of a running JACK server, natively: one client, named "Vortiplex" unless the user
// names it otherwise (`--jack-name`, a session's client id), with one output port and one input
// port. Output device i is the i-th MIDI input port of the other programs on
// the server; opening it connects our output port to it. Input device i is the i-th MIDI output
// port of the others, connected to our input port when opened.
//
// The backend is also an audio clock (platform/system/EngineClock.h): its process callback runs
// the attached engine once a cycle, with the cycle's frames and the input that arrived in it, and
// writes what the engine sends during the cycle at the frames the engine gave it. Each cycle tells
// the engine the latencies JACK gives the ports (the largest of what they are connected to): how
// long from the cycle's output to its being heard (the MIDI output's playback latency, or the
// synthesizer's audio ports' while it renders here), and from the input being played to its
// reaching the cycle (the MIDI input's capture latency). JACK tells them in its latency callback,
// where the backend also passes them through its own ports as a client that echoes its input does.
// Messages sent from any other thread are stamped with the moment of sending, go through a
// lock-free ring, and the process callback writes them at the frame of that time plus a constant
// latency, so that two messages' interval at the receiver is the interval they were sent at.
//
// The backend also hosts sound (platform/system/AudioHost.h): an audio source attached to it (the
// built-in synthesizer) is rendered in the process cycle after the engine has run, into two audio
// output ports of the client, "synth L" and "synth R", connected to the system's playback ports;
// so a note the engine sends at a frame sounds from that frame. The ports are there only while a
// source is attached.
//
// The backend is the clock's transport too (platform/system/Transport.h): JACK's transport, read
// at the start of every cycle, started, stopped and located from inside one; and, while the
// program leads it, the timebase master whose callback (right after the process callback, on the
// same thread) asks the engine where its music stands at the next cycle's first frame. A lead
// asked for while another program is master waits: the watchdog asks again, conditionally, every
// quarter second, and so never takes over.
//
// A server that stops (SIGTERM or SIGKILL alike) is noticed through JACK's shutdown callback:
// from then on every message is dropped, the MIDI system's listener (SetMidiSystemListener) is
// told, and the next look at the device lists tries a new client, so a server that comes back
// serves again.
//
// A server that answers slowly is only slow: it takes the clients' requests between its cycles,
// so that activating, connecting or registering a port beside another client takes up to a
// period (85 ms at 4096 frames), and every request it answers counts. A server that stops
// answering without ending (frozen, swapped out, stopped in a debugger) would hold whoever asks
// it anything: libjack's requests (open, activate, close, connect, disconnect, port registration,
// the timebase) write to the server's socket and read its answer with no time limit. So every
// one of them runs on the backend's worker (CBoundedWorker), in the order asked, and nobody waits
// for it: a device asked for has its number at once and its listener is told once the server has
// connected it (or refused it); a device closed is disconnected once what was sent to it has gone
// out. The lists are read by the worker from memory that libjack shares with the server, never
// asked of it, after each client opened and whenever a port comes or goes; the listener of the
// MIDI system hears each change. Only a server that has not answered a request, or has run no
// cycle, for kSilentServerLimit is taken for gone, as a shutdown is; its client is closed (and a
// new one opened) on the worker once the server runs again or ends.
//
// The start does not wait for the server either: the client is opened on the worker, and Make
// waits for the server's first answer only as long as a machine with no server takes to say so
// (kFirstAnswerLimit); a server that says nothing in that time is taken to be there, and its
// devices come when it answers. The end waits for the client to close at most kEndLimit; past it
// the backend is left to its worker, which deletes it once the server has let the client go.
//
// Threads: Send from any thread (the engine's, inside a cycle, straight into the cycle's events;
// any other's through the ring); Wake from any thread; everything else on the user-interface
// thread. The process and shutdown callbacks run on JACK's threads; the process callback runs the
// engine, renders the audio source, reads the ring, writes the port buffers and hands the input to
// the sinks, and never waits. The engine and the source it runs are read through RCU cells
// (RcuCell.h), so that letting go of either waits out one cycle's use of it at most. The client,
// its ports and every call to the server are the worker's; the listeners are told there.
#pragma once

#include "platform/system/AudioHost.h"
#include "platform/system/BoundedRing.h"
#include "platform/system/BoundedWorker.h"
#include "platform/system/EngineClock.h"
#include "platform/system/MidiBackend.h"
#include "platform/system/RcuCell.h"

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class CJackMidiBackend final : public IMidiBackend,
                               public IEngineClock,
                               public IAudioHost,
                               public ITransport {
public:
    static constexpr int kMaxOpen = 16; // devices open at once in each direction
    static constexpr const char* kClientName = "Vortiplex";
    // The longest client name a server takes, in bytes: jack_client_name_size() less its zero.
    static constexpr std::size_t kMaxClientNameBytes = 64;
    static constexpr const char* kOutputPortName = "MIDI out";
    static constexpr const char* kInputPortName = "MIDI in";
    // The audio source's output ports, left and right.
    static constexpr std::array<const char*, 2> kAudioPortNames = {"synth L", "synth R"};
    // Beyond one period, the time a message sent from another thread may take to reach the ring;
    // a message later than that goes out at the start of the cycle, and counts as late.
    static constexpr std::int64_t kLatenessAllowanceUs = 2000;
    // Input messages the engine is handed in one cycle, and messages it sends in one; beyond
    // these a cycle's messages are dropped and counted. A step of the main loop and 16 layers
    // with every key struck sends a note-off and a note-on a key a loop.
    static constexpr std::size_t kMaxCycleInput = 512;
    static constexpr std::size_t kMaxCycleOutput = 4608;
    // A server whose cycles stopped this long, or that has not answered a request this long, is
    // taken for gone even when it never said so.
    static constexpr std::chrono::milliseconds kSilentServerLimit{3000};
    // How long Make waits for the server's first answer: a machine with no server says so in a
    // few milliseconds (libjack finds no socket to connect to), a server answers an open within a
    // period and a cycle (about 90 ms at 2048 frames). Past it the server is taken to be there.
    static constexpr std::chrono::milliseconds kFirstAnswerLimit{100};
    // How long the end waits for the client to close: a running server closes it within two
    // periods (170 ms at 4096 frames).
    static constexpr std::chrono::milliseconds kEndLimit{400};
    // With no server, a new client is tried at most this often: an open settings dialog looks at
    // the lists again each time it hears they are known, which a failed open tells it, and a
    // server that comes back is found within this (and a look of the watchdog).
    static constexpr std::chrono::milliseconds kReconnectPause{1000};

    // Null when the server said there is none (none is started). The client asks for
    // clientName; a server that has a client of that name already gives it another (NAME-01).
    static std::shared_ptr<IMidiBackend> Make(const std::string& clientName = kClientName);
    // A backend on the default server, whatever it answers: IsConnected says whether it has been
    // reached so far. Its end waits for the server at most kEndLimit.
    static std::shared_ptr<CJackMidiBackend> Open(const std::string& clientName = kClientName);
    CJackMidiBackend(const CJackMidiBackend&) = delete;
    CJackMidiBackend& operator=(const CJackMidiBackend&) = delete;

    bool IsConnected() const;
    // The server has answered the first open, either way.
    bool HasAnswered() const { return m_bAnswered.load(); }
    // Waits for the worker to have done what it was given so far (the first open and the lists
    // among it), at most the limit; true when it has. For a program that wants the devices
    // before it goes on (a test's, a benchmark's).
    bool WaitUntilAnswered(std::chrono::milliseconds limit) {
        return m_server.WaitUntilDone(limit);
    }
    // Messages dropped (ring full, port buffer full, no server) and written late since start.
    std::size_t DroppedCount() const;
    std::size_t LateCount() const { return m_nLate.load(std::memory_order_relaxed); }
    // The latencies each cycle tells the engine (CClockSlice::SetLatencies), frames, as JACK last
    // gave them. Any thread.
    struct Latencies {
        jack_nframes_t nPlayback = 0;
        jack_nframes_t nCapture = 0;
    };
    Latencies PortLatencies() const;
    // Malformed channel and common messages received (IsMalformedShortMessage), dropped before
    // anything judged them.
    std::size_t MalformedCount() const { return m_nMalformed.load(std::memory_order_relaxed); }

    // The lists are known once the server has answered the client's open, and again once a
    // client opened anew after a loss has.
    bool IsReady() override { return m_bListsKnown.load(); }
    int OutputCount() override;
    bool OutputName(int nIndex, std::string& name) override;
    // Opens without telling anyone how it went (RequestOutput's, with nobody to hear).
    int OpenOutput(int nIndex) override;
    int RequestOutput(int nIndex, IDeviceOpenListener& listener) override;
    void Send(int nHandle, const MidiMessage& message) override;
    void CloseOutput(int nHandle) override;

    int InputCount() override;
    bool InputName(int nIndex, std::string& name) override;
    int OpenInput(int nIndex, IMidiInputSink* pSink) override;
    int RequestInput(int nIndex, IMidiInputSink* pSink, IDeviceOpenListener& listener) override;
    bool StartInput(int nHandle) override;
    void CloseInput(int nHandle) override;
    IEngineClock* OutputClock(int nHandle) override;
    IEngineClock* AudioClock() override { return this; }
    IAudioHost* AudioHost() override { return this; }

    // The clock: the engine runs in the process cycle, and input reaches it there.
    void Attach(IClockClient* pClient) override;
    void Detach(IClockClient* pClient) override;
    void Wake() override {}
    bool IsAudioClock() const override { return true; }
    ITransport* Transport() override { return this; }
    // No cycle has begun for a period and a margin.
    bool IsStalled() const override;

    // The transport: the state and requests on the process callback's thread, inside the engine's
    // slice; the lead on the user-interface thread.
    TransportState State() const override { return m_transportState; }
    void RequestStart(bool bFromTop) override;
    void RequestStop() override;
    void RequestLocate(std::int64_t nFrame) override;
    void SetLead(bool bLead) override;
    TransportLead Lead() const override { return m_lead.load(std::memory_order_acquire); }

    // The host of sound: the source renders in the process cycle, after the engine, once the
    // worker has registered its ports.
    std::int64_t CycleSampleRate() override;
    const void* CycleClock() const override { return this; }
    bool AttachAudioSource(IAudioSource* pSource, IDeviceOpenListener* pListener) override;
    void DetachAudioSource(IAudioSource* pSource) override;

private:
    explicit CJackMidiBackend(std::string clientName);
    ~CJackMidiBackend() override;
    // The shared pointer's deleter: the end, bounded by kEndLimit.
    static void End(CJackMidiBackend* pBackend);
    // A message the engine sent during a cycle, at its offset in the cycle.
    struct CycleEvent {
        jack_nframes_t nOffset = 0;
        MidiMessage message;
    };
    // Messages sent from other threads than the engine's, each stamped with JACK's time of its
    // sending, in microseconds; a power of two.
    static constexpr std::size_t kOtherRingCapacity = 4096;

    struct Output {
        std::string target;             // the user-interface thread's; empty: slot free
        std::atomic<bool> bOpen{false}; // connected: what is sent goes out
    };
    struct Input {
        std::atomic<IMidiInputSink*> pSink{nullptr};
        std::atomic<bool> bStarted{false};
        std::string source; // the port connected to ours; the user-interface thread's
    };
    // Who is told how a slot's open went, under m_listenMutex: the request's number, so that a
    // late answer for a slot closed (and perhaps taken again) meanwhile is told to nobody.
    struct Request {
        IDeviceOpenListener* pListener = nullptr;
        std::uint64_t nNumber = 0;
    };

    // The worker's: the client opened, closed, opened again when dead, and the lists read.
    bool OpenClient();
    void CloseClient();
    void Reconnect();
    void PublishLists();
    bool IsClientLive() const;
    // Posts PublishLists (and a reconnect first, if the client is dead), unless one is queued.
    void AskForLists();
    bool IsPausingAfterFailedOpen() const;
    static void OnPortRegistration(jack_port_id_t nPort, int bRegistered, void* pArg);
    std::vector<std::string> OtherPorts(unsigned long nFlags) const;
    // Our output port to the other's port (bFromUs), or the other's to our input port; the
    // server's error, -1 without a live client.
    int ConnectOnServer(const std::string& other, bool bFromUs);
    void DisconnectOnServer(const std::string& other, bool bFromUs);
    bool RegisterAudioPorts();
    // Connects the audio ports to the system's playback ports, left to the first, right to the
    // second (a single one takes both).
    void ConnectAudioToPlayback();
    void UnregisterAudioPorts();
    // Asks, conditionally, to be the timebase master.
    void TryLead();

    // The user-interface thread's, under m_mutex. The lists as the worker last read them; a dead
    // client is replaced on the worker meanwhile.
    void RefreshLists();
    // A request's number, with its listener, for slot nSlot of the outputs (bOutput) or inputs.
    std::uint64_t Listen(bool bOutput, int nSlot, IDeviceOpenListener* pListener);
    void StopListening(bool bOutput, int nSlot);
    // The worker's: tells the request's listener, if the request still stands.
    void TellOpenDone(bool bOutput, int nSlot, std::uint64_t nNumber, int nResult);
    int RequestOutputSlot(int nIndex, IDeviceOpenListener* pListener);
    int RequestInputSlot(int nIndex, IMidiInputSink* pSink, IDeviceOpenListener* pListener);
    // A new client has none of the old one's devices: its generation seen, they are forgotten.
    void CatchUpWithClient();
    // Handles carry the client's generation, so a handle from before a reconnect is refused.
    int MakeHandle(int nSlot) const { return m_nSeenGeneration * kMaxOpen + nSlot; }
    int SlotOf(int nHandle) const;
    // The worker's: until what was sent has gone out, a stalled server waited for one period.
    void WaitForOutputToDrain();
    std::chrono::steady_clock::duration StallLimit() const;
    bool IsTargetOpen(const std::string& target) const;
    // The ports of the audio source, for the process callback.
    struct AudioPorts {
        std::array<jack_port_t*, kAudioPortNames.size()> apPorts{};
    };
    void WatchCycles();
    // The watchdog's look at the lead: taken from us, or to be asked for again.
    void WatchLead(std::uint64_t& nLastRolling, std::uint64_t& nLastCalls);
    // The server is gone: nothing more is sent, and the program is told.
    void ServerGone();

    static int OnProcess(jack_nframes_t nFrames, void* pArg);
    static void OnShutdown(jack_status_t code, const char* pszReason, void* pArg);
    // JACK's thread for notifications: the latencies of the MIDI ports read, and passed on
    // through the client (capture from the input to the outputs, playback from the outputs to
    // the input).
    static void OnLatency(jack_latency_callback_mode_t mode, void* pArg);
    // The frame the cycle starts at, counted on past the 32 bits JACK gives it.
    ClockTime CycleStartFrame();
    // The cycle's input, what ReceivedMessage takes of it, to the started inputs' sinks and, when
    // one is started, to the engine.
    void ReadInput(jack_nframes_t nFrames, ClockTime nCycleStart);
    // True when a started input took it.
    bool DeliverToSinks(const MidiMessage& message);
    void TakeIntoCycle(ClockTime nFrame, const MidiMessage& message);
    void RunEngine(jack_nframes_t nFrames, ClockTime nCycleStart);
    void WriteOutput(jack_nframes_t nFrames);
    // The audio source's cycle, into the audio ports.
    void RenderAudio(jack_nframes_t nFrames, ClockTime nCycleStart);
    // A message the engine sends inside its cycle.
    void SendInCycle(const CClockSlice& slice, const MidiMessage& message);
    bool IsOutputOpen(int nHandle) const;
    void ReadTransport();
    // When the cycle's output is heard, on the raw monotonic clock (for the engine's Link session).
    void SetHostTime(CClockSlice& slice, jack_nframes_t nFrames);
    void MeasureRawClockOffset();
    static double RawMicrosNow();
    static void OnTimebase(jack_transport_state_t state, jack_nframes_t nFrames,
                           jack_position_t* pPosition, int bNewPosition, void* pArg);

    // The worker's; the process callback reads them while the client is active. The audio
    // ports are registered while a source is attached; the process callback reads them once it
    // has read the source, which is published after them.
    // The name asked for, again at each new client.
    const std::string m_clientName;
    jack_client_t* m_pClient = nullptr;
    jack_port_t* m_pOutPort = nullptr;
    jack_port_t* m_pInPort = nullptr;
    std::array<jack_port_t*, kAudioPortNames.size()> m_apAudioPorts{};
    // What the worker last read of the server, for the user-interface thread.
    mutable std::mutex m_knownMutex;
    std::vector<std::string> m_knownOutputs;
    std::vector<std::string> m_knownInputs;
    std::atomic<int> m_nClientGeneration{0};
    std::atomic<bool> m_bAnswered{false};
    std::atomic<bool> m_bListsKnown{false};
    std::atomic<bool> m_bListsAsked{false}; // a look at the lists is queued on the worker
    // Asked for within kReconnectPause of a failed open: the watchdog asks once the pause is over.
    std::atomic<bool> m_bListsWanted{false};
    std::atomic<CBoundedWorker::Clock::rep> m_nFailedOpenAt{0}; // the clock's ticks; 0: none
    std::atomic<bool> m_bPortsChanged{false}; // a port came or went: a read of them is queued
    std::atomic<bool> m_bEnding{false};
    std::mutex m_listenMutex;
    std::array<Request, kMaxOpen> m_outRequests;
    std::array<Request, kMaxOpen> m_inRequests;
    std::uint64_t m_nSourceRequest = 0; // the audio source's attach; 0: nobody to tell
    std::uint64_t m_nRequests = 0;

    // User-interface thread state.
    mutable std::mutex m_mutex;
    int m_nSeenGeneration = 0;
    // The cycle count at which a close found the cycles stopped; none since: no wait.
    std::uint64_t m_nCyclesAtStall = UINT64_MAX;
    std::vector<std::string> m_outputs; // the list as last read
    std::vector<std::string> m_inputs;
    std::array<Output, kMaxOpen> m_outSlots;
    std::array<Input, kMaxOpen> m_inputSlots;
    std::atomic<bool> m_bWantLead{false};

    // Shared with JACK's threads.
    std::atomic<bool> m_bServerGone{false};
    std::atomic<bool> m_bClientOpen{false};
    std::atomic<bool> m_bInProcess{false};
    std::atomic<std::uint64_t> m_nCycles{0};
    std::atomic<std::size_t> m_nLate{0};
    std::atomic<std::size_t> m_nUnsent{0};
    std::atomic<std::size_t> m_nMalformed{0};
    std::atomic<TransportLead> m_lead{TransportLead::Off};
    // Cycles run while the transport rolled, and calls of the timebase callback: JACK calls a
    // master's callback in every cycle that rolls, so rolling without a call means another
    // program took the lead unconditionally.
    std::atomic<std::uint64_t> m_nRollingCycles{0};
    std::atomic<std::uint64_t> m_nTimebaseCalls{0};
    std::atomic<jack_nframes_t> m_nPeriodFrames{0}; // of the last cycle
    std::atomic<std::int64_t> m_nCycleStartUs{0};   // JACK's time the last cycle began at
    // Frames, as JACK last told them: the MIDI output's playback latency, the audio ports' and the
    // MIDI input's capture latency.
    std::atomic<jack_nframes_t> m_nOutputLatency{0};
    std::atomic<jack_nframes_t> m_nAudioLatency{0};
    std::atomic<jack_nframes_t> m_nInputLatency{0};
    // The raw monotonic clock less JACK's, microseconds.
    std::atomic<std::int64_t> m_nRawClockOffsetUs{0};
    // Watches for a server that stops running cycles without telling its clients: seen here,
    // now and then, with a server ended by SIGTERM. Last, as it reads the members above.
    std::mutex m_watchMutex;
    std::condition_variable m_watchWake;
    bool m_bWatchEnd = false;
    std::thread m_watchdog;
    CBoundedRing<TimedMidiMessage, kOtherRingCapacity> m_otherRing; // from every thread but
                                                                    // the engine's

    // The engine the cycles run and the source they render, null when none; the source's
    // ports, which the worker alone replaces.
    CRcuCell<IClockClient, CNotOwned> m_engine;
    CRcuCell<IAudioSource, CNotOwned> m_audioSource;
    CRcuCell<AudioPorts> m_audioPorts;
    std::atomic<std::int64_t> m_nSampleRate{0}; // set with the client
    // The process callback's own.
    std::array<TimedMidiMessage, kMaxCycleInput> m_cycleInput{};
    std::size_t m_nCycleInput = 0;
    std::array<CycleEvent, kMaxCycleOutput> m_cycleOutput{};
    std::size_t m_nCycleOutput = 0;
    jack_nframes_t m_nCycleFrames = 0;
    TransportState m_transportState;
    ClockTime m_nNextCycleStart = 0; // the frame the timebase master tells the position of
    std::uint64_t m_nFrameHigh = 0;  // the wraps of JACK's 32-bit frame count
    jack_nframes_t m_nLastFrame = 0;
    // Every call to the server. Last, as its jobs use the members above; the watchdog, which
    // posts to it, is over before it goes, and so is its last job (closing the client) unless the
    // end let it go past kEndLimit, when this object goes on the worker itself.
    CBoundedWorker m_server;
};
