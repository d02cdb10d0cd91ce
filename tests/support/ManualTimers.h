// Drives playback by hand: while alive, timers never fire by themselves and Tick runs one step.
#pragma once

#include "core/Loop.h"
#include "platform/system/TimerService.h"

class CManualTimers {
public:
    CManualTimers() { CTimerService::Instance().SetManual(true); }
    ~CManualTimers() { CTimerService::Instance().SetManual(false); }
    CManualTimers(const CManualTimers&) = delete;
    CManualTimers& operator=(const CManualTimers&) = delete;

    // One tick of the loop's timer; false when that timer is not alive.
    static bool Tick(const CLoop& loop) { return CTimerService::Instance().Fire(loop.m_nTimerId); }
    static void Ticks(const CLoop& loop, int n) {
        for (int i = 0; i < n; ++i)
            Tick(loop);
    }
};
