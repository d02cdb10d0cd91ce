#include "ui/LoopView.h"

#include "core/Loop.h"

#include <algorithm>

namespace {

constexpr int kHPageStep = kStepsPerBar / kStepsPerScrollUnit; // positions: one bar
constexpr int kVPageStep = 12;                                 // positions: one octave

// The highest position a bar lets its thumb reach: the last page ends at the range's maximum.
// A bar whose whole range fits in one page stays at its minimum: it shows disabled, and a view
// scrolled to a negative position would have no thumb to show it.
int HighestPosition(const LoopScrollBar& bar) {
    return std::max(bar.nMin, bar.nMax - std::max(bar.nPage, 1) + 1);
}

// Where an action takes a bar. nPageStep is how many positions a page moves.
int ScrolledPosition(const LoopScrollBar& bar, EScrollAction action, int nThumb, int nPageStep) {
    int p = bar.nPos;
    switch (action) {
    case EScrollAction::LineBack:
        p = bar.nPos - 1;
        break;
    case EScrollAction::LineOn:
        p = bar.nPos + 1;
        break;
    case EScrollAction::PageBack:
        p = bar.nPos - nPageStep;
        break;
    case EScrollAction::PageOn:
        p = bar.nPos + nPageStep;
        break;
    case EScrollAction::Track:
        p = nThumb;
        break;
    case EScrollAction::ToStart:
        p = bar.nMin;
        break;
    case EScrollAction::ToEnd:
        p = bar.nMax;
        break;
    }
    return std::clamp(p, bar.nMin, HighestPosition(bar));
}

} // namespace

ILoopViewHost& ILoopViewHost::None() {
    static struct CNoHost final : ILoopViewHost {
    } host;
    return host;
}

CLoopView::CLoopView(CLoop& loop, ILoopViewHost* pHost)
    : m_pLoop(&loop), m_pHost(pHost ? pHost : &ILoopViewHost::None()) {}

LoopScrollBar CLoopView::HorizontalBar() const {
    const int nMax = m_pLoop->Bars() * (kStepsPerBar / kStepsPerScrollUnit) - 1;
    const int nPage = m_pHost->ViewWidth() / (kStepWidth * kStepsPerScrollUnit);
    return {0, nMax, nPage, m_nLeftStep / kStepsPerScrollUnit};
}

LoopScrollBar CLoopView::VerticalBar() const {
    const int nPage = m_pHost->ViewHeight() / kRowHeight;
    return {0, kNotes - 1, nPage, kNotes - 1 - m_nTopNote};
}

void CLoopView::UpdateScrollBars() {
    // The thumb follows the loop's own left step, kept within the new range, so that the thumb
    // and the view never disagree after a change of length or of the current loop.
    LoopScrollBar h = HorizontalBar();
    h.nPos = std::clamp(h.nPos, 0, HighestPosition(h));
    m_nLeftStep = h.nPos * kStepsPerScrollUnit;
    m_pHost->SetScrollBar(LoopScrollAxis::Horizontal, h);
    m_pHost->SetScrollBar(LoopScrollAxis::Vertical, VerticalBar());
    // Forgotten, not erased: every caller repaints the note window afterwards.
    m_nCursorStep = -1;
    m_pHost->DrawKeyboardStrip(m_nTopNote);
}

void CLoopView::OnHScroll(EScrollAction action, int nPos) {
    const int p = ScrolledPosition(HorizontalBar(), action, nPos, kHPageStep);
    m_pHost->SetScrollPos(LoopScrollAxis::Horizontal, p);
    m_nLeftStep = p * kStepsPerScrollUnit;
    RepaintAll();
}

void CLoopView::OnVScroll(EScrollAction action, int nPos) {
    const int p = ScrolledPosition(VerticalBar(), action, nPos, kVPageStep);
    m_pHost->SetScrollPos(LoopScrollAxis::Vertical, p);
    m_nTopNote = kNotes - 1 - p;
    RepaintAll();
    m_pHost->DrawKeyboardStrip(m_nTopNote);
}

QRect CLoopView::WholeView() const {
    return QRect(0, 0, m_pHost->ViewWidth(), m_pHost->ViewHeight());
}

void CLoopView::RepaintAll() {
    m_nCursorStep = -1;
    m_pHost->InvalidateNotes(WholeView());
}

void CLoopView::RepaintRow(int nRow) {
    HideCursor();
    m_pHost->InvalidateNotes(
        QRect(0, (m_nTopNote - nRow) * kRowHeight, m_pHost->ViewWidth(), kRowHeight));
}

bool CLoopView::PointToCell(int x, int y, int& nStep, int& nRow) const {
    nRow = m_nTopNote - y / kRowHeight;
    nStep = m_nLeftStep + x / kStepWidth;
    return nRow >= 0 && nRow < kNotes && nStep >= 0 && nStep < m_pLoop->StepCount();
}

bool CLoopView::FindNoteAt(int x, int y, int& nStep, int& nRow) const {
    return PointToCell(x, y, nStep, nRow) && m_pLoop->FindNoteAt(nStep, nRow);
}

bool CLoopView::IsOnNoteEnd(int x, int y) const {
    int nStep = 0;
    int nRow = 0;
    return PointToCell(x, y, nStep, nRow) && m_pLoop->IsOnNoteEnd(nStep, nRow);
}
