// A fixed ring of short MIDI messages between any number of senders and one reader, with no lock
// and no allocation: a sender never waits, so the playback step can hand a message to a device
// whose own thread takes it later. A full ring refuses the message; the sender counts the drop.
//
// Threads: Push from any thread; Pop from one thread at a time (the device's reader).
#pragma once

#include "platform/system/WinTypes.h"

#include <array>
#include <atomic>
#include <cstddef>

class CShortMessageRing {
public:
    static constexpr std::size_t kCapacity = 1024; // messages; a power of two

    CShortMessageRing();
    CShortMessageRing(const CShortMessageRing&) = delete;
    CShortMessageRing& operator=(const CShortMessageRing&) = delete;

    // False when the ring is full and the message was not taken.
    bool Push(DWORD dwMsg);
    // The oldest message; false when none is ready.
    bool Pop(DWORD& dwMsg);

private:
    static constexpr std::size_t kMask = kCapacity - 1;
    static constexpr std::size_t kCacheLine = 64; // bytes
    static_assert((kCapacity & kMask) == 0, "the capacity must be a power of two");

    // A slot's sequence says whose turn it is: equal to a write position, the slot is free for
    // that write; one past it, the message written there is ready for the reader.
    struct Slot {
        std::atomic<std::size_t> nSequence{0};
        DWORD dwMsg = 0;
    };

    std::array<Slot, kCapacity> m_slots;
    alignas(kCacheLine) std::atomic<std::size_t> m_nWrite{0};
    alignas(kCacheLine) std::atomic<std::size_t> m_nRead{0};
};
