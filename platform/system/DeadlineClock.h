// The deadline clock: one real-time thread that runs its client at the monotonic times the client
// asks for, in nanoseconds, or at once when woken. It plays the engine on every output that has
// no audio clock of its own (the ALSA sequencer, None). Absolute deadlines: a late run never
// delays the next one, and the client keeps its own grid.
//
// The thread sleeps on a semaphore with the deadline as its time-out, so a wake-up costs the waker
// one sem_post and the thread nothing it would not do anyway; it asks for real-time scheduling and
// the finest timer slack, and goes on at normal priority without the right to them.
//
// Input from a device (its notes, and another device's MIDI clock, followed) is stamped with the
// monotonic time as it arrives, handed over through a ring, and given to the slice the wake-up
// runs at once. The client is read through an RCU cell (RcuCell.h): letting go of it waits out
// the slice under way, if any.
//
// Threads: Attach, Detach and the destructor on the user-interface thread; Wake and
// OnRealTimeMessage on any thread; the client's slices on the clock's own thread.
#pragma once

#include "platform/system/BoundedRing.h"
#include "platform/system/EngineClock.h"
#include "platform/system/RcuCell.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <semaphore.h>
#include <thread>

class CDeadlineClock final : public IEngineClock, private IRealTimeInput {
public:
    CDeadlineClock();
    ~CDeadlineClock();
    CDeadlineClock(const CDeadlineClock&) = delete;
    CDeadlineClock& operator=(const CDeadlineClock&) = delete;

    // The monotonic clock the deadlines are on, in nanoseconds.
    static ClockTime Now();

    void Attach(IClockClient* pClient) override;
    void Detach(IClockClient* pClient) override;
    void Wake() override;
    bool IsAudioClock() const override { return false; }
    IRealTimeInput* RealTimeInput() override { return this; }

private:
    static constexpr std::int64_t kNsPerSecond = 1'000'000'000;
    // Messages waiting for the clock's thread, which takes them as soon as it is woken: seconds
    // of clock at any tempo. A ring full (the thread held up for that long) drops the message.
    static constexpr std::size_t kInputRingSlots = 256;
    static constexpr std::size_t kMaxSliceInput = 64; // messages a slice is given at most

    void OnRealTimeMessage(const MidiMessage& message) override;
    void Run();
    // What arrived since the last slice, oldest first, at most kMaxSliceInput of it.
    std::size_t TakeInput();

    sem_t m_wake;
    CRcuCell<IClockClient, CNotOwned> m_client;
    std::atomic<bool> m_bQuit{false};
    CBoundedRing<TimedMidiMessage, kInputRingSlots> m_inputRing;
    std::array<TimedMidiMessage, kMaxSliceInput> m_sliceInput{}; // the clock's thread's own

    std::thread m_thread;
};
