// Drives playback by hand: while alive, timers never fire by themselves and Tick runs one step.
#pragma once

#include "core/LoopPlayer.h"
#include "platform/system/TimerService.h"

class CManualTimers {
public:
    CManualTimers() { CTimerService::Instance().SetManual(true); }
    ~CManualTimers() { CTimerService::Instance().SetManual(false); }
    CManualTimers(const CManualTimers&) = delete;
    CManualTimers& operator=(const CManualTimers&) = delete;

    // One tick of the player's timer; false when nothing plays.
    static bool Tick(const CLoopPlayer& player) {
        return CTimerService::Instance().Fire(player.TimerId());
    }
    static void Ticks(const CLoopPlayer& player, int n) {
        for (int i = 0; i < n; ++i)
            Tick(player);
    }
};
