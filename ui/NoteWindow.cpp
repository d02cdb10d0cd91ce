#include "ui/NoteWindow.h"

#include "platform/windowing/ClientDC.h"
#include "skin/GlobalPalette.h"
#include "skin/PalettePaintDC.h"
#include "ui/LoopView.h"

#include <utility>

CNoteWindow::CNoteWindow()
    : m_nDragMode(0), m_cellDrag(0), m_nDragRow(0), m_nDragStep(0), m_nDownStep(0),
      m_nNewVelocity(kDefaultVelocity), m_nLastRow(0) {}

CNoteWindow::~CNoteWindow() = default;

BOOL CNoteWindow::Create(const RECT& rect, CWnd* pParentWnd) {
    return CWnd::Create(nullptr, "CNoteWindow", WS_CHILD | WS_VISIBLE, rect, pParentWnd,
                        kControlId);
}

void CNoteWindow::SetShownLoop(std::function<CLoopView*()> shownView,
                               std::function<const CLoop*()> playingLoop) {
    m_shownView = std::move(shownView);
    m_playingLoop = std::move(playingLoop);
}

CLoopView* CNoteWindow::ShownView() const {
    return m_shownView ? m_shownView() : nullptr;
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

void CNoteWindow::RemoveCursorLine(CLoopView& view) {
    if (view.m_nCursorStep == -1)
        return;
    CClientDC dc(this);
    if (g_pGlobalPalette)
        g_pGlobalPalette->SelectInto(&dc);
    view.HideCursor(&dc);
}

void CNoteWindow::OnPaint() {
    CLoopView* pView = ShownView();
    // The rows would remove the line only inside the part being painted; the rest of it would
    // stay on screen with nothing left to remove it. The next position draws it again.
    if (pView)
        RemoveCursorLine(*pView);
    CPalettePaintDC dc(this);
    if (pView)
        pView->PaintRows(&dc);
}

LRESULT CNoteWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LOOP_POSITION)
        return OnLoopPosition(wParam, lParam);
    return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CNoteWindow::OnLoopPosition(WPARAM wParam, LPARAM /*lParam*/) {
    CLoopView* pView = ShownView();
    // Positions posted before a stop or a hand-over may arrive after it: the check is made now.
    if (!pView || !m_playingLoop || &pView->Loop() != m_playingLoop())
        return 0;
    CClientDC dc(this);
    if (g_pGlobalPalette)
        g_pGlobalPalette->SelectInto(&dc);
    pView->ShowCursor(&dc, static_cast<int>(wParam));
    return 0;
}
