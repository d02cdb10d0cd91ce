// A fixed ring of timed short messages from one producer thread to one consumer thread, with no
// lock and no allocation: Push on a full ring drops the message and counts it, so a producer
// that must keep time (the playback step) never waits for a consumer that may have vanished (a
// sound server stopped mid-note).
//
// Threads: Push from one thread at a time, Peek and Pop from one (other) thread at a time.
// Reset only while no consumer runs.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

struct TimedMidiEvent {
    std::int64_t nTimeUs = 0; // when it is due, in microseconds of the consumer's clock
    std::array<std::uint8_t, 3> bytes{};
    std::uint8_t nBytes = 0;
};

class CMidiEventRing {
public:
    static constexpr std::size_t kCapacity = 4096; // events; a power of two

    // False when the ring is full and the event was dropped.
    bool Push(const TimedMidiEvent& event);
    // The oldest event, or null when the ring is empty; valid until Pop.
    const TimedMidiEvent* Peek() const;
    void Pop();
    bool IsEmpty() const;
    // Drops whatever waits.
    void Reset();
    std::size_t DroppedCount() const { return m_nDropped.load(std::memory_order_relaxed); }

private:
    static constexpr std::size_t kMask = kCapacity - 1;
    static_assert((kCapacity & kMask) == 0);

    std::array<TimedMidiEvent, kCapacity> m_events{};
    alignas(64) std::atomic<std::size_t> m_nWrite{0}; // written by the producer only
    alignas(64) std::atomic<std::size_t> m_nRead{0};  // written by the consumer only
    std::atomic<std::size_t> m_nDropped{0};
};
