// Maps window handles to their receivers. User-interface thread only: other threads hold handles
// and post to them, and only the user-interface thread looks them up.
#pragma once

#include "platform/system/MessageTarget.h"

#include <unordered_map>

class CWindowRegistry {
public:
    static CWindowRegistry& Instance();

    // A fresh handle, never handed out before, for the receiver.
    HWND Register(IMessageTarget* pTarget);
    void Unregister(HWND hWnd);
    // The receiver of a live handle, or null for a handle that is gone or was never given.
    IMessageTarget* Find(HWND hWnd) const;

private:
    std::uintptr_t m_nLastHandle = 0;
    std::unordered_map<std::uintptr_t, IMessageTarget*> m_targets;
};
