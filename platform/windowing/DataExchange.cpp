/*
 * Moves values between dialog fields and Qt controls, in the direction m_bSaveAndValidate gives.
 * Each DDX_ call first prepares its control, which CDataExchange remembers, then reads or writes
 * it. Trouble ends in Fail, whose exception leaves DoDataExchange and is caught by
 * CDialog::UpdateData. A DDV_ check must directly follow the DDX_ call for its control, since Fail
 * puts the focus on the last one prepared.
 */
#include "platform/windowing/DataExchange.h"

#include "platform/windowing/Dialog.h"
#include "platform/windowing/MessageBox.h"
#include "platform/windowing/ResourceText.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace {

constexpr const char* kParseIntMessage = "Please enter an integer.";

QString WidgetText(const QWidget* pWidget) {
    if (auto* pEdit = dynamic_cast<const QLineEdit*>(pWidget))
        return pEdit->text();
    if (auto* pLabel = dynamic_cast<const QLabel*>(pWidget))
        return pLabel->text();
    if (auto* pButton = dynamic_cast<const QAbstractButton*>(pWidget))
        return pButton->text();
    return QString();
}

// False when the control shows no text that can be set.
bool SetWidgetText(QWidget* pWidget, const QString& text) {
    if (auto* pEdit = dynamic_cast<QLineEdit*>(pWidget)) {
        pEdit->setText(text);
        return true;
    }
    if (auto* pLabel = dynamic_cast<QLabel*>(pWidget)) {
        pLabel->setText(text);
        return true;
    }
    if (auto* pButton = dynamic_cast<QAbstractButton*>(pWidget)) {
        pButton->setText(text);
        return true;
    }
    return false;
}

QWidget* PrepareTextCtrl(CDataExchange* pDX, int nIDC) {
    QWidget* pWidget = pDX->PrepareCtrl(nIDC);
    // PrepareCtrl clears the edit mark, so an edit is prepared a second time to set it.
    return dynamic_cast<QLineEdit*>(pWidget) ? pDX->PrepareEditCtrl(nIDC) : pWidget;
}

} // namespace

CDataExchange::CDataExchange(CDialog* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

QWidget* CDataExchange::PrepareCtrl(int nIDC) {
    QWidget* pWidget = m_pDlgWnd ? m_pDlgWnd->GetDlgItemWidget(nIDC) : nullptr;
    // Fail runs before the new control is recorded, so when values are being taken the control
    // prepared earlier, if there is one, gets the focus.
    if (!pWidget)
        Fail();
    m_pLastControl = pWidget;
    m_bLastIsEdit = false;
    return pWidget;
}

QWidget* CDataExchange::PrepareEditCtrl(int nIDC) {
    QWidget* pWidget = PrepareCtrl(nIDC);
    m_bLastIsEdit = true;
    return pWidget;
}

void CDataExchange::Fail() {
    // When the controls are being filled the focus stays where it is, and the exception alone ends
    // the exchange. Values taken before a failure stay in their fields.
    if (m_bSaveAndValidate && m_pLastControl) {
        m_pLastControl->setFocus(Qt::OtherFocusReason);
        if (auto* pEdit = dynamic_cast<QLineEdit*>(m_pLastControl); pEdit && m_bLastIsEdit)
            pEdit->selectAll();
    }
    throw Failure();
}

QWidget* DialogItemWidget(CDataExchange* pDX, int nIDC) {
    return pDX->PrepareCtrl(nIDC);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
    QWidget* pWidget = PrepareTextCtrl(pDX, nIDC);
    if (!pDX->m_bSaveAndValidate) {
        if (!SetWidgetText(pWidget, QString::number(value)))
            pDX->Fail();
        return;
    }
    // Parsed into a local, so a failure leaves the caller's value as it was. The message comes
    // before Fail, which does not return.
    int nParsed = 0;
    if (!CResourceText::ParseInt(WidgetText(pWidget).trimmed().toStdString(), nParsed)) {
        AfxMessageBox(kParseIntMessage, MB_ICONWARNING);
        pDX->Fail();
    }
    value = nParsed;
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    QWidget* pWidget = PrepareTextCtrl(pDX, nIDC);
    if (!pDX->m_bSaveAndValidate) {
        if (!SetWidgetText(pWidget, QString::fromUtf8(value.c_str())))
            pDX->Fail();
        return;
    }
    value = CString(WidgetText(pWidget).toStdString());
}

void DDX_Check(CDataExchange* pDX, int nIDC, BOOL& value) {
    auto* pBox = dynamic_cast<QCheckBox*>(pDX->PrepareCtrl(nIDC));
    if (!pBox)
        pDX->Fail();
    // A nonzero value ticks the box and a ticked box gives TRUE, so a 2 comes back as TRUE.
    if (pDX->m_bSaveAndValidate)
        value = pBox->isChecked() ? TRUE : FALSE;
    else
        pBox->setChecked(value != FALSE);
}

// Both limits are allowed: 1 to 16 accepts 1 and 16 and refuses 0 and 17.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int nMin, int nMax) {
    // Values put into the controls are the program's own; only what the user typed is checked.
    if (!pDX->m_bSaveAndValidate || (value >= nMin && value <= nMax))
        return;
    CString strMessage;
    strMessage.Format("Please enter an integer between %d and %d.", nMin, nMax);
    AfxMessageBox(strMessage.str(), MB_ICONWARNING);
    pDX->Fail();
}
