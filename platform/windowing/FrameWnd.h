// A top-level frame window. Its client area is what the subclass draws; the caption and borders
// belong to the window manager. When the application's main frame is destroyed the message
// loop ends.
//
// User-interface thread only.
#pragma once

#include "platform/windowing/Wnd.h"

class CFrameWnd : public CWnd {
public:
    // The menu name, extended style and creation context are accepted for the callers' sake;
    // a frame here has none of them.
    BOOL Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle,
                const RECT& rect, CWnd* pParentWnd = nullptr, const char* lpszMenuName = nullptr,
                DWORD dwExStyle = 0, void* pContext = nullptr);

    // Set for a frame made with new: it deletes itself once its window is gone.
    bool m_bAutoDelete = false;

protected:
    // WM_SETICON sets the icon the window manager shows for the frame.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;
};

// The application's main window, set by the application before the window exists; null before.
CWnd* AfxGetMainWnd();
void AfxSetMainWnd(CWnd* pWnd);
