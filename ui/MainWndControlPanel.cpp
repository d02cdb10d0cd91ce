// The control panel: 25 hot-spots of the skin that act as buttons. A press shows the hot-spot
// pressed (from the pressed skin) while the pointer is inside it, and its command runs when the
// button is released inside; the velocity buttons act at the press and stay shown selected. The
// program and tempo buttons repeat while held, faster twice. While the tempo is another's (MIDI
// clock or JACK's transport followed) the tempo buttons still look pressed but change nothing: the
// tempo as set is kept for when the following ends. A key held for a hot-spot presses it the
// same way (MainWndKeyboard.cpp).
#include "ui/MainWnd.h"

#include "ui/HelpViewer.h"

namespace {

// The auto-repeat schedule: a step at the press, then every 200 ms, from the 5th step every
// 100 ms, from the 20th every 50 ms.
constexpr int kFirstRepeatMs = 200;
constexpr int kSecondRepeatMs = 100;
constexpr int kThirdRepeatMs = 50;
constexpr int kSecondRepeatStep = 5;
constexpr int kThirdRepeatStep = 20;

bool IsVelocityButton(int i) {
    return i >= kFirstVelocityHotSpot && i <= kLastVelocityHotSpot;
}

bool Repeats(int i) {
    return i >= kProgramDown && i <= kTempoUp;
}

} // namespace

void CMainWnd::ConnectTimers() {
    QObject::connect(&m_repeatTimer, &QTimer::timeout, this, [this] { OnRepeatTimer(); });
    QObject::connect(&m_followedTempoTimer, &QTimer::timeout, this,
                     [this] { OnFollowedTempoTimer(); });
    QObject::connect(&m_autosaveTimer, &QTimer::timeout, this, [this] { OnAutosaveTimer(); });
    m_autosaveRetryTimer.setSingleShot(true);
    QObject::connect(&m_autosaveRetryTimer, &QTimer::timeout, this, [this] { OnAutosaveTimer(); });
    QObject::connect(&m_autosaveNewsTimer, &QTimer::timeout, this,
                     [this] { OnAutosaveNewsTimer(); });
    m_onItsWayTimer.setSingleShot(true);
    QObject::connect(&m_onItsWayTimer, &QTimer::timeout, this, [this] {
        SetOnItsWayShown(m_sequencer.IsOutputOpening() || m_sequencer.IsInputOpening());
    });
}

int CMainWnd::HotSpotAt(QPoint point) const {
    for (int i = 0; i < kHotSpotCount; ++i) {
        if (m_rcHot[i].contains(point))
            return i;
    }
    return -1;
}

void CMainWnd::ShowPressed(int i, bool bInside) {
    m_bPressedInside = bInside;
    update(m_rcHot[i]);
    TellAccessibleState(i);
}

void CMainWnd::OnLButtonDown(QPoint point) {
    const int i = HotSpotAt(point);
    if (i >= 0 && m_nPressed < 0)
        BeginPress(i);
}

void CMainWnd::BeginPress(int i) {
    if (IsVelocityButton(i)) {
        SelectVelocityButton(i - kFirstVelocityHotSpot);
        return;
    }
    m_nPressed = i;
    m_bDisplayOverPress = false;
    ShowPressed(i, true);
    if (Repeats(i)) {
        RememberPressedValue(i);
        m_nRepeatCount = 0;
        m_repeatTimer.start(kFirstRepeatMs);
        OnRepeatTimer();
    }
}

void CMainWnd::OnMouseMove(QPoint point) {
    if (m_nPressed < 0 || m_nKeyPressed >= 0)
        return;
    const bool bInside = m_rcHot[m_nPressed].contains(point);
    if (bInside != m_bPressedInside)
        ShowPressed(m_nPressed, bInside);
}

void CMainWnd::OnLButtonUp(QPoint /*point*/, Qt::KeyboardModifiers modifiers) {
    if (m_nPressed < 0 || m_nKeyPressed >= 0)
        return;
    const bool bInside = m_bPressedInside;
    const int nPressed = EndPress();
    // The panel is at rest before the command runs, so that a question it asks finds no button
    // drawn pressed.
    if (bInside)
        RunHotSpotCommand(nPressed, modifiers);
    InvalidateAll();
}

// A press that loses the pointer (another program grabs it, the window is no longer the active
// one) ends without its command: the button never saw its release, and a repeat left running
// would run the tempo or program away.
void CMainWnd::OnCaptureChanged() {
    if (m_nPressed < 0)
        return;
    EndPress();
    InvalidateAll();
}

// Stops the repeat and leaves the panel idle; returns the hot-spot that was pressed.
int CMainWnd::EndPress() {
    const int nPressed = m_nPressed;
    m_nPressed = -1;
    m_nKeyPressed = -1;
    m_bPressedInside = false;
    m_repeatTimer.stop();
    update(m_rcHot[nPressed]);
    TellAccessibleState(nPressed);
    if (Repeats(nPressed))
        RecordPress(nPressed);
    return nPressed;
}

void CMainWnd::OnRepeatTimer() {
    switch (m_nPressed) {
    case kProgramDown:
    case kProgramUp:
        m_sequencer.StepProgram(m_nPressed == kProgramUp ? 1 : -1);
        DrawProgram();
        m_bDisplayOverPress = true;
        break;
    case kTempoDown:
    case kTempoUp:
        if (!m_sequencer.FollowsTempo()) {
            m_sequencer.StepTempo(m_nPressed == kTempoUp ? 1 : -1);
            DrawTempo();
            m_bDisplayOverPress = true;
        }
        break;
    default:
        break;
    }
    TellAccessibleValues();
    ++m_nRepeatCount;
    if (m_nRepeatCount == kSecondRepeatStep)
        m_repeatTimer.start(kSecondRepeatMs);
    else if (m_nRepeatCount == kThirdRepeatStep)
        m_repeatTimer.start(kThirdRepeatMs);
}

void CMainWnd::SelectVelocityButton(int nButton) {
    m_nVelocityButton = nButton;
    m_wndNotes.m_nNewVelocity = CNoteWindow::kVelocityStep * (nButton + 1);
    InvalidateAll();
    for (int i = kFirstVelocityHotSpot; i <= kLastVelocityHotSpot; ++i)
        TellAccessibleState(i);
}

// A click's whole work at once: the press and the release inside, for a key or a screen reader.
void CMainWnd::ClickHotSpot(int i, Qt::KeyboardModifiers modifiers) {
    if (i < 0 || i >= kHotSpotCount || m_nPressed >= 0)
        return;
    BeginPress(i);
    if (m_nPressed != i)
        return;
    EndPress();
    RunHotSpotCommand(i, modifiers);
    InvalidateAll();
}

bool CMainWnd::IsHotSpotEnabled(int i) const {
    switch (i) {
    case kTempoDown:
    case kTempoUp:
        return !m_sequencer.FollowsTempo();
    case kShortenLoop:
        return m_sequencer.CurrentLoop().Bars() > 1;
    default:
        return true;
    }
}

// With Ctrl held, the previous and next loop buttons delete the current loop and insert an empty
// one.
void CMainWnd::RunHotSpotCommand(int i, Qt::KeyboardModifiers modifiers) {
    const bool bControl = modifiers.testFlag(Qt::ControlModifier);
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
        bControl ? OnDeleteLoop() : OnStepLoop(-1);
        break;
    case kNextLoop:
        bControl ? OnInsertLoop() : OnStepLoop(+1);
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
    ShowHelpContents();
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
    TellAccessibleValues();
}

void CMainWnd::OnStopLoop() {
    m_sequencer.StopPlaying();
    TellAccessibleValues();
}

// Whatever plays (a loop cued from the keys need not be the current one, and layers may play
// alone) stops.
void CMainWnd::OnPlayOrStop() {
    if (m_sequencer.AnythingPlays())
        m_sequencer.StopPlaying();
    else
        m_sequencer.PlayCurrentLoop();
    TellAccessibleValues();
}
