/*
 * Carries Win32-style windows on Qt widgets. Qt events reach CSurfaceWidget, which packs them into
 * message, wParam and lParam for its owner's WindowProc, and that unpacks them for the On
 * handlers. Painting goes through a retained image: InvalidateRect gathers a region, PaintIfNeeded
 * sends WM_PAINT to bring the image up to date, and paintEvent copies it to the screen. A handler
 * may destroy its own window, so the widget outlives the owner's interest in it and loses its
 * owner pointer first. The capture, the pointer window and the last focus are shared by the
 * windows.
 */
#include "platform/windowing/Wnd.h"

#include "platform/windowing/WinApp.h"

#include "platform/system/PostQueue.h"
#include "platform/system/WindowRegistry.h"
#include "platform/windowing/Brush.h"
#include "platform/windowing/PaintDC.h"
#include "platform/windowing/StockObjects.h"
#include "platform/windowing/UiThread.h"

#include <QApplication>
#include <QCloseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <algorithm>
#include <map>
#include <vector>

namespace {
// A new surface is white until its first paint.
constexpr QRgb kWhite = 0xFFFFFFFF;
// Bit 14 of WM_CHAR's flags: the key was already down (an auto-repeat).
constexpr UINT kCharRepeatFlag = 0x4000;
constexpr UINT kScanCodeMask = 0xFF;
constexpr int kFirstControlChar = 1; // Ctrl+A; Ctrl+C is 3 and Ctrl+V is 22
// The window holding the capture, or null. It is set and cleared along with Qt's mouse grab, and
// ForgetWindow clears it so that it does not outlive its window.
CWnd* g_pCapture = nullptr;
// The window that last handled a mouse message; it stays set after the pointer has left, until
// that window is destroyed.
CWnd* g_pPointerWnd = nullptr;

QRect ToQRect(const RECT& rc) {
    return QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
}

RECT ToRect(const QRect& rc) {
    // RECT's right and bottom lie one past the last pixel, whereas QRect::right() is the last
    // pixel itself. With x 10 and width 20 the sum gives 30, where right() would give 29.
    return RECT{rc.x(), rc.y(), rc.x() + rc.width(), rc.y() + rc.height()};
}

// buttons() is the state after the event, so a left press carries MK_LBUTTON and the matching
// release does not.
UINT MouseFlags(const QMouseEvent* pEvent) {
    UINT nFlags = 0;
    if (pEvent->buttons() & Qt::LeftButton)
        nFlags |= MK_LBUTTON;
    if (pEvent->buttons() & Qt::RightButton)
        nFlags |= MK_RBUTTON;
    if (pEvent->modifiers() & Qt::ShiftModifier)
        nFlags |= MK_SHIFT;
    if (pEvent->modifiers() & Qt::ControlModifier)
        nFlags |= MK_CONTROL;
    return nFlags;
}

LPARAM MousePoint(const QMouseEvent* pEvent) {
    const QPoint pt = pEvent->position().toPoint();
    // The point is relative to the widget and can be negative while the mouse is grabbed: x = -5
    // travels as 0xFFFB in the low word, and GET_X_LPARAM in WindowProc turns it back into -5.
    return MAKELPARAM(pt.x(), pt.y());
}

// The character a key press types, 0 for none. Ctrl with a letter types the control character
// whatever the platform puts in the event's text.
UINT TypedChar(const QKeyEvent* pEvent) {
    const int nKey = pEvent->key();
    // For Ctrl+C, Key_C - Key_A is 2, plus 1 makes 3. Shift held as well changes nothing.
    if ((pEvent->modifiers() & Qt::ControlModifier) && nKey >= Qt::Key_A && nKey <= Qt::Key_Z)
        return static_cast<UINT>(nKey - Qt::Key_A + kFirstControlChar);
    const QString text = pEvent->text();
    if (text.isEmpty())
        return 0;
    const QByteArray bytes = text.toLatin1();
    // Only the first character counts. The unsigned cast keeps codes above 127 positive: 0xE9
    // stays 233 instead of being sign-extended into a huge UINT.
    return bytes.isEmpty() ? 0 : static_cast<unsigned char>(bytes[0]);
}
} // namespace

// The widget behind a CWnd: holds the retained client surface and the update region, and turns
// Qt's events into the window's messages.
class CWnd::CSurfaceWidget : public QWidget {
public:
    CSurfaceWidget(CWnd* pOwner, QWidget* pParent) : QWidget(pParent), m_pOwner(pOwner) {
        // paintEvent covers its whole area from the surface, so Qt need not clear the background
        // first, which would only flicker.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        // Without tracking, Qt reports moves only while a button is down, and the cursor query on
        // a plain move would never come.
        setMouseTracking(true);
        // Clicks and Tab do not move the focus by themselves; it comes through setFocus, which
        // works whatever the policy is.
        setFocusPolicy(Qt::NoFocus);
    }

    // Null once the window is destroyed while the widget still waits for its deletion; the event
    // handlers test it before they forward anything.
    CWnd* m_pOwner;
    QImage m_surface;
    // What WM_PAINT still has to redraw, in client coordinates. It is kept apart from Qt's own
    // dirty region, which also grows when pixels merely have to be copied again.
    QRegion m_rgnUpdate;
    // Set by an invalidation that asks for erasing; a later one that does not ask leaves it set
    // until TakeUpdateRegion.
    bool m_bErase = false;
    // No real size equals (-1, -1), so the first SizeChanged goes through and WM_SIZE is sent even
    // for an empty window.
    QSize m_sizeLast{-1, -1};
    struct Timer {
        int nQtID;
        UINT nElapse; // ms
    };
    std::map<UINT, Timer> m_timers; // by window timer id

    static CWnd* OwnerOf(QWidget* pWidget) {
        auto* pSurface = dynamic_cast<CSurfaceWidget*>(pWidget);
        return pSurface ? pSurface->m_pOwner : nullptr;
    }

    // Returns a copy of the list, so destroying children while walking it does not disturb the
    // walk. Plain Qt widgets are left out, and so are surfaces whose window is already gone but
    // whose widget is not yet deleted.
    std::vector<CWnd*> ChildWindows() const {
        std::vector<CWnd*> windows;
        for (QObject* pChild : children())
            if (CWnd* pWnd = OwnerOf(qobject_cast<QWidget*>(pChild)))
                windows.push_back(pWnd);
        return windows;
    }

protected:
    void paintEvent(QPaintEvent* pEvent) override {
        // The surface is brought up to date before it is copied. When nothing was invalidated, as
        // when a covered part comes back into view, no WM_PAINT is sent and the old pixels are
        // simply copied.
        if (m_pOwner)
            m_pOwner->PaintIfNeeded();
        QPainter painter(this);
        // Whole-pixel blocks on a high-density screen: no smoothing of the skins.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(pEvent->rect(), m_surface, pEvent->rect());
    }

    void resizeEvent(QResizeEvent*) override {
        if (m_pOwner)
            m_pOwner->SizeChanged();
    }

    void changeEvent(QEvent* pEvent) override {
        // Minimizing changes the state but need not change the widget's size, so SizeChanged is
        // called here as well as from resizeEvent.
        if (m_pOwner && pEvent->type() == QEvent::WindowStateChange)
            m_pOwner->SizeChanged();
        // A window that is no longer the active one gets no more pointer input: its capture is
        // gone, and the window holding it is told.
        if (pEvent->type() == QEvent::ActivationChange && !isActiveWindow() && g_pCapture &&
            g_pCapture->GetQWidget() && g_pCapture->GetQWidget()->window() == this)
            ReleaseCapture();
        QWidget::changeEvent(pEvent);
    }

    void mousePressEvent(QMouseEvent* pEvent) override {
        pEvent->accept();
        if (m_pOwner && pEvent->button() == Qt::LeftButton)
            m_pOwner->WindowProc(WM_LBUTTONDOWN, MouseFlags(pEvent), MousePoint(pEvent));
    }

    void mouseReleaseEvent(QMouseEvent* pEvent) override {
        pEvent->accept();
        if (!m_pOwner)
            return;
        if (pEvent->button() == Qt::LeftButton)
            m_pOwner->WindowProc(WM_LBUTTONUP, MouseFlags(pEvent), MousePoint(pEvent));
        else if (pEvent->button() == Qt::RightButton)
            m_pOwner->WindowProc(WM_RBUTTONUP, MouseFlags(pEvent), MousePoint(pEvent));
    }

    void mouseMoveEvent(QMouseEvent* pEvent) override {
        pEvent->accept();
        if (!m_pOwner)
            return;
        // The handler below may destroy the window, which sets m_pOwner to null; the widget itself
        // lives until deleteLater runs, so testing the member afterwards is valid.
        CWnd* pOwner = m_pOwner;
        // As on Windows, a captured pointer gets no cursor query.
        if (!g_pCapture) {
            const LRESULT bKept = pOwner->WindowProc(
                WM_SETCURSOR, reinterpret_cast<WPARAM>(pOwner->m_hWnd),
                MAKELPARAM(static_cast<int>(HTCLIENT), static_cast<int>(WM_MOUSEMOVE)));
            if (!bKept && m_pOwner)
                setCursor(Qt::ArrowCursor);
        }
        if (m_pOwner)
            pOwner->WindowProc(WM_MOUSEMOVE, MouseFlags(pEvent), MousePoint(pEvent));
    }

    void keyPressEvent(QKeyEvent* pEvent) override {
        pEvent->accept();
        // F1 is the program's help key in every window, as the standard help command.
        if (pEvent->key() == Qt::Key_F1 && pEvent->modifiers() == Qt::NoModifier) {
            if (CWinApp* pApp = AfxGetApp())
                pApp->OnHelp();
            return;
        }
        const UINT nChar = TypedChar(pEvent);
        // Keys that type nothing, such as the arrows, produce no message here.
        if (!m_pOwner || nChar == 0)
            return;
        const UINT nRepeat = static_cast<UINT>(std::max(1, pEvent->count()));
        UINT nFlags = pEvent->nativeScanCode() & kScanCodeMask;
        if (pEvent->isAutoRepeat())
            nFlags |= kCharRepeatFlag;
        // The repeat count goes into the low word and the flags into the high word. Scan code 0x26
        // held down gives flags 0x4026, and with a count of 1 an lParam of 0x40260001.
        m_pOwner->WindowProc(WM_CHAR, nChar,
                             MAKELPARAM(static_cast<int>(nRepeat), static_cast<int>(nFlags)));
    }

    void focusInEvent(QFocusEvent*) override {
        if (!m_pOwner)
            return;
        // The widget remembered may be deleted or have lost its window; either way the result is
        // null and WM_SETFOCUS names no previous window.
        CWnd* pOld = OwnerOf(s_pLastFocus);
        s_pLastFocus = this;
        m_pOwner->WindowProc(WM_SETFOCUS, reinterpret_cast<WPARAM>(pOld ? pOld->m_hWnd : nullptr),
                             0);
    }

    void timerEvent(QTimerEvent* pEvent) override {
        for (const auto& [nID, timer] : m_timers) {
            if (timer.nQtID == pEvent->timerId()) {
                if (m_pOwner)
                    m_pOwner->WindowProc(WM_TIMER, nID, 0);
                // Leaves at once, because the handler may have set or killed timers and so changed
                // the map being walked.
                return;
            }
        }
    }

    void closeEvent(QCloseEvent* pEvent) override {
        // The window goes only through DestroyWindow, which OnClose calls by default (or not:
        // a question may keep it). Once it is gone the close counts as done, so that a session
        // ending, which closes every window and is cancelled by one that refuses, goes on.
        pEvent->ignore();
        if (m_pOwner)
            m_pOwner->OnClose();
        if (!m_pOwner)
            pEvent->accept();
    }

private:
    // The surface that last received the focus, shared by the surfaces; the QPointer becomes null
    // when that widget is deleted.
    static inline QPointer<QWidget> s_pLastFocus;
};

CWnd::CWnd() = default;

CWnd::~CWnd() {
    // Inside the destructor virtual calls end at CWnd, so a derived OnDestroy or PostNcDestroy
    // does not run from here. A class that needs them must call DestroyWindow while the object is
    // still whole.
    if (m_hWnd)
        CWnd::DestroyWindow();
}

BOOL CWnd::Create(const char*, const char* lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID) {
    if (m_hWnd)
        return FALSE;
    // A QWidget cannot be built before the QApplication exists.
    EnsureQtApplication();
    InstallPostedMessageWakeup();
    // A child needs a parent that has a window now; without one Create fails before anything is
    // made. A parent given without WS_CHILD does not become the Qt parent and is only named in the
    // CREATESTRUCT.
    const bool bChild = (dwStyle & WS_CHILD) && pParentWnd && pParentWnd->m_pWidget;
    if ((dwStyle & WS_CHILD) && !bChild)
        return FALSE;

    m_pParent = bChild ? pParentWnd : nullptr;
    m_nID = nID;
    m_dwStyle = dwStyle;
    m_pWidget = new CSurfaceWidget(this, bChild ? pParentWnd->m_pWidget : nullptr);
    // Widget and handle both exist before WM_CREATE, so OnCreate can already create children and
    // start timers.
    m_hWnd = CWindowRegistry::Instance().Register(this);
    if (bChild) {
        m_pWidget->setGeometry(ToQRect(rect));
    } else {
        m_pWidget->setWindowTitle(QString::fromLatin1(lpszWindowName ? lpszWindowName : ""));
        m_pWidget->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                  Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
        m_pWidget->move(rect.left, rect.top);
        // The frame is not known until the window is shown; OnSize corrects the client then.
        m_pWidget->setFixedSize(rect.right - rect.left, rect.bottom - rect.top);
    }

    // The values follow the order of the structure's fields: height before width, and y before x.
    // The structure lives on the stack, so OnCreate must not keep its address.
    CREATESTRUCT cs{pParentWnd ? pParentWnd->m_hWnd : nullptr,
                    rect.bottom - rect.top,
                    rect.right - rect.left,
                    rect.top,
                    rect.left,
                    dwStyle,
                    lpszWindowName,
                    nID};
    if (WindowProc(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow();
        return FALSE;
    }
    // The first WM_SIZE follows WM_CREATE, so OnSize finds what OnCreate built. Either handler may
    // destroy the window, hence the tests of m_hWnd below.
    SizeChanged();
    if (m_hWnd && (dwStyle & WS_VISIBLE))
        ShowWindow(SW_SHOW);
    return m_hWnd ? TRUE : FALSE;
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd)
        return FALSE;
    // WM_DESTROY goes out while handle, widget and children are still there, parent before
    // children.
    WindowProc(WM_DESTROY, 0, 0);
    for (CWnd* pChild : m_pWidget->ChildWindows())
        pChild->DestroyWindow();
    ForgetWindow();
    // Must stay last: an override may delete the object, and no member is touched after it.
    PostNcDestroy();
    return TRUE;
}

void CWnd::ForgetWindow() {
    // Silently: the window is going, and must not hear of it.
    if (g_pCapture == this) {
        m_pWidget->releaseMouse();
        g_pCapture = nullptr;
    }
    if (g_pPointerWnd == this)
        g_pPointerWnd = nullptr;
    // These are Qt's own timer numbers, not the window's ids, which is why the map's values are
    // used.
    for (const auto& timer : m_pWidget->m_timers)
        m_pWidget->killTimer(timer.second.nQtID);
    m_pWidget->m_timers.clear();
    // Unregistering needs the handle, so it comes before the handle is cleared.
    CWindowRegistry::Instance().Unregister(m_hWnd);
    m_hWnd = nullptr;
    // The widget may be in the middle of delivering the event that destroys us.
    m_pWidget->m_pOwner = nullptr;
    // Hiding can raise events at once; the owner is already cut off, so they do not reach the
    // dying window.
    m_pWidget->hide();
    m_pWidget->deleteLater();
    m_pWidget = nullptr;
    m_pParent = nullptr;
}

CWnd* CWnd::FromHandle(HWND hWnd) {
    // The cast gives null for a registered object that is not a CWnd.
    return dynamic_cast<CWnd*>(CWindowRegistry::Instance().Find(hWnd));
}

void CWnd::InvalidateRect(const RECT* lpRect, BOOL bErase) {
    if (!m_pWidget)
        return;
    const QRect client(QPoint(0, 0), m_pWidget->size());
    // Clipped to the client area; a null rectangle means all of it. If nothing is left, neither
    // the region nor the erase flag changes.
    const QRect rc = lpRect ? ToQRect(*lpRect).intersected(client) : client;
    if (rc.isEmpty())
        return;
    m_pWidget->m_rgnUpdate += rc;
    if (bErase)
        m_pWidget->m_bErase = true;
    m_pWidget->update(rc);
    // With WS_CLIPCHILDREN the children keep their pixels; otherwise the part each shares with the
    // rectangle is invalidated too.
    if (m_dwStyle & WS_CLIPCHILDREN)
        return;
    for (CWnd* pChild : m_pWidget->ChildWindows()) {
        const QRect rcChild = pChild->m_pWidget->geometry().intersected(rc);
        // isVisibleTo asks whether the child would show if this window did, so children are also
        // marked while the parent is still hidden.
        if (rcChild.isEmpty() || !pChild->m_pWidget->isVisibleTo(m_pWidget))
            continue;
        // Moves the shared part into the child's coordinates. For a child at (10, 20) of size 50
        // by 50 and a rectangle (0, 0)-(30, 40), the shared part (10, 20)-(30, 40) becomes (0,
        // 0)-(20, 20).
        const RECT rcInChild = ToRect(rcChild.translated(-pChild->m_pWidget->pos()));
        pChild->InvalidateRect(&rcInChild, bErase);
    }
}

void CWnd::UpdateWindow() {
    // Redraws the surface now; the pixels reach the screen with the paint event InvalidateRect has
    // already requested.
    PaintIfNeeded();
}

void CWnd::PaintIfNeeded() {
    if (!m_pWidget || m_pWidget->m_rgnUpdate.isEmpty())
        return;
    WindowProc(WM_PAINT, 0, 0);
    // A handler that did not paint would otherwise be asked again at every paint event.
    if (m_pWidget)
        m_pWidget->m_rgnUpdate = QRegion();
}

// Hands the pending region and erase flag to the caller and resets both, so one invalidation is
// painted once. The region is cut to the present size, as the window may have shrunk since. The
// window must exist.
void CWnd::TakeUpdateRegion(QRegion* pRegion, bool* pbErase) {
    *pRegion = m_pWidget->m_rgnUpdate.intersected(QRect(QPoint(0, 0), m_pWidget->size()));
    *pbErase = m_pWidget->m_bErase;
    m_pWidget->m_rgnUpdate = QRegion();
    m_pWidget->m_bErase = false;
}

void CWnd::ShowSurface(const QRegion& region) {
    if (m_pWidget)
        m_pWidget->update(region);
}

QImage* CWnd::Surface() const {
    // The address holds until the window is destroyed, but SizeChanged assigns a new image to it,
    // so size and pixels may change between calls.
    return m_pWidget ? &m_pWidget->m_surface : nullptr;
}

QWidget* CWnd::GetQWidget() const {
    return m_pWidget;
}

void CWnd::SizeChanged() {
    if (!m_pWidget)
        return;
    // A minimized window counts as 0 by 0 whatever size its widget keeps. Restoring it therefore
    // looks like a change of size and brings a new WM_SIZE and a full repaint.
    const bool bMinimized = m_pWidget->isWindow() && m_pWidget->isMinimized();
    const QSize size = bMinimized ? QSize(0, 0) : m_pWidget->size();
    // Several paths lead here for the same change, such as MoveWindow and the resize event it
    // causes; only the first one reports it.
    if (size == m_pWidget->m_sizeLast)
        return;
    // Stored before the handler runs, so a nested call with the same size returns at once.
    m_pWidget->m_sizeLast = size;
    if (!bMinimized) {
        QImage surface(size, QImage::Format_RGB32);
        surface.fill(kWhite);
        if (!m_pWidget->m_surface.isNull()) {
            QPainter painter(&surface);
            // The old picture stays at the top left until the repaint. Growing from 100 to 150
            // pixels wide leaves the 50 new columns white.
            painter.drawImage(0, 0, m_pWidget->m_surface);
        }
        m_pWidget->m_surface = surface;
        InvalidateRect(nullptr, TRUE);
    }
    WindowProc(WM_SIZE, bMinimized ? SIZE_MINIMIZED : SIZE_RESTORED,
               MAKELPARAM(size.width(), size.height()));
}

void CWnd::GetClientRect(RECT* lpRect) const {
    const bool bMinimized = m_pWidget && m_pWidget->isWindow() && m_pWidget->isMinimized();
    const QSize size = m_pWidget && !bMinimized ? m_pWidget->size() : QSize(0, 0);
    *lpRect = RECT{0, 0, size.width(), size.height()};
}

void CWnd::GetWindowRect(RECT* lpRect) const {
    if (!m_pWidget) {
        *lpRect = RECT{0, 0, 0, 0};
        return;
    }
    // For a top-level window the rectangle includes the frame; a child has none, so its client
    // area is placed on the screen.
    if (m_pWidget->isWindow()) {
        *lpRect = ToRect(m_pWidget->frameGeometry());
        return;
    }
    *lpRect = ToRect(QRect(m_pWidget->mapToGlobal(QPoint(0, 0)), m_pWidget->size()));
}

void CWnd::ScreenToClient(POINT* lpPoint) const {
    if (!m_pWidget)
        return;
    const QPoint pt = m_pWidget->mapFromGlobal(QPoint(lpPoint->x, lpPoint->y));
    *lpPoint = POINT{pt.x(), pt.y()};
}

void CWnd::ScreenToClient(RECT* lpRect) const {
    POINT topLeft{lpRect->left, lpRect->top};
    POINT bottomRight{lpRect->right, lpRect->bottom};
    ScreenToClient(&topLeft);
    ScreenToClient(&bottomRight);
    *lpRect = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
    if (!m_pWidget)
        return;
    if (m_pWidget->isWindow()) {
        // Outer rectangle: take off what the window manager's frame adds around the client.
        const QRect frame = m_pWidget->frameGeometry();
        const QRect client = m_pWidget->geometry();
        const int nExtraW = frame.width() - client.width();
        const int nExtraH = frame.height() - client.height();
        m_pWidget->move(x, y);
        // With a frame of 406 by 330 around a client of 400 by 300, the extras are 6 and 30, and a
        // request for 306 by 230 gives a client of 300 by 200. The size is fixed again because
        // Create fixed it, and a plain resize could not go beyond that.
        m_pWidget->setFixedSize(std::max(0, nWidth - nExtraW), std::max(0, nHeight - nExtraH));
    } else {
        m_pWidget->setGeometry(x, y, nWidth, nHeight);
    }
    // Qt puts off the resize event of a hidden widget until it is shown; calling directly makes
    // surface and WM_SIZE follow at once.
    SizeChanged();
    if (bRepaint)
        InvalidateRect(nullptr, TRUE);
}

void CWnd::MoveWindow(const RECT& rect, BOOL bRepaint) {
    MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, bRepaint);
}

BOOL CWnd::ShowWindow(int nCmdShow) {
    if (!m_pWidget)
        return FALSE;
    // The return value tells of the state before the call, not whether the call worked.
    const BOOL bWasVisible = m_pWidget->isVisible() ? TRUE : FALSE;
    switch (nCmdShow) {
    case SW_HIDE:
        m_pWidget->hide();
        m_dwStyle &= ~WS_VISIBLE;
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        m_pWidget->showMinimized();
        m_dwStyle |= WS_VISIBLE;
        break;
    default:
        m_pWidget->show();
        m_dwStyle |= WS_VISIBLE;
        break;
    }
    return bWasVisible;
}

CWnd* CWnd::SetFocus() {
    CWnd* pOld = GetFocus();
    if (!m_pWidget)
        return pOld;
    // Qt gives the keyboard focus only within the active window, so an inactive one that is
    // visible is activated first.
    if (QWidget* pTop = m_pWidget->window(); pTop->isVisible() && !pTop->isActiveWindow())
        pTop->activateWindow();
    m_pWidget->setFocus(Qt::OtherFocusReason);
    return pOld;
}

CWnd* CWnd::GetFocus() {
    // Null when the focus is nowhere or on a widget that is not one of these surfaces.
    return CSurfaceWidget::OwnerOf(QApplication::focusWidget());
}

CWnd* CWnd::SetCapture() {
    CWnd* pOld = g_pCapture;
    if (pOld && pOld != this && pOld->m_pWidget)
        pOld->m_pWidget->releaseMouse();
    // Set before the old holder is told, so its handler already sees the new one. Calling this
    // again from the holder sends no message.
    g_pCapture = this;
    if (m_pWidget && m_pWidget->isVisible())
        m_pWidget->grabMouse();
    if (pOld && pOld != this)
        pOld->WindowProc(WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(m_hWnd));
    return pOld;
}

CWnd* CWnd::GetCapture() {
    return g_pCapture;
}

CWnd* CWnd::GetPointerWindow() {
    return g_pPointerWnd;
}

BOOL ReleaseCapture() {
    CWnd* pOld = g_pCapture;
    if (!pOld)
        return TRUE;
    if (pOld->GetQWidget())
        pOld->GetQWidget()->releaseMouse();
    // Cleared before the message, so a handler that calls ReleaseCapture again finds nothing to
    // release and does not loop.
    g_pCapture = nullptr;
    pOld->SendMessage(WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

UINT CWnd::SetTimer(UINT nIDEvent, UINT nElapse, void* lpfnTimer) {
    // Id 0 is refused because 0 is the failure result, and a callback is refused because timers
    // report only through WM_TIMER.
    if (!m_pWidget || nIDEvent == 0 || lpfnTimer)
        return 0;
    // A timer with the same id is replaced, not doubled; it is gone even if starting the new one
    // fails.
    KillTimer(nIDEvent);
    const int nQtID = m_pWidget->startTimer(static_cast<int>(nElapse), Qt::PreciseTimer);
    if (nQtID == 0)
        return 0;
    m_pWidget->m_timers[nIDEvent] = {nQtID, nElapse};
    return nIDEvent;
}

UINT CWnd::GetTimerElapse(UINT nIDEvent) const {
    if (!m_pWidget)
        return 0;
    const auto it = m_pWidget->m_timers.find(nIDEvent);
    return it == m_pWidget->m_timers.end() ? 0 : it->second.nElapse;
}

BOOL CWnd::KillTimer(UINT nIDEvent) {
    if (!m_pWidget)
        return FALSE;
    const auto it = m_pWidget->m_timers.find(nIDEvent);
    if (it == m_pWidget->m_timers.end())
        return FALSE;
    m_pWidget->killTimer(it->second.nQtID);
    m_pWidget->m_timers.erase(it);
    return TRUE;
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return WindowProc(message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Unpacked for every message but meaningful only for the mouse ones; elsewhere lParam may hold
    // a pointer or a handle.
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // wParam's meaning depends on the message: key flags for the mouse, the kind of WM_SIZE, the
    // character of WM_CHAR, the id of WM_TIMER.
    const UINT nFlags = static_cast<UINT>(wParam);
    if (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP ||
        message == WM_RBUTTONUP)
        g_pPointerWnd = this;
    switch (message) {
    case WM_CREATE:
        return OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam));
    case WM_DESTROY:
        OnDestroy();
        return 0;
    case WM_SIZE:
        OnSize(nFlags, LOWORD(static_cast<DWORD>(lParam)), HIWORD(static_cast<DWORD>(lParam)));
        return 0;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        return OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam)));
    case WM_SETFOCUS:
        OnSetFocus(FromHandle(reinterpret_cast<HWND>(wParam)));
        return 0;
    case WM_SETCURSOR:
        return OnSetCursor(FromHandle(reinterpret_cast<HWND>(wParam)),
                           LOWORD(static_cast<DWORD>(lParam)), HIWORD(static_cast<DWORD>(lParam)));
    case WM_LBUTTONDOWN:
        OnLButtonDown(nFlags, point);
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(nFlags, point);
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(nFlags, point);
        return 0;
    case WM_RBUTTONUP:
        OnRButtonUp(nFlags, point);
        return 0;
    case WM_CHAR:
        OnChar(nFlags, LOWORD(static_cast<DWORD>(lParam)), HIWORD(static_cast<DWORD>(lParam)));
        return 0;
    case WM_TIMER:
        OnTimer(nFlags);
        return 0;
    case WM_CAPTURECHANGED:
        OnCaptureChanged(FromHandle(reinterpret_cast<HWND>(lParam)));
        return 0;
    case WM_HSCROLL:
        OnHScroll(LOWORD(wParam), HIWORD(wParam), FromHandle(reinterpret_cast<HWND>(lParam)));
        return 0;
    case WM_VSCROLL:
        OnVScroll(LOWORD(wParam), HIWORD(wParam), FromHandle(reinterpret_cast<HWND>(lParam)));
        return 0;
    default:
        return DefWindowProc(message, wParam, lParam);
    }
}

LRESULT CWnd::DefWindowProc(UINT, WPARAM, LPARAM) {
    return 0;
}

// 0 lets Create go on; -1 makes it destroy the window and return FALSE.
int CWnd::OnCreate(LPCREATESTRUCT) {
    return 0;
}
void CWnd::OnDestroy() {}
// An override that returns without calling DestroyWindow keeps the window open, and closeEvent
// then leaves the close refused.
void CWnd::OnClose() {
    DestroyWindow();
}
void CWnd::OnSize(UINT, int, int) {}

void CWnd::OnPaint() {
    CPaintDC dc(this);
}

BOOL CWnd::OnEraseBkgnd(CDC* pDC) {
    if (!pDC)
        return FALSE;
    RECT rc;
    GetClientRect(&rc);
    // White matches the fill of a new surface, so an erased area looks like one not yet painted.
    pDC->FillRect(&rc, static_cast<CBrush*>(GetStockObject(WHITE_BRUSH)));
    return TRUE;
}
void CWnd::OnSetFocus(CWnd*) {}
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) {
    // FALSE makes mouseMoveEvent set the arrow; an override that sets its own cursor returns TRUE
    // to keep it.
    return FALSE;
}
void CWnd::OnLButtonDown(UINT, POINT) {}
void CWnd::OnMouseMove(UINT, POINT) {}
void CWnd::OnLButtonUp(UINT, POINT) {}
void CWnd::OnRButtonUp(UINT, POINT) {}
void CWnd::OnChar(UINT, UINT, UINT) {}
void CWnd::OnTimer(UINT) {}
void CWnd::OnCaptureChanged(CWnd*) {}
void CWnd::OnHScroll(UINT, UINT, CWnd*) {}
void CWnd::OnVScroll(UINT, UINT, CWnd*) {}
// By now handle, widget and parent are cleared, so an override may delete the object but cannot
// use the window.
void CWnd::PostNcDestroy() {}
