#include "platform/windowing/KeyState.h"

#include <QGuiApplication>

namespace {
constexpr short kKeyDown = static_cast<short>(0x8000);
// GetKeyState read as an unsigned 16-bit value: above this the key is down.
constexpr unsigned kKeyDownThreshold = 4095;
bool g_bControlHeld = false;
} // namespace

short GetKeyState(int nVirtKey) {
    if (nVirtKey != VK_CONTROL)
        return 0;
    if (g_bControlHeld)
        return kKeyDown;
    if (!QGuiApplication::instance())
        return 0;
    return (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) ? kKeyDown : 0;
}

bool IsControlHeld() {
    return static_cast<unsigned short>(GetKeyState(VK_CONTROL)) > kKeyDownThreshold;
}

bool SetControlHeld(bool bHeld) {
    const bool bWas = g_bControlHeld;
    g_bControlHeld = bHeld;
    return bWas;
}
