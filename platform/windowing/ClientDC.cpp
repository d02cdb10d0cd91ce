/*
 * Attaches the DC with a region covering the window's surface, empty without one, and detaches on
 * destruction.
 */
#include "platform/windowing/ClientDC.h"

#include "platform/windowing/Wnd.h"

#include <QImage>

CClientDC::CClientDC(CWnd* pWnd) {
    const QImage* pSurface = pWnd ? pWnd->Surface() : nullptr;
    AttachWindow(pWnd, pSurface ? QRegion(pSurface->rect()) : QRegion());
}

CClientDC::~CClientDC() {
    Detach();
}
