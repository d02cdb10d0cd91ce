#include "core/LoopPlayer.h"

#include "core/PlaybackLock.h"
#include "midi/MidiOut.h"
#include "platform/system/MMSystem.h"

#include <algorithm>

std::mutex g_playbackLock;

namespace {

constexpr int kMsPerMinute = 60000;
constexpr DWORD kUsPerMinute = 60000000;

// The player whose timer runs, null when nothing plays. Guarded by g_playbackLock.
CLoopPlayer* g_pPlayingPlayer = nullptr;

// The step's timer at the tempo exactly, 60,000,000 / (tempo x 8) microseconds a step, not the
// whole milliseconds of StepPeriod, which would play 480 as 500. Set by a tick (a hand-over), the
// timer carries on the old loop's grid: the cued loop's first step falls on the deadline the old
// loop's next step would have had, so hand-overs never lose the tick's lateness.
UINT StartStepTimer(CLoopPlayer* pPlayer, int nTempo) {
    return timeSetEventExact(kUsPerMinute, static_cast<DWORD>(nTempo * kStepsPerBeat),
                             CLoopPlayer::StepTimerProc, reinterpret_cast<DWORD_PTR>(pPlayer),
                             TIME_PERIODIC | TIME_ON_CALLER_GRID);
}

} // namespace

CLoopPlayer::CLoopPlayer(ILoopPositionSink* pSink) : m_pSink(pSink) {}

CLoopPlayer::~CLoopPlayer() {
    Stop();
}

int CLoopPlayer::ClampTempo(int nTempo) {
    return std::clamp(nTempo, kMinTempo, kMaxTempo);
}

UINT CLoopPlayer::StepPeriod(int nTempo) {
    return static_cast<UINT>(kMsPerMinute / (ClampTempo(nTempo) * kStepsPerBeat));
}

const CLoop* CLoopPlayer::PlayingLoop() const {
    std::lock_guard lock(g_playbackLock);
    return m_pLoop;
}

const CLoop* CLoopPlayer::CuedLoop() const {
    std::lock_guard lock(g_playbackLock);
    return m_pNext;
}

int CLoopPlayer::Tempo() const {
    std::lock_guard lock(g_playbackLock);
    return m_nTempo;
}

int CLoopPlayer::Position() const {
    std::lock_guard lock(g_playbackLock);
    return m_nPos;
}

UINT CLoopPlayer::TimerId() const {
    std::lock_guard lock(g_playbackLock);
    return m_pLoop ? m_nTimerId : 0;
}

void CLoopPlayer::Play(CLoop& loop, CMidiOut* pOut, int nTempo) {
    std::lock_guard lock(g_playbackLock);
    PlayLocked(loop, pOut, nTempo);
}

void CLoopPlayer::Cue(CLoop& loop, CMidiOut* pOut, int nTempo) {
    std::lock_guard lock(g_playbackLock);
    if (m_pLoop)
        m_pNext = &loop;
    else
        PlayLocked(loop, pOut, nTempo);
}

void CLoopPlayer::SetTempo(const CLoop& loop, int nTempo) {
    std::lock_guard lock(g_playbackLock);
    if (m_pLoop != &loop)
        return;
    timeKillEvent(m_nTimerId);
    m_nTempo = ClampTempo(nTempo);
    m_nTimerId = StartStepTimer(this, m_nTempo);
}

void CLoopPlayer::Stop() {
    std::lock_guard lock(g_playbackLock);
    StopLocked();
}

void CLoopPlayer::Stop(const CLoop& loop) {
    std::lock_guard lock(g_playbackLock);
    if (m_pLoop == &loop)
        StopLocked();
}

void CLoopPlayer::Release(const CLoop& loop) {
    std::lock_guard lock(g_playbackLock);
    if (m_pLoop == &loop)
        StopLocked();
    if (m_pNext == &loop)
        m_pNext = nullptr;
}

void CLoopPlayer::PlayLocked(CLoop& loop, CMidiOut* pOut, int nTempo) {
    if (g_pPlayingPlayer)
        g_pPlayingPlayer->StopLocked();
    g_pPlayingPlayer = this;
    m_pLoop = &loop;
    m_anCountdown.fill(0);
    m_pOut = pOut;
    m_nTempo = ClampTempo(nTempo);
    m_nPos = 0;
    m_pNext = nullptr;
    m_nTimerId = StartStepTimer(this, m_nTempo);
}

void CLoopPlayer::StopLocked() {
    if (!m_pLoop)
        return;
    g_pPlayingPlayer = nullptr;
    timeKillEvent(m_nTimerId);
    SwitchOffSoundingNotes();
    m_pLoop = nullptr;
    m_pOut = nullptr;
    m_pNext = nullptr;
}

void CLoopPlayer::SwitchOffSoundingNotes() {
    for (int n = 0; n < kNotes; ++n) {
        if (m_anCountdown[n] != 0)
            m_pOut->NoteOff(m_anChannel[n], n);
    }
}

void CLoopPlayer::StepTimerProc(UINT uTimerID, UINT, DWORD_PTR dwUser, DWORD_PTR, DWORD_PTR) {
    std::lock_guard lock(g_playbackLock);
    // The player is only known to be alive while it is the one playing: a tick that waited for
    // the lock while Stop held it may find it stopped, or already deleted. And a tick of an old
    // timer must not step a loop that has been restarted since on a new one.
    auto* pPlayer = reinterpret_cast<CLoopPlayer*>(dwUser);
    if (g_pPlayingPlayer != pPlayer || pPlayer->m_nTimerId != uTimerID)
        return;
    pPlayer->Step();
}

void CLoopPlayer::Step() {
    for (int n = 0; n < kNotes; ++n) {
        if (m_anCountdown[n] != 0 && --m_anCountdown[n] == 0)
            m_pOut->NoteOff(m_anChannel[n], n);
    }

    const int nChannel = OutChannel();
    const CLoop& loop = *m_pLoop;

    if (m_nPos < loop.StepCount()) {
        for (int n = 0; n < kNotes; ++n) {
            const CELL cell = CLoop::LoadCell(loop.RowCells(n)[m_nPos]);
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
    const int nReached = ++m_nPos;
    if (nReached >= loop.StepCount()) {
        if (m_pNext) {
            // Stops the loop that played, from inside its own tick, and starts the cued one on a
            // new timer on this one's grid, with the same port and tempo.
            PlayLocked(*m_pNext, m_pOut, m_nTempo);
        } else {
            m_nPos = 0;
        }
    }

    // The next step of the loop this tick played: where it stopped when another loop took over.
    if (m_pSink)
        m_pSink->PostLoopPosition(m_pLoop == &loop ? m_nPos : nReached);
}
