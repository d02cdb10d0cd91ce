// A fixed ring of values between any number of producers and one consumer, with no lock and no
// allocation: a producer never waits, so the engine's thread, a MIDI backend's input thread or the
// playback step can hand a value to a thread that takes it later. A full ring refuses the value;
// the producer decides what a drop means and counts it.
//
// Each slot carries a sequence number that says whose turn it is: equal to a write position, the
// slot is free for that write; one past it, the value written there is ready for the reader; a
// lap on (the position plus the capacity), the reader has taken it and the slot is free again.
//
// A value is marked ready in sequentially consistent order, and HasReady reads the mark in that
// order too. So a consumer that goes to sleep can first say so, then look once more with HasReady:
// either it sees the value, or the producer, reading the consumer's word after marking, sees that
// it must wake the consumer (as the engine's events and the sender thread do). On x86 this makes the mark an
// exchange instead of a plain store; on AArch64 it costs nothing more than release.
//
// Threads: Push from any thread; Pop, Peek and HasReady from one thread at a time (the consumer).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

template <class T, std::size_t kSlots> class CBoundedRing {
public:
    static constexpr std::size_t kCapacity = kSlots; // values; a power of two

    CBoundedRing() {
        for (std::size_t i = 0; i < kCapacity; ++i)
            m_slots[i].nSequence.store(i, std::memory_order_relaxed);
    }
    CBoundedRing(const CBoundedRing&) = delete;
    CBoundedRing& operator=(const CBoundedRing&) = delete;

    // False when the ring is full and the value was not taken.
    bool Push(const T& value) {
        std::size_t nPos = m_nWrite.load(std::memory_order_relaxed);
        for (;;) {
            Slot& slot = m_slots[nPos & kMask];
            const std::size_t nSequence = slot.nSequence.load(std::memory_order_acquire);
            const auto nLead = static_cast<std::intptr_t>(nSequence - nPos);
            if (nLead == 0) {
                // The slot is free for this position: claim the position, or learn another
                // producer's.
                if (m_nWrite.compare_exchange_weak(nPos, nPos + 1, std::memory_order_relaxed)) {
                    slot.value = value;
                    slot.nSequence.store(nPos + 1, std::memory_order_seq_cst);
                    return true;
                }
            } else if (nLead < 0) {
                return false; // the reader has not yet taken the value a lap ago
            } else {
                nPos = m_nWrite.load(std::memory_order_relaxed);
            }
        }
    }

    // The oldest value; false when none is ready.
    bool Pop(T& value) {
        const std::size_t nPos = m_nRead.load(std::memory_order_relaxed);
        Slot& slot = m_slots[nPos & kMask];
        if (slot.nSequence.load(std::memory_order_acquire) != nPos + 1)
            return false;
        value = slot.value;
        slot.nSequence.store(nPos + kCapacity, std::memory_order_release);
        m_nRead.store(nPos + 1, std::memory_order_relaxed);
        return true;
    }

    // The oldest value, left in the ring; null when none is ready. Valid until the next Pop.
    const T* Peek() const {
        const std::size_t nPos = m_nRead.load(std::memory_order_relaxed);
        const Slot& slot = m_slots[nPos & kMask];
        if (slot.nSequence.load(std::memory_order_acquire) != nPos + 1)
            return nullptr;
        return &slot.value;
    }

    // Whether Pop would take a value now. A value claimed by a producer but not yet marked ready
    // holds up the ones behind it: they are not ready until it is.
    bool HasReady() const {
        const std::size_t nPos = m_nRead.load(std::memory_order_relaxed);
        return m_slots[nPos & kMask].nSequence.load(std::memory_order_seq_cst) == nPos + 1;
    }

private:
    static constexpr std::size_t kMask = kCapacity - 1;
    static constexpr std::size_t kCacheLine = 64; // bytes
    static_assert(kCapacity > 0 && (kCapacity & kMask) == 0, "the capacity must be a power of two");

    struct Slot {
        std::atomic<std::size_t> nSequence{0};
        T value{};
    };

    std::array<Slot, kCapacity> m_slots;
    // Apart, so that producers claiming positions and the reader taking values do not share a
    // cache line.
    alignas(kCacheLine) std::atomic<std::size_t> m_nWrite{0};
    alignas(kCacheLine) std::atomic<std::size_t> m_nRead{0};
};
