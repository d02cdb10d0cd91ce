/*
 * Carries what a loop's view asks for to the widgets that show it: sizes and repaints to the note
 * window, scrolling to one of the two bars, the strip to the main window. It keeps references
 * only, so those widgets must outlive it. The bars are set with their signals blocked, so a change
 * made by the view does not come back as a scroll.
 */
#include "ui/NoteEditorHost.h"

#include "ui/MainWnd.h"
#include "ui/NoteWindow.h"

#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>

CNoteEditorHost::CNoteEditorHost(CMainWnd& mainWnd, CNoteWindow& notes, QScrollBar& hScroll,
                                 QScrollBar& vScroll)
    : m_mainWnd(mainWnd), m_notes(notes), m_hScroll(hScroll), m_vScroll(vScroll) {}

int CNoteEditorHost::ViewWidth() const {
    return m_notes.width();
}

int CNoteEditorHost::ViewHeight() const {
    return m_notes.height();
}

QScrollBar& CNoteEditorHost::Bar(LoopScrollAxis axis) const {
    return axis == LoopScrollAxis::Horizontal ? m_hScroll : m_vScroll;
}

// A bar scrolls from its minimum to the last position a whole page fits at, and shows disabled
// when the whole range fits in one page.
void CNoteEditorHost::SetScrollBar(LoopScrollAxis axis, const LoopScrollBar& bar) {
    QScrollBar& scrollBar = Bar(axis);
    const QSignalBlocker block(scrollBar);
    const int nPage = std::max(bar.nPage, 1);
    // For 0 to 127 and a page of 20 the last position is 108; a page of 200 would give -72, so the
    // minimum takes over.
    const int nTop = std::max(bar.nMin, bar.nMax - nPage + 1);
    scrollBar.setRange(bar.nMin, nTop);
    scrollBar.setPageStep(nPage);
    scrollBar.setSingleStep(1);
    scrollBar.setValue(std::clamp(bar.nPos, bar.nMin, nTop));
    // Tests the page as given, not the one raised to 1. The wider type keeps the subtraction from
    // overflowing.
    scrollBar.setEnabled(static_cast<long long>(bar.nPage) <=
                         static_cast<long long>(bar.nMax) - bar.nMin);
}

void CNoteEditorHost::SetScrollPos(LoopScrollAxis axis, int nPos) {
    QScrollBar& scrollBar = Bar(axis);
    const QSignalBlocker block(scrollBar);
    // The bar bounds the position to its range, so the range must be set first.
    scrollBar.setSliderPosition(nPos);
    scrollBar.setValue(nPos);
}

void CNoteEditorHost::InvalidateNotes(const QRect& rc) {
    m_notes.update(rc);
}

void CNoteEditorHost::DrawKeyboardStrip(int nTopNote) {
    m_mainWnd.DrawKeyboardStrip(nTopNote);
}
