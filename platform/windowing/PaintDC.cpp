/*
 * Paints within a window's pending update region and shows the result when the DC ends.
 */
#include "platform/windowing/PaintDC.h"

#include "platform/windowing/Wnd.h"

CPaintDC::CPaintDC(CWnd* pWnd) : m_pPaintWnd(pWnd) {
    QRegion region;
    bool bErase = false;
    if (pWnd && pWnd->Surface())
        pWnd->TakeUpdateRegion(&region, &bErase);
    AttachWindow(pWnd, region);
    const QRect box = region.boundingRect();
    m_ps.hdc = m_hDC;
    // Right and bottom are exclusive, while QRect::right() is the last column inside: left 10 and
    // width 5 give 15, not 14.
    m_ps.rcPaint = RECT{box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
    if (bErase && pWnd)
        m_ps.fErase =
            pWnd->WindowProc(WM_ERASEBKGND, reinterpret_cast<WPARAM>(m_hDC), 0) ? FALSE : TRUE;
}

CPaintDC::~CPaintDC() {
    if (m_pPaintWnd && m_pPaintWnd->GetSafeHwnd())
        m_pPaintWnd->ShowSurface(SystemRegion());
    Detach();
}
