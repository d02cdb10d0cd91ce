// What the multimedia timer functions (timeSetEvent, timeSetEventExact, timeKillEvent) need from
// a timer service: periodic timers by id. The program's is CTimerService, which runs them on its
// own thread; another can be installed in its place, one whose ticks its owner runs, and then
// every timer set goes to that one until the one before is restored.
//
// Threads: the functions of an installed service may be called from any thread, from inside a
// tick too (a tick kills its own timer and sets the next). SetPeriodicTimers is called on the
// user-interface thread while no timer of the service it replaces is alive.
#pragma once

#include "platform/system/WinTypes.h"

#include <cstdint>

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

class IPeriodicTimers {
public:
    // A timer whose ticks call pfn(id, 0, dwUser, 0, 0) once a period. With bOnCallerGrid and
    // called from inside a tick, the first deadline is the calling tick's next one (with the same
    // period the new timer keeps the caller's grid exactly); otherwise it is one period from now.
    // 0 when the period is not above 0 or no timer is free.
    virtual UINT SetExact(TimerPeriod period, LPTIMECALLBACK pfn, DWORD_PTR dwUser,
                          bool bOnCallerGrid) = 0;
    // False when no such timer is alive. Once it returns no new tick of that id starts.
    virtual bool Kill(UINT uTimerId) = 0;

protected:
    ~IPeriodicTimers() = default;
};

// Makes pTimers serve the multimedia timer functions, null the timer service itself, and returns
// the one that served until now, so that it can be put back.
IPeriodicTimers* SetPeriodicTimers(IPeriodicTimers* pTimers);
