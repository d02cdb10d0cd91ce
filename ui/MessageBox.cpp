/*
 * Asks or tells the user something in a modal box and returns the answer as an EAnswer.
 * ShowMessageBox hands the request to the presenter if one is set, and otherwise builds a
 * QMessageBox whose icon and buttons follow from the kind. The call blocks until the box is
 * closed.
 */
#include "ui/MessageBox.h"

#include "ui/StringTable.h"

#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace {

// Null means the toolkit's box is used. The pointer is not owned here, so a presenter must outlive
// its time as the current one.
IMessageBoxPresenter* g_pPresenter = nullptr;

QMessageBox::Icon IconOf(EBoxKind kind) {
    switch (kind) {
    case EBoxKind::Warning:
        return QMessageBox::Warning;
    case EBoxKind::Error:
        return QMessageBox::Critical;
    case EBoxKind::Question:
    case EBoxKind::QuestionWithCancel:
        return QMessageBox::Question;
    default:
        return QMessageBox::Information;
    }
}

bool IsQuestion(EBoxKind kind) {
    return kind == EBoxKind::Question || kind == EBoxKind::QuestionWithCancel;
}

// The toolkit's box. With a parent it opens centred over it, modal to the program.
EAnswer ShowQtBox(QWidget* pParent, const std::string& strText, EBoxKind kind,
                  const AnswerLabels& labels) {
    QMessageBox box(IconOf(kind), QString::fromStdString(AppTitle()),
                    QString::fromStdString(strText), QMessageBox::NoButton, pParent);
    // Labels are ignored for these kinds, and the answer is Ok however the box is closed.
    if (!IsQuestion(kind)) {
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return EAnswer::Ok;
    }
    QPushButton* pYes = labels.pszYes ? box.addButton(labels.pszYes, QMessageBox::YesRole)
                                      : box.addButton(QMessageBox::Yes);
    QPushButton* pNo = labels.pszNo ? box.addButton(labels.pszNo, QMessageBox::NoRole)
                                    : box.addButton(QMessageBox::No);
    QPushButton* pCancel =
        kind == EBoxKind::QuestionWithCancel ? box.addButton(QMessageBox::Cancel) : nullptr;
    box.setDefaultButton(pYes);
    // Escape or the close box counts as Cancel where there is one, otherwise as No, so dismissing
    // a question never answers Yes.
    box.setEscapeButton(pCancel ? pCancel : pNo);
    box.exec();
    if (box.clickedButton() == pYes)
        return EAnswer::Yes;
    if (box.clickedButton() == pNo)
        return EAnswer::No;
    return EAnswer::Cancel;
}

} // namespace

// Returns the presenter replaced, so that a caller can put it back; null restores the toolkit's
// box.
IMessageBoxPresenter* SetMessageBoxPresenter(IMessageBoxPresenter* pPresenter) {
    return std::exchange(g_pPresenter, pPresenter);
}

EAnswer ShowMessageBox(QWidget* pParent, const std::string& strText, EBoxKind kind,
                       const AnswerLabels& labels) {
    if (g_pPresenter)
        return g_pPresenter->Show(pParent, strText, kind, labels);
    return ShowQtBox(pParent, strText, kind, labels);
}
