// A window: a plain object whose window exists between Create and DestroyWindow. Its handle comes
// from the window registry, so messages posted to it from any thread reach OnWindowMessage on the
// user-interface thread, and a message for a window that is gone is dropped.
//
// Behind it is a QWidget whose client area is a retained surface in logical pixels: every device
// context draws on that surface, and the widget only shows it (scaled by a whole factor, with no
// smoothing, on a high-density screen). So drawing outside a paint stays, as on Windows.
//
// Qt events and window messages both arrive as messages through WindowProc, which calls the
// virtual handlers below. A subclass overrides the handlers it needs, or WindowProc itself for its
// own private messages (calling CWnd::WindowProc for the rest).
//
// User-interface thread only, apart from PostMessage.
#pragma once

#include "platform/system/MessageTarget.h"
#include "platform/system/WinTypes.h"

class CDC;
class QImage;
class QRegion;
class QWidget;

// Window styles.
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;

// OnSize types.
constexpr UINT SIZE_RESTORED = 0;
constexpr UINT SIZE_MINIMIZED = 1;
constexpr UINT SIZE_MAXIMIZED = 2;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;

// Hit-test code of WM_SETCURSOR over the client area.
constexpr UINT HTCLIENT = 1;

// Message parameter packing: two 16-bit halves.
constexpr WORD LOWORD(std::uintptr_t n) {
    return static_cast<WORD>(n & 0xFFFF);
}
constexpr WORD HIWORD(std::uintptr_t n) {
    return static_cast<WORD>((n >> 16) & 0xFFFF);
}
constexpr LPARAM MAKELPARAM(int nLow, int nHigh) {
    return static_cast<LPARAM>((static_cast<DWORD>(nLow) & 0xFFFF) |
                               ((static_cast<DWORD>(nHigh) & 0xFFFF) << 16));
}
constexpr WPARAM MAKEWPARAM(int nLow, int nHigh) {
    return static_cast<WPARAM>(static_cast<DWORD>(MAKELPARAM(nLow, nHigh)));
}
// Mouse coordinates in lParam are signed: a captured pointer left of or above the window is
// negative.
constexpr int GET_X_LPARAM(LPARAM l) {
    return static_cast<short>(LOWORD(static_cast<DWORD>(l)));
}
constexpr int GET_Y_LPARAM(LPARAM l) {
    return static_cast<short>(HIWORD(static_cast<DWORD>(l)));
}

// Mouse key flags (wParam of the mouse messages).
constexpr UINT MK_LBUTTON = 0x0001;
constexpr UINT MK_RBUTTON = 0x0002;
constexpr UINT MK_SHIFT = 0x0004;
constexpr UINT MK_CONTROL = 0x0008;

// Sent to the parent of a window being created; lParam of WM_CREATE points at it.
struct CREATESTRUCT {
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    DWORD style;
    const char* lpszName;
    UINT nID;
};
using LPCREATESTRUCT = CREATESTRUCT*;

class CWnd : public IMessageTarget {
public:
    CWnd();
    // Destroys the window if it still exists.
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Creates the window. With WS_CHILD and a parent: a child at rect in the parent's client
    // coordinates, with control id nID. Without a parent: a top-level window titled
    // lpszWindowName whose outer rectangle (caption and borders included) is rect in screen
    // coordinates. The class name is accepted for the callers' sake and not used. Runs OnCreate
    // (a result of -1 destroys the window again and returns FALSE) and then OnSize; shows the
    // window when the style has WS_VISIBLE.
    BOOL Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle,
                const RECT& rect, CWnd* pParentWnd, UINT nID);
    // Runs OnDestroy (children after their parent, as their parent's window goes), releases the
    // handle and removes the widget. Then PostNcDestroy. FALSE when there was no window.
    virtual BOOL DestroyWindow();

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
    // The CWnd of a live handle, or null.
    static CWnd* FromHandle(HWND hWnd);
    CWnd* GetParent() const { return m_pParent; }
    UINT GetDlgCtrlID() const { return m_nID; }
    DWORD GetStyle() const { return m_dwStyle; }

    // Adds the rectangle (client coordinates; null for the whole client area) to the update
    // region; the next paint runs OnPaint clipped to that region, after OnEraseBkgnd when any
    // invalidation asked for erasing. Without WS_CLIPCHILDREN the child windows under the
    // rectangle are invalidated too.
    void InvalidateRect(const RECT* lpRect, BOOL bErase = TRUE);
    void Invalidate(BOOL bErase = TRUE) { InvalidateRect(nullptr, bErase); }
    // Paints now if the update region is not empty.
    void UpdateWindow();

    void GetClientRect(RECT* lpRect) const;
    // In screen coordinates.
    void GetWindowRect(RECT* lpRect) const;
    void ScreenToClient(POINT* lpPoint) const;
    void ScreenToClient(RECT* lpRect) const;
    // A child moves in its parent's client coordinates; a top-level window's rectangle is its
    // outer rectangle in screen coordinates. A change of size runs OnSize before this returns.
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(const RECT& rect, BOOL bRepaint = TRUE);
    BOOL ShowWindow(int nCmdShow);

    // Gives this window the keyboard focus; returns the window that had it, or null.
    CWnd* SetFocus();
    static CWnd* GetFocus();
    // Mouse input goes to this window, wherever the pointer is, until ReleaseCapture. The window
    // that had the capture before gets OnCaptureChanged.
    CWnd* SetCapture();
    static CWnd* GetCapture();
    // The window that the latest mouse message went to, null when it is gone: where the pointer
    // is, as far as the windows know.
    static CWnd* GetPointerWindow();

    // Window timer nIDEvent (nonzero) every nElapse ms, delivered as OnTimer; setting an id again
    // restarts it. Returns the id, 0 on failure. The callback is not supported and must be null.
    UINT SetTimer(UINT nIDEvent, UINT nElapse, void* lpfnTimer);
    BOOL KillTimer(UINT nIDEvent);
    // The period in ms of window timer nIDEvent, 0 when it does not run: lets a test play the
    // clock of a timer it drives by hand.
    UINT GetTimerElapse(UINT nIDEvent) const;

    // Through the posted-message queue (any thread) or at once (user-interface thread).
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // The widget behind the window, for platform classes built on CWnd (a control puts its
    // Qt control inside it, a dialog takes it as parent). Null when there is no window.
    QWidget* GetQWidget() const;

    LRESULT OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) final;

protected:
    // Every message of this window passes here. The default calls the handlers below and gives
    // anything else to DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // Handlers. The defaults do what the window system would do by itself.
    virtual int OnCreate(LPCREATESTRUCT lpCreateStruct);
    virtual void OnDestroy();
    // The default destroys the window (a top-level window's close box).
    virtual void OnClose();
    virtual void OnSize(UINT nType, int cx, int cy);
    // The default begins and ends a paint, which validates the update region.
    virtual void OnPaint();
    // The default fills the update region white; TRUE when the background counts as erased.
    virtual BOOL OnEraseBkgnd(CDC* pDC);
    virtual void OnSetFocus(CWnd* pOldWnd);
    // The default returns FALSE, and the arrow cursor is shown; TRUE keeps the cursor as set.
    virtual BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    virtual void OnLButtonDown(UINT nFlags, POINT point);
    virtual void OnMouseMove(UINT nFlags, POINT point);
    virtual void OnLButtonUp(UINT nFlags, POINT point);
    virtual void OnRButtonUp(UINT nFlags, POINT point);
    // nRepCnt and nFlags are bits 0-15 and 16-31 of WM_CHAR's lParam.
    virtual void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    virtual void OnTimer(UINT nIDEvent);
    // This window lost the mouse capture: to pWnd, or (null) by ReleaseCapture or because its
    // top-level window stopped being the active one, as when another program takes the pointer.
    virtual void OnCaptureChanged(CWnd* pWnd);
    // Scroll codes from a scroll bar child, which is pScrollBar (null when unknown).
    virtual void OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
    virtual void OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
    // After the window is gone; the object may delete itself here.
    virtual void PostNcDestroy();

private:
    class CSurfaceWidget;
    friend class CDC;
    friend class CPaintDC;
    friend class CClientDC;

    // For the device contexts: the client surface, null without a window.
    QImage* Surface() const;
    // Begins a paint: the region to paint (client coordinates), emptied here, and whether it
    // must be erased first.
    void TakeUpdateRegion(QRegion* pRegion, bool* pbErase);
    // Shows the given part of the surface on screen.
    void ShowSurface(const QRegion& region);
    // Runs WM_PAINT when there is something to paint.
    void PaintIfNeeded();
    void SizeChanged();
    void ForgetWindow();

    CSurfaceWidget* m_pWidget = nullptr;
    CWnd* m_pParent = nullptr;
    UINT m_nID = 0;
    DWORD m_dwStyle = 0;
};

// Ends the mouse capture of whichever window has it; that window gets OnCaptureChanged.
BOOL ReleaseCapture();
