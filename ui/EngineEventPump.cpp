/*
 * Carries a wake to the drain callback as a message posted to a handle registered for this object:
 * OnWindowMessage runs the drain when that message arrives, and the destructor gives the handle
 * back.
 */
#include "ui/EngineEventPump.h"

#include "platform/system/PostQueue.h"
#include "platform/system/WindowRegistry.h"

#include <utility>

namespace {
// The pump's only message: its handle is its own.
constexpr UINT kEngineEvents = WM_USER;
} // namespace

CEngineEventPump::CEngineEventPump(std::function<void()> drain)
    : m_drain(std::move(drain)), m_hWnd(CWindowRegistry::Instance().Register(this)) {}

CEngineEventPump::~CEngineEventPump() {
    CWindowRegistry::Instance().Unregister(m_hWnd);
}

bool CEngineEventPump::WakeForEngineEvents() {
    return PostMessage(m_hWnd, kEngineEvents, 0, 0) != FALSE;
}

LRESULT CEngineEventPump::OnWindowMessage(UINT message, WPARAM, LPARAM) {
    if (message == kEngineEvents)
        m_drain();
    return 0;
}
