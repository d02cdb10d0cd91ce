// Wakes the main window for the engine's events (core/EngineEvents.h): the wake marks the pump's
// task of the user-interface thread, and the task, run there, has the window drain them. A wake is
// what the engine's real-time thread may do: one atomic flag, and an eventfd written only when the
// user-interface thread sleeps (platform/system/UiThreadWake.h).
//
// Threads: WakeForEngineEvents on any thread; the rest on the user-interface thread.
#pragma once

#include "core/EngineEvents.h"
#include "platform/system/UiThreadWake.h"

#include <functional>
#include <utility>

class CEngineEventPump final : public IEngineWake {
public:
    // drain takes the events that wait; it runs on the user-interface thread, from its loop.
    explicit CEngineEventPump(std::function<void()> drain) : m_task(std::move(drain)) {}
    CEngineEventPump(const CEngineEventPump&) = delete;
    CEngineEventPump& operator=(const CEngineEventPump&) = delete;

    // A wake never fails: it is a flag, however many come before the drain.
    bool WakeForEngineEvents() override {
        m_task.Wake();
        return true;
    }

private:
    CUiThreadWake::CTask m_task;
};
