/*
 * Sends queued MIDI messages from a JACK output port. Play copies a message into the next slot and
 * raises m_nQueued; Process sends the slots from m_nWritten up to that count, stamps each with its
 * time and frame, and then raises m_nWritten. The release and acquire pairs on the counts order
 * the slot contents between threads without a lock.
 */
#include "e2e/JackMidiSource.h"

#include <jack/midiport.h>

#include <algorithm>

CJackMidiSource::CJackMidiSource(const std::string& serverName)
    : m_client(serverName, "vxsrc", "out", JackPortIsOutput, Process, this) {}

bool CJackMidiSource::Play(std::initializer_list<std::uint8_t> bytes) {
    return Play(bytes.begin(), bytes.size());
}

bool CJackMidiSource::Play(const std::uint8_t* pBytes, std::size_t nBytes) {
    // Relaxed is enough because Play itself stores this count, but it also means that two calls
    // must not overlap.
    const std::size_t n = m_nQueued.load(std::memory_order_relaxed);
    if (nBytes == 0 || nBytes > kMaxEventBytes || n == kCapacity)
        return false;
    Event& event = m_events[n];
    std::copy(pBytes, pBytes + nBytes, event.bytes.begin());
    event.nBytes = nBytes;
    m_nQueued.store(n + 1, std::memory_order_release);
    return true;
}

// Meaningful once m_nWritten has passed n, as Process sets the stamp after sending.
std::chrono::steady_clock::time_point CJackMidiSource::WrittenAt(std::size_t n) const {
    return m_events[n].written;
}

jack_nframes_t CJackMidiSource::WrittenFrame(std::size_t n) const {
    return m_events[n].nWrittenFrame;
}

int CJackMidiSource::Process(jack_nframes_t nFrames, void* pArg) {
    auto* self = static_cast<CJackMidiSource*>(pArg);
    void* pBuffer = jack_port_get_buffer(self->m_client.Port(), nFrames);
    // JACK requires this each cycle before events are written, even when nothing is queued.
    jack_midi_clear_buffer(pBuffer);
    const std::size_t nQueued = self->m_nQueued.load(std::memory_order_acquire);
    std::size_t n = self->m_nWritten.load(std::memory_order_relaxed);
    const jack_nframes_t nCycleFrame = jack_last_frame_time(self->m_client.Client());
    // Everything at the period's first frame, in order; what does not fit waits for the next.
    for (; n < nQueued; ++n) {
        Event& event = self->m_events[n];
        if (jack_midi_event_write(pBuffer, 0, event.bytes.data(), event.nBytes) != 0)
            break;
        event.written = std::chrono::steady_clock::now();
        event.nWrittenFrame = nCycleFrame;
    }
    self->m_nWritten.store(n, std::memory_order_release);
    return 0;
}
