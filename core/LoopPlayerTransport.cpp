// The engine with JACK's transport: following it (playing while it rolls, at its timebase master's
// tempo, each step where the transport's frame reaches it) and leading it (playback rolls the
// transport from its top, step 0 at its first frame, and as its timebase master the engine tells
// the bar and beat its steps play at).
//
// The transport's frame is what the engine keeps to, not the master's count of bars, beats and
// ticks: a master may add its ticks up in whole numbers cycle by cycle (they run slow), or count
// its bars from 0. The music is a line through the transport's frames, so many beats at one frame
// (the anchor) and the tempo from there; the line is laid anew where the transport starts or is
// put elsewhere (a locate), at the beats the master tells when they make sense and have moved as
// its frames and tempo say, else on the line as it ran; and where the tempo changes, through the
// beats the old tempo had reached.
//
// Threads: the engine's (its clock's real-time thread).
#include "core/LoopPlayer.h"

#include "midi/MidiOut.h"
#include "platform/system/MidiStatus.h"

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
// What a master's count of beats may be off by beyond its own tick, over one cycle: rounding.
constexpr double kBeatsRounding = 1e-9;

} // namespace

void CLoopPlayer::FollowTransport(const CClockSlice& slice) {
    const bool bLeads = LeadsTransport();
    if (!FollowsTransport() && !bLeads) {
        m_dTransportTempo = 0;
        m_bOnTransport = false;
        m_bLedBefore = false;
        return;
    }
    const TransportState state = m_pTransport->State();
    // Neither a stop nor a roll: what it does once it rolls says where it went.
    if (state.bStarting)
        return;
    const bool bStarted = state.bRolling && !m_bTransportRolled;
    const bool bMoved = state.bRolling && m_bTransportRolled && state.nFrame != m_nTransportNext;
    if (state.bRolling)
        KeepTransportLine(state, slice, bStarted || bMoved);
    if (bLeads)
        LeadTransport(state, slice, bStarted, bMoved);
    else
        KeepToTransport(state, slice, bStarted, bMoved);
    m_bLedBefore = bLeads;
    m_bTransportRolled = state.bRolling;
    m_nTransportNext = state.nFrame + (state.bRolling ? slice.End() - slice.Start() : 0);
    m_dLastMastersBeats = state.bRolling && state.bHasBeats ? state.dBeats : -1;
    m_nLastTransportFrame = state.nFrame;
    m_nTransportRate = slice.UnitsPerSecond();
}

void CLoopPlayer::KeepTransportLine(const TransportState& state, const CClockSlice& slice,
                                    bool bNewPosition) {
    const double dTempo = TransportTempo(state);
    if (bNewPosition) {
        // Where the transport starts or was put: the master's beats when they make sense and have
        // kept to its frames, else the line as it runs.
        const bool bBelieved = state.bHasBeats && m_bMastersBeatsAgree && !LeadsTransport();
        const double dBeats =
            bBelieved ? state.dBeats : LineBeats(state.nFrame, slice.UnitsPerSecond());
        m_nAnchorFrame = state.nFrame;
        m_dAnchorBeats = dBeats;
        m_dTransportTempo = dTempo;
        return;
    }
    if (state.bHasBeats && m_dLastMastersBeats >= 0 && m_dTransportTempo > 0) {
        // Over the last cycle the master's beats should have moved as many beats as its frames
        // make at its tempo, within one of its ticks.
        const auto dFrames = static_cast<double>(state.nFrame - m_nLastTransportFrame);
        const double dExpected = FramesToBeats(dFrames, m_dTransportTempo, slice.UnitsPerSecond());
        const double dTold = state.dBeats - m_dLastMastersBeats;
        m_bMastersBeatsAgree = std::abs(dTold - dExpected) <= state.dTickBeats + kBeatsRounding;
    }
    if (m_dTransportTempo <= 0 || std::abs(dTempo - m_dTransportTempo) > kTempoTolerance) {
        // A new tempo from here on, through the beats the old one has reached.
        m_dAnchorBeats = m_dTransportTempo > 0 ? LineBeats(state.nFrame, slice.UnitsPerSecond())
                                               : m_dAnchorBeats;
        m_nAnchorFrame = state.nFrame;
        m_dTransportTempo = dTempo;
    }
}

void CLoopPlayer::KeepToTransport(const TransportState& state, const CClockSlice& slice,
                                  bool bStarted, bool bMoved) {
    if (bStarted) {
        const CLoop* pLoop = m_pTransportLoop ? m_pTransportLoop : CurrentOfTable();
        m_pTransportLoop = nullptr;
        if (pLoop)
            JoinTransport(pLoop, state, slice);
    } else if (!state.bRolling && m_bTransportRolled) {
        StopNow(TransportRequest::None);
    } else if (state.bRolling && IsRunning()) {
        KeepGridOnLine(state, slice, bMoved);
    }
}

void CLoopPlayer::LeadTransport(const TransportState& state, const CClockSlice& slice,
                                bool bStarted, bool bMoved) {
    if (state.bRolling && m_bRollAsked && (bStarted || bMoved)) {
        // The start playback asked for: step 0 at the transport's first frame, the layers that
        // waited for it joining there.
        const CLoop* pLoop = m_pTransportLoop;
        m_pTransportLoop = nullptr;
        m_bRollAsked = false;
        JoinTransport(pLoop, state, slice);
        m_layers.StartWaiting();
        if (!IsRunning()) {
            // All it was to start was taken back before the roll.
            m_bOnTransport = false;
            m_pTransport->RequestStop();
            return;
        }
        if (m_bClockOut && m_pOut) {
            m_pOut->Send(kSongPositionZero);
            m_pOut->Send(MidiMessage::Status(MidiStatus::kStart));
        }
        return;
    }
    if (!IsRunning())
        return;
    if (!m_bLedBefore && !m_bOnTransport) {
        // The lead came while the loop played on the engine's own grid (another program led
        // until now): the transport is put where the loop's beats will be when it rolls (the next
        // cycle, at first) and rolls from there, as it would had the engine led from the start.
        m_nTransportAsks = 0;
        TakeTransportAlong(state, slice, slice.End());
        return;
    }
    if (!m_bOnTransport)
        return;
    if (!state.bRolling && m_bTransportRolled) {
        // Another program stopped it.
        StopNow(TransportRequest::None);
    } else if (state.bRolling && (bStarted || bMoved) && state.nFrame == m_nTransportAsked) {
        CheckTransportTaken(state, slice);
    } else if (state.bRolling && m_nTransportAsked < 0) {
        KeepGridOnLine(state, slice, bMoved);
    }
}

void CLoopPlayer::TakeTransportAlong(const TransportState& state, const CClockSlice& slice,
                                     ClockTime nRollAt) {
    const double dTempo = ClampTempo(m_nTempo);
    const double dBeats = std::max(0.0, (TickAt(nRollAt) - kTicksPerStep) / kClocksPerBeat);
    const auto nFrame = static_cast<std::int64_t>(std::llround(
        dBeats * kSecondsPerMinute * static_cast<double>(slice.UnitsPerSecond()) / dTempo));
    // The line as it would be from the transport's frame 0 at this tempo.
    m_nAnchorFrame = nFrame;
    m_dAnchorBeats = FramesToBeats(static_cast<double>(nFrame), dTempo, slice.UnitsPerSecond());
    m_dTransportTempo = dTempo;
    m_bOnTransport = true;
    m_nTransportAsked = nFrame;
    m_nTransportAskedAt = slice.Start();
    ++m_nTransportAsks;
    m_pTransport->RequestLocate(nFrame);
    if (!state.bRolling)
        m_pTransport->RequestStart(false);
}

void CLoopPlayer::CheckTransportTaken(const TransportState& state, const CClockSlice& slice) {
    // A few times at most: a transport that takes longer each time is let be where it is, and
    // the loop's grid is laid on its line instead.
    constexpr int kMaxAsks = 3;
    const double dUnitsPerTick = static_cast<double>(slice.UnitsPerSecond()) * kSecondsPerMinute /
                                 (m_dTransportTempo * kClocksPerBeat);
    const double dTick =
        LineBeats(state.nFrame, slice.UnitsPerSecond()) * kClocksPerBeat + kTicksPerStep;
    const double dOffFrames = std::abs(TickAt(slice.Start()) - dTick) * dUnitsPerTick;
    if (dOffFrames <= 1) {
        m_nTransportAsked = -1;
        return;
    }
    if (m_nTransportAsks < kMaxAsks) {
        // It rolled later than asked (its start took cycles of its own): asked again, as far
        // ahead as it took this time.
        TakeTransportAlong(state, slice, slice.Start() + (slice.Start() - m_nTransportAskedAt));
        return;
    }
    m_nTransportAsked = -1;
    KeepGridOnLine(state, slice, false);
}

void CLoopPlayer::KeepGridOnLine(const TransportState& state, const CClockSlice& slice,
                                 bool bMoved) {
    // On with the transport: the engine's grid laid anew where it parts from the line.
    const double dTick =
        LineBeats(state.nFrame, slice.UnitsPerSecond()) * kClocksPerBeat + kTicksPerStep;
    const double dOff = std::abs(TickAt(slice.Start()) - dTick);
    if (bMoved || dOff > kTickTolerance ||
        std::abs(GridTempo(slice) - m_dTransportTempo) > kTempoTolerance)
        LayTransportGrid(state, slice, bMoved || dOff > kLocateTolerance);
}

bool CLoopPlayer::LeadsTransport() const {
    return m_transportMode == TransportMode::Lead && m_pTransport &&
           m_pTransport->Lead() == TransportLead::Leading;
}

void CLoopPlayer::PlayWithTransport(const CLoop& loop, const CClockSlice& slice) {
    const TransportState state = m_pTransport->State();
    if (state.bRolling) {
        JoinTransport(&loop, state, slice);
        return;
    }
    // The transport starts where it stands, and the loop with it.
    StopNow(TransportRequest::None);
    m_pTransportLoop = &loop;
    m_pTransport->RequestStart(false);
}

void CLoopPlayer::LeadWithTransport() {
    m_pTransportLoop = m_pLoop;
    m_pLoop = nullptr;
    m_layers.Rejoin(m_notes, m_pOut);
    m_bRollAsked = true;
    m_nAnchorFrame = 0;
    m_dAnchorBeats = 0;
    m_dTransportTempo = m_nTempo;
    m_pTransport->RequestStart(true);
}

void CLoopPlayer::JoinTransport(const CLoop* pLoop, const TransportState& state,
                                const CClockSlice& slice) {
    StopNow(TransportRequest::None);
    m_pLoop = pLoop;
    m_pNext = nullptr;
    m_bTransportRolled = true;
    m_bOnTransport = true;
    LayTransportGrid(state, slice, true);
}

void CLoopPlayer::LayTransportGrid(const TransportState& state, const CClockSlice& slice,
                                   bool bPlace) {
    const double dTempo = m_dTransportTempo > 0 ? m_dTransportTempo : TransportTempo(state);
    m_nTempo = ClampTempo(static_cast<int>(std::lround(dTempo)));
    LayGridOnBeats(LineBeats(state.nFrame, slice.UnitsPerSecond()), dTempo, slice,
                   bPlace ? GridPlacement::Place : GridPlacement::Keep);
}

void CLoopPlayer::LayGridOnBeats(double dBeats, double dTempo, const CClockSlice& slice,
                                 GridPlacement placement) {
    const double dUnitsPerTick =
        static_cast<double>(slice.UnitsPerSecond()) * kSecondsPerMinute / (dTempo * kClocksPerBeat);
    // Beat 0 is step 0's tick, as a run of the engine's own starts.
    const double dTick = dBeats * kClocksPerBeat + kTicksPerStep;
    const auto nNext = static_cast<std::int64_t>(std::ceil(dTick));
    const ClockTime nNextAt =
        slice.Start() + std::llround((static_cast<double>(nNext) - dTick) * dUnitsPerTick);
    // Kept, the grid goes on from the tick it has not played yet: one the beats went back to is
    // not played again, and one they passed is played now, late, so that the loop's step stays
    // the beats' (a step left out would put every step after it one behind). A start plays from
    // step 0's tick, and so does a loop put where the beats are while they still count in.
    if (placement == GridPlacement::Place && nNext <= kTicksPerStep) {
        placement = GridPlacement::Start;
        m_nPos = 0;
    }
    std::int64_t nFirst = nNext;
    if (placement == GridPlacement::Keep)
        nFirst = m_grid.nTick;
    else if (placement == GridPlacement::Start)
        nFirst = std::max(nNext, kTicksPerStep);
    LayGrid(slice, nNextAt, nNext, nFirst);
    m_grid.nUnitsPerMinute = slice.UnitsPerSecond() * kSecondsPerMinute * kTempoScale;
    m_grid.nTicksPerMinute = std::llround(dTempo * kClocksPerBeat * kTempoScale);
    if (placement == GridPlacement::Place) {
        const std::int64_t nStepTick = (nNext + kTicksPerStep - 1) / kTicksPerStep * kTicksPerStep;
        const std::int64_t nStep = nStepTick / kTicksPerStep - 1;
        if (m_pLoop) {
            const CLoop::CEngineRead loop(*m_pLoop);
            m_nPos = static_cast<int>(nStep % std::max(1, loop.StepCount()));
        }
        PlaceLayers(nStep);
    }
}

void CLoopPlayer::RetimeOnTransport(const CClockSlice& slice) {
    // Leading while the transport rolls: the new tempo from the slice's start, through the beats
    // the old one has reached, so that what the engine tells never jumps.
    const TransportState state = m_pTransport->State();
    m_dAnchorBeats = LineBeats(state.nFrame, slice.UnitsPerSecond());
    m_nAnchorFrame = state.nFrame;
    m_dTransportTempo = m_nTempo;
    LayTransportGrid(state, slice, false);
}

double CLoopPlayer::TransportTempo(const TransportState& state) const {
    // The engine's own as the master's, when it leads.
    if (state.bHasTempo && !LeadsTransport())
        return std::clamp(state.dBeatsPerMinute, static_cast<double>(kMinTempo),
                          static_cast<double>(kMaxTempo));
    return ClampTempo(LeadsTransport() ? m_nTempo : m_rules.nTempo);
}

double CLoopPlayer::FramesToBeats(double dFrames, double dTempo, std::int64_t nUnitsPerSecond) {
    return dFrames * dTempo / (static_cast<double>(nUnitsPerSecond) * kSecondsPerMinute);
}

double CLoopPlayer::LineBeats(std::int64_t nTransportFrame, std::int64_t nUnitsPerSecond) const {
    const double dTempo = m_dTransportTempo > 0 ? m_dTransportTempo : ClampTempo(m_rules.nTempo);
    // Before the anchor the line runs back from it at the same tempo, as far as beat 0.
    const auto dFrames = static_cast<double>(nTransportFrame - m_nAnchorFrame);
    return std::max(0.0, m_dAnchorBeats + FramesToBeats(dFrames, dTempo, nUnitsPerSecond));
}

double CLoopPlayer::GridTempo(const CClockSlice& slice) const {
    return static_cast<double>(m_grid.nTicksPerMinute) *
           static_cast<double>(slice.UnitsPerSecond() * kSecondsPerMinute) /
           (static_cast<double>(m_grid.nUnitsPerMinute) * kClocksPerBeat);
}

double CLoopPlayer::TickAt(ClockTime nAt) const {
    return static_cast<double>(m_grid.nBase) + static_cast<double>(nAt - m_grid.nOrigin) *
                                                   static_cast<double>(m_grid.nTicksPerMinute) /
                                                   static_cast<double>(m_grid.nUnitsPerMinute);
}

MusicalPosition CLoopPlayer::MusicAt(ClockTime nAt, std::int64_t nTransportFrame) {
    MusicalPosition position;
    position.dBeatsPerMinute = m_nTempo;
    if (!IsRunning() || m_grid.nUnitsPerMinute == 0)
        return position;
    if (m_bOnTransport) {
        // Where the transport's frame will be: on the line the steps are laid on, so that a
        // locate is told where it lands.
        position.dBeats = LineBeats(nTransportFrame, m_nTransportRate);
        position.dBeatsPerMinute = m_dTransportTempo;
        return position;
    }
    position.dBeats = std::max(0.0, (TickAt(nAt) - kTicksPerStep) / kClocksPerBeat);
    return position;
}
