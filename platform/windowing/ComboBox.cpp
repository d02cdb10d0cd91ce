/*
 * Turns list messages into calls on a QComboBox held through a QPointer, which becomes null when
 * Qt deletes the widget, so the list operations test it first. m_bOwned decides who deletes the
 * control: Create sets it, Attach clears it, and both first delete a control owned until then.
 * Messages and direct calls end in the same methods.
 */
#include "platform/windowing/ComboBox.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QString>

CComboBox::~CComboBox() {
    // If the parent has already deleted the control, the pointer is null and the delete does
    // nothing.
    if (m_bOwned)
        delete m_pControl.data();
}

void CComboBox::Create(QWidget* pParent) {
    if (m_bOwned)
        delete m_pControl.data();
    m_pControl = new QComboBox(pParent);
    m_pControl->setEditable(false);
    m_bOwned = true;
}

void CComboBox::Attach(QComboBox* pControl) {
    if (m_bOwned)
        delete m_pControl.data();
    m_pControl = pControl;
    m_bOwned = false;
}

QComboBox* CComboBox::Control() const {
    return m_pControl.data();
}

void CComboBox::ResetContent() {
    if (m_pControl)
        m_pControl->clear();
}

int CComboBox::AddString(const char* pszText) {
    if (!m_pControl || !pszText)
        return CB_ERR;
    // A QComboBox selects the first item put into an empty list; a list box message never
    // selects, and callers rely on "nothing selected" until they choose.
    const QSignalBlocker quiet(m_pControl.data());
    // On an empty list the saved index is -1, addItem moves it to 0, and setting -1 again undoes
    // that.
    const int nSelected = m_pControl->currentIndex();
    m_pControl->addItem(QString::fromUtf8(pszText));
    m_pControl->setCurrentIndex(nSelected);
    return m_pControl->count() - 1;
}

int CComboBox::SetCurSel(int nIndex) {
    if (!m_pControl)
        return CB_ERR;
    if (nIndex < 0 || nIndex >= m_pControl->count()) {
        m_pControl->setCurrentIndex(-1);
        return CB_ERR;
    }
    // Signals are not blocked here: a changed index emits currentIndexChanged, but not activated,
    // which Qt keeps for the user's choice.
    m_pControl->setCurrentIndex(nIndex);
    return nIndex;
}

int CComboBox::GetCurSel() const {
    if (!m_pControl || m_pControl->currentIndex() < 0)
        return CB_ERR;
    return m_pControl->currentIndex();
}

int CComboBox::GetCount() const {
    return m_pControl ? m_pControl->count() : 0;
}

int CComboBox::GetLBText(int nIndex, CString& rString) const {
    if (!m_pControl || nIndex < 0 || nIndex >= m_pControl->count()) {
        rString = "";
        return CB_ERR;
    }
    const QByteArray text = m_pControl->itemText(nIndex).toUtf8();
    rString = text.constData();
    // The length counts UTF-8 bytes, not characters: a single é gives 2.
    return static_cast<int>(text.size());
}

LRESULT CComboBox::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return OnWindowMessage(message, wParam, lParam);
}

LRESULT CComboBox::OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!m_pControl)
        return CB_ERR;
    switch (message) {
    case CB_RESETCONTENT:
        ResetContent();
        return 0;
    case CB_ADDSTRING:
        // An lParam of 0 becomes a null pointer, which AddString answers with CB_ERR.
        return AddString(reinterpret_cast<const char*>(lParam));
    case CB_SETCURSEL:
        // wParam carries the index as the system's messages do: -1 arrives as all bits set.
        return SetCurSel(static_cast<int>(static_cast<LPARAM>(wParam)));
    case CB_GETCURSEL:
        return GetCurSel();
    case CB_GETCOUNT:
        return GetCount();
    default:
        return CB_ERR;
    }
}
