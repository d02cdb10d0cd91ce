#include "ui/NoteWindow.h"

#include "core/Loop.h"
#include "platform/windowing/ClientDC.h"
#include "skin/GlobalPalette.h"
#include "skin/PalettePaintDC.h"

#include <utility>

CNoteWindow::CNoteWindow()
    : m_nDragMode(0), m_cellDrag(0), m_nDragRow(0), m_nDragStep(0), m_nDownStep(0),
      m_nNewVelocity(kDefaultVelocity), m_nLastRow(0) {}

CNoteWindow::~CNoteWindow() = default;

BOOL CNoteWindow::Create(const RECT& rect, CWnd* pParentWnd) {
    return CWnd::Create(nullptr, "CNoteWindow", WS_CHILD | WS_VISIBLE, rect, pParentWnd,
                        kControlId);
}

void CNoteWindow::SetShownLoop(std::function<CLoop*()> shownLoop) {
    m_shownLoop = std::move(shownLoop);
}

CLoop* CNoteWindow::ShownLoop() const {
    return m_shownLoop ? m_shownLoop() : nullptr;
}

void CNoteWindow::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (CWnd* pParent = GetParent())
        pParent->SendMessage(WM_CHAR, nChar,
                             MAKELPARAM(static_cast<int>(nRepCnt), static_cast<int>(nFlags)));
}

BOOL CNoteWindow::OnSetCursor(CWnd* /*pWnd*/, UINT /*nHitTest*/, UINT /*message*/) {
    return TRUE;
}

BOOL CNoteWindow::OnEraseBkgnd(CDC* /*pDC*/) {
    return TRUE;
}

void CNoteWindow::RemoveCursorLine(CLoop& loop) {
    if (loop.m_nCursorStep == -1)
        return;
    CClientDC dc(this);
    if (g_pGlobalPalette)
        g_pGlobalPalette->SelectInto(&dc);
    loop.HideCursor(&dc);
}

void CNoteWindow::OnPaint() {
    CLoop* pLoop = ShownLoop();
    // The rows would remove the line only inside the part being painted; the rest of it would
    // stay on screen with nothing left to remove it. The next position draws it again.
    if (pLoop)
        RemoveCursorLine(*pLoop);
    CPalettePaintDC dc(this);
    if (pLoop)
        pLoop->PaintRows(&dc);
}

LRESULT CNoteWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LOOP_POSITION)
        return OnLoopPosition(wParam, lParam);
    return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CNoteWindow::OnLoopPosition(WPARAM wParam, LPARAM /*lParam*/) {
    CLoop* pLoop = ShownLoop();
    // Positions posted before a stop or a hand-over may arrive after it: the check is made now.
    if (!pLoop || pLoop != CLoop::PlayingLoop())
        return 0;
    CClientDC dc(this);
    if (g_pGlobalPalette)
        g_pGlobalPalette->SelectInto(&dc);
    pLoop->ShowCursor(&dc, static_cast<int>(wParam));
    return 0;
}
