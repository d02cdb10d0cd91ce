/*
 * Passes short messages from several sending threads to one reading thread without a lock, each
 * slot's sequence number telling whose turn it is.
 */
#include "platform/system/ShortMessageRing.h"

#include <cstdint>

CShortMessageRing::CShortMessageRing() {
    for (std::size_t i = 0; i < kCapacity; ++i)
        m_slots[i].nSequence.store(i, std::memory_order_relaxed);
}

bool CShortMessageRing::Push(DWORD dwMsg) {
    std::size_t nPos = m_nWrite.load(std::memory_order_relaxed);
    for (;;) {
        Slot& slot = m_slots[nPos & kMask];
        const std::size_t nSequence = slot.nSequence.load(std::memory_order_acquire);
        // Taken as a signed difference, so the order still holds when the counters wrap.
        const auto nLead = static_cast<std::intptr_t>(nSequence - nPos);
        if (nLead == 0) {
            // The slot is free for this position: claim the position, or learn another sender's.
            if (m_nWrite.compare_exchange_weak(nPos, nPos + 1, std::memory_order_relaxed)) {
                slot.dwMsg = dwMsg;
                // Publishes the message, so it must follow the write of dwMsg: the claim alone
                // shows the reader nothing.
                slot.nSequence.store(nPos + 1, std::memory_order_release);
                return true;
            }
        } else if (nLead < 0) {
            return false; // the reader has not yet taken the message a lap ago
        } else {
            nPos = m_nWrite.load(std::memory_order_relaxed);
        }
    }
}

// For one thread only, as m_nRead moves without a compare-exchange. A slot claimed but not yet
// published also gives false, even with later ones ready.
bool CShortMessageRing::Pop(DWORD& dwMsg) {
    const std::size_t nPos = m_nRead.load(std::memory_order_relaxed);
    Slot& slot = m_slots[nPos & kMask];
    if (slot.nSequence.load(std::memory_order_acquire) != nPos + 1)
        return false;
    dwMsg = slot.dwMsg;
    // Frees the slot for the next lap, after the copy: position 5 leaves 5 + kCapacity, which the
    // sender claiming that position expects.
    slot.nSequence.store(nPos + kCapacity, std::memory_order_release);
    m_nRead.store(nPos + 1, std::memory_order_relaxed);
    return true;
}
