/*
 * Keeps a transport's frame, rolling state and beats. Start and stop requests are only noted when
 * made; EndCycle applies them and stores the position that State reports while the engine leads.
 */
#include "support/system/ManualTransport.h"

namespace {
constexpr double kSecondsPerMinute = 60;
} // namespace

CManualTransport::CManualTransport(std::int64_t nSampleRate) : m_nSampleRate(nSampleRate) {}

void CManualTransport::SetOtherMaster(double dBeatsPerMinute) {
    m_dOtherMasterTempo = dBeatsPerMinute;
    // A lead that was wanted but waiting is granted once the other master goes.
    if (dBeatsPerMinute == 0 && m_bWantLead)
        m_leadState = TransportLead::Leading;
}

void CManualTransport::EndCycle(std::int64_t nFrames, const MusicalPosition* pLead) {
    if (m_bRolling)
        m_nFrame += nFrames;
    // Handled after the advance, so the next cycle begins exactly at frame 0; with a stop asked in
    // the same cycle, it stays there, stopped.
    if (m_bStartAsked) {
        m_nFrame = 0;
        m_bRolling = true;
    }
    if (m_bStopAsked)
        m_bRolling = false;
    m_bStartAsked = m_bStopAsked = false;
    m_bLeadValid = pLead != nullptr;
    if (pLead)
        m_lead = *pLead;
}

TransportState CManualTransport::State() const {
    TransportState state;
    state.bRolling = m_bRolling;
    state.nFrame = m_nFrame;
    // A new lead has no position to report until a cycle ends with one.
    if (m_leadState == TransportLead::Leading && m_bLeadValid) {
        state.bHasBeats = true;
        state.dBeats = m_lead.dBeats;
        state.dBeatsPerMinute = m_lead.dBeatsPerMinute;
    } else if (m_dOtherMasterTempo > 0) {
        state.bHasBeats = true;
        state.dBeatsPerMinute = m_dOtherMasterTempo;
        // At 48000 frames a second and 120 beats a minute, frame 24000 is beat 1.
        state.dBeats = static_cast<double>(m_nFrame) * m_dOtherMasterTempo /
                       (kSecondsPerMinute * static_cast<double>(m_nSampleRate));
    }
    return state;
}

void CManualTransport::RequestStart() {
    ++m_nStartRequests;
    m_bStartAsked = true;
}

void CManualTransport::RequestStop() {
    ++m_nStopRequests;
    m_bStopAsked = true;
}

void CManualTransport::SetLead(bool bLead) {
    m_bWantLead = bLead;
    if (!bLead)
        m_leadState = TransportLead::Off;
    else
        m_leadState = m_dOtherMasterTempo > 0 ? TransportLead::Waiting : TransportLead::Leading;
}
