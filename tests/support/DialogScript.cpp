/*
 * A script installs itself as the modal dialog observer and puts the earlier one back when it
 * goes, so nested scripts must end in reverse order. Each loop start records the dialog and queues
 * Run, which feeds it actions from the one queue that the script's dialogs share. The static
 * helpers send Qt events synchronously, so a widget has handled them when the call returns.
 */
#include "support/DialogScript.h"

#include "platform/windowing/Dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QStyle>
#include <QTimer>

namespace {

// Where a click lands on a control: the middle, or on a check box the middle of its box.
QPoint ClickPoint(const QWidget* pWidget) {
    if (dynamic_cast<const QCheckBox*>(pWidget)) {
        const int nBox = pWidget->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, pWidget);
        return QPoint(nBox / 2 + 1, pWidget->height() / 2);
    }
    return pWidget->rect().center();
}

void SendMouse(QWidget* pWidget, QEvent::Type type, QPoint point) {
    // Qt wants the buttons held after the event: the left one on a press, none on a release.
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, QPointF(point), QPointF(pWidget->mapToGlobal(point)), Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(pWidget, &event);
}

} // namespace

CDialogScript::CDialogScript() : m_pPrevious(SetModalDialogObserver(this)) {}

CDialogScript::~CDialogScript() {
    SetModalDialogObserver(m_pPrevious);
}

void CDialogScript::Then(Action action) {
    m_actions.push_back(std::move(action));
}

void CDialogScript::OnModalLoopStart(CDialog& dlg) {
    m_shown.push_back({dlg.TemplateId(), dlg.Window()->windowTitle().toStdString(), true});
    // An index, not a reference, since a dialog opened by an action appends to m_shown and may
    // move its elements.
    const std::size_t nShown = m_shown.size() - 1;
    // Queued, so the actions run inside the modal loop with the window on screen; tied to the
    // window, so they never run for a dialog that is gone.
    QTimer::singleShot(0, dlg.Window(), [this, &dlg, nShown] { Run(dlg, nShown); });
}

void CDialogScript::Run(CDialog& dlg, std::size_t nShown) {
    while (dlg.IsOpen() && !m_actions.empty()) {
        // Taken off the queue before it runs, because an action may open another dialog whose own
        // Run continues the queue: with A and B queued, if A opens a dialog, B goes to that one.
        Action action = std::move(m_actions.front());
        m_actions.pop_front();
        action(dlg);
    }
    if (dlg.IsOpen()) {
        m_shown[nShown].bAnswered = false;
        dlg.EndDialog(IDCANCEL);
    }
}

void CDialogScript::Click(CDialog& dlg, int nID) {
    QWidget* pWidget = dlg.GetDlgItemWidget(nID);
    if (!pWidget)
        return;
    const QPoint point = ClickPoint(pWidget);
    SendMouse(pWidget, QEvent::MouseButtonPress, point);
    SendMouse(pWidget, QEvent::MouseButtonRelease, point);
}

void CDialogScript::PressKey(CDialog& dlg, int nKey) {
    QWidget* pTarget = dlg.Window() ? dlg.Window()->focusWidget() : nullptr;
    if (!pTarget)
        pTarget = dlg.Window();
    if (!pTarget)
        return;
    QKeyEvent press(QEvent::KeyPress, nKey, Qt::NoModifier);
    QApplication::sendEvent(pTarget, &press);
    // The press may have ended the dialog, leaving no window to take the release.
    if (!dlg.Window())
        return;
    QKeyEvent release(QEvent::KeyRelease, nKey, Qt::NoModifier);
    QApplication::sendEvent(pTarget, &release);
}

QImage CDialogScript::Grab(CDialog& dlg) {
    return dlg.Window() ? dlg.Window()->grab().toImage() : QImage();
}
