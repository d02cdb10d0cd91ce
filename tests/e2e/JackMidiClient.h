// A JACK client of the test suite's own with one MIDI port, active from construction until it is
// destroyed. What the port carries is the owner's: its process callback runs on JACK's thread from
// the moment of activation, so an owner declares this member after everything the callback uses.
#pragma once

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

class CJackMidiClient {
public:
    // Joins the named server (never starts one). Not open when the server cannot be reached or
    // the port cannot be made. A latency callback, when given, is the client's from before its
    // activation (it sets the latency its port says it has: see jack_set_latency_callback).
    CJackMidiClient(const std::string& serverName, const char* pszClientName,
                    const char* pszPortName, JackPortFlags portFlags,
                    JackProcessCallback pfnProcess, void* pArg,
                    JackLatencyCallback pfnLatency = nullptr);
    ~CJackMidiClient();
    CJackMidiClient(const CJackMidiClient&) = delete;
    CJackMidiClient& operator=(const CJackMidiClient&) = delete;

    bool IsOpen() const { return m_pClient != nullptr; }
    // The full name of the port, "client:port"; empty when not open.
    std::string PortName() const;
    // Waits until the port has connections (bConnected) or has none, as the server's graph
    // stands; false when that does not come within the timeout. Another client's connect or
    // disconnect reaches the graph a little after it returns, and an event written before then
    // goes by the old connections.
    bool WaitForConnection(bool bConnected, std::chrono::milliseconds timeout) const;
    jack_client_t* Client() const { return m_pClient; }
    jack_port_t* Port() const { return m_pPort; }
    // Cycles the server reported missed (xruns) since the client was opened: what a client
    // should have had in such a cycle, MIDI included, may never have come.
    std::size_t XrunCount() const { return m_nXruns.load(std::memory_order_relaxed); }

private:
    static void OnShutdown(void* pArg);
    static int OnXrun(void* pArg);

    // Set by JACK's thread when the server goes; such a client may only be closed.
    std::atomic<bool> m_bServerGone{false};
    std::atomic<std::size_t> m_nXruns{0};
    jack_client_t* m_pClient = nullptr;
    jack_port_t* m_pPort = nullptr;
};
