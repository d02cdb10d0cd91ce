/*
 * Keeps two straight lines from time to beats, the engine's and the session's bar grid, which
 * share one tempo but have an origin each. A tempo change moves both origins so that no beat
 * jumps, and a start puts the engine's beat 0 on the grid. The others' start only notes its time,
 * which StartWithSession later starts from.
 */
#include "support/system/ManualLinkSession.h"

#include <cmath>

double CManualLinkSession::SessionBeatAt(double dMicros) const {
    return (dMicros - m_dSessionOrigin) * m_dTempo / kMicrosPerMinute;
}

void CManualLinkSession::Retempo(double dTempo, double dAtMicros) {
    // Both beats are read before the tempo changes, then each origin is solved to give them back:
    // from 120 to 60 at 1,000,000 with origin 0, beat 2 stays and the origin becomes -1,000,000.
    const double dBeat = Beat(dAtMicros);
    const double dSessionBeat = SessionBeatAt(dAtMicros);
    m_dTempo = dTempo;
    m_dOrigin = dAtMicros - dBeat * kMicrosPerMinute / dTempo;
    m_dSessionOrigin = dAtMicros - dSessionBeat * kMicrosPerMinute / dTempo;
}

void CManualLinkSession::BeatZeroAt(double dMicros) {
    if (m_nPeers == 0) {
        // Alone, the session is the engine's: its bars start here too.
        m_dOrigin = m_dSessionOrigin = dMicros;
        return;
    }
    // Rounded up, so a time right on a bar line starts there.
    const double dBars = std::ceil(SessionBeatAt(dMicros) / kQuantum);
    m_dOrigin = m_dSessionOrigin + dBars * kQuantum * kMicrosPerMinute / m_dTempo;
}

void CManualLinkSession::OthersSetTempo(double dTempo, double dAtMicros) {
    Retempo(dTempo, dAtMicros);
}

void CManualLinkSession::OthersStart(double dAtMicros) {
    m_bPlaying = true;
    m_dPlayingSince = dAtMicros;
}

void CManualLinkSession::OthersStop(double dAtMicros) {
    m_bPlaying = false;
    m_dPlayingSince = dAtMicros;
}

std::int64_t CManualLinkSession::MicrosAt(double dBeat) const {
    return std::llround(Micros(dBeat));
}

std::int64_t CManualLinkSession::PlayingSince() const {
    return std::llround(m_dPlayingSince);
}

void CManualLinkSession::SetTempo(double dTempo, std::int64_t nAtMicros) {
    Retempo(dTempo, static_cast<double>(nAtMicros));
}

void CManualLinkSession::Start(std::int64_t nAtMicros) {
    m_bPlaying = true;
    m_dPlayingSince = static_cast<double>(nAtMicros);
    BeatZeroAt(m_dPlayingSince);
}

void CManualLinkSession::StartWithSession() {
    BeatZeroAt(m_dPlayingSince);
}

void CManualLinkSession::Stop(std::int64_t nAtMicros) {
    m_bPlaying = false;
    m_dPlayingSince = static_cast<double>(nAtMicros);
}
