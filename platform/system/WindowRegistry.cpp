/*
 * Numbers the windows with a counter and maps each number to its receiver, so a handle is a key to
 * look up, not an address to follow.
 */
#include "platform/system/WindowRegistry.h"

CWindowRegistry& CWindowRegistry::Instance() {
    static CWindowRegistry registry;
    return registry;
}

HWND CWindowRegistry::Register(IMessageTarget* pTarget) {
    // Counting up before use keeps 0, the null handle, from being given out.
    ++m_nLastHandle;
    m_targets[m_nLastHandle] = pTarget;
    return reinterpret_cast<HWND>(m_nLastHandle);
}

void CWindowRegistry::Unregister(HWND hWnd) {
    m_targets.erase(reinterpret_cast<std::uintptr_t>(hWnd));
}

IMessageTarget* CWindowRegistry::Find(HWND hWnd) const {
    auto it = m_targets.find(reinterpret_cast<std::uintptr_t>(hWnd));
    return it == m_targets.end() ? nullptr : it->second;
}
