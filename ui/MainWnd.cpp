#include "ui/MainWnd.h"

#include "core/Loop.h"
#include "midi/MidiIn.h"
#include "midi/MidiOut.h"
#include "platform/KeyState.h"
#include "platform/MMSystem.h"
#include "platform/MessageBox.h"
#include "platform/PostQueue.h"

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

// GetKeyState read as an unsigned 16-bit value: above this the key is down.
constexpr unsigned kKeyDownThreshold = 4095;
} // namespace

CMainWnd::CMainWnd() : m_apLoops(new CLoop*[kMaxLoops]()) {
    g_pMainWnd = this;
    g_pLoopHost = this;
}

CMainWnd::~CMainWnd() {
    CLoop::StopPlaying();
    delete m_pMidiOut;
    delete m_pMidiIn;
    for (int i = 0; i < m_nLoops; ++i)
        delete m_apLoops[i];
    delete m_pClipLoop;
    if (g_pLoopHost == this)
        g_pLoopHost = nullptr;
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

void CMainWnd::PostLoopPosition(CNoteWindow*, int nPos) {
    PostMessage(m_hNoteWnd, WM_LOOP_POSITION, static_cast<WPARAM>(nPos), 0);
}

void CMainWnd::UpdateScrollBars(CLoop&) {}

void CMainWnd::SetHScrollRange(CScrollBar*, int, int) {}

void CMainWnd::InvalidateNotes(CNoteWindow*) {}

CLoop* CMainWnd::NewLoop() {
    return new CLoop(nullptr, nullptr, nullptr);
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
