// The periodic timer service behind timeSetEvent and timeKillEvent: the program's periodic
// timers (PeriodicTimers.h), unless another service is installed. Any thread may set and kill
// timers.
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

#include "platform/system/PeriodicTimers.h"
#include "platform/system/WinTypes.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

class CTimerService final : public IPeriodicTimers {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kMaxTimers = 32;

    static CTimerService& Instance();

    CTimerService();
    ~CTimerService();
    CTimerService(const CTimerService&) = delete;
    CTimerService& operator=(const CTimerService&) = delete;

    UINT SetExact(TimerPeriod period, LPTIMECALLBACK pfn, DWORD_PTR dwUser,
                  bool bOnCallerGrid) override;
    bool Kill(UINT uTimerId) override;

    // Inside a tick: the deadline of the tick that runs on the calling thread; outside one,
    // nothing. Any thread; reads only the calling thread's own state.
    static std::optional<Clock::time_point> CurrentDeadline();

    // The point origin + nTick x period, exactly to the nanosecond.
    struct GridPoint {
        Clock::time_point origin;
        TimerPeriod period;
        std::int64_t nTick = 0;

        Clock::time_point At() const;
    };

    // The first deadline of a timer being set, as SetExact describes it. Every service of
    // periodic timers starts its timers here and runs its ticks through RunTick, so that
    // hand-overs stay on one grid and a tick's messages carry its deadline whoever runs it.
    static GridPoint FirstTick(TimerPeriod period, bool bOnCallerGrid);
    // Runs the tick of timer uId due at `at` on the calling thread, with `at` known to
    // CurrentDeadline and FirstTick until pfn returns.
    static void RunTick(UINT uId, const GridPoint& at, LPTIMECALLBACK pfn, DWORD_PTR dwUser);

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
    static void SkipMissedTicks(Timer& timer, Clock::time_point now);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::array<Timer, kMaxTimers> m_timers;
    UINT m_uLastId = 0;
    UINT m_uRunningId = 0; // the timer whose callback runs on the timer thread, 0 when none
    bool m_bQuit = false;
    std::thread m_thread;
};
