#include "ui/MainWnd.h"

#include "platform/windowing/WinHelp.h"
#include "skin/GlobalPalette.h"
#include "skin/SkinBitmap.h"
#include "ui/FileDropTarget.h"
#include "ui/OneShotDlg.h"

namespace {

constexpr DWORD kMainStyle = WS_VISIBLE | WS_SYSMENU | WS_MINIMIZEBOX;

// Layout of the client area, in pixels; cxv and cyh are the scroll bars' system sizes.
constexpr int kGridLeft = 33;
constexpr int kGridTop = 98;
constexpr int kGridRight = 503;  // the right edge of the vertical scroll bar
constexpr int kGridBottom = 305; // the bottom edge of the horizontal scroll bar

} // namespace

CMainWnd::CMainWnd()
    : m_pMainScreen(std::make_unique<CSkinBitmap>("MainScreen")),
      m_pPressedScreen(std::make_unique<CSkinBitmap>("PressedScreen")),
      m_pKeyboard(std::make_unique<CSkinBitmap>("Keyboard")), m_hIcon(AfxLoadIcon(kIconId)) {
    SetHotSpots();
    m_wndNotes.SetShownLoop([this] { return &CurrentView(); },
                            [this] { return m_sequencer.PlayingLoop(); });
    m_wndNotes.SetHistory(&m_history);
}

CMainWnd::~CMainWnd() {
    // Destroyed with its window still there (not through the close box): end it properly first,
    // so playback stops and the settings are kept.
    m_bAutoDelete = false;
    if (m_hWnd)
        DestroyWindow();
}

void CMainWnd::SetHotSpots() {
    for (int i = 0; i < kHotSpotCount; ++i) {
        const SkinRect& rc = kHotSpotRects[i];
        m_rcHot[i] = RECT{rc.l, rc.t, rc.r, rc.b};
    }
}

BOOL CMainWnd::CreateMainFrame() {
    COneShotDlg welcome(static_cast<int>(kWelcomeTextId), nullptr);
    welcome.DoModal();
    return Create(nullptr, kMainTitle, kMainStyle, RECT{0, 0, kScreenWidth, kScreenHeight});
}

int CMainWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

    const int cxv = GetSystemMetrics(SM_CXVSCROLL);
    const int cyh = GetSystemMetrics(SM_CYHSCROLL);
    m_wndVScroll.Create(WS_VISIBLE | SBS_VERT,
                        RECT{kGridRight - cxv, kGridTop, kGridRight, kGridBottom + 1 - cyh}, this,
                        kVScrollId);
    m_wndHScroll.Create(WS_VISIBLE,
                        RECT{kGridLeft, kGridBottom - cyh, kGridRight - cxv, kGridBottom}, this,
                        kHScrollId);
    // The note editor reaches one pixel into each scroll bar.
    m_wndNotes.Create(RECT{kGridLeft, kGridTop, kGridRight + 1 - cxv, kGridBottom + 1 - cyh}, this);
    m_wndNotes.SetFocus();
    m_wndNotes.m_nNewVelocity =
        CNoteWindow::kVelocityStep * m_nVelocityButton + CNoteWindow::kVelocityStep;

    // The loops were made with the sequencer; the first one shows now that there are windows.
    CurrentView().UpdateScrollBars();
    ReadSettings();
    // What was read is no change of the user's.
    m_nSavedRevision = m_sequencer.LastChange();
    SetTimer(kAutosaveTimerId, kAutosaveMs, nullptr);
    AcceptDroppedFiles();
    return 0;
}

void CMainWnd::OnSize(UINT nType, int cx, int cy) {
    CFrameWnd::OnSize(nType, cx, cy);
    // A minimized window has no client area to correct.
    if (nType == SIZE_MINIMIZED)
        return;
    RECT rcClient;
    GetClientRect(&rcClient);
    const int dx = kScreenWidth - (rcClient.right - rcClient.left);
    const int dy = kScreenHeight - (rcClient.bottom - rcClient.top);
    if (dx <= 0 && dy <= 0)
        return;
    RECT rcWindow;
    GetWindowRect(&rcWindow);
    rcWindow.right += dx;
    rcWindow.bottom += dy;
    MoveWindow(rcWindow, TRUE);
}

void CMainWnd::OnSetFocus(CWnd* pOldWnd) {
    CFrameWnd::OnSetFocus(pOldWnd);
    if (g_pGlobalPalette)
        g_pGlobalPalette->Realize(this);
}

void CMainWnd::OnDestroy() {
    // Nothing plays or is heard once the window is gone; the choices of device stay for the
    // settings.
    m_sequencer.Close();
    CWnd* pMain = AfxGetMainWnd();
    WinHelp(pMain ? pMain->GetSafeHwnd() : nullptr, kHelpFile, HELP_QUIT, 0);
    CFrameWnd::OnDestroy();
    WriteSettings();
    // Unsaved changes outlive only an end the user did not choose (a signal); a close the user
    // chose has asked about them.
    if (!(m_bEndingOnSignal && IsModified()))
        m_autosave.Remove();
}

void CMainWnd::InvalidateAll() {
    if (m_hWnd)
        InvalidateRect(nullptr, FALSE);
}

void CMainWnd::ShowCurrentLoop() {
    CurrentView().UpdateScrollBars();
    InvalidateAll();
}
