// A clock driven by hand, for tests of the engine: it runs its client only when told, on the
// calling thread, so that every step and every command is seen to the unit. As a deadline clock
// (the default) its time is nanoseconds that stand still between runs: Tick runs the client at
// the deadline it asked for, as if that moment had come, and Wake runs it at once at the time as
// it stands, so a command takes effect before the call that gave it returns. As an audio clock
// its time is frames: RunCycle runs one cycle of so many frames with the input given, and what
// the client sends during it is recorded at its frame by a backend that asks the slice
// (tests/support/system/VirtualMidiBackend.h does). An audio clock may have a transport driven by
// hand too (CManualTransport). A deadline clock takes the input an input port hands it
// (RealTimeInput) as the real one does, running the client at once with it, here on the thread
// that hands it.
//
// While one lives it is the installed timer clock (SetTimerClock), so sequencers made meanwhile
// play on it when their output has no audio clock of its own.
//
// Threads: the test's, the one that runs the client.
#pragma once

#include "platform/system/EngineClock.h"
#include "support/system/ManualTransport.h"

#include <cstdint>
#include <span>

class CManualClock final : public IEngineClock, private IRealTimeInput {
public:
    enum class Kind { Deadline, Audio };
    static constexpr std::int64_t kNsPerSecond = 1'000'000'000;
    static constexpr std::int64_t kSampleRate = 48000; // an audio clock's frames a second

    explicit CManualClock(Kind kind = Kind::Deadline);
    ~CManualClock();
    CManualClock(const CManualClock&) = delete;
    CManualClock& operator=(const CManualClock&) = delete;

    // The one that lives now, null when none does.
    static CManualClock* Active();

    // Deadline: runs the client at the deadline it asked for; false, running nothing, when it
    // asked for none.
    bool Tick();
    void Ticks(int n);
    // The deadline the client asked for last; kNever when none.
    ClockTime NextDeadline() const { return m_nNext; }
    // The time as it stands: the last run's.
    ClockTime Now() const { return m_nNow; }
    // Lets time pass without running the client (a stall, a late wake-up).
    void Advance(ClockTime nUnits) { m_nNow += nUnits; }

    // Audio: one cycle from now of nFrames frames, with the input given (times within it), then
    // now moves on by the cycle.
    void RunCycle(std::int64_t nFrames, std::span<const TimedMidiMessage> input = {});

    void Attach(IClockClient* pClient) override;
    void Detach(IClockClient* pClient) override;
    void Wake() override;
    bool IsAudioClock() const override { return m_kind == Kind::Audio; }
    // An audio clock's transport from now on (null: none); it must outlive its use here.
    void SetTransport(CManualTransport* pTransport) { m_pTransport = pTransport; }
    ITransport* Transport() override { return m_pTransport; }
    // The latencies every slice tells from now on (CClockSlice::SetLatencies), as a sound
    // server's ports would give them; in the clock's units.
    void SetLatencies(ClockTime nPlayback, ClockTime nCapture) {
        m_nPlaybackLatency = nPlayback;
        m_nCaptureLatency = nCapture;
    }
    // An audio clock whose cycles know when their output is heard: frame f at f x 1e6 / the rate
    // microseconds, nLatency frames on.
    void SetHostTime(bool bOn, ClockTime nLatency = 0) {
        m_bHostTime = bOn;
        m_nLatency = nLatency;
    }
    static constexpr double kMicrosPerFrame = 1e6 / static_cast<double>(kSampleRate);
    // When output at the frame is heard, as the clock's slices say.
    double HeardAt(ClockTime nFrame) const {
        return static_cast<double>(nFrame + m_nLatency) * kMicrosPerFrame;
    }
    IRealTimeInput* RealTimeInput() override { return m_kind == Kind::Deadline ? this : nullptr; }

private:
    void OnRealTimeMessage(const MidiMessage& message) override;
    void Run(ClockTime nStart, ClockTime nEnd, std::span<const TimedMidiMessage> input);

    Kind m_kind;
    IClockClient* m_pClient = nullptr;
    CManualTransport* m_pTransport = nullptr;
    bool m_bHostTime = false;
    ClockTime m_nLatency = 0;
    ClockTime m_nNow = 0;
    ClockTime m_nNext = kNever;
    ClockTime m_nPlaybackLatency = 0;
    ClockTime m_nCaptureLatency = 0;
    bool m_bRunning = false;
    IEngineClock* m_pPreviousTimerClock;
    CManualClock* m_pPreviousActive;
};
