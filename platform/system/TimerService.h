// The periodic timer service behind timeSetEvent and timeKillEvent.
//
// One thread runs every callback at absolute deadlines, origin + k x period on the monotonic
// clock, so a late tick never delays the ones after it. A period is a fraction of microseconds
// (the step of a tempo is rarely a whole number of them) and each deadline is computed from the
// origin, never by adding periods up, so no rounding accumulates. A tick that falls more than one
// period behind is skipped rather than fired in a burst.
//
// A timer may be started on the grid of the tick that sets it: its first deadline is that tick's
// next one, so a chain of timers handing over to each other keeps the first one's time.
//
// Timers live in a fixed table, so setting and killing one allocates nothing and both may be
// called from inside a callback (the playback engine's hand-over does). Ids are never reused.
// After Kill returns no new callback of that id starts; one already running may finish, and Kill
// never waits for it, since that callback may be waiting for a lock the caller holds.
#pragma once

#include "platform/system/WinTypes.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

using LPTIMECALLBACK = void (*)(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1,
                                DWORD_PTR dw2);

// nMicroseconds / nDivisor microseconds; both above 0.
struct TimerPeriod {
    std::int64_t nMicroseconds = 0;
    std::int64_t nDivisor = 1;

    bool operator==(const TimerPeriod& other) const {
        return nMicroseconds * other.nDivisor == other.nMicroseconds * nDivisor;
    }
};

class CTimerService {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kMaxTimers = 32;

    static CTimerService& Instance();

    CTimerService();
    ~CTimerService();
    CTimerService(const CTimerService&) = delete;
    CTimerService& operator=(const CTimerService&) = delete;

    // 0 when the period is 0 or the table is full.
    UINT Set(UINT uPeriodMs, LPTIMECALLBACK pfn, DWORD_PTR dwUser);
    // With bOnCallerGrid and called from inside a callback, the first deadline is the calling
    // tick's next one (with the same period the new timer keeps the caller's grid exactly);
    // otherwise it is one period from now. 0 when the period is not above 0 or the table is full.
    UINT SetExact(TimerPeriod period, LPTIMECALLBACK pfn, DWORD_PTR dwUser, bool bOnCallerGrid);
    bool Kill(UINT uTimerId);

    // Inside a callback: the deadline of the tick that runs on the calling thread; outside one,
    // nothing. Any thread; reads only the calling thread's own state.
    static std::optional<Clock::time_point> CurrentDeadline();
    // The deadline of a live timer's next tick; false when the timer is not alive.
    bool NextDeadline(UINT uTimerId, Clock::time_point& deadline);

    // Hand-driven mode for tests: while on, timers are set and killed as usual but never fire by
    // themselves; Fire runs one tick of a live timer on the calling thread, as if at its next
    // deadline, which then moves on by one period.
    void SetManual(bool bManual);
    bool Fire(UINT uTimerId);
    bool IsAlive(UINT uTimerId);
    // True while the timer thread runs a callback of this id. Once it reads false, everything
    // that callback wrote is visible to the caller, so a caller may free what dwUser points to.
    bool IsRunning(UINT uTimerId);

    // The point origin + nTick x period, exactly to the nanosecond.
    struct GridPoint {
        Clock::time_point origin;
        TimerPeriod period;
        std::int64_t nTick = 0;

        Clock::time_point At() const;
    };

private:
    struct Timer {
        UINT uId = 0; // 0: free
        bool bKilled = false;
        GridPoint next; // the deadline of the next tick
        LPTIMECALLBACK pfn = nullptr;
        DWORD_PTR dwUser = 0;
    };

    void Run();
    Timer* Earliest();
    // Runs one tick with its deadline known to CurrentDeadline on this thread.
    static void RunTick(const Timer& timer);
    static void SkipMissedTicks(Timer& timer, Clock::time_point now);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::array<Timer, kMaxTimers> m_timers;
    UINT m_uLastId = 0;
    UINT m_uRunningId = 0; // the timer whose callback runs on the timer thread, 0 when none
    bool m_bQuit = false;
    bool m_bManual = false;
    std::thread m_thread;
};
