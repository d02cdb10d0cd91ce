// The loop bank's commands: stepping through the loops, inserting and deleting them, a bar more
// or less, a new song, and copy and paste through the clipboard loop.
#include "ui/MainWnd.h"

#include "core/Loop.h"
#include "platform/windowing/KeyState.h"
#include "platform/windowing/MessageBox.h"

namespace {
constexpr const char* kNewSongQuestion =
    "This will remove any existing data from memory.\n\nAre you sure you want to continue?";
// GetKeyState read as an unsigned 16-bit value: above this the key is down.
constexpr unsigned kKeyDownThreshold = 4095;
} // namespace

std::unique_ptr<CLoop> CMainWnd::NewLoop() {
    return std::make_unique<CLoop>(&m_loopView);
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
    std::unique_ptr<CLoop> pLoop = NewLoop();
    for (int i = m_nLoops; i > m_nCurLoop; --i)
        m_apLoops[i] = std::move(m_apLoops[i - 1]);
    m_apLoops[m_nCurLoop] = std::move(pLoop);
    ++m_nLoops;
}

void CMainWnd::DeleteCurrentLoop() {
    // The destructor stops the loop and clears a cue that names it, under the playback lock.
    m_apLoops[m_nCurLoop].reset();
    for (int i = m_nCurLoop; i < m_nLoops - 1; ++i)
        m_apLoops[i] = std::move(m_apLoops[i + 1]);
    --m_nLoops;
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
    for (int i = 0; i < m_nLoops; ++i)
        m_apLoops[i].reset();
    m_nLoops = 0;
}

void CMainWnd::OnNewSong() {
    if (AfxMessageBox(kNewSongQuestion, MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    CurrentLoop()->Stop();
    // Made first, so that running out of memory leaves the old bank whole.
    std::unique_ptr<CLoop> pLoop = NewLoop();
    DeleteAllLoops();
    m_nCurLoop = 0;
    m_nLoops = 1;
    m_apLoops[0] = std::move(pLoop);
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
