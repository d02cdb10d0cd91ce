/*
 * Runs a modal dialog from a template and routes its messages. DoModal builds the window,
 * registers a handle, lets OnInitDialog fill the controls and then blocks in exec. OnWindowMessage
 * and SendMessage meet in WindowProc, which turns OK and Cancel clicks into OnOK and OnCancel;
 * these lead to EndDialog, which stores the result and stops the loop. The window exists only
 * while DoModal runs, and UpdateData returns FALSE without it.
 */
#include "platform/windowing/Dialog.h"

#include "platform/system/WindowRegistry.h"
#include "platform/windowing/DataExchange.h"
#include "platform/windowing/DialogTemplate.h"
#include "platform/windowing/DialogWindow.h"
#include "platform/windowing/ModalDialogObserver.h"
#include "platform/windowing/Wnd.h"

#include <QApplication>

#include <utility>

namespace {

IModalDialogObserver* g_pModalDialogObserver = nullptr;

// The window a dialog belongs to: its parent's, or without one the window the user is working
// in.
QWidget* OwnerWidget(const CWnd* pParentWnd) {
    if (pParentWnd && pParentWnd->GetQWidget())
        return pParentWnd->GetQWidget()->window();
    return QApplication::activeWindow();
}

} // namespace

IModalDialogObserver* SetModalDialogObserver(IModalDialogObserver* pObserver) {
    return std::exchange(g_pModalDialogObserver, pObserver);
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_pParentWnd(pParentWnd), m_nIDTemplate(nIDTemplate) {}

CDialog::~CDialog() = default;

int CDialog::DoModal() {
    // A dialog that is already running, or a process without a QApplication, gives -1, as does a
    // template that fails to load.
    if (m_pWindow || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return -1;
    CDialogTemplate tmpl;
    std::string strError;
    if (!CDialogTemplate::Load(m_nIDTemplate, tmpl, strError))
        return -1;

    m_pWindow = std::make_unique<CDialogWindow>(tmpl, *this, OwnerWidget(m_pParentWnd));
    m_hWnd = CWindowRegistry::Instance().Register(this);
    // Reset on each run, so one dialog object can be shown again.
    m_bEnded = false;
    m_nResult = -1;
    // However the dialog ends, even by an exception from a handler, its window goes and takes
    // its handle with it.
    struct Teardown {
        CDialog& dlg;
        ~Teardown() {
            // WM_DESTROY goes first, while the controls and the handle still exist for OnDestroy.
            // DoModal's return value is already fixed by then, so an EndDialog there does not
            // change it.
            dlg.SendMessage(WM_DESTROY);
            CWindowRegistry::Instance().Unregister(dlg.m_hWnd);
            dlg.m_hWnd = nullptr;
            dlg.m_pWindow.reset();
        }
    } teardown{*this};

    // A FALSE return leaves the focus as OnInitDialog set it.
    if (OnInitDialog())
        GiveFirstControlFocus();
    // OnInitDialog may have called EndDialog already; exec would then show the window again and
    // wait, so the loop is skipped.
    if (!m_bEnded) {
        if (g_pModalDialogObserver)
            g_pModalDialogObserver->OnModalLoopStart(*this);
        m_pWindow->exec();
    }
    // A window closed by anything but EndDialog (its owner going, say) counts as cancelled.
    return m_bEnded ? m_nResult : IDCANCEL;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // A failed check keeps the dialog open for the user to correct the entry.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange* /*pDX*/) {}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED)
            return 0;
        if (LOWORD(wParam) == IDOK)
            OnOK();
        else if (LOWORD(wParam) == IDCANCEL)
            OnCancel();
        return 0;
    case WM_DESTROY:
        OnDestroy();
        return 0;
    default:
        return 0;
    }
}

void CDialog::OnDestroy() {}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    if (!m_pWindow)
        return FALSE;
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CDataExchange::Failure&) {
        return FALSE;
    }
    return TRUE;
}

void CDialog::EndDialog(int nResult) {
    if (!m_pWindow || m_bEnded)
        return;
    // Set before done(), so a nested call returns at the test above and the first result stands.
    m_bEnded = true;
    m_nResult = nResult;
    m_pWindow->done(nResult);
}

LRESULT CDialog::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return WindowProc(message, wParam, lParam);
}

LRESULT CDialog::OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return WindowProc(message, wParam, lParam);
}

QDialog* CDialog::Window() const {
    return m_pWindow.get();
}

QWidget* CDialog::GetDlgItemWidget(int nID) const {
    return m_pWindow ? m_pWindow->Item(nID) : nullptr;
}

bool CDialog::IsOpen() const {
    // False from EndDialog on, although the window lives until DoModal leaves.
    return m_pWindow && !m_bEnded;
}

void CDialog::GiveFirstControlFocus() {
    if (QWidget* pFirst = m_pWindow->FirstTabStop())
        pFirst->setFocus(Qt::TabFocusReason);
}
