#include "support/HoldKey.h"

#include "platform/windowing/KeyState.h"

CHoldKey::CHoldKey(int nVirtKey) : m_bHolds(nVirtKey == VK_CONTROL) {
    if (m_bHolds)
        m_bWasHeld = SetControlHeld(true);
}

CHoldKey::~CHoldKey() {
    if (m_bHolds)
        SetControlHeld(m_bWasHeld);
}
