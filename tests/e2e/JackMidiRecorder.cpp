/*
 * Captures incoming MIDI into an array allocated up front, so the process callback itself
 * allocates nothing and takes no lock. The callback fills a slot, then publishes the new count;
 * readers copy only the published slots, even while recording goes on.
 */
#include "e2e/JackMidiRecorder.h"

#include <jack/midiport.h>

CJackMidiRecorder::CJackMidiRecorder(const std::string& serverName, std::size_t nCapacity)
    : m_nCapacity(nCapacity), m_events(std::make_unique<Event[]>(nCapacity)),
      m_client(serverName, "vxrec", "in", JackPortIsInput, Process, this) {}

std::vector<CJackMidiRecorder::Event> CJackMidiRecorder::Events() const {
    // Pairs with the release store in Process: slots below n are fully written and never
    // rewritten.
    const std::size_t n = m_nEvents.load(std::memory_order_acquire);
    return {m_events.get(), m_events.get() + n};
}

int CJackMidiRecorder::Process(jack_nframes_t nFrames, void* pArg) {
    auto* self = static_cast<CJackMidiRecorder*>(pArg);
    void* pBuffer = jack_port_get_buffer(self->m_client.Port(), nFrames);
    const jack_nframes_t nCount = jack_midi_get_event_count(pBuffer);
    const jack_nframes_t nBase = jack_last_frame_time(self->m_client.Client());
    const double dSampleRate = jack_get_sample_rate(self->m_client.Client());
    for (jack_nframes_t i = 0; i < nCount; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, pBuffer, i) != 0 || event.size == 0)
            continue;
        // The first byte lands lowest: 90 3C 64 becomes 0x643C90. Bytes past the third are
        // ignored.
        std::uint32_t nMsg = 0;
        for (std::size_t b = 0; b < event.size && b < 3; ++b)
            nMsg |= static_cast<std::uint32_t>(event.buffer[b]) << (8 * b);
        // Relaxed is enough, as only this callback writes the count.
        const std::size_t n = self->m_nEvents.load(std::memory_order_relaxed);
        if (n == self->m_nCapacity)
            break;
        const jack_nframes_t nFrame = nBase + event.time;
        self->m_events[n] = {
            nFrame / dSampleRate, nMsg,
            static_cast<std::int64_t>(jack_frames_to_time(self->m_client.Client(), nFrame)),
            nFrame};
        self->m_nEvents.store(n + 1, std::memory_order_release);
    }
    // Stored after the cycle's events, so a reader that loads CycleEnd first and Events second
    // sees those recorded up to that frame.
    self->m_nCycleEnd.store(nBase + nFrames, std::memory_order_release);
    return 0;
}
