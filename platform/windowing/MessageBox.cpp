#include "platform/windowing/MessageBox.h"

#include "platform/windowing/AppTitle.h"
#include "platform/windowing/MessageBoxPresenter.h"

#include <QApplication>
#include <QMessageBox>

#include <utility>

namespace {
IMessageBoxPresenter* g_pPresenter = nullptr;

constexpr UINT kButtonMask = 0x000F;
constexpr UINT kIconMask = 0x00F0;
} // namespace

IMessageBoxPresenter* SetMessageBoxPresenter(IMessageBoxPresenter* pPresenter) {
    return std::exchange(g_pPresenter, pPresenter);
}

int AfxMessageBox(const std::string& text, UINT nType) {
    if (g_pPresenter)
        return g_pPresenter->Show(text, nType);

    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (nType & kIconMask) {
    case MB_ICONERROR:
        icon = QMessageBox::Critical;
        break;
    case MB_ICONQUESTION:
        icon = QMessageBox::Question;
        break;
    case MB_ICONWARNING:
        icon = QMessageBox::Warning;
        break;
    default:
        break;
    }
    const bool bYesNo = (nType & kButtonMask) == MB_YESNO;
    QMessageBox box(icon, QString::fromStdString(AfxGetAppTitle()), QString::fromStdString(text),
                    bYesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok,
                    QApplication::activeWindow());
    const int nResult = box.exec();
    if (!bYesNo)
        return IDOK;
    return nResult == QMessageBox::Yes ? IDYES : IDNO;
}
