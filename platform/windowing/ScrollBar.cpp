/*
 * Keeps range, page and position in members and copies them to the Qt bar in Apply, so the members
 * decide what the bar shows. User actions come back as Qt signals and go through Report to the
 * parent, which moves the bar by calling SetScrollPos or SetScrollInfo. Values set before Create
 * are kept and applied once it has made the bar.
 */
#include "platform/windowing/ScrollBar.h"

#include <QApplication>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

int GetSystemMetrics(int nIndex) {
    switch (nIndex) {
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    default:
        return 0;
    }
}

BOOL CScrollBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    m_bVertical = (dwStyle & SBS_VERT) != 0;
    if (!CWnd::Create(nullptr, nullptr, dwStyle | WS_CHILD, rect, pParentWnd, nID))
        return FALSE;
    m_pBar = new QScrollBar(m_bVertical ? Qt::Vertical : Qt::Horizontal, GetQWidget());
    m_pBar->setGeometry(0, 0, rect.right - rect.left, rect.bottom - rect.top);
    m_pBar->setFocusPolicy(Qt::NoFocus);
    // Qt sends this before it takes the slider position over as the value, so the position can
    // still be changed here. SliderMove means a drag: it reports where the thumb is and leaves it
    // there.
    QObject::connect(m_pBar, &QScrollBar::actionTriggered, m_pBar, [this](int nAction) {
        const int nNew = m_pBar->sliderPosition();
        UINT nCode = SB_ENDSCROLL;
        switch (nAction) {
        case QAbstractSlider::SliderSingleStepSub:
            nCode = SB_LINEUP;
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            nCode = SB_LINEDOWN;
            break;
        case QAbstractSlider::SliderPageStepSub:
            nCode = SB_PAGEUP;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            nCode = SB_PAGEDOWN;
            break;
        case QAbstractSlider::SliderToMinimum:
            nCode = SB_TOP;
            break;
        case QAbstractSlider::SliderToMaximum:
            nCode = SB_BOTTOM;
            break;
        case QAbstractSlider::SliderMove:
            Report(SB_THUMBTRACK, nNew);
            return;
        default:
            return;
        }
        // The position is the parent's to set.
        m_pBar->setSliderPosition(m_nPos);
        // The reports carry the unchanged position: a click on the arrow at 40 sends SB_LINEDOWN
        // with 40, and the parent works out the new one.
        Report(nCode, m_nPos);
        Report(SB_ENDSCROLL, m_nPos);
    });
    // The drop point is read before the reports, because the parent may move the bar while
    // handling them. If it sets nothing, the thumb goes back to m_nPos.
    QObject::connect(m_pBar, &QScrollBar::sliderReleased, m_pBar, [this] {
        const int nPos = m_pBar->sliderPosition();
        Report(SB_THUMBPOSITION, nPos);
        Report(SB_ENDSCROLL, nPos);
        m_pBar->setSliderPosition(m_nPos);
    });
    Apply();
    m_pBar->show();
    return TRUE;
}

void CScrollBar::Report(UINT nSBCode, int nPos) {
    if (CWnd* pParent = GetParent())
        pParent->SendMessage(m_bVertical ? WM_VSCROLL : WM_HSCROLL,
                             MAKEWPARAM(static_cast<int>(nSBCode), nPos),
                             reinterpret_cast<LPARAM>(m_hWnd));
}

void CScrollBar::Apply() {
    if (!m_pBar)
        return;
    // Blocks the bar's signals, so that nothing done here reaches the parent as a user's action.
    // The range goes in before the value, which Qt clamps to it.
    const QSignalBlocker block(m_pBar);
    // The system's bar scrolls from nMin to nMax - page + 1.
    const int nTop = std::max(m_nMin, m_nMax - static_cast<int>(std::max(m_nPage, 1u)) + 1);
    // With 0 to 100 and a page of 10 the top is 91, where the last page covers 91 to 100. A page
    // of 0 counts as 1.
    m_pBar->setRange(m_nMin, nTop);
    m_pBar->setPageStep(static_cast<int>(std::max(m_nPage, 1u)));
    m_pBar->setSingleStep(1);
    m_pBar->setValue(std::clamp(m_nPos, m_nMin, nTop));
    // The page holds the whole range once it exceeds max - min, as with 0 to 9 and a page of 10.
    // Widened, since the difference may not fit an int.
    const bool bFits = static_cast<long long>(m_nPage) > static_cast<long long>(m_nMax) - m_nMin;
    m_pBar->setEnabled(!(m_bDisableNoScroll && bFits));
}

BOOL CScrollBar::SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL) {
    if (!lpScrollInfo)
        return FALSE;
    const UINT fMask = lpScrollInfo->fMask;
    if (fMask & SIF_RANGE) {
        m_nMin = lpScrollInfo->nMin;
        m_nMax = std::max(lpScrollInfo->nMin, lpScrollInfo->nMax);
    }
    if (fMask & SIF_PAGE)
        m_nPage = lpScrollInfo->nPage;
    if (fMask & SIF_POS)
        m_nPos = lpScrollInfo->nPos;
    // Taken from each call, so a call without the flag turns it off; SetScrollRange passes it
    // along for that reason.
    m_bDisableNoScroll = (fMask & SIF_DISABLENOSCROLL) != 0;
    // The position always lies within what the range and page allow.
    const int nTop = std::max(m_nMin, m_nMax - static_cast<int>(std::max(m_nPage, 1u)) + 1);
    m_nPos = std::clamp(m_nPos, m_nMin, nTop);
    Apply();
    return TRUE;
}

BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask) {
    if (!lpScrollInfo)
        return FALSE;
    // A mask in the structure wins over nMask, which serves when fMask is 0.
    const UINT fMask = lpScrollInfo->fMask ? lpScrollInfo->fMask : nMask;
    if (fMask & SIF_RANGE) {
        lpScrollInfo->nMin = m_nMin;
        lpScrollInfo->nMax = m_nMax;
    }
    if (fMask & SIF_PAGE)
        lpScrollInfo->nPage = m_nPage;
    if (fMask & SIF_POS)
        lpScrollInfo->nPos = m_nPos;
    // Follows the thumb during a drag, while SIF_POS gives the position last set.
    if (fMask & SIF_TRACKPOS)
        lpScrollInfo->nTrackPos = m_pBar ? m_pBar->sliderPosition() : m_nPos;
    return TRUE;
}

int CScrollBar::SetScrollPos(int nPos, BOOL) {
    const int nOld = m_nPos;
    const int nTop = std::max(m_nMin, m_nMax - static_cast<int>(std::max(m_nPage, 1u)) + 1);
    m_nPos = std::clamp(nPos, m_nMin, nTop);
    Apply();
    return nOld;
}

int CScrollBar::GetScrollPos() const {
    return m_nPos;
}

void CScrollBar::SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw) {
    SCROLLINFO info{sizeof(SCROLLINFO),
                    SIF_RANGE | (m_bDisableNoScroll ? SIF_DISABLENOSCROLL : 0u),
                    nMinPos,
                    nMaxPos,
                    0,
                    0,
                    0};
    SetScrollInfo(&info, bRedraw);
}

void CScrollBar::GetScrollRange(int* lpMinPos, int* lpMaxPos) const {
    if (lpMinPos)
        *lpMinPos = m_nMin;
    if (lpMaxPos)
        *lpMaxPos = m_nMax;
}

void CScrollBar::OnSize(UINT, int cx, int cy) {
    if (m_pBar)
        m_pBar->setGeometry(0, 0, cx, cy);
}

// From here on the null pointer makes Apply and OnSize leave the bar alone; range and position can
// still be read.
void CScrollBar::OnDestroy() {
    // The Qt bar goes with the window's widget.
    m_pBar = nullptr;
    CWnd::OnDestroy();
}
