/*
 * Tells whether Ctrl or Shift is held, from two flags that force a key down and otherwise from the
 * keyboard as Qt reports it. IsControlHeld and IsShiftHeld go through GetKeyState, so a set flag
 * reaches them too.
 */
#include "platform/windowing/KeyState.h"

#include <QGuiApplication>

#include <utility>

namespace {
// As a short this is -32768; read as unsigned it is 32768, above the threshold.
constexpr short kKeyDown = static_cast<short>(0x8000);
// GetKeyState read as an unsigned 16-bit value: above this the key is down.
constexpr unsigned kKeyDownThreshold = 4095;
bool g_bControlHeld = false;
bool g_bShiftHeld = false;

bool IsDown(int nVirtKey) {
    return static_cast<unsigned short>(GetKeyState(nVirtKey)) > kKeyDownThreshold;
}
} // namespace

short GetKeyState(int nVirtKey) {
    if (nVirtKey != VK_CONTROL && nVirtKey != VK_SHIFT)
        return 0;
    if (nVirtKey == VK_CONTROL ? g_bControlHeld : g_bShiftHeld)
        return kKeyDown;
    // With no application object the keyboard can't be asked.
    if (!QGuiApplication::instance())
        return 0;
    const Qt::KeyboardModifier modifier =
        nVirtKey == VK_CONTROL ? Qt::ControlModifier : Qt::ShiftModifier;
    return (QGuiApplication::queryKeyboardModifiers() & modifier) ? kKeyDown : 0;
}

bool IsControlHeld() {
    return IsDown(VK_CONTROL);
}

bool IsShiftHeld() {
    return IsDown(VK_SHIFT);
}

bool SetControlHeld(bool bHeld) {
    return std::exchange(g_bControlHeld, bHeld);
}

bool SetShiftHeld(bool bHeld) {
    return std::exchange(g_bShiftHeld, bHeld);
}
