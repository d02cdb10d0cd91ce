#include "platform/FrameWnd.h"

#include <QCoreApplication>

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

void CFrameWnd::PostNcDestroy() {
    // Closing the main window ends the program, as the message loop would on the system.
    if (AfxGetMainWnd() == this) {
        AfxSetMainWnd(nullptr);
        if (QCoreApplication::instance())
            QCoreApplication::quit();
    }
}
