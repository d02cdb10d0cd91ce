// The play cursor: a line two pixels wide across the whole note window at the step that plays
// next, drawn by inverting, so that drawing it again at the same place removes it. The view
// remembers where its line is (m_nCursorStep) so that the next position and any repaint can
// remove it first. Its x comes from the left step at the time of drawing and again at removal.
//
// User-interface thread only: the step only posts its position.
#include "ui/LoopView.h"

#include "platform/windowing/DC.h"

namespace {
constexpr int kCursorWidth = 2; // pixels
} // namespace

void CLoopView::ShowCursor(CDC* pDC, int nStep) {
    HideCursor(pDC);
    m_nCursorStep = nStep;
    const int x = (nStep - m_nLeftStep) * kStepWidth;
    const RECT rcLine{x, 0, x + kCursorWidth, m_pHost->ViewHeight()};
    pDC->InvertRect(&rcLine);
}

void CLoopView::HideCursor(CDC* pDC) {
    if (m_nCursorStep == -1)
        return;
    const int x = (m_nCursorStep - m_nLeftStep) * kStepWidth;
    const RECT rcLine{x, 0, x + kCursorWidth, m_pHost->ViewHeight()};
    pDC->InvertRect(&rcLine);
    m_nCursorStep = -1;
}
