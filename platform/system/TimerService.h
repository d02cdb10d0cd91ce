// The periodic timer service behind timeSetEvent and timeKillEvent.
//
// One thread runs every callback at absolute deadlines, start + k x period in whole milliseconds
// on the monotonic clock, so a late tick never delays the ones after it. A tick that falls more
// than one period behind is skipped rather than fired in a burst.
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
#include <mutex>
#include <thread>

using LPTIMECALLBACK = void (*)(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1,
                                DWORD_PTR dw2);

class CTimerService {
public:
    static constexpr int kMaxTimers = 32;

    static CTimerService& Instance();

    CTimerService();
    ~CTimerService();
    CTimerService(const CTimerService&) = delete;
    CTimerService& operator=(const CTimerService&) = delete;

    // 0 when the period is 0 or the table is full.
    UINT Set(UINT uPeriodMs, LPTIMECALLBACK pfn, DWORD_PTR dwUser);
    bool Kill(UINT uTimerId);

    // Hand-driven mode for tests: while on, timers are set and killed as usual but never fire by
    // themselves; Fire runs one tick of a live timer on the calling thread.
    void SetManual(bool bManual);
    bool Fire(UINT uTimerId);
    bool IsAlive(UINT uTimerId);
    // True while the timer thread runs a callback of this id. Once it reads false, everything
    // that callback wrote is visible to the caller, so a caller may free what dwUser points to.
    bool IsRunning(UINT uTimerId);

private:
    using Clock = std::chrono::steady_clock;

    struct Timer {
        UINT uId = 0; // 0: free
        bool bKilled = false;
        std::chrono::milliseconds period{0};
        Clock::time_point start;
        long long nTick = 0; // deadline of the next tick: start + nTick x period
        LPTIMECALLBACK pfn = nullptr;
        DWORD_PTR dwUser = 0;
    };

    void Run();
    Timer* Earliest();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::array<Timer, kMaxTimers> m_timers;
    UINT m_uLastId = 0;
    UINT m_uRunningId = 0; // the timer whose callback runs on the timer thread, 0 when none
    bool m_bQuit = false;
    bool m_bManual = false;
    std::thread m_thread;
};
