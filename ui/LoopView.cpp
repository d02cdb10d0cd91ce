#include "ui/LoopView.h"

#include "core/Loop.h"
#include "platform/system/ScrollCodes.h"

#include <algorithm>
#include <optional>

namespace {

constexpr int kHPageStep = kStepsPerBar / kStepsPerScrollUnit; // positions: one bar
constexpr int kVPageStep = 12;                                 // positions: one octave

// The highest position a bar lets its thumb reach: the last page ends at the range's maximum.
// A bar whose whole range fits in one page stays at its minimum: it shows disabled, and a view
// scrolled to a negative position would have no thumb to show it.
int HighestPosition(const LoopScrollBar& bar) {
    return std::max(bar.nMin, bar.nMax - std::max(bar.nPage, 1) + 1);
}

// Where a scroll code takes a bar, or nothing for a code that changes nothing (SB_THUMBPOSITION,
// SB_ENDSCROLL and any other). nPageStep is how many positions a page moves.
std::optional<int> ScrolledPosition(const LoopScrollBar& bar, UINT nSBCode, UINT nThumb,
                                    int nPageStep) {
    int p = 0;
    switch (nSBCode) {
    case SB_LINEUP:
        p = bar.nPos - 1;
        break;
    case SB_LINEDOWN:
        p = bar.nPos + 1;
        break;
    case SB_PAGEUP:
        p = bar.nPos - nPageStep;
        break;
    case SB_PAGEDOWN:
        p = bar.nPos + nPageStep;
        break;
    case SB_THUMBTRACK:
        p = static_cast<int>(nThumb);
        break;
    case SB_TOP:
        p = bar.nMin;
        break;
    case SB_BOTTOM:
        p = bar.nMax;
        break;
    default:
        return std::nullopt;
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

void CLoopView::OnHScroll(UINT nSBCode, UINT nPos) {
    const std::optional<int> p = ScrolledPosition(HorizontalBar(), nSBCode, nPos, kHPageStep);
    if (!p)
        return;
    m_pHost->SetScrollPos(LoopScrollAxis::Horizontal, *p);
    m_nLeftStep = *p * kStepsPerScrollUnit;
    m_pHost->InvalidateNotes();
}

void CLoopView::OnVScroll(UINT nSBCode, UINT nPos) {
    const std::optional<int> p = ScrolledPosition(VerticalBar(), nSBCode, nPos, kVPageStep);
    if (!p)
        return;
    m_pHost->SetScrollPos(LoopScrollAxis::Vertical, *p);
    m_nTopNote = kNotes - 1 - *p;
    m_pHost->InvalidateNotes();
    m_pHost->DrawKeyboardStrip(m_nTopNote);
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
