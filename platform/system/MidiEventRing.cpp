/*
 * Passes events between two threads through a pair of ever-growing indices, masked only when a
 * slot is addressed.
 */
#include "platform/system/MidiEventRing.h"

bool CMidiEventRing::Push(const TimedMidiEvent& event) {
    const std::size_t nWrite = m_nWrite.load(std::memory_order_relaxed);
    // With 4096 written and none read the difference equals the capacity, and slot 0 still holds
    // an unread event.
    if (nWrite - m_nRead.load(std::memory_order_acquire) == kCapacity) {
        m_nDropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    m_events[nWrite & kMask] = event;
    // Release publishes the event together with the index.
    m_nWrite.store(nWrite + 1, std::memory_order_release);
    return true;
}

const TimedMidiEvent* CMidiEventRing::Peek() const {
    const std::size_t nRead = m_nRead.load(std::memory_order_relaxed);
    if (nRead == m_nWrite.load(std::memory_order_acquire))
        return nullptr;
    return &m_events[nRead & kMask];
}

void CMidiEventRing::Pop() {
    // Call only after Peek gave an event; on an empty ring the read index would pass the write
    // index.
    m_nRead.store(m_nRead.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

bool CMidiEventRing::IsEmpty() const {
    return m_nRead.load(std::memory_order_acquire) == m_nWrite.load(std::memory_order_acquire);
}

void CMidiEventRing::Reset() {
    m_nRead.store(m_nWrite.load(std::memory_order_acquire), std::memory_order_release);
}
