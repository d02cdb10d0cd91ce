#include "ui/NoteWindow.h"

CNoteWindow::CNoteWindow()
    : m_nDragMode(0), m_cellDrag(0), m_nDragRow(0), m_nDragStep(0), m_nDownStep(0),
      m_nNewVelocity(kDefaultVelocity), m_nLastRow(0) {}

CNoteWindow::~CNoteWindow() = default;

BOOL CNoteWindow::Create(const RECT& rect, CWnd* pParentWnd) {
    return CWnd::Create(nullptr, "CNoteWindow", WS_CHILD | WS_VISIBLE, rect, pParentWnd,
                        kControlId);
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
