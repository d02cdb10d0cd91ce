/*
 * Each process cycle compares the transport with what the previous cycle led it to expect, and a
 * difference becomes a mark in a fixed array. Only the process thread appends; the atomic count
 * publishes finished entries to readers on other threads. Destruction deactivates the client
 * first, so no callback runs on a dying object.
 */
#include "e2e/JackTransportProbe.h"

#include "platform/system/RealTimeScope.h"

#include <jack/transport.h>

CJackTransportProbe::CJackTransportProbe(const std::string& serverName) {
    jack_status_t status;
    m_pClient =
        jack_client_open("vxprobe", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                         &status, serverName.c_str());
    if (!m_pClient)
        return;
    jack_set_process_callback(m_pClient, Process, this);
    jack_set_xrun_callback(m_pClient, OnXrun, this);
    if (jack_activate(m_pClient) != 0) {
        jack_client_close(m_pClient);
        m_pClient = nullptr;
    }
}

CJackTransportProbe::~CJackTransportProbe() {
    if (!m_pClient)
        return;
    jack_deactivate(m_pClient);
    jack_client_close(m_pClient);
}

std::vector<CJackTransportProbe::Mark> CJackTransportProbe::Marks() const {
    // Pairs with the release store in Keep(): every entry below n is fully written.
    const std::size_t n = m_nMarks.load(std::memory_order_acquire);
    return {m_marks.begin(), m_marks.begin() + static_cast<std::ptrdiff_t>(n)};
}

int CJackTransportProbe::OnXrun(void* pArg) {
    static_cast<CJackTransportProbe*>(pArg)->m_nXruns.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

int CJackTransportProbe::Process(jack_nframes_t nFrames, void* pArg) {
    const CRealTimeScope realTime;
    auto* self = static_cast<CJackTransportProbe*>(pArg);
    jack_position_t position;
    const bool bRolling = jack_transport_query(self->m_pClient, &position) == JackTransportRolling;
    const Mark mark{jack_last_frame_time(self->m_pClient), position.frame, bRolling};
    // A 256-frame cycle rolling from 1000 expects 1256 next; rolling at 5000 instead is a jump,
    // marked although the state is unchanged.
    const bool bJumped =
        bRolling && self->m_bRolling && mark.nTransportFrame != self->m_nNextTransportFrame;
    if (bRolling != self->m_bRolling || bJumped)
        self->Keep(mark);
    self->m_bRolling = bRolling;
    self->m_nNextTransportFrame = mark.nTransportFrame + (bRolling ? nFrames : 0);
    return 0;
}

void CJackTransportProbe::Keep(const Mark& mark) {
    const std::size_t n = m_nMarks.load(std::memory_order_relaxed);
    // Once the array is full, later marks are dropped and the earliest stay.
    if (n == kCapacity)
        return;
    m_marks[n] = mark;
    m_nMarks.store(n + 1, std::memory_order_release);
}
