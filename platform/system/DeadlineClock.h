// The deadline clock: one real-time thread that runs its client at the monotonic times the client
// asks for, in nanoseconds, or at once when woken. It plays the engine on every output that has
// no audio clock of its own (the ALSA sequencer, None). Absolute deadlines: a late run never
// delays the next one, and the client keeps its own grid.
//
// The thread sleeps on a semaphore with the deadline as its time-out, so a wake-up costs the waker
// one sem_post and the thread nothing it would not do anyway; it asks for real-time scheduling and
// the finest timer slack, and goes on at normal priority without the right to them.
//
// Threads: Attach, Detach and the destructor on the user-interface thread; Wake on any thread;
// the client's slices on the clock's own thread.
#pragma once

#include "platform/system/EngineClock.h"

#include <atomic>
#include <semaphore.h>
#include <thread>

class CDeadlineClock final : public IEngineClock {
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

private:
    static constexpr std::int64_t kNsPerSecond = 1'000'000'000;

    void Run();

    sem_t m_wake;
    std::atomic<IClockClient*> m_pClient{nullptr};
    // True while a slice runs, so that Detach can wait it out.
    std::atomic<bool> m_bInSlice{false};
    std::atomic<bool> m_bQuit{false};
    std::thread m_thread;
};
