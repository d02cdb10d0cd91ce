#include "ui/OneShotDlg.h"

#include "platform/windowing/DataExchange.h"
#include "platform/windowing/WinApp.h"

BOOL g_bOneShotShowing = FALSE;

namespace {
// The value a ticked box writes.
constexpr int kSwitchedOff = 1;
} // namespace

COneShotDlg::COneShotDlg(int nTextId, CWnd* pParentWnd)
    : CDialog(IDD, pParentWnd), m_strText(""), m_bDontShow(FALSE), m_nTextId(nTextId) {
    m_strText.LoadString(static_cast<unsigned>(nTextId));
    // Without an application object there is no profile: the text counts as not switched off.
    if (CWinApp* pApp = AfxGetApp(); pApp && pApp->GetProfileInt(kSection, ValueName(), 0) != 0)
        m_bDontShow = TRUE;
}

void COneShotDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_TEXT, m_strText);
    DDX_Check(pDX, IDC_DONT_SHOW, m_bDontShow);
}

int COneShotDlg::DoModal() {
    if (m_bDontShow || g_bOneShotShowing)
        return IDOK;
    g_bOneShotShowing = TRUE;
    // Cleared however the dialog ends, so a failure cannot keep every later one away.
    struct ClearShowing {
        ~ClearShowing() { g_bOneShotShowing = FALSE; }
    } clear;
    return CDialog::DoModal();
}

void COneShotDlg::OnOK() {
    UpdateData(TRUE);
    if (m_bDontShow)
        if (CWinApp* pApp = AfxGetApp())
            pApp->WriteProfileInt(kSection, ValueName(), kSwitchedOff);
    CDialog::OnOK();
}

CString COneShotDlg::ValueName() const {
    CString strName;
    strName.Format("%i", m_nTextId);
    return strName;
}
