// Periodic timers driven by hand: while one of these lives it serves the multimedia timer
// functions in place of the timer service. Its timers are set and killed as there but never fire
// by themselves: Fire runs one tick of a live timer on the calling thread, as if at its next
// deadline, which then moves on by one period. A tick run so is a tick as on the timer thread:
// CTimerService::CurrentDeadline gives its deadline, and a timer it sets on the caller's grid
// starts on that grid. Ids are never reused, and never those of the timer service. Only one
// lives at a time.
//
// Any thread; a tick runs on the thread that fires it, and may set and kill timers.
#pragma once

#include "platform/system/PeriodicTimers.h"
#include "platform/system/TimerService.h"

#include <array>
#include <mutex>

class CManualTimerService final : public IPeriodicTimers {
public:
    using Clock = CTimerService::Clock;

    CManualTimerService();
    ~CManualTimerService();
    CManualTimerService(const CManualTimerService&) = delete;
    CManualTimerService& operator=(const CManualTimerService&) = delete;

    // The one that lives now, null when none does.
    static CManualTimerService* Active();

    UINT SetExact(TimerPeriod period, LPTIMECALLBACK pfn, DWORD_PTR dwUser,
                  bool bOnCallerGrid) override;
    bool Kill(UINT uTimerId) override;

    // One tick of the timer; false when it is not alive.
    bool Fire(UINT uTimerId);
    bool IsAlive(UINT uTimerId);
    // The deadline of a live timer's next tick; false when the timer is not alive.
    bool NextDeadline(UINT uTimerId, Clock::time_point& deadline);

private:
    struct Timer {
        UINT uId = 0; // 0: free
        CTimerService::GridPoint next;
        LPTIMECALLBACK pfn = nullptr;
        DWORD_PTR dwUser = 0;
    };

    // The live timer of that id, or null. Under m_mutex.
    Timer* Find(UINT uTimerId);

    std::mutex m_mutex;
    // As many as the timer service holds, in a fixed table: a tick that hands over sets a timer
    // and must not allocate.
    std::array<Timer, CTimerService::kMaxTimers> m_timers;
    IPeriodicTimers* m_pPrevious;
};
