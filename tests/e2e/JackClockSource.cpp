/*
 * Sends a timed list of MIDI events from JACK's process callback. The atomic state decides who
 * owns the plan: Play fills it while Idle or Done and sets Armed, the next cycle fixes the origin
 * and moves to Playing, and WriteDue sets Done after the last event. The test thread can follow
 * progress through the written count.
 */
#include "e2e/JackClockSource.h"

#include "platform/system/RealTimeScope.h"

#include <jack/midiport.h>

#include <algorithm>

CJackClockSource::Event CJackClockSource::At(std::int64_t nFrame,
                                             std::initializer_list<std::uint8_t> bytes) {
    Event event;
    event.nFrame = nFrame;
    // Bytes past the third are dropped.
    event.nBytes = std::min(bytes.size(), kMaxEventBytes);
    std::copy_n(bytes.begin(), event.nBytes, event.bytes.begin());
    return event;
}

CJackClockSource::CJackClockSource(const std::string& serverName)
    : m_client(serverName, "vxclock", "out", JackPortIsOutput, Process, this) {}

bool CJackClockSource::Play(std::vector<Event> plan, jack_nframes_t nLeadFrames) {
    const State state = m_state.load(std::memory_order_acquire);
    if (state == State::Armed || state == State::Playing)
        return false;
    // Equal frames pass and keep their order. JACK takes a cycle's events only in time order,
    // which WriteDue gets from this sorting.
    const auto byFrame = [](const Event& a, const Event& b) { return a.nFrame < b.nFrame; };
    if (!std::is_sorted(plan.begin(), plan.end(), byFrame) ||
        (!plan.empty() && plan.front().nFrame < 0))
        return false;
    m_plan = std::move(plan);
    // Sized here so that the callback only assigns entries and never allocates.
    m_written.assign(m_plan.size(), 0);
    m_nLead = nLeadFrames;
    m_nWritten.store(0, std::memory_order_relaxed);
    // The release store publishes the plan, lead and reset count to the callback, so it must stay
    // last.
    m_state.store(State::Armed, std::memory_order_release);
    return true;
}

int CJackClockSource::Process(jack_nframes_t nFrames, void* pArg) {
    const CRealTimeScope realTime;
    auto* self = static_cast<CJackClockSource*>(pArg);
    void* pBuffer = jack_port_get_buffer(self->m_client.Port(), nFrames);
    // JACK needs the buffer cleared every cycle before writing, even when nothing plays.
    jack_midi_clear_buffer(pBuffer);
    const std::int64_t nCycleStart = jack_last_frame_time(self->m_client.Client());
    State state = self->m_state.load(std::memory_order_acquire);
    if (state == State::Armed) {
        self->m_nOrigin.store(nCycleStart + self->m_nLead, std::memory_order_release);
        state = State::Playing;
        self->m_state.store(state, std::memory_order_release);
    }
    if (state == State::Playing)
        self->WriteDue(pBuffer, nCycleStart, nFrames);
    return 0;
}

void CJackClockSource::WriteDue(void* pBuffer, std::int64_t nCycleStart, jack_nframes_t nFrames) {
    const std::int64_t nOrigin = m_nOrigin.load(std::memory_order_relaxed);
    const std::int64_t nCycleEnd = nCycleStart + nFrames;
    std::size_t n = m_nWritten.load(std::memory_order_relaxed);
    for (; n < m_plan.size(); ++n) {
        const Event& event = m_plan[n];
        // An event whose cycle went by unrun goes out at the start of this one.
        const std::int64_t nFrame = std::max(nOrigin + event.nFrame, nCycleStart);
        // The cycle's end is exclusive: with 256 frames from 1024, an event at 1280 waits for the
        // next cycle, at offset 0.
        if (nFrame >= nCycleEnd)
            break;
        const auto nOffset = static_cast<jack_nframes_t>(nFrame - nCycleStart);
        if (jack_midi_event_write(pBuffer, nOffset, event.bytes.data(), event.nBytes) != 0)
            break; // the port is full: the rest in the next cycle
        m_written[n] = nFrame;
    }
    // Stored after the frames, so a reader that sees the count can read each entry below it.
    m_nWritten.store(n, std::memory_order_release);
    // An empty plan is done in its first cycle.
    if (n == m_plan.size())
        m_state.store(State::Done, std::memory_order_release);
}
