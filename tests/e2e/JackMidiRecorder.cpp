#include "e2e/JackMidiRecorder.h"

#include <jack/midiport.h>

CJackMidiRecorder::CJackMidiRecorder(const std::string& serverName) {
    jack_status_t status;
    m_pClient =
        jack_client_open("vxrec", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                         &status, serverName.c_str());
    if (!m_pClient)
        return;
    m_dSampleRate = jack_get_sample_rate(m_pClient);
    m_pPort = jack_port_register(m_pClient, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(m_pClient, Process, this);
    if (!m_pPort || jack_activate(m_pClient) != 0) {
        jack_client_close(m_pClient);
        m_pClient = nullptr;
    }
}

CJackMidiRecorder::~CJackMidiRecorder() {
    if (m_pClient) {
        jack_deactivate(m_pClient);
        jack_client_close(m_pClient);
    }
}

std::string CJackMidiRecorder::PortName() const {
    return m_pPort ? jack_port_name(m_pPort) : std::string();
}

std::vector<CJackMidiRecorder::Event> CJackMidiRecorder::Events() const {
    const std::size_t n = m_nEvents.load(std::memory_order_acquire);
    return {m_events.begin(), m_events.begin() + static_cast<std::ptrdiff_t>(n)};
}

int CJackMidiRecorder::Process(jack_nframes_t nFrames, void* pArg) {
    auto* self = static_cast<CJackMidiRecorder*>(pArg);
    void* pBuffer = jack_port_get_buffer(self->m_pPort, nFrames);
    const jack_nframes_t nCount = jack_midi_get_event_count(pBuffer);
    const jack_nframes_t nBase = jack_last_frame_time(self->m_pClient);
    for (jack_nframes_t i = 0; i < nCount; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, pBuffer, i) != 0 || event.size == 0)
            continue;
        std::uint32_t dwMsg = 0;
        for (std::size_t b = 0; b < event.size && b < 3; ++b)
            dwMsg |= static_cast<std::uint32_t>(event.buffer[b]) << (8 * b);
        const std::size_t n = self->m_nEvents.load(std::memory_order_relaxed);
        if (n == kCapacity)
            return 0;
        self->m_events[n] = {(nBase + event.time) / self->m_dSampleRate, dwMsg};
        self->m_nEvents.store(n + 1, std::memory_order_release);
    }
    return 0;
}
