// The clock a real-time engine runs on. Two kinds serve the playback engine: a deadline clock
// (CDeadlineClock), a thread that runs its client at the monotonic times the client asks for, and
// an audio clock (the native JACK backend), which runs its client once a process cycle with that
// cycle's frames and MIDI input. A client is run in slices: a slice covers a span of the clock's
// time and says what the clock knows of it; what the client sends to a MIDI output during a slice
// of an audio clock goes out at the slice's time it set last, to the frame.
//
// Threads: a clock runs its client's slices on its own real-time thread, one at a time; Attach,
// Detach and SetClient run on the user-interface thread; Wake on any thread.
#pragma once

#include "platform/system/ClockTime.h"
#include "platform/system/MidiMessage.h"
#include "platform/system/Transport.h"

#include <cstdint>
#include <span>

// One run of a client. A deadline clock's slice is a moment: Start() is End() is the time it runs
// at, and everything due at or before it is due now. An audio clock's slice is a process cycle,
// [Start(), End()) in frames, with the input that arrived in it.
class CClockSlice {
public:
    enum class Kind { Moment, Cycle };

    CClockSlice(const void* pClock, Kind kind, ClockTime nStart, ClockTime nEnd,
                std::int64_t nUnitsPerSecond, std::span<const TimedMidiMessage> input)
        : m_pClock(pClock), m_kind(kind), m_nStart(nStart), m_nEnd(nEnd),
          m_nUnitsPerSecond(nUnitsPerSecond), m_input(input), m_nTime(nStart) {}

    // A cycle of an audio clock (what is due within [Start(), End()) is due), or a deadline
    // clock's moment (what is due at or before Start() is due). A cycle of no frames takes the
    // commands that wait and plays nothing.
    bool IsCycle() const { return m_kind == Kind::Cycle; }
    ClockTime Start() const { return m_nStart; }
    ClockTime End() const { return m_nEnd; }
    std::int64_t UnitsPerSecond() const { return m_nUnitsPerSecond; }
    // The input of the slice in the order it arrived, each message at its time on the slice's
    // clock, within the slice.
    std::span<const TimedMidiMessage> Input() const { return m_input; }
    // Output sent from now on belongs at this time (an audio clock writes it at the frame; a time
    // outside the slice goes out at its nearer end).
    void SetTime(ClockTime nTime) { m_nTime = nTime; }
    ClockTime Time() const { return m_nTime; }
    // Which clock runs the slice, so that a MIDI backend knows its own cycle.
    const void* Clock() const { return m_pClock; }
    // The transport the clock shares with other programs, its state read at the slice's start;
    // null for a clock without one.
    ITransport* Transport() const { return m_pTransport; }
    void SetTransport(ITransport* pTransport) { m_pTransport = pTransport; }
    // Units of the clock from output sent in the slice to its being heard (the playback latency
    // of what it reaches), and from input being played to its reaching the slice (the capture
    // latency of what it comes from), the largest where several ports are connected; 0 where the
    // clock knows none.
    void SetLatencies(ClockTime nPlayback, ClockTime nCapture) {
        m_nPlaybackLatency = nPlayback;
        m_nCaptureLatency = nCapture;
    }
    ClockTime PlaybackLatency() const { return m_nPlaybackLatency; }
    ClockTime CaptureLatency() const { return m_nCaptureLatency; }
    // When the slice's output is heard, where the clock knows (an audio clock's cycle): output
    // sent at the slice's start is heard at nStartMicros of the system's raw monotonic clock
    // (CLOCK_MONOTONIC_RAW, in microseconds), its port's playback latency counted in, and a unit
    // of the clock later dMicrosPerUnit later.
    void SetHostTime(double dStartMicros, double dMicrosPerUnit) {
        m_dStartMicros = dStartMicros;
        m_dMicrosPerUnit = dMicrosPerUnit;
    }
    bool HasHostTime() const { return m_dMicrosPerUnit > 0; }
    double HostMicrosAt(ClockTime nAt) const {
        return m_dStartMicros + static_cast<double>(nAt - m_nStart) * m_dMicrosPerUnit;
    }
    double UnitsAtHostMicros(double dMicros) const {
        return static_cast<double>(m_nStart) + (dMicros - m_dStartMicros) / m_dMicrosPerUnit;
    }
    double MicrosPerUnit() const { return m_dMicrosPerUnit; }

    // The slice being run on the calling thread, null outside one. Set by the clock around the
    // client's run.
    static CClockSlice* Current();
    class CRunning {
    public:
        explicit CRunning(CClockSlice& slice);
        ~CRunning();
        CRunning(const CRunning&) = delete;
        CRunning& operator=(const CRunning&) = delete;

    private:
        CClockSlice* m_pOuter;
    };

private:
    const void* m_pClock;
    Kind m_kind;
    ClockTime m_nStart;
    ClockTime m_nEnd;
    std::int64_t m_nUnitsPerSecond;
    std::span<const TimedMidiMessage> m_input;
    ClockTime m_nTime;
    ITransport* m_pTransport = nullptr;
    ClockTime m_nPlaybackLatency = 0;
    ClockTime m_nCaptureLatency = 0;
    double m_dStartMicros = 0;
    double m_dMicrosPerUnit = 0; // 0: no host time
};

class IClockClient {
public:
    // The clock's thread: one slice. Returns when the client wants its next slice on a deadline
    // clock (kNever: only when woken); an audio clock runs it every cycle whatever it returns.
    // Must not allocate, lock or make a system call.
    virtual ClockTime OnSlice(CClockSlice& slice) = 0;
    // The clock's thread, between slices or in one: where the client's music stands at the
    // moment given, for a transport it leads: the next cycle's first frame, where the transport's
    // own frame will be nTransportFrame (a locate asked for already there). Same rules.
    virtual MusicalPosition MusicAt(ClockTime /*nAt*/, std::int64_t /*nTransportFrame*/) {
        return {};
    }

protected:
    ~IClockClient() = default;
};

// Where a clock takes the MIDI input that no cycle of its own brings (a deadline clock's engine
// playing while an input device delivers on its backend's thread): each message stamped with the
// clock's time as it arrives, and the client run at once with it, on the clock's thread.
// Threads: any (a MIDI backend's input thread); never waits, never allocates.
class IRealTimeInput {
public:
    virtual void OnRealTimeMessage(const MidiMessage& message) = 0;

protected:
    ~IRealTimeInput() = default;
};

class IEngineClock {
public:
    // Runs pClient (one at a time) from now on. The client must stay alive until Detach.
    virtual void Attach(IClockClient* pClient) = 0;
    // Once it returns, no slice of the client runs: a slice under way is waited for (slices are
    // short and never wait themselves, so the wait is bounded by one slice's work).
    virtual void Detach(IClockClient* pClient) = 0;
    // Runs the client soon, off its schedule: a deadline clock at once, an audio clock at its
    // next cycle anyway.
    virtual void Wake() = 0;
    // Whether slices are process cycles: output sent in one goes out at its time to the frame, and
    // the MIDI input the clock's backend receives comes through the slices.
    virtual bool IsAudioClock() const = 0;
    // The transport the clock shares with other programs; null when it has none.
    virtual ITransport* Transport() { return nullptr; }
    // Where input reaches the slices as it arrives; null for a clock whose slices bring the input
    // of its own backend (an audio clock's cycles).
    virtual IRealTimeInput* RealTimeInput() { return nullptr; }
    // Whether the clock has stopped running slices for now (an audio clock whose server runs no
    // cycles): nothing waits for it to take a command. Any thread.
    virtual bool IsStalled() const { return false; }

protected:
    ~IEngineClock() = default;
};

// The clock the engine keeps its deadlines on where its output has no audio clock. Null (the
// program's case): each sequencer's own deadline clock. A test installs one it drives by hand;
// sequencers made (or given a new output) while it is installed play on it. Returns the one
// installed until now, so that it can be put back. User-interface thread.
IEngineClock* SetTimerClock(IEngineClock* pClock);
IEngineClock* InstalledTimerClock();
