// A drop-down list over an unsorted QComboBox, driven by the list messages: items stay in the
// order they were added, so an item's index is the order of its CB_ADDSTRING. Either it makes its
// own control (Create) or it drives one that a dialog has laid out (Attach).
//
// As with the system's list messages, adding items never selects one and only the user's choice
// is a selection change: the control's activated signal, not currentIndexChanged, is the one to
// react to.
//
// User-interface thread only.
#pragma once

#include "platform/system/CString.h"
#include "platform/system/MessageTarget.h"

#include <QPointer>

class QComboBox;
class QWidget;

// lParam: the item's text, a null-terminated UTF-8 string. Returns the new item's index.
constexpr UINT CB_ADDSTRING = 0x0143;
// Returns the number of items.
constexpr UINT CB_GETCOUNT = 0x0146;
// Returns the selected item's index, or CB_ERR when none is selected.
constexpr UINT CB_GETCURSEL = 0x0147;
// Removes every item.
constexpr UINT CB_RESETCONTENT = 0x014B;
// wParam: the item to select; -1 or an index out of range clears the selection and returns
// CB_ERR.
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr int CB_ERR = -1;

class CComboBox : public IMessageTarget {
public:
    CComboBox() = default;
    ~CComboBox();
    CComboBox(const CComboBox&) = delete;
    CComboBox& operator=(const CComboBox&) = delete;

    // Makes an empty, unsorted, non-editable list as a child of pParent (which may be null), owned
    // by this object unless the parent deletes it first.
    void Create(QWidget* pParent = nullptr);
    // Drives a control that someone else owns, such as a dialog's.
    void Attach(QComboBox* pControl);
    // The control, or null before Create or Attach (or after its owner deleted it).
    QComboBox* Control() const;

    void ResetContent();
    int AddString(const char* pszText);
    int SetCurSel(int nIndex);
    int GetCurSel() const;
    // 0 without a control.
    int GetCount() const;
    // The text of item nIndex, UTF-8; empty, with CB_ERR returned, for an index out of range.
    int GetLBText(int nIndex, CString& rString) const;

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // The list messages above; any other message, or any message without a control, gives CB_ERR.
    LRESULT OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    QPointer<QComboBox> m_pControl;
    bool m_bOwned = false;
};
