// Tab and Shift+Tab: the keyboard focus goes from the note grid through the panel's hot-spots,
// row by row from the left, and back to the grid. The hot-spot that has it shows an inverted
// frame and is pressed by Space or Return (MainWndKeyboard.cpp); a screen reader is told where it
// is. A click in the grid takes the focus back there.
#include "ui/MainWnd.h"

#include <QAccessible>

#include <algorithm>
#include <numeric>

namespace {

// The hot-spots in the order Tab visits them: by rows of the panel, then from the left.
std::array<int, kHotSpotCount> TabOrder(const std::array<QRect, kHotSpotCount>& rcHot) {
    std::array<int, kHotSpotCount> order{};
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return rcHot[a].top() != rcHot[b].top() ? rcHot[a].top() < rcHot[b].top()
                                                : rcHot[a].left() < rcHot[b].left();
    });
    return order;
}

} // namespace

bool CMainWnd::focusNextPrevChild(bool bNext) {
    MoveFocus(bNext);
    return true;
}

void CMainWnd::MoveFocus(bool bNext) {
    const std::array<int, kHotSpotCount> order = TabOrder(m_rcHot);
    // Places 0 to 24 are the hot-spots, place 25 the grid.
    constexpr int kGridPlace = kHotSpotCount;
    int nPlace = kGridPlace;
    if (hasFocus() && m_nFocusHotSpot >= 0)
        nPlace = static_cast<int>(std::find(order.begin(), order.end(), m_nFocusHotSpot) -
                                  order.begin());
    nPlace = (nPlace + (bNext ? 1 : kHotSpotCount)) % (kHotSpotCount + 1);
    SetFocusedHotSpot(nPlace == kGridPlace ? -1 : order[nPlace]);
}

void CMainWnd::SetFocusedHotSpot(int i) {
    if (m_nFocusHotSpot >= 0)
        update(m_rcHot[m_nFocusHotSpot]);
    m_nFocusHotSpot = i;
    if (i < 0) {
        m_wndNotes.setFocus(Qt::TabFocusReason);
        return;
    }
    setFocus(Qt::TabFocusReason);
    update(m_rcHot[i]);
    TellAccessibleState(i);
}
