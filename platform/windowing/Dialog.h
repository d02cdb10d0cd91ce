// Modal dialogs laid out from a dialog template (CDialogTemplate) over a QDialog.
//
// DoModal builds the window and its controls from the template, runs OnInitDialog (which puts the
// fields into the controls), then the modal loop; it returns the value given to EndDialog: IDOK
// from OnOK, IDCANCEL from OnCancel, or -1 when the window could not be made (no application, no
// such template). OK (control 1) runs OnOK; Cancel (control 2), Esc and the close box run
// OnCancel, whether or not the template has a Cancel button. While the window exists the dialog
// has a window handle, so messages can be sent to it; WindowProc receives them, and a derived
// dialog overrides it to handle its own, passing the rest to CDialog::WindowProc.
//
// A dialog stands alone rather than on CWnd: it lives only inside DoModal, on a widget that the
// template describes completely.
//
// User-interface thread only.
#pragma once

#include "platform/system/MessageTarget.h"
#include "platform/system/WinTypes.h"

#include <memory>

class CDataExchange;
class CDialogWindow;
class CWnd;
class QDialog;
class QWidget;

// A control's notification to its dialog: wParam = id | (code << 16).
constexpr UINT WM_COMMAND = 0x0111;
// Notification codes: a button was pressed; a list's selection was changed by the user.
constexpr UINT BN_CLICKED = 0;
constexpr UINT CBN_SELCHANGE = 1;

class CDialog : public IMessageTarget {
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    virtual ~CDialog();
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    virtual int DoModal();
    // Puts the fields into the controls. TRUE lets the dialog give the focus to its first control
    // that takes it; FALSE says the dialog has placed the focus itself.
    virtual BOOL OnInitDialog();
    // Takes the fields from the controls and, when they are valid, ends the dialog with IDOK.
    virtual void OnOK();
    // Ends the dialog with IDCANCEL.
    virtual void OnCancel();
    // The dialog's DDX_ and DDV_ calls; the base has none.
    virtual void DoDataExchange(CDataExchange* pDX);
    // WM_COMMAND from OK and Cancel, and WM_DESTROY; everything else gives 0.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The window is about to go; its controls still exist.
    virtual void OnDestroy();

    // FALSE puts the fields into the controls; TRUE takes them back and checks them, returning
    // FALSE (the user told why) when a value is not valid, or when the dialog is not on screen.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    // Ends the modal loop; DoModal returns nResult.
    void EndDialog(int nResult);

    UINT TemplateId() const { return m_nIDTemplate; }
    // Null while the dialog is not on screen.
    HWND GetSafeHwnd() const { return m_hWnd; }
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // While the dialog is on screen: its window, and the widget of control nID (null for an id
    // the template lacks). Null at other times.
    QDialog* Window() const;
    QWidget* GetDlgItemWidget(int nID) const;
    // On screen and not yet ended.
    bool IsOpen() const;

protected:
    CWnd* m_pParentWnd;

private:
    void GiveFirstControlFocus();

    UINT m_nIDTemplate;
    std::unique_ptr<CDialogWindow> m_pWindow;
    HWND m_hWnd = nullptr;
    bool m_bEnded = false;
    int m_nResult = -1;
};
