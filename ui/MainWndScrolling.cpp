// The two scroll bars beside the note window: what the user does to them moves the current
// loop's view, which then sets the bars. A page moves a bar (one bar of the loop, an octave),
// which is not the page the thumb shows (what fits in the window).
#include "ui/MainWnd.h"

#include <optional>

namespace {

std::optional<EScrollAction> ActionOf(int nAction) {
    switch (nAction) {
    case QAbstractSlider::SliderSingleStepSub:
        return EScrollAction::LineBack;
    case QAbstractSlider::SliderSingleStepAdd:
        return EScrollAction::LineOn;
    case QAbstractSlider::SliderPageStepSub:
        return EScrollAction::PageBack;
    case QAbstractSlider::SliderPageStepAdd:
        return EScrollAction::PageOn;
    case QAbstractSlider::SliderToMinimum:
        return EScrollAction::ToStart;
    case QAbstractSlider::SliderToMaximum:
        return EScrollAction::ToEnd;
    case QAbstractSlider::SliderMove:
        return EScrollAction::Track;
    default:
        return std::nullopt;
    }
}

} // namespace

// The bar has moved its slider for the action already; the view says where it goes instead.
void CMainWnd::ConnectScrollBars() {
    QObject::connect(&m_wndHScroll, &QAbstractSlider::actionTriggered, this, [this](int nAction) {
        if (const std::optional<EScrollAction> action = ActionOf(nAction))
            CurrentView().OnHScroll(*action, m_wndHScroll.sliderPosition());
    });
    QObject::connect(&m_wndVScroll, &QAbstractSlider::actionTriggered, this, [this](int nAction) {
        if (const std::optional<EScrollAction> action = ActionOf(nAction))
            CurrentView().OnVScroll(*action, m_wndVScroll.sliderPosition());
    });
}
