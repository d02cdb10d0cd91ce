// The control panel: 25 hot-spots of the skin that act as buttons. A press shows the hot-spot
// pressed (from the pressed skin) while the pointer is inside it, and its command runs when the
// button is released inside; the velocity buttons act at the press and stay shown selected. The
// program and tempo buttons repeat while held, faster twice. While the tempo is another's (MIDI
// clock or JACK's transport followed) the tempo buttons still look pressed but change nothing: the
// tempo as set is kept for when the following ends.
#include "ui/MainWnd.h"

#include "platform/windowing/ClientDC.h"
#include "platform/windowing/Rgn.h"
#include "platform/windowing/WinHelp.h"
#include "skin/GlobalPalette.h"
#include "skin/SkinBitmap.h"

namespace {

// The auto-repeat schedule: a step at the press, then every 200 ms, from the 5th step every
// 100 ms, from the 20th every 50 ms.
constexpr UINT kFirstRepeatMs = 200;
constexpr UINT kSecondRepeatMs = 100;
constexpr UINT kThirdRepeatMs = 50;
constexpr int kSecondRepeatStep = 5;
constexpr int kThirdRepeatStep = 20;

bool IsVelocityButton(int i) {
    return i >= kFirstVelocityHotSpot && i <= kLastVelocityHotSpot;
}

bool Repeats(int i) {
    return i >= kProgramDown && i <= kTempoUp;
}

bool Contains(const RECT& rc, POINT pt) {
    return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}

} // namespace

int CMainWnd::HotSpotAt(POINT point) const {
    for (int i = 0; i < kHotSpotCount; ++i) {
        if (Contains(m_rcHot[i], point))
            return i;
    }
    return -1;
}

void CMainWnd::DrawHotSpot(int i, bool bPressed) {
    CClientDC dc(this);
    if (g_pGlobalPalette)
        g_pGlobalPalette->SelectInto(&dc);
    CRgn clip;
    clip.CreateRectRgnIndirect(&m_rcHot[i]);
    dc.SelectClipRgn(&clip);
    (bPressed ? m_pPressedScreen : m_pMainScreen)->Draw(&dc, 0, 0);
    dc.SelectClipRgn(nullptr);
}

void CMainWnd::OnLButtonDown(UINT /*nFlags*/, POINT point) {
    const int i = HotSpotAt(point);
    if (i < 0)
        return;
    if (IsVelocityButton(i)) {
        SelectVelocityButton(i - kFirstVelocityHotSpot);
        return;
    }
    SetCapture();
    m_nPressed = i;
    DrawHotSpot(i, true);
    m_bPressedInside = TRUE;
    if (Repeats(i)) {
        RememberPressedValue(i);
        m_nRepeatCount = 0;
        m_nRepeatTimer = SetTimer(kRepeatTimerId, kFirstRepeatMs, nullptr);
        OnTimer(kRepeatTimerId);
    }
}

void CMainWnd::OnMouseMove(UINT /*nFlags*/, POINT point) {
    if (m_nPressed < 0)
        return;
    const BOOL bInside = Contains(m_rcHot[m_nPressed], point) ? TRUE : FALSE;
    if (bInside == m_bPressedInside)
        return;
    m_bPressedInside = bInside;
    DrawHotSpot(m_nPressed, bInside != FALSE);
}

void CMainWnd::OnLButtonUp(UINT /*nFlags*/, POINT /*point*/) {
    if (m_nPressed < 0)
        return;
    const int nPressed = EndPress();
    if (m_bPressedInside)
        RunHotSpotCommand(nPressed);
    InvalidateAll();
}

// A press whose capture is taken away (another program grabs the pointer, a window pops up)
// ends without its command: the button never saw its release, and a repeat left running would
// run the tempo or program away.
void CMainWnd::OnCaptureChanged(CWnd* /*pWnd*/) {
    if (m_nPressed < 0)
        return;
    EndPress();
    InvalidateAll();
}

// Stops the repeat, releases the capture and leaves the panel idle; returns the hot-spot that
// was pressed. The press is over before the capture goes, so that the capture's loss is not
// taken for an interrupted press.
int CMainWnd::EndPress() {
    const int nPressed = m_nPressed;
    m_nPressed = -1;
    if (m_nRepeatTimer != 0)
        KillTimer(m_nRepeatTimer);
    if (GetCapture() == this)
        ReleaseCapture();
    if (Repeats(nPressed))
        RecordPress(nPressed);
    return nPressed;
}

void CMainWnd::OnTimer(UINT nIDEvent) {
    if (nIDEvent == kFollowedTempoTimerId)
        OnFollowedTempoTimer();
    else
        OnRepeatTimer();
}

void CMainWnd::OnRepeatTimer() {
    switch (m_nPressed) {
    case kProgramDown:
    case kProgramUp:
        m_sequencer.StepProgram(m_nPressed == kProgramUp ? 1 : -1);
        DrawProgram();
        break;
    case kTempoDown:
    case kTempoUp:
        if (!m_sequencer.FollowsTempo()) {
            m_sequencer.StepTempo(m_nPressed == kTempoUp ? 1 : -1);
            DrawTempo();
        }
        break;
    default:
        break;
    }
    ++m_nRepeatCount;
    if (m_nRepeatCount == kSecondRepeatStep || m_nRepeatCount == kThirdRepeatStep) {
        KillTimer(m_nRepeatTimer);
        m_nRepeatTimer = SetTimer(
            kRepeatTimerId, m_nRepeatCount == kSecondRepeatStep ? kSecondRepeatMs : kThirdRepeatMs,
            nullptr);
    }
}

void CMainWnd::SelectVelocityButton(int nButton) {
    m_nVelocityButton = nButton;
    m_wndNotes.m_nNewVelocity = CNoteWindow::kVelocityStep * (nButton + 1);
    InvalidateAll();
}

void CMainWnd::RunHotSpotCommand(int i) {
    switch (i) {
    case kNewSong:
        OnNewSong();
        break;
    case kOpenSong:
        OnOpenSong();
        break;
    case kSaveSong:
        OnSaveSong();
        break;
    case kMidiSettings:
        OnMidiSettings();
        break;
    case kHelp:
        OnHelpContents();
        break;
    case kProgramDown:
    case kProgramUp:
        OnSendProgram();
        break;
    case kTempoDown:
    case kTempoUp:
        OnApplyTempo();
        break;
    case kShortenLoop:
        OnShortenLoop();
        break;
    case kLengthenLoop:
        OnLengthenLoop();
        break;
    case kPreviousLoop:
        OnStepLoop(-1);
        break;
    case kNextLoop:
        OnStepLoop(+1);
        break;
    case kPlay:
        OnPlayLoop();
        break;
    case kStop:
        OnStopLoop();
        break;
    default:
        break;
    }
}

void CMainWnd::OnHelpContents() {
    CWnd* pMain = AfxGetMainWnd();
    WinHelp(pMain ? pMain->GetSafeHwnd() : nullptr, kHelpFile, HELP_CONTENTS, 0);
}

void CMainWnd::OnSendProgram() {
    m_sequencer.SendProgram();
}

void CMainWnd::OnApplyTempo() {
    if (!m_sequencer.FollowsTempo())
        m_sequencer.ApplyTempo();
}

void CMainWnd::OnPlayLoop() {
    m_sequencer.PlayCurrentLoop();
}

void CMainWnd::OnStopLoop() {
    m_sequencer.StopPlaying();
}
