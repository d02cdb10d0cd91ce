// The engine with JACK's transport: following it (playing while it rolls, at its beats and its
// timebase master's tempo) and, as its timebase master, telling where the music stands.
//
// Threads: the engine's (its clock's real-time thread).
#include "core/LoopPlayer.h"

#include <algorithm>
#include <cmath>

namespace {

// A grid laid on a tempo with a fraction: its ticks a minute in thousandths, its units a minute
// as many times over. Frames only (a transport is an audio clock's), so that a tick's time stays
// far inside 64 bits.
constexpr std::int64_t kTempoScale = 1000;
// Beyond this the engine and the transport disagree (a locate, a new tempo): half a tick.
constexpr double kTickTolerance = 0.5;
// A step further than this from where the transport's beats say (a locate): the loop is put there.
constexpr double kLocateTolerance = 3;
constexpr double kTempoTolerance = 1e-6; // beats a minute

} // namespace

void CLoopPlayer::FollowTransport(const CClockSlice& slice) {
    if (!FollowsTransport()) {
        m_dTransportTempo = 0;
        return;
    }
    const TransportState state = m_pTransport->State();
    m_dTransportTempo = state.bRolling ? TransportTempo(state) : 0;
    if (state.bRolling && !m_bTransportRolled) {
        const CLoop* pLoop = m_pTransportLoop;
        if (!pLoop && m_pTable && m_pTable->nCurrent < m_pTable->nLoops)
            pLoop = m_pTable->apLoops[m_pTable->nCurrent];
        m_pTransportLoop = nullptr;
        if (pLoop)
            JoinTransport(*pLoop, state, slice);
    } else if (!state.bRolling && m_bTransportRolled) {
        StopNow(TransportRequest::None);
    } else if (state.bRolling && IsRunning()) {
        // On with the transport: its beats and tempo, the engine's grid laid anew where they part.
        const double dTick = TransportBeats(state, slice) * kClocksPerBeat + kTicksPerStep;
        const double dOff = std::abs(TickAt(slice.Start()) - dTick);
        const double dGridTempo = static_cast<double>(m_grid.nTicksPerMinute) *
                                  static_cast<double>(slice.UnitsPerSecond() * kSecondsPerMinute) /
                                  (static_cast<double>(m_grid.nUnitsPerMinute) * kClocksPerBeat);
        if (dOff > kTickTolerance || std::abs(dGridTempo - TransportTempo(state)) > kTempoTolerance)
            LayTransportGrid(state, slice, dOff > kLocateTolerance);
    }
    m_bTransportRolled = state.bRolling;
}

bool CLoopPlayer::LeadsTransport() const {
    return m_transportMode == TransportMode::Lead && m_pTransport &&
           m_pTransport->Lead() == TransportLead::Leading;
}

void CLoopPlayer::PlayWithTransport(const CLoop& loop, const CClockSlice& slice) {
    const TransportState state = m_pTransport->State();
    if (state.bRolling) {
        JoinTransport(loop, state, slice);
        return;
    }
    // The transport starts where it stands, and the loop with it.
    StopNow(TransportRequest::None);
    m_pTransportLoop = &loop;
    m_pTransport->RequestStart(false);
}

void CLoopPlayer::JoinTransport(const CLoop& loop, const TransportState& state,
                                const CClockSlice& slice) {
    StopNow(TransportRequest::None);
    m_pLoop = &loop;
    m_pNext = nullptr;
    m_bTransportRolled = true;
    LayTransportGrid(state, slice, true);
}

void CLoopPlayer::LayTransportGrid(const TransportState& state, const CClockSlice& slice,
                                   bool bPlace) {
    const double dTempo = TransportTempo(state);
    m_nTempo = ClampTempo(static_cast<int>(std::lround(dTempo)));
    const double dUnitsPerTick =
        static_cast<double>(slice.UnitsPerSecond()) * kSecondsPerMinute / (dTempo * kClocksPerBeat);
    // The transport's beat 0 is step 0's tick, as a run of the engine's own starts.
    const double dTick = TransportBeats(state, slice) * kClocksPerBeat + kTicksPerStep;
    const auto nNext = static_cast<std::int64_t>(std::ceil(dTick));
    const ClockTime nNextAt =
        slice.Start() + std::llround((static_cast<double>(nNext) - dTick) * dUnitsPerTick);
    // A tick the grid already played is not played again.
    LayGrid(slice, nNextAt, nNext, bPlace ? nNext : std::max(nNext, m_grid.nTick));
    m_grid.nUnitsPerMinute = slice.UnitsPerSecond() * kSecondsPerMinute * kTempoScale;
    m_grid.nTicksPerMinute = std::llround(dTempo * kClocksPerBeat * kTempoScale);
    if (bPlace) {
        const std::int64_t nStepTick = (nNext + kTicksPerStep - 1) / kTicksPerStep * kTicksPerStep;
        const std::int64_t nStep = nStepTick / kTicksPerStep - 1;
        if (m_pLoop) {
            const CLoop::CEngineRead loop(*m_pLoop);
            m_nPos = static_cast<int>(nStep % std::max(1, loop.StepCount()));
        }
        PlaceLayers(nStep);
    }
}

double CLoopPlayer::TransportTempo(const TransportState& state) const {
    if (state.bHasBeats && state.dBeatsPerMinute > 0)
        return std::clamp(state.dBeatsPerMinute, static_cast<double>(kMinTempo),
                          static_cast<double>(kMaxTempo));
    return ClampTempo(m_rules.nTempo);
}

double CLoopPlayer::TransportBeats(const TransportState& state, const CClockSlice& slice) const {
    if (state.bHasBeats)
        return std::max(0.0, state.dBeats);
    return static_cast<double>(state.nFrame) * TransportTempo(state) /
           (static_cast<double>(slice.UnitsPerSecond()) * kSecondsPerMinute);
}

double CLoopPlayer::TickAt(ClockTime nAt) const {
    return static_cast<double>(m_grid.nBase) + static_cast<double>(nAt - m_grid.nOrigin) *
                                                   static_cast<double>(m_grid.nTicksPerMinute) /
                                                   static_cast<double>(m_grid.nUnitsPerMinute);
}

MusicalPosition CLoopPlayer::MusicAt(ClockTime nAt) {
    MusicalPosition position;
    position.dBeatsPerMinute = m_nTempo;
    if (!IsRunning() || m_grid.nUnitsPerMinute == 0) {
        m_dBeatsTold = 0;
        return position;
    }
    // Never back: a new tempo lays its first step a period from the change, which may be a little
    // before where the old one had got to.
    const double dBeats = (TickAt(nAt) - kTicksPerStep) / kClocksPerBeat;
    m_dBeatsTold = std::max({0.0, dBeats, m_dBeatsTold});
    position.dBeats = m_dBeatsTold;
    return position;
}
