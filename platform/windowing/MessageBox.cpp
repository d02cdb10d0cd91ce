/*
 * Puts a message to the user and turns the answer into an ID code. Both forms of AfxMessageBox end
 * in the one that takes labels, which hands the box to the installed presenter or, with none,
 * builds a QMessageBox. A presenter gets the text and the type but not the labels.
 */
#include "platform/windowing/MessageBox.h"

#include "platform/windowing/AppTitle.h"
#include "platform/windowing/MessageBoxPresenter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace {
IMessageBoxPresenter* g_pPresenter = nullptr;

// The type's low four bits choose the buttons and the next four the icon, so each is masked out
// before it is compared.
constexpr UINT kButtonMask = 0x000F;
constexpr UINT kIconMask = 0x00F0;

QMessageBox::Icon IconOf(UINT nType) {
    switch (nType & kIconMask) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    default:
        return QMessageBox::NoIcon;
    }
}

// The toolkit's box with its buttons as the type asks, Yes and No labelled as given (null for
// the toolkit's own words).
int ShowQtBox(const std::string& text, UINT nType, const MessageBoxLabels& labels) {
    QMessageBox box(IconOf(nType), QString::fromStdString(AfxGetAppTitle()),
                    QString::fromStdString(text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    const UINT nButtons = nType & kButtonMask;
    // A type that asks for neither question gets a lone OK button, and the answer is IDOK however
    // the box is closed.
    if (nButtons != MB_YESNO && nButtons != MB_YESNOCANCEL) {
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return IDOK;
    }
    QPushButton* pYes = labels.pszYes ? box.addButton(labels.pszYes, QMessageBox::YesRole)
                                      : box.addButton(QMessageBox::Yes);
    QPushButton* pNo = labels.pszNo ? box.addButton(labels.pszNo, QMessageBox::NoRole)
                                    : box.addButton(QMessageBox::No);
    QPushButton* pCancel =
        nButtons == MB_YESNOCANCEL ? box.addButton(QMessageBox::Cancel) : nullptr;
    box.setDefaultButton(pYes);
    // Escape, or closing the box, counts as Cancel where there is one and as No otherwise, so a
    // plain yes/no box dismissed that way returns IDNO.
    box.setEscapeButton(pCancel ? pCancel : pNo);
    box.exec();
    if (box.clickedButton() == pYes)
        return IDYES;
    if (box.clickedButton() == pNo)
        return IDNO;
    return IDCANCEL;
}
} // namespace

IMessageBoxPresenter* SetMessageBoxPresenter(IMessageBoxPresenter* pPresenter) {
    return std::exchange(g_pPresenter, pPresenter);
}

int AfxMessageBox(const std::string& text, UINT nType) {
    return AfxMessageBox(text, nType, MessageBoxLabels{nullptr, nullptr});
}

int AfxMessageBox(const std::string& text, UINT nType, const MessageBoxLabels& labels) {
    if (g_pPresenter)
        return g_pPresenter->Show(text, nType);
    return ShowQtBox(text, nType, labels);
}
