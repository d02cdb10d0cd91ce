#include "core/Loop.h"

#include "core/LoopHost.h"
#include "core/PlaybackLock.h"
#include "midi/MidiOut.h"
#include "platform/system/MMSystem.h"

#include <algorithm>

std::mutex g_playbackLock;

namespace {

constexpr int kMsPerMinute = 60000;
constexpr DWORD kUsPerMinute = 60000000;

// The loop whose timer runs, null when nothing plays. Guarded by g_playbackLock.
CLoop* g_pPlayingLoop = nullptr;

// The loop's timer at the tempo exactly, 60,000,000 / (tempo x 8) microseconds a step, not the
// whole milliseconds of StepPeriod, which would play 480 as 500. Set by a tick (a hand-over), the
// timer carries on the old loop's grid: the cued loop's first step falls on the deadline the old
// loop's next step would have had, so hand-overs never lose the tick's lateness.
UINT StartStepTimer(CLoop* pLoop, int nTempo) {
    return timeSetEventExact(kUsPerMinute, static_cast<DWORD>(nTempo * kStepsPerBeat),
                             CLoop::StepTimerProc, reinterpret_cast<DWORD_PTR>(pLoop),
                             TIME_PERIODIC | TIME_ON_CALLER_GRID);
}

} // namespace

void ClearCueOf(const CLoop* pLoop) {
    std::lock_guard lock(g_playbackLock);
    if (g_pPlayingLoop && g_pPlayingLoop->m_pNext == pLoop)
        g_pPlayingLoop->m_pNext = nullptr;
}

int CLoop::ClampTempo(int nTempo) {
    return std::clamp(nTempo, kMinTempo, kMaxTempo);
}

UINT CLoop::StepPeriod(int nTempo) {
    return static_cast<UINT>(kMsPerMinute / (ClampTempo(nTempo) * kStepsPerBeat));
}

CLoop* CLoop::PlayingLoop() {
    std::lock_guard lock(g_playbackLock);
    return g_pPlayingLoop;
}

void CLoop::StopPlaying() {
    std::lock_guard lock(g_playbackLock);
    if (g_pPlayingLoop)
        g_pPlayingLoop->StopLocked();
}

void CLoop::Play(CMidiOut* pOut, int nTempo) {
    std::lock_guard lock(g_playbackLock);
    PlayLocked(pOut, nTempo);
}

void CLoop::Cue(CMidiOut* pOut, int nTempo) {
    std::lock_guard lock(g_playbackLock);
    if (g_pPlayingLoop)
        g_pPlayingLoop->m_pNext = this;
    else
        PlayLocked(pOut, nTempo);
}

void CLoop::SetTempo(int nTempo) {
    std::lock_guard lock(g_playbackLock);
    if (!m_pOut)
        return;
    timeKillEvent(m_nTimerId);
    m_nTempo = ClampTempo(nTempo);
    m_nTimerId = StartStepTimer(this, m_nTempo);
}

void CLoop::Stop() {
    std::lock_guard lock(g_playbackLock);
    StopLocked();
}

void CLoop::PlayLocked(CMidiOut* pOut, int nTempo) {
    if (g_pPlayingLoop)
        g_pPlayingLoop->StopLocked();
    g_pPlayingLoop = this;
    m_anCountdown.fill(0);
    m_pOut = pOut;
    m_nTempo = ClampTempo(nTempo);
    m_nPos = 0;
    m_pNext = nullptr;
    m_nTimerId = StartStepTimer(this, m_nTempo);
}

void CLoop::StopLocked() {
    if (!m_pOut)
        return;
    g_pPlayingLoop = nullptr;
    timeKillEvent(m_nTimerId);
    for (int n = 0; n < kNotes; ++n) {
        if (m_anCountdown[n] != 0)
            m_pOut->NoteOff(m_anChannel[n], n);
    }
    m_pOut = nullptr;
}

void CLoop::StepTimerProc(UINT uTimerID, UINT, DWORD_PTR dwUser, DWORD_PTR, DWORD_PTR) {
    std::lock_guard lock(g_playbackLock);
    // The loop is only known to be alive while it is the playing loop: a tick that waited for the
    // lock while Stop held it may find its loop stopped, or already deleted. And a tick of an old
    // timer must not step a loop that has been restarted since on a new one.
    auto* pLoop = reinterpret_cast<CLoop*>(dwUser);
    if (g_pPlayingLoop != pLoop || pLoop->m_nTimerId != uTimerID)
        return;
    pLoop->Step();
}

void CLoop::Step() {
    for (int n = 0; n < kNotes; ++n) {
        if (m_anCountdown[n] != 0 && --m_anCountdown[n] == 0)
            m_pOut->NoteOff(m_anChannel[n], n);
    }

    const int nChannel = m_pHost->OutChannel();

    if (m_nPos < StepCount()) {
        for (int n = 0; n < kNotes; ++n) {
            const CELL cell = LoadCell(m_ppRows[n][m_nPos]);
            const int nLength = CellLength(cell);
            const int nVelocity = CellVelocity(cell);
            if (nLength != 0) {
                // A note still counting on another channel would never hear of its note-off.
                if (m_anCountdown[n] != 0 && m_anChannel[n] != nChannel)
                    m_pOut->NoteOff(m_anChannel[n], n);
                m_pOut->NoteOn(nChannel, n, nVelocity);
                m_anCountdown[n] = nLength;
                m_anChannel[n] = nChannel;
            } else if (nVelocity == kNoteOffVelocity) {
                m_pOut->NoteOff(nChannel, n);
            } else if (nVelocity != 0) {
                m_pOut->NoteOn(nChannel, n, nVelocity);
            }
        }
    }

    // At or past the end: a paste may have shortened the loop under playback.
    if (++m_nPos >= StepCount()) {
        if (m_pNext) {
            CLoop* pNext = m_pNext;
            // Stops this loop, from inside its own tick, and starts the cued one on a new timer;
            // m_nPos stays at the end, unless the cue named this loop and it started again.
            pNext->PlayLocked(m_pOut, m_nTempo);
            m_pNext = nullptr;
        } else {
            m_nPos = 0;
        }
    }

    m_pHost->PostLoopPosition(m_nPos);
}
