/*
 * Measures what reaches two input ports, sample by sample, in the JACK process callback. A test
 * finds a client's outputs with OutputPortsOf, hands them to ConnectFrom, then polls the figures
 * while the callback updates them. Nothing locks: the callback writes a value first and then
 * releases the flag or count that covers it, and readers acquire that flag or count before reading
 * the value.
 */
#include "e2e/JackAudioMeter.h"

#include <algorithm>
#include <cmath>
#include <string>

CJackAudioMeter::CJackAudioMeter(const std::string& serverName) {
    jack_status_t status;
    m_pClient = jack_client_open("vortiplex-meter",
                                 static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                 &status, serverName.c_str());
    if (!m_pClient)
        return;
    for (int i = 0; i < kPorts; ++i) {
        const std::string name = "in_" + std::to_string(i + 1);
        m_apPorts[i] = jack_port_register(m_pClient, name.c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                          JackPortIsInput, 0);
    }
    if (!m_apPorts[0] || !m_apPorts[1] || jack_set_process_callback(m_pClient, OnProcess, this) ||
        jack_activate(m_pClient)) {
        // Clearing the pointer makes IsOpen false and keeps the destructor from closing the client
        // a second time.
        jack_client_close(m_pClient);
        m_pClient = nullptr;
    }
}

CJackAudioMeter::~CJackAudioMeter() {
    if (m_pClient)
        jack_client_close(m_pClient);
}

std::vector<std::string> CJackAudioMeter::OutputPortsOf(const std::string& clientName) const {
    std::vector<std::string> ports;
    if (!m_pClient)
        return ports;
    const char** ppszPorts =
        jack_get_ports(m_pClient, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
    for (const char** pp = ppszPorts; pp && *pp; ++pp) {
        const std::string port = *pp;
        // The colon ends the client name, so "synth" matches "synth:out" but not "synth2:out".
        if (port.rfind(clientName + ":", 0) == 0)
            ports.push_back(port);
    }
    jack_free(ppszPorts);
    return ports;
}

// Pairs port i with input i and ignores ports past the second. It stops at the first refusal,
// leaving earlier connections in place; an empty list counts as failure.
bool CJackAudioMeter::ConnectFrom(const std::vector<std::string>& ports) {
    for (std::size_t i = 0; i < ports.size() && i < kPorts; ++i)
        if (jack_connect(m_pClient, ports[i].c_str(), jack_port_name(m_apPorts[i])) != 0)
            return false;
    return !ports.empty();
}

void CJackAudioMeter::Reset() {
    m_bHeard.store(false, std::memory_order_relaxed);
    m_fPeak.store(0, std::memory_order_relaxed);
}

bool CJackAudioMeter::FirstAudibleFrame(jack_nframes_t& nFrame) const {
    if (!m_bHeard.load(std::memory_order_acquire))
        return false;
    nFrame = m_nFirstFrame.load(std::memory_order_relaxed);
    return true;
}

std::vector<jack_nframes_t> CJackAudioMeter::Onsets() const {
    const std::size_t n = m_nOnsets.load(std::memory_order_acquire);
    return {m_anOnsets.begin(), m_anOnsets.begin() + static_cast<std::ptrdiff_t>(n)};
}

int CJackAudioMeter::OnProcess(jack_nframes_t nFrames, void* pArg) {
    auto* pMeter = static_cast<CJackAudioMeter*>(pArg);
    // The server's frame time at the start of this cycle; adding a sample's index gives its own
    // frame, so index 10 in a cycle starting at 48000 is 48010.
    const jack_nframes_t nStart = jack_last_frame_time(pMeter->m_pClient);
    float fPeak = pMeter->m_fPeak.load(std::memory_order_relaxed);
    const auto* pLeft =
        static_cast<const float*>(jack_port_get_buffer(pMeter->m_apPorts[0], nFrames));
    const auto* pRight =
        static_cast<const float*>(jack_port_get_buffer(pMeter->m_apPorts[1], nFrames));
    for (jack_nframes_t i = 0; i < nFrames; ++i) {
        const float f = std::max(std::abs(pLeft[i]), std::abs(pRight[i]));
        fPeak = std::max(fPeak, f);
        // A sample exactly at the threshold counts as quiet, though it has already entered the
        // peak.
        if (f <= kAudible) {
            ++pMeter->m_nQuiet;
            continue;
        }
        if (!pMeter->m_bHeard.load(std::memory_order_relaxed)) {
            pMeter->m_nFirstFrame.store(nStart + i, std::memory_order_relaxed);
            pMeter->m_bHeard.store(true, std::memory_order_release);
        }
        const std::size_t nOnsets = pMeter->m_nOnsets.load(std::memory_order_relaxed);
        // Zero crossings within a sound give only short quiet runs, so they start no new onset:
        // 2399 quiet frames are too few, 2400 enough. The counter begins at kOnsetSilence, so the
        // very first sound is an onset too.
        if (pMeter->m_nQuiet >= kOnsetSilence && nOnsets < kMaxOnsets) {
            pMeter->m_anOnsets[nOnsets] = nStart + i;
            pMeter->m_nOnsets.store(nOnsets + 1, std::memory_order_release);
        }
        pMeter->m_nQuiet = 0;
    }
    pMeter->m_fPeak.store(fPeak, std::memory_order_relaxed);
    return 0;
}
