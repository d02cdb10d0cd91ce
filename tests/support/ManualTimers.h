// Drives playback by hand: while alive, the timers are a CManualTimerService, which never fires by
// itself, and Tick runs one step.
#pragma once

#include "core/LoopPlayer.h"
#include "support/system/ManualTimerService.h"

class CManualTimers {
public:
    CManualTimers() = default;
    CManualTimers(const CManualTimers&) = delete;
    CManualTimers& operator=(const CManualTimers&) = delete;

    // One tick of the player's timer; false when nothing plays.
    static bool Tick(const CLoopPlayer& player) { return Fire(player.TimerId()); }
    static void Ticks(const CLoopPlayer& player, int n) {
        for (int i = 0; i < n; ++i)
            Tick(player);
    }
    static bool IsAlive(UINT uTimerId) {
        CManualTimerService* pTimers = CManualTimerService::Active();
        return pTimers && pTimers->IsAlive(uTimerId);
    }
    // The deadline of a live timer's next tick; false when the timer is not alive.
    static bool NextDeadline(UINT uTimerId, CManualTimerService::Clock::time_point& deadline) {
        CManualTimerService* pTimers = CManualTimerService::Active();
        return pTimers && pTimers->NextDeadline(uTimerId, deadline);
    }

private:
    static bool Fire(UINT uTimerId) {
        CManualTimerService* pTimers = CManualTimerService::Active();
        return pTimers && pTimers->Fire(uTimerId);
    }

    CManualTimerService m_timers;
};
