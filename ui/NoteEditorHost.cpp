#include "ui/NoteEditorHost.h"

#include "platform/windowing/ScrollBar.h"
#include "ui/MainWnd.h"
#include "ui/NoteWindow.h"

CNoteEditorHost::CNoteEditorHost(CMainWnd& mainWnd, CNoteWindow& notes, CScrollBar& hScroll,
                                 CScrollBar& vScroll)
    : m_mainWnd(mainWnd), m_notes(notes), m_hScroll(hScroll), m_vScroll(vScroll) {}

int CNoteEditorHost::ViewWidth() const {
    if (!m_notes.GetSafeHwnd())
        return 0;
    RECT rc;
    m_notes.GetClientRect(&rc);
    return rc.right - rc.left;
}

int CNoteEditorHost::ViewHeight() const {
    if (!m_notes.GetSafeHwnd())
        return 0;
    RECT rc;
    m_notes.GetClientRect(&rc);
    return rc.bottom - rc.top;
}

CScrollBar& CNoteEditorHost::Bar(LoopScrollAxis axis) const {
    return axis == LoopScrollAxis::Horizontal ? m_hScroll : m_vScroll;
}

void CNoteEditorHost::SetScrollBar(LoopScrollAxis axis, const LoopScrollBar& bar) {
    CScrollBar& scrollBar = Bar(axis);
    if (!scrollBar.GetSafeHwnd())
        return;
    SCROLLINFO info{sizeof(SCROLLINFO),
                    SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL,
                    bar.nMin,
                    bar.nMax,
                    static_cast<UINT>(bar.nPage),
                    bar.nPos,
                    0};
    scrollBar.SetScrollInfo(&info, TRUE);
}

void CNoteEditorHost::SetScrollPos(LoopScrollAxis axis, int nPos) {
    CScrollBar& scrollBar = Bar(axis);
    if (scrollBar.GetSafeHwnd())
        scrollBar.SetScrollPos(nPos, TRUE);
}

void CNoteEditorHost::InvalidateNotes() {
    if (m_notes.GetSafeHwnd())
        m_notes.InvalidateRect(nullptr, FALSE);
}

void CNoteEditorHost::DrawKeyboardStrip(int nTopNote) {
    m_mainWnd.DrawKeyboardStrip(nTopNote);
}
