#include "support/system/ManualTransport.h"

namespace {
constexpr double kSecondsPerMinute = 60;
} // namespace

CManualTransport::CManualTransport(std::int64_t nSampleRate) : m_nSampleRate(nSampleRate) {}

void CManualTransport::Locate(std::int64_t nFrame) {
    m_nFrame = nFrame;
    m_nTempoFrame = 0;
    m_dTempoBeats = 0;
}

void CManualTransport::SetOtherMaster(double dBeatsPerMinute) {
    m_dTempoBeats = OtherMastersBeats();
    m_nTempoFrame = m_nFrame;
    m_dOtherMasterTempo = dBeatsPerMinute;
    if (dBeatsPerMinute == 0 && m_bWantLead)
        m_leadState = TransportLead::Leading;
}

void CManualTransport::EndCycle(std::int64_t nFrames, const MusicalPosition* pLead) {
    if (m_bRolling)
        m_nFrame += nFrames;
    if (m_bStartAsked) {
        if (m_bStartFromTop)
            Locate(0);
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
    if (m_leadState == TransportLead::Leading && m_bLeadValid) {
        state.bHasBeats = true;
        state.dBeats = m_lead.dBeats;
        state.dBeatsPerMinute = m_lead.dBeatsPerMinute;
    } else if (m_dOtherMasterTempo > 0) {
        state.bHasBeats = true;
        state.dBeatsPerMinute = m_dOtherMasterTempo;
        state.dBeats = OtherMastersBeats();
    }
    return state;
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
