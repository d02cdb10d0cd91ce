#include "ui/MainWnd.h"

#include "core/Loop.h"
#include "midi/MidiOut.h"
#include "platform/MMSystem.h"
#include "platform/MessageBox.h"
#include "platform/PostQueue.h"

CMainWnd* g_pMainWnd = nullptr;

namespace {
constexpr const char* kMidiOutFailure =
    "Vortiplex could not obtain the desired MIDI output device.\n\nThis is normally because some "
    "other program is using it. You should quit the other program and try again, or change MIDI "
    "device.";
} // namespace

CMainWnd::CMainWnd() {
    g_pMainWnd = this;
    g_pLoopHost = this;
}

CMainWnd::~CMainWnd() {
    CLoop::StopPlaying();
    delete m_pMidiOut;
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

void CMainWnd::PostLoopPosition(CNoteWindow*, int nPos) {
    PostMessage(m_hNoteWnd, WM_LOOP_POSITION, static_cast<WPARAM>(nPos), 0);
}

void CMainWnd::UpdateScrollBars(CLoop&) {}

void CMainWnd::SetHScrollRange(CScrollBar*, int, int) {}

void CMainWnd::InvalidateNotes(CNoteWindow*) {}
