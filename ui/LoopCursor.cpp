// The play cursor: a line two pixels wide across the whole note window at the step that plays
// next, inverting what it crosses. Its x comes from the left step at the time of drawing.
//
// User-interface thread only: the engine only reports the position.
#include "ui/LoopView.h"

namespace {
constexpr int kCursorWidth = 2; // pixels
} // namespace

QRect CLoopView::CursorRect(int nStep) const {
    return QRect((nStep - m_nLeftStep) * kStepWidth, 0, kCursorWidth, m_pHost->ViewHeight());
}

void CLoopView::ShowCursor(int nStep) {
    HideCursor();
    m_nCursorStep = nStep;
    m_pHost->InvalidateNotes(CursorRect(nStep));
}

void CLoopView::HideCursor() {
    if (m_nCursorStep == -1)
        return;
    m_pHost->InvalidateNotes(CursorRect(m_nCursorStep));
    m_nCursorStep = -1;
}
