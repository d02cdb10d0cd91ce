// The two scroll bars beside the note window: what the user does to them moves the current
// loop's view. They are the window's only scroll bars, so which one sent an action follows from
// the message alone.
#include "ui/MainWnd.h"

void CMainWnd::OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar) {
    CurrentView().OnHScroll(nSBCode, nPos);
    CFrameWnd::OnHScroll(nSBCode, nPos, pScrollBar);
}

void CMainWnd::OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar) {
    CurrentView().OnVScroll(nSBCode, nPos);
    CFrameWnd::OnVScroll(nSBCode, nPos, pScrollBar);
}
