// Keyboard state as the commands read it. User-interface thread only.
#pragma once

#include "platform/system/WinTypes.h"

// Negative (high bit set, above 4095 read as unsigned 16 bits) while the key is held.
short GetKeyState(int nVirtKey);

// A test holds Ctrl for as long as this object lives, whatever the real keyboard does.
class CHoldKey {
public:
    explicit CHoldKey(int nVirtKey);
    ~CHoldKey();
    CHoldKey(const CHoldKey&) = delete;
    CHoldKey& operator=(const CHoldKey&) = delete;

private:
    int m_nVirtKey;
};
