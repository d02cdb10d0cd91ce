// Drives playback by hand: while alive, the engine's timer clock is a CManualClock, which runs
// nothing by itself; every command takes effect before the call that gave it returns, and Tick
// runs the player to its next step.
#pragma once

#include "core/LoopPlayer.h"
#include "support/system/ManualClock.h"

class CManualTimers {
public:
    CManualTimers() = default;
    CManualTimers(const CManualTimers&) = delete;
    CManualTimers& operator=(const CManualTimers&) = delete;

    // The player's next step, on the clock it plays on; false when it asked for none (nothing
    // plays).
    static bool Tick(const CLoopPlayer& /*player*/) {
        CManualClock* pClock = CManualClock::Active();
        return pClock && pClock->Tick();
    }
    static void Ticks(const CLoopPlayer& player, int n) {
        for (int i = 0; i < n; ++i)
            Tick(player);
    }
    CManualClock& Clock() { return m_clock; }

private:
    CManualClock m_clock;
};
