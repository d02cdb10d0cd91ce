// A test's wait for the devices asked of a sequencer to be open or refused: the program never
// waits for them, and hears how it went as the sequencer's events. For a sequencer whose window
// drains its events (on the task the engine's wake makes), the woken tasks are
// dispatched; for one with nobody draining, the test takes them itself.
//
// Threads: the user-interface thread (the test's own).
#pragma once

#include "core/Sequencer.h"
#include "support/system/PumpUiThread.h"

#include <chrono>
#include <vector>

// Loose, for a shared machine: a server answers within a few periods.
inline constexpr auto kDeviceOutcomeWait = std::chrono::seconds(10);

inline bool IsChoosing(const CSequencer& sequencer) {
    return sequencer.IsOutputOpening() || sequencer.IsInputOpening();
}

// False when a device is still on its way after the time.
inline bool WaitForDevices(const CSequencer& sequencer,
                           std::chrono::steady_clock::duration timeout = kDeviceOutcomeWait) {
    return PumpUiThreadUntil([&] { return !IsChoosing(sequencer); }, timeout);
}

// The events taken meanwhile, in order.
inline std::vector<EngineEvent>
TakeEventsUntilDevices(CSequencer& sequencer,
                       std::chrono::steady_clock::duration timeout = kDeviceOutcomeWait) {
    std::vector<EngineEvent> taken;
    PumpUiThreadUntil(
        [&] {
            for (EngineEvent event; sequencer.TakeEvent(event);)
                taken.push_back(event);
            return !IsChoosing(sequencer);
        },
        timeout);
    return taken;
}
