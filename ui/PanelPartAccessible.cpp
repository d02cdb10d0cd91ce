/*
 * Places a panel part in the accessibility tree through the main window's widget.
 */
#include "ui/PanelPartAccessible.h"

#include "ui/MainWnd.h"

QWindow* CPanelPartAccessible::window() const {
    return m_wnd.windowHandle();
}

QAccessibleInterface* CPanelPartAccessible::parent() const {
    return QAccessible::queryAccessibleInterface(&m_wnd);
}
