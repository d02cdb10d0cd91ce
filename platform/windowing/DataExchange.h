// Dialog data exchange: DoDataExchange moves values between a dialog's fields and its controls,
// one DDX_ call a control, in either direction, and checks them with DDV_ calls. Taking values
// from the controls (m_bSaveAndValidate) can fail: the user has been told why, the control at
// fault has the focus, and UpdateData returns FALSE.
//
// User-interface thread only.
#pragma once

#include "platform/system/CString.h"
#include "platform/system/WinTypes.h"

#include <type_traits>

class CDialog;
class QWidget;

class CDataExchange {
public:
    // Thrown by Fail and caught by UpdateData: the exchange stops at the control at fault.
    struct Failure {};

    CDataExchange(CDialog* pDlgWnd, BOOL bSaveAndValidate);

    // The control nIDC, made the one a failure points at; fails when the dialog has no such
    // control.
    QWidget* PrepareCtrl(int nIDC);
    // The same for an edit control, whose text is selected on a failure.
    QWidget* PrepareEditCtrl(int nIDC);
    // Puts the focus on the last control prepared and ends the exchange.
    [[noreturn]] void Fail();

    BOOL m_bSaveAndValidate;
    CDialog* m_pDlgWnd;

private:
    QWidget* m_pLastControl = nullptr;
    bool m_bLastIsEdit = false;
};

// The text of an edit or static control and a number: shown as "%d"; taken back as a whole number,
// with blanks around it allowed, else "Please enter an integer." and a failure.
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// A check box and 0 (clear) or 1 (ticked).
void DDX_Check(CDataExchange* pDX, int nIDC, BOOL& value);
// Taking values only: a number outside nMin to nMax gives "Please enter an integer between nMin
// and nMax." and a failure. The control at fault is the last one exchanged.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int nMin, int nMax);

// The dialog's control nIDC, the Qt widget the driving object works on, for DDX_Control.
QWidget* DialogItemWidget(CDataExchange* pDX, int nIDC);

// Attaches a control object (CComboBox, CSpinButtonCtrl: anything with Control() and Attach()
// over a widget type) to the dialog's control nIDC, the first time only; fails when the control
// is of another kind.
template <class TControl> void DDX_Control(CDataExchange* pDX, int nIDC, TControl& rControl) {
    using TWidget = std::remove_pointer_t<decltype(rControl.Control())>;
    if (rControl.Control())
        return;
    auto* pWidget = dynamic_cast<TWidget*>(DialogItemWidget(pDX, nIDC));
    if (!pWidget)
        pDX->Fail();
    rControl.Attach(pWidget);
}
