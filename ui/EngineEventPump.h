// Wakes the main window for the engine's events (core/EngineEvents.h): the wake posts a message to
// the pump's own handle, and the pump, handed it on the user-interface thread, has the window
// drain them. A post is what the engine's real-time thread may do: a slot of a lock-free ring, and
// an eventfd written only when the user-interface thread sleeps (platform/system/PostQueue.h).
//
// Threads: WakeForEngineEvents on any thread; the rest on the user-interface thread.
#pragma once

#include "core/EngineEvents.h"
#include "platform/system/MessageTarget.h"

#include <functional>

class CEngineEventPump final : public IEngineWake, private IMessageTarget {
public:
    // drain takes the events that wait; it runs on the user-interface thread, from its loop.
    explicit CEngineEventPump(std::function<void()> drain);
    // A wake posted before is dropped when it comes.
    ~CEngineEventPump();
    CEngineEventPump(const CEngineEventPump&) = delete;
    CEngineEventPump& operator=(const CEngineEventPump&) = delete;

    bool WakeForEngineEvents() override;

private:
    LRESULT OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    std::function<void()> m_drain;
    HWND m_hWnd; // the registry's, never changed, so any thread may post to it
};
