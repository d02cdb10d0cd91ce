/*
 * Opens a client on the named, already running server and plays silence into the first physical
 * playback port, if there is one. The constructor does all the setup; a failure before activation
 * completes leaves the client pointer null, which IsOpen reports and the destructor checks. From
 * activation on, JACK calls the static callbacks with the object as their argument.
 */
#include "e2e/JackAudioClient.h"

#include <algorithm>

CJackAudioClient::CJackAudioClient(const std::string& serverName) {
    jack_status_t status;
    m_pClient = jack_client_open("vortiplex-audio-peer",
                                 static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                 &status, serverName.c_str());
    if (!m_pClient)
        return;
    m_pPort = jack_port_register(m_pClient, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    if (!m_pPort || jack_set_process_callback(m_pClient, OnProcess, this) != 0 ||
        jack_set_latency_callback(m_pClient, OnLatency, this) != 0 ||
        jack_activate(m_pClient) != 0) {
        jack_client_close(m_pClient);
        m_pClient = nullptr;
        return;
    }
    // Connecting comes after jack_activate, because JACK refuses connections to the ports of an
    // inactive client.
    const char** ppPlayback = jack_get_ports(m_pClient, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                             JackPortIsPhysical | JackPortIsInput);
    if (ppPlayback && ppPlayback[0])
        jack_connect(m_pClient, jack_port_name(m_pPort), ppPlayback[0]);
    jack_free(ppPlayback);
}

CJackAudioClient::~CJackAudioClient() {
    if (m_pClient)
        jack_client_close(m_pClient);
}

int CJackAudioClient::OnProcess(jack_nframes_t nFrames, void* pArg) {
    auto* self = static_cast<CJackAudioClient*>(pArg);
    auto* pSamples = static_cast<float*>(jack_port_get_buffer(self->m_pPort, nFrames));
    // JACK doesn't clear output buffers, so silence has to be written in every cycle.
    std::fill(pSamples, pSamples + nFrames, 0.0F);
    return 0;
}

void CJackAudioClient::OnLatency(jack_latency_callback_mode_t mode, void* pArg) {
    auto* self = static_cast<CJackAudioClient*>(pArg);
    jack_latency_range_t range{};
    jack_port_get_latency_range(self->m_pPort, mode, &range);
}
