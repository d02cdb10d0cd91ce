// The engine in an Ableton Link session: the session's timeline read in the slice (its real-time
// capture, platform/system/LinkSession.h) and the loop's steps laid on its beats, each at the
// frame whose sound is heard at its beat's time; the tempo taken from the session and given to
// it; a start on the session's next bar, a stop where the session stops.
//
// Threads: the engine's (its clock's real-time thread), but for SetLink and SetLinkTempo.
#include "core/LoopPlayer.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMicrosPerSecond = 1e6;
// Beyond this the grid and the session's beats part (drift between the clocks, a new tempo):
// a quarter of a frame; a tempo this much off, in beats a minute, lays it anew too.
constexpr double kFramesTolerance = 0.25;
constexpr double kTempoTolerance = 1e-4;
// Further off than this (ticks), the session's beats were put elsewhere: the loop is put there.
constexpr double kPlaceTolerance = 3;

} // namespace

// User-interface thread.

void CLoopPlayer::SetLink(ILinkSession* pSession) {
    Command command;
    command.op = Op::SetLink;
    command.pLink = pSession;
    Send(command);
}

void CLoopPlayer::SetLinkTempo(int nTempo) {
    Command command;
    command.op = Op::SetLinkTempo;
    command.nTempo = nTempo;
    Send(command);
}

// The engine's thread.

bool CLoopPlayer::UsesLink(const CClockSlice& slice) const {
    return WantsLink() && slice.HasHostTime();
}

bool CLoopPlayer::WantsLink() const {
    return m_pLink && !m_bFollowClock && m_transportMode == TransportMode::Off &&
           m_pLink->IsEnabled();
}

void CLoopPlayer::BeginLinkSlice(const CClockSlice& slice) {
    m_bLinkSlice = UsesLink(slice);
    if (m_bLinkSlice) {
        m_pLink->Capture();
    } else if (!WantsLink()) {
        // Off the session from here on: what plays goes on on the grid as it was laid.
        m_bOnLink = false;
        m_nStopAt = kNever;
    }
    // A slice that does not know when it is heard (JACK gave no times for a cycle the server
    // skipped, say) plays on the grid as it was laid, and the next one takes up the session.
}

void CLoopPlayer::EndLinkSlice() {
    if (m_bLinkSlice)
        m_pLink->Commit();
    m_nLinkTempoSeen.store(m_bLinkSlice ? std::llround(m_pLink->Tempo() * kLinkTempoScale) : 0,
                           std::memory_order_release);
    // The session's timeline is the cycle's only between its capture and its commit: commands
    // run on another thread once the clock has let go (CatchUpHere) must not touch it.
    m_bLinkSlice = false;
}

void CLoopPlayer::KeepToLink(const CClockSlice& slice) {
    const bool bPlaying = m_pLink->IsPlaying();
    const CLoop* pCurrent = CurrentOfTable();
    if (bPlaying && !m_bLinkPlaying && !IsRunning() && pCurrent) {
        // Another program started the session: the current loop from step 0 where it starts.
        m_pLink->StartWithSession();
        JoinLink(*pCurrent, slice);
    } else if (!bPlaying && m_bLinkPlaying && m_bOnLink) {
        // Another program stopped it: the steps before its stop still play.
        const auto dStop = slice.UnitsAtHostMicros(static_cast<double>(m_pLink->PlayingSince()));
        const auto nStop = static_cast<ClockTime>(std::ceil(dStop));
        if (nStop <= slice.Start())
            StopNow(TransportRequest::None);
        else
            m_nStopAt = nStop;
    }
    m_bLinkPlaying = bPlaying;
    if (!IsRunning() || !m_bOnLink)
        return;
    // On the session's beats: the grid laid anew where it parts from them.
    const double dBeats = m_pLink->BeatAt(std::llround(slice.HostMicrosAt(slice.Start())));
    const double dTick = dBeats * kClocksPerBeat + kTicksPerStep;
    const double dFramesPerTick = kSecondsPerMinute * kMicrosPerSecond /
                                  (m_pLink->Tempo() * slice.MicrosPerUnit() * kClocksPerBeat);
    const double dOffTicks = std::abs(TickAt(slice.Start()) - dTick);
    const double dTempo = m_pLink->Tempo() * slice.MicrosPerUnit() *
                          static_cast<double>(slice.UnitsPerSecond()) / kMicrosPerSecond;
    if (dOffTicks * dFramesPerTick > kFramesTolerance ||
        std::abs(GridTempo(slice) - dTempo) > kTempoTolerance)
        LayGridOnLink(slice,
                      dOffTicks > kPlaceTolerance ? GridPlacement::Place : GridPlacement::Keep);
}

std::int64_t CLoopPlayer::CurrentHostMicros() const {
    return m_pSlice && m_pSlice->HasHostTime()
               ? std::llround(m_pSlice->HostMicrosAt(m_pSlice->Time()))
               : 0;
}

void CLoopPlayer::StartOnLink(const CClockSlice& slice) {
    // Beat 0 now, alone; with others, on the session's next bar, the beats before it a count-in.
    m_pLink->Start(std::llround(slice.HostMicrosAt(slice.Time())));
    m_bLinkPlaying = true;
    m_nStopAt = kNever;
    m_bOnLink = true;
    LayGridOnLink(slice, GridPlacement::Start);
}

void CLoopPlayer::JoinLink(const CLoop& loop, const CClockSlice& slice) {
    StopNow(TransportRequest::None);
    m_pLoop = &loop;
    m_pNext = nullptr;
    m_nPos = 0;
    m_nStopAt = kNever;
    m_bOnLink = true;
    LayGridOnLink(slice, GridPlacement::Start);
}

void CLoopPlayer::LayGridOnLink(const CClockSlice& slice, GridPlacement placement) {
    // The session's beats at the time the slice's first frame is heard, at its tempo in beats a
    // minute of the clock's frames (its microseconds a frame as the clock measures them).
    const double dBeats = m_pLink->BeatAt(std::llround(slice.HostMicrosAt(slice.Start())));
    const double dTempo = m_pLink->Tempo() * slice.MicrosPerUnit() *
                          static_cast<double>(slice.UnitsPerSecond()) / kMicrosPerSecond;
    m_nTempo = ClampTempo(static_cast<int>(std::lround(m_pLink->Tempo())));
    LayGridOnBeats(dBeats, dTempo, slice, placement);
}
