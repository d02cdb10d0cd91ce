#include "core/Loop.h"

#include "core/LoopHost.h"

#include <algorithm>

LoopScrollBar CLoop::HorizontalBar() const {
    const int nMax = m_nBars * (kStepsPerBar / kStepsPerScrollUnit) - 1;
    const int nPage = m_pHost->ViewWidth() / (kStepWidth * kStepsPerScrollUnit);
    return {0, nMax, nPage, m_nLeftStep / kStepsPerScrollUnit};
}

LoopScrollBar CLoop::VerticalBar() const {
    const int nPage = m_pHost->ViewHeight() / kRowHeight;
    return {0, kNotes - 1, nPage, kNotes - 1 - m_nTopNote};
}

void CLoop::UpdateScrollBars() {
    // The thumb follows the loop's own left step, kept within the new range, so that the thumb
    // and the view never disagree after a change of length or of the current loop.
    LoopScrollBar h = HorizontalBar();
    h.nPos = std::clamp(h.nPos, 0, std::max(0, h.nMax - h.nPage + 1));
    m_nLeftStep = h.nPos * kStepsPerScrollUnit;
    m_pHost->SetScrollBar(LoopScrollAxis::Horizontal, h);
    m_pHost->SetScrollBar(LoopScrollAxis::Vertical, VerticalBar());
    // Forgotten, not erased: every caller repaints the note window afterwards.
    m_nCursorStep = -1;
    m_pHost->DrawKeyboardStrip(m_nTopNote);
}

void CLoop::InvalidateNotes() const {
    m_pHost->InvalidateNotes();
}
