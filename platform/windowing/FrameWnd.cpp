#include "platform/windowing/FrameWnd.h"

#include "platform/windowing/Icon.h"

#include <QCoreApplication>
#include <QIcon>
#include <QWidget>

namespace {
CWnd* g_pAppMainWnd = nullptr;
} // namespace

CWnd* AfxGetMainWnd() {
    return g_pAppMainWnd;
}

void AfxSetMainWnd(CWnd* pWnd) {
    g_pAppMainWnd = pWnd;
}

BOOL CFrameWnd::Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle,
                       const RECT& rect, CWnd* pParentWnd, const char*, DWORD, void*) {
    return CWnd::Create(lpszClassName, lpszWindowName, dwStyle & ~WS_CHILD, rect, pParentWnd, 0);
}

LRESULT CFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETICON) {
        // One icon serves both sizes: the window manager scales it.
        if (QWidget* pWidget = GetQWidget(); pWidget && lParam)
            pWidget->setWindowIcon(*reinterpret_cast<const QIcon*>(lParam));
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CFrameWnd::PostNcDestroy() {
    // Closing the main window ends the program, as the message loop would on the system.
    if (AfxGetMainWnd() == this) {
        AfxSetMainWnd(nullptr);
        if (QCoreApplication::instance())
            QCoreApplication::quit();
    }
    if (m_bAutoDelete)
        delete this;
}
