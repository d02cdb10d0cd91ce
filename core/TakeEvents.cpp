/*
 * Counts events posted and taken around a ring, so that notes are refused while other events still
 * find room.
 */
#include "core/TakeEvents.h"

bool CTakeEvents::Post(const TakeEvent& event) {
    if (!m_ring.Push(event))
        return false;
    ++m_nPosted;
    return true;
}

bool CTakeEvents::PostNote(const TakeEvent& event) {
    const std::size_t nWaiting = m_nPosted - m_nTaken.load(std::memory_order_acquire);
    // At 7168 waiting, adding 1024 reaches 8192 and the note is refused; at 7167 it is posted.
    if (nWaiting + kReserve >= kCapacity || !Post(event)) {
        m_nDroppedNotes.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    return true;
}

bool CTakeEvents::Take(TakeEvent& event) {
    if (!m_ring.Pop(event))
        return false;
    m_nTaken.fetch_add(1, std::memory_order_release);
    return true;
}
