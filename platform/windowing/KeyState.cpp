#include "platform/windowing/KeyState.h"

#include <QGuiApplication>

namespace {
constexpr short kKeyDown = static_cast<short>(0x8000);
int g_nHeldControl = 0;
} // namespace

short GetKeyState(int nVirtKey) {
    if (nVirtKey != VK_CONTROL)
        return 0;
    if (g_nHeldControl > 0)
        return kKeyDown;
    if (!QGuiApplication::instance())
        return 0;
    return (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) ? kKeyDown : 0;
}

CHoldKey::CHoldKey(int nVirtKey) : m_nVirtKey(nVirtKey) {
    if (m_nVirtKey == VK_CONTROL)
        ++g_nHeldControl;
}

CHoldKey::~CHoldKey() {
    if (m_nVirtKey == VK_CONTROL)
        --g_nHeldControl;
}
