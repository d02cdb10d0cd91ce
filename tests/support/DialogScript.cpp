#include "support/DialogScript.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

std::vector<CDialogScript*>& Scripts() {
    static std::vector<CDialogScript*> s_scripts;
    return s_scripts;
}

// Where a click lands on a control: the middle, or on a check box the middle of its box.
QPoint ClickPoint(const QWidget& widget) {
    if (dynamic_cast<const QCheckBox*>(&widget)) {
        const int nBox = widget.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &widget);
        return QPoint(nBox / 2 + 1, widget.height() / 2);
    }
    return widget.rect().center();
}

} // namespace

CDialogScript::CDialogScript() {
    Scripts().push_back(this);
    QApplication::instance()->installEventFilter(this);
}

CDialogScript::~CDialogScript() {
    std::erase(Scripts(), this);
}

void CDialogScript::Then(Action action) {
    m_actions.push_back(std::move(action));
}

bool CDialogScript::eventFilter(QObject* pWatched, QEvent* pEvent) {
    if (pEvent->type() != QEvent::Show || Scripts().empty() || Scripts().back() != this)
        return false;
    auto* pDlg = qobject_cast<QDialog*>(pWatched);
    if (!pDlg || !pDlg->isWindow() || !pDlg->isModal())
        return false;
    m_shown.push_back({pDlg->objectName().toStdString(), pDlg->windowTitle().toStdString(), QRect(),
                       QRect(), true});
    const std::size_t nShown = m_shown.size() - 1;
    // Queued, so the actions run inside the dialog's loop with the dialog on screen; tied to the
    // dialog, so they never run for one that is gone.
    QPointer<QDialog> pGuard(pDlg);
    QTimer::singleShot(0, pDlg, [this, pGuard, nShown] { Run(pGuard, nShown); });
    return false;
}

void CDialogScript::Run(QPointer<QDialog> pDlg, std::size_t nShown) {
    // Where it came on screen, once it has placed itself.
    if (pDlg) {
        QWidget* pParent = pDlg->parentWidget();
        m_shown[nShown].rcFrame = pDlg->frameGeometry();
        m_shown[nShown].rcParentFrame = pParent ? pParent->window()->frameGeometry() : QRect();
    }
    while (pDlg && pDlg->isVisible() && !m_actions.empty()) {
        Action action = std::move(m_actions.front());
        m_actions.pop_front();
        action(*pDlg);
    }
    if (pDlg && pDlg->isVisible()) {
        m_shown[nShown].bAnswered = false;
        pDlg->reject();
    }
}

void CDialogScript::Click(QDialog& dlg, const char* pszObjectName) {
    if (QWidget* pWidget = dlg.findChild<QWidget*>(QString::fromLatin1(pszObjectName)))
        Click(*pWidget);
}

void CDialogScript::Click(QWidget& widget) {
    QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, ClickPoint(widget));
}

void CDialogScript::PressKey(QDialog& dlg, int nKey, Qt::KeyboardModifiers modifiers) {
    QWidget* pTarget = dlg.focusWidget() ? dlg.focusWidget() : &dlg;
    QTest::keyClick(pTarget, static_cast<Qt::Key>(nKey), modifiers);
}
