// A receiver of window messages: what a window handle stands for in the window registry.
#pragma once

#include "platform/system/WinTypes.h"

class IMessageTarget {
public:
    // Runs on the user-interface thread only.
    virtual LRESULT OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;

protected:
    ~IMessageTarget() = default;
};
