/*
 * Moves a frame counter on cycle by cycle and works out from it the beats that a timebase master
 * would tell. Requests only set flags; FrameAfter foretells the next frame from them, and EndCycle
 * applies and clears them. Another master's beats are counted from the frame and beat where its
 * tempo took over, while the engine's own come from the position handed to EndCycle.
 */
#include "support/system/ManualTransport.h"

namespace {
constexpr double kSecondsPerMinute = 60;
} // namespace

CManualTransport::CManualTransport(std::int64_t nSampleRate) : m_nSampleRate(nSampleRate) {}

void CManualTransport::Locate(std::int64_t nFrame) {
    m_nFrame = nFrame;
    m_nLocatedAt = nFrame;
    m_nTempoFrame = 0;
    m_dTempoBeats = 0;
}

void CManualTransport::SetOtherMaster(double dBeatsPerMinute) {
    // Counted at the old tempo, so before the new one is set: at 48000 frames a second and 120,
    // frame 48000 gives 2 beats to go on from.
    m_dTempoBeats = OtherMastersBeats();
    m_nTempoFrame = m_nFrame;
    m_dOtherMasterTempo = dBeatsPerMinute;
    if (dBeatsPerMinute == 0 && m_bWantLead)
        m_leadState = TransportLead::Leading;
}

void CManualTransport::SetOtherMastersBeats(double dScale, bool bWellFormed) {
    m_dBeatsScale = dScale;
    m_bBeatsWellFormed = bWellFormed;
}

std::int64_t CManualTransport::FrameAfter(std::int64_t nFrames) const {
    // A start from the top outranks a locate, and either outranks rolling on.
    if (m_bStartAsked && m_bStartFromTop)
        return 0;
    if (m_nLocateAsked >= 0)
        return m_nLocateAsked;
    return m_bRolling ? m_nFrame + nFrames : m_nFrame;
}

void CManualTransport::EndCycle(std::int64_t nFrames, const MusicalPosition* pLead) {
    // Taken before the flags change: a start asked for in this cycle moves the frame only from the
    // next one, and a stop still lets this one run out.
    const std::int64_t nNext = FrameAfter(nFrames);
    if (nNext != (m_bRolling ? m_nFrame + nFrames : m_nFrame))
        Locate(nNext);
    else
        m_nFrame = nNext;
    if (m_bStartAsked)
        m_bRolling = true;
    // After the start, so that a stop wins when both were asked for.
    if (m_bStopAsked)
        m_bRolling = false;
    m_bStartAsked = m_bStopAsked = false;
    m_nLocateAsked = -1;
    m_bLeadValid = pLead != nullptr;
    if (pLead)
        m_lead = *pLead;
}

TransportState CManualTransport::State() const {
    TransportState state;
    state.bRolling = m_bRolling;
    state.nFrame = m_nFrame;
    constexpr double kTickBeats = 1.0 / 1920;
    // Leading counts only once a position was told; until then another master's tempo, if there is
    // one, still shows.
    if (m_leadState == TransportLead::Leading && m_bLeadValid) {
        state.bHasTempo = state.bHasBeats = true;
        state.dBeats = m_lead.dBeats;
        state.dBeatsPerMinute = m_lead.dBeatsPerMinute;
        state.dTickBeats = kTickBeats;
    } else if (m_dOtherMasterTempo > 0) {
        state.bHasTempo = true;
        state.bHasBeats = m_bBeatsWellFormed;
        state.dBeatsPerMinute = m_dOtherMasterTempo;
        state.dBeats = m_bBeatsWellFormed ? OtherMastersTold() : 0;
        state.dTickBeats = m_bBeatsWellFormed ? kTickBeats : 0;
    }
    return state;
}

double CManualTransport::OtherMastersTold() const {
    // Right where it was put, off by the scale from there on, as a master that adds up its ticks
    // cycle by cycle does.
    const double dLocated =
        m_dTempoBeats + static_cast<double>(m_nLocatedAt - m_nTempoFrame) * m_dOtherMasterTempo /
                            (kSecondsPerMinute * static_cast<double>(m_nSampleRate));
    // Located at frame 0 at 120 with a scale of 0.977, it tells 1.954 beats at frame 48000 of
    // 48000 a second, not 2.
    return dLocated + (OtherMastersBeats() - dLocated) * m_dBeatsScale;
}

double CManualTransport::OtherMastersBeats() const {
    return m_dTempoBeats + static_cast<double>(m_nFrame - m_nTempoFrame) * m_dOtherMasterTempo /
                               (kSecondsPerMinute * static_cast<double>(m_nSampleRate));
}

void CManualTransport::RequestStart(bool bFromTop) {
    ++m_nStartRequests;
    m_bStartAsked = true;
    m_bStartFromTop = bFromTop;
}

void CManualTransport::RequestLocate(std::int64_t nFrame) {
    m_nLocateAsked = nFrame;
}

void CManualTransport::RequestStop() {
    ++m_nStopRequests;
    m_bStopAsked = true;
}

void CManualTransport::SetLead(bool bLead) {
    m_bWantLead = bLead;
    // Waiting turns into Leading when SetOtherMaster takes the other away.
    if (!bLead)
        m_leadState = TransportLead::Off;
    else
        m_leadState = m_dOtherMasterTempo > 0 ? TransportLead::Waiting : TransportLead::Leading;
}
