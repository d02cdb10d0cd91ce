#include "ui/MainWnd.h"

#include "core/InvalidFileError.h"
#include "core/Loop.h"
#include "file/SongFile.h"
#include "midi/MidiIn.h"
#include "midi/MidiOut.h"
#include "platform/AppMainWnd.h"
#include "platform/Exception.h"
#include "platform/FileDialog.h"
#include "platform/KeyState.h"
#include "platform/MMSystem.h"
#include "platform/MessageBox.h"
#include "platform/PostQueue.h"
#include "platform/WinApp.h"
#include "platform/WinHelp.h"
#include "skin/GlobalPalette.h"
#include "skin/PalettePaintDC.h"
#include "skin/SkinBitmap.h"
#include "ui/OneShotDlg.h"

#include <algorithm>
#include <filesystem>
#include <span>

CMainWnd* g_pMainWnd = nullptr;

namespace {
constexpr const char* kMidiOutFailure =
    "Vortiplex could not obtain the desired MIDI output device.\n\nThis is normally because some "
    "other program is using it. You should quit the other program and try again, or change MIDI "
    "device.";
constexpr const char* kMidiInFailure =
    "Vortiplex could not obtain the desired MIDI input device.\n\nThis is normally because some "
    "other program is using it. You should quit the other program and try again, or change MIDI "
    "device.";
constexpr const char* kNewSongQuestion =
    "This will remove any existing data from memory.\n\nAre you sure you want to continue?";
constexpr const char* kOpenSongQuestion = "If there is any data already in memory, it will be "
                                          "removed.\n\nAre you sure you want to continue?";
constexpr const char* kOpenSongFailure =
    "The file could not be opened.\n\nIt may be corrupted in some way; alternatively, you may "
    "have run out of memory or disk space.";
constexpr const char* kSaveSongFailure =
    "The file could not be saved.\n\nYou may have run out of disk space, or not correctly "
    "inserted a removable disk.";
constexpr const char* kReplaceQuestion = "%s already exists.\n\nDo you want to replace it?";
constexpr DWORD kOpenSongFlags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
constexpr DWORD kSaveSongFlags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOREADONLYRETURN;

bool FileExists(const CString& strPath) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(strPath.c_str(), error));
}

// GetKeyState read as an unsigned 16-bit value: above this the key is down.
constexpr unsigned kKeyDownThreshold = 4095;

constexpr DWORD kMainStyle = WS_VISIBLE | WS_SYSMENU | WS_MINIMIZEBOX;

// Layout of the client area, in pixels; cxv and cyh are the scroll bars' system sizes.
constexpr int kGridLeft = 33;
constexpr int kGridTop = 98;
constexpr int kGridRight = 503;  // the right edge of the vertical scroll bar
constexpr int kGridBottom = 305; // the bottom edge of the horizontal scroll bar

struct Setting {
    const char* pszSection;
    const char* pszEntry;
    int nDefault;
};
constexpr Setting kOutputDevice{"MIDI", "OutputDevice", 0};
constexpr Setting kInputDevice{"MIDI", "InputDevice", 0};
constexpr Setting kOutputChannel{"MIDI", "OutputChannel", 1};
constexpr Setting kInputChannel{"MIDI", "InputChannel", 1};
constexpr Setting kTempo{"Settings", "Tempo", kDefaultTempo};
constexpr Setting kProgram{"Settings", "Program", 0};
constexpr Setting kStartNote{"Settings", "StartNote", 0};
constexpr Setting kEcho{"Settings", "Echo", 0};

constexpr int kMinChannel = 1;
constexpr int kMaxChannel = 16;
constexpr int kMaxDataByte = 127;

int ReadSetting(const Setting& setting) {
    CWinApp* pApp = AfxGetApp();
    return pApp ? pApp->GetProfileInt(setting.pszSection, setting.pszEntry, setting.nDefault)
                : setting.nDefault;
}

void WriteSetting(const Setting& setting, int nValue) {
    if (CWinApp* pApp = AfxGetApp())
        pApp->WriteProfileInt(setting.pszSection, setting.pszEntry, nValue);
}

// A value kept in the settings file may have been edited by hand: outside its range it is
// brought to the nearest end, so no tempo of 0 ever reaches the step period's division.
int InRange(int nValue, int nMin, int nMax) {
    return std::clamp(nValue, nMin, nMax);
}

// A device index past the devices there are now (or negative) falls back to the first device,
// the default, which is None when there are no devices.
int DeviceInRange(int nDevice, UINT nDevices) {
    return nDevice < 0 || nDevice > static_cast<int>(nDevices) ? 0 : nDevice;
}
} // namespace

CMainWnd::CMainWnd() : m_apLoops(new CLoop*[kMaxLoops]()) {
    g_pMainWnd = this;
    g_pLoopHost = this;
    m_hIcon = AfxLoadIcon(kIconId);
    m_pMainScreen = new CSkinBitmap("MainScreen");
    m_pPressedScreen = new CSkinBitmap("PressedScreen");
    m_pKeyboard = new CSkinBitmap("Keyboard");
    SetHotSpots();
}

CMainWnd::~CMainWnd() {
    // Destroyed with its window still there (not through the close box): end it properly first,
    // so playback stops and the settings are kept.
    m_bAutoDelete = false;
    if (m_hWnd)
        DestroyWindow();
    CLoop::StopPlaying();
    delete m_pMidiOut;
    delete m_pMidiIn;
    for (int i = 0; i < m_nLoops; ++i)
        delete m_apLoops[i];
    delete m_pClipLoop;
    delete m_pMainScreen;
    delete m_pPressedScreen;
    delete m_pKeyboard;
    if (g_pLoopHost == this)
        g_pLoopHost = nullptr;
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

void CMainWnd::ReadSettings() {
    m_nOutChannel = InRange(ReadSetting(kOutputChannel), kMinChannel, kMaxChannel);
    m_nInChannel = InRange(ReadSetting(kInputChannel), kMinChannel, kMaxChannel);
    m_nOutDevice = DeviceInRange(ReadSetting(kOutputDevice), midiOutGetNumDevs());
    m_nInDevice = DeviceInRange(ReadSetting(kInputDevice), midiInGetNumDevs());
    m_nTempo = CLoop::ClampTempo(ReadSetting(kTempo));
    m_nProgram = InRange(ReadSetting(kProgram), 0, kMaxDataByte);
    m_nStartNote = InRange(ReadSetting(kStartNote), 0, kMaxDataByte);
    m_bEcho = ReadSetting(kEcho) != 0 ? TRUE : FALSE;
}

void CMainWnd::WriteSettings() {
    WriteSetting(kOutputDevice, m_nOutDevice);
    WriteSetting(kInputDevice, m_nInDevice);
    WriteSetting(kOutputChannel, m_nOutChannel);
    WriteSetting(kInputChannel, m_nInChannel);
    WriteSetting(kTempo, m_nTempo);
    WriteSetting(kProgram, m_nProgram);
    WriteSetting(kStartNote, m_nStartNote);
    WriteSetting(kEcho, m_bEcho);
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

void CMainWnd::OnPaint() {
    CPalettePaintDC dc(this);
    m_pMainScreen->Draw(&dc, 0, 0);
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

void CMainWnd::InvalidateAll() {
    if (m_hWnd)
        InvalidateRect(nullptr, FALSE);
}

bool CMainWnd::SelectMidiOut(int nDevice) {
    m_nOutDevice = nDevice;
    // The playing loop sends through the port that is about to close.
    CLoop::StopPlaying();
    delete m_pMidiOut;
    m_pMidiOut = new CMidiOut(nDevice);
    if (m_pMidiOut->IsUsable())
        return true;
    AfxMessageBox(kMidiOutFailure, MB_ICONERROR);
    m_nOutDevice = static_cast<int>(midiOutGetNumDevs());
    return false;
}

bool CMainWnd::SelectMidiIn(int nDevice) {
    m_nInDevice = nDevice;
    delete m_pMidiIn;
    m_pMidiIn = new CMidiIn(nDevice);
    if (m_pMidiIn->IsUsable())
        return true;
    AfxMessageBox(kMidiInFailure, MB_ICONERROR);
    m_nInDevice = static_cast<int>(midiInGetNumDevs());
    return false;
}

void CMainWnd::PostLoopPosition(CNoteWindow* pNoteWnd, int nPos) {
    if (pNoteWnd)
        ::PostMessage(pNoteWnd->GetSafeHwnd(), WM_LOOP_POSITION, static_cast<WPARAM>(nPos), 0);
}

void CMainWnd::UpdateScrollBars(CLoop& loop) {
    if (!m_wndNotes.GetSafeHwnd())
        return;
    RECT rc;
    m_wndNotes.GetClientRect(&rc);
    constexpr UINT kMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    const int nPageH = (rc.right - rc.left) / (kStepWidth * kStepsPerScrollUnit);
    const int nMaxH = loop.m_nBars * (kStepsPerBar / kStepsPerScrollUnit) - 1;
    // The thumb follows the loop's own left step, kept within the new range.
    const int nPosH =
        std::clamp(loop.m_nLeftStep / kStepsPerScrollUnit, 0, std::max(0, nMaxH - nPageH + 1));
    loop.m_nLeftStep = nPosH * kStepsPerScrollUnit;
    SCROLLINFO h{sizeof(SCROLLINFO), kMask, 0, nMaxH, static_cast<UINT>(nPageH), nPosH, 0};
    m_wndHScroll.SetScrollInfo(&h, TRUE);
    const int nPageV = (rc.bottom - rc.top) / kRowHeight;
    SCROLLINFO v{sizeof(SCROLLINFO),           kMask, 0, kNotes - 1, static_cast<UINT>(nPageV),
                 kNotes - 1 - loop.m_nTopNote, 0};
    m_wndVScroll.SetScrollInfo(&v, TRUE);
    m_nStripTopNote = loop.m_nTopNote;
}

void CMainWnd::SetHScrollRange(CScrollBar* pHScroll, int nMin, int nMax) {
    if (pHScroll && pHScroll->GetSafeHwnd())
        pHScroll->SetScrollRange(nMin, nMax, TRUE);
}

void CMainWnd::InvalidateNotes(CNoteWindow* pNoteWnd) {
    if (pNoteWnd && pNoteWnd->GetSafeHwnd())
        pNoteWnd->InvalidateRect(nullptr, FALSE);
}

CLoop* CMainWnd::NewLoop() {
    return new CLoop(&m_wndNotes, &m_wndHScroll, &m_wndVScroll);
}

void CMainWnd::CreateLoops() {
    m_pClipLoop = NewLoop();
    m_apLoops[m_nCurLoop] = NewLoop();
    m_nLoops = 1;
}

bool CMainWnd::IsControlHeld() const {
    return static_cast<unsigned short>(GetKeyState(VK_CONTROL)) > kKeyDownThreshold;
}

void CMainWnd::InsertLoop() {
    // The new loop is made before any slot moves, so running out of memory leaves the bank as it
    // was.
    CLoop* pLoop = NewLoop();
    for (int i = m_nLoops; i > m_nCurLoop; --i)
        m_apLoops[i] = m_apLoops[i - 1];
    m_apLoops[m_nCurLoop] = pLoop;
    ++m_nLoops;
}

void CMainWnd::DeleteCurrentLoop() {
    // The destructor stops the loop and clears a cue that names it, under the playback lock.
    delete m_apLoops[m_nCurLoop];
    for (int i = m_nCurLoop; i < m_nLoops - 1; ++i)
        m_apLoops[i] = m_apLoops[i + 1];
    m_apLoops[--m_nLoops] = nullptr;
}

void CMainWnd::OnStepLoop(int d) {
    if (!IsControlHeld()) {
        m_nCurLoop += d;
    } else if (d > 0) {
        if (m_nLoops == kMaxLoops)
            return;
        InsertLoop();
    } else {
        CurrentLoop()->Stop();
        if (m_nLoops == 1)
            return;
        DeleteCurrentLoop();
    }
    if (m_nCurLoop < 0)
        m_nCurLoop = m_nLoops - 1;
    else if (m_nCurLoop >= m_nLoops)
        m_nCurLoop = 0;
    CurrentLoop()->UpdateScrollBars();
    InvalidateAll();
}

void CMainWnd::OnLengthenLoop() {
    CurrentLoop()->AddBar();
}

void CMainWnd::OnShortenLoop() {
    CurrentLoop()->Stop();
    CurrentLoop()->RemoveBar();
}

void CMainWnd::DeleteAllLoops() {
    for (int i = 0; i < m_nLoops; ++i) {
        delete m_apLoops[i];
        m_apLoops[i] = nullptr;
    }
    m_nLoops = 0;
}

void CMainWnd::OnNewSong() {
    if (AfxMessageBox(kNewSongQuestion, MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    CurrentLoop()->Stop();
    // Made first, so that running out of memory leaves the old bank whole.
    CLoop* pLoop = NewLoop();
    DeleteAllLoops();
    m_nCurLoop = 0;
    m_nLoops = 1;
    m_apLoops[0] = pLoop;
    InvalidateAll();
}

void CMainWnd::OnCopyLoop() {
    m_pClipLoop->CopyFrom(*CurrentLoop());
}

void CMainWnd::OnPasteLoop() {
    // Under the playback lock inside CopyFrom, so a playing loop goes on with the new cells.
    CurrentLoop()->CopyFrom(*m_pClipLoop);
    CurrentLoop()->UpdateScrollBars();
    InvalidateAll();
}

void CMainWnd::OnOpenSong() {
    if (AfxMessageBox(kOpenSongQuestion, MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    CurrentLoop()->Stop();
    CFileDialog dialog(TRUE, kSongExtension, nullptr, kOpenSongFlags, kSongFilter, this);
    if (dialog.DoModal() == IDCANCEL)
        return;
    const CString strPath = CSongFile::FixExtension(dialog.GetPathName());
    try {
        // Read whole into loops of their own: the bank is replaced only once all of it is there.
        CSong song = CSongFile::Open(strPath, [this] { return std::unique_ptr<CLoop>(NewLoop()); });
        ReplaceSong(song);
    } catch (const CInvalidFileError& error) {
        OnOpenFailed(error.what());
    } catch (const CException&) {
        OnOpenFailed(kOpenSongFailure);
    }
    InvalidateAll();
}

void CMainWnd::ReplaceSong(CSong& song) {
    m_nTempo = song.m_nTempo;
    m_nOutChannel = song.m_nOutChannel;
    m_nProgram = song.m_nProgram;
    // Stops the loop that still plays and clears any cue, under the playback lock.
    DeleteAllLoops();
    for (auto& pLoop : song.m_apLoops)
        m_apLoops[m_nLoops++] = pLoop.release();
    m_nCurLoop = 0;
    CurrentLoop()->UpdateScrollBars();
}

void CMainWnd::OnOpenFailed(const char* pszMessage) {
    AfxMessageBox(pszMessage, MB_ICONWARNING);
    // The loops made for the file put their view on the scroll bars; the bank is still whole.
    CurrentLoop()->UpdateScrollBars();
    OnNewSong();
}

void CMainWnd::OnSaveSong() {
    CFileDialog dialog(FALSE, kSongExtension, nullptr, kSaveSongFlags, kSongFilter, this);
    if (dialog.DoModal() == IDCANCEL)
        return;
    const CString strChosen = dialog.GetPathName();
    const CString strPath = CSongFile::FixExtension(strChosen);
    // The dialog asked about replacing the name it was given; a different name, once fixed up,
    // may be another song.
    if (!(strPath == strChosen) && FileExists(strPath)) {
        CString strQuestion;
        strQuestion.Format(kReplaceQuestion, strPath.c_str());
        if (AfxMessageBox(strQuestion.str(), MB_ICONQUESTION | MB_YESNO) != IDYES)
            return;
    }
    try {
        CSongFile::Save(strPath, m_nTempo, OutChannel(), m_nProgram,
                        std::span<CLoop* const>(m_apLoops.get(), m_nLoops));
    } catch (const CException&) {
        AfxMessageBox(kSaveSongFailure, MB_ICONERROR);
    }
}
