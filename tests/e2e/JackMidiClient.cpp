/*
 * Opens a JACK client with one port, registers its callbacks and activates it, then polls the
 * port's connections on request and closes the client at destruction.
 */
#include "e2e/JackMidiClient.h"

#include <thread>

CJackMidiClient::CJackMidiClient(const std::string& serverName, const char* pszClientName,
                                 const char* pszPortName, JackPortFlags portFlags,
                                 JackProcessCallback pfnProcess, void* pArg,
                                 JackLatencyCallback pfnLatency) {
    jack_status_t status;
    m_pClient = jack_client_open(pszClientName,
                                 static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                 &status, serverName.c_str());
    if (!m_pClient)
        return;
    m_pPort = jack_port_register(m_pClient, pszPortName, JACK_DEFAULT_MIDI_TYPE, portFlags, 0);
    // Callbacks are set before jack_activate, since JACK takes no new ones on an active client.
    jack_set_process_callback(m_pClient, pfnProcess, pArg);
    if (pfnLatency)
        jack_set_latency_callback(m_pClient, pfnLatency, pArg);
    jack_on_shutdown(m_pClient, OnShutdown, this);
    jack_set_xrun_callback(m_pClient, OnXrun, this);
    // A missing port short-circuits the activation, so the process callback never runs without
    // one. Clearing both pointers keeps the destructor from closing the client twice.
    if (!m_pPort || jack_activate(m_pClient) != 0) {
        jack_client_close(m_pClient);
        m_pClient = nullptr;
        m_pPort = nullptr;
    }
}

void CJackMidiClient::OnShutdown(void* pArg) {
    static_cast<CJackMidiClient*>(pArg)->m_bServerGone = true;
}

int CJackMidiClient::OnXrun(void* pArg) {
    // Relaxed is enough: the count orders no other data.
    static_cast<CJackMidiClient*>(pArg)->m_nXruns.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

CJackMidiClient::~CJackMidiClient() {
    if (m_pClient) {
        if (!m_bServerGone)
            jack_deactivate(m_pClient);
        jack_client_close(m_pClient);
    }
}

// The state is tested before the deadline, so a zero timeout still gets one look. Without a port
// even bConnected false waits out the timeout and fails.
bool CJackMidiClient::WaitForConnection(bool bConnected, std::chrono::milliseconds timeout) const {
    constexpr auto kPoll = std::chrono::milliseconds(1);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (m_pPort && (jack_port_connected(m_pPort) > 0) == bConnected)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kPoll);
    }
}

std::string CJackMidiClient::PortName() const {
    return m_pPort ? jack_port_name(m_pPort) : std::string();
}
