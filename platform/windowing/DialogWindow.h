// The window of a CDialog on screen: a fixed-size QDialog with the controls of its template, laid
// out in the template's dialog units and font. Button presses, list choices, Esc and the close
// box come back to the dialog as the messages it knows (WM_COMMAND with the control's id); the
// window never ends itself.
//
// User-interface thread only.
#pragma once

#include "platform/windowing/DialogTemplate.h"
#include "platform/windowing/DialogUnits.h"

#include <QDialog>

#include <map>
#include <vector>

class CDialog;

class CDialogWindow : public QDialog {
public:
    CDialogWindow(const CDialogTemplate& tmpl, CDialog& owner, QWidget* pParent);

    // The widget of control nID, or null.
    QWidget* Item(int nID) const;
    // The first control in template order that the Tab key can reach, or null.
    QWidget* FirstTabStop() const;

    // Enter on the default button and Esc or the close box, as commands to the dialog.
    void accept() override;
    void reject() override;

private:
    QWidget* MakeControl(const CDialogTemplate::Control& control, QWidget* pPrevious);
    QWidget* MakeButton(const CDialogTemplate::Control& control);
    QWidget* MakeStatic(const CDialogTemplate::Control& control);
    QWidget* MakeEdit(const CDialogTemplate::Control& control);
    QWidget* MakeComboBox(const CDialogTemplate::Control& control, const QRect& rect);
    QWidget* MakeUpDown(const CDialogTemplate::Control& control, QWidget* pPrevious);
    void Notify(int nID, UINT nCode);

    CDialog& m_owner;
    CDialogUnits m_units;
    std::map<int, QWidget*> m_items;
    std::vector<QWidget*> m_order;
};
