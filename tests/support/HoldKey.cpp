/*
 * Sets the held state of Ctrl or Shift and later restores the value it replaced, so nested holds
 * must end in reverse order.
 */
#include "support/HoldKey.h"

#include "platform/windowing/KeyState.h"

CHoldKey::CHoldKey(int nVirtKey) : m_nVirtKey(nVirtKey) {
    if (m_nVirtKey == VK_CONTROL)
        m_bWasHeld = SetControlHeld(true);
    else if (m_nVirtKey == VK_SHIFT)
        m_bWasHeld = SetShiftHeld(true);
}

CHoldKey::~CHoldKey() {
    if (m_nVirtKey == VK_CONTROL)
        SetControlHeld(m_bWasHeld);
    else if (m_nVirtKey == VK_SHIFT)
        SetShiftHeld(m_bWasHeld);
}
