#include "ui/MainWnd.h"

#include "core/Loop.h"
#include "midi/MidiIn.h"
#include "midi/MidiOut.h"
#include "platform/system/AppMainWnd.h"
#include "platform/windowing/WinHelp.h"
#include "skin/GlobalPalette.h"
#include "skin/SkinBitmap.h"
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
    m_wndNotes.SetShownLoop([this] { return CurrentLoop(); });
}

CMainWnd::~CMainWnd() {
    // Destroyed with its window still there (not through the close box): end it properly first,
    // so playback stops and the settings are kept.
    m_bAutoDelete = false;
    if (m_hWnd)
        DestroyWindow();
    CLoop::StopPlaying();
    m_pMidiOut.reset();
    m_pMidiIn.reset();
    for (auto& pLoop : m_apLoops)
        pLoop.reset();
    m_pClipLoop.reset();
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
    m_wndNotes.m_nNewVelocity = kVelocityStep * m_nVelocityButton + kVelocityStep;

    CreateLoops();
    ReadSettings();
    // Input is delivered to the application's main window.
    AfxSetMainWndHandle(m_hWnd);
    SelectMidiOut(m_nOutDevice);
    SelectMidiIn(m_nInDevice);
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
    CLoop::StopPlaying();
    CWnd* pMain = AfxGetMainWnd();
    WinHelp(pMain ? pMain->GetSafeHwnd() : nullptr, kHelpFile, HELP_QUIT, 0);
    CFrameWnd::OnDestroy();
    if (AfxGetMainWndHandle() == m_hWnd)
        AfxSetMainWndHandle(nullptr);
    WriteSettings();
}

LRESULT CMainWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == MM_MIM_DATA)
        return OnMidiInData(wParam, lParam);
    return CFrameWnd::WindowProc(message, wParam, lParam);
}

void CMainWnd::InvalidateAll() {
    if (m_hWnd)
        InvalidateRect(nullptr, FALSE);
}
