// What the engine records, handed to the user-interface thread, which writes it into the loops:
// a take's beginning and end, the notes it recorded (each a cell: its step, row, length and
// velocity) and, in a Replace take, the steps it cleared, and those it gives back (cleared while
// the disarming was on its way, past the take's end). One fixed ring of its own, apart from
// the engine's other events, so that a flood of input activity never pushes a recorded note out,
// and in the order the engine decided them, so that a step is cleared before the notes the take
// recorded on it are written.
//
// A note is refused when less than kReserve of the ring is free, so that the bounds of a take and
// the clears, of which there is at most one a step, still find room: a reader that has not drained
// for seconds loses notes (counted), never where a take ends or what it cleared.
//
// The writer says how many clears it has written into the loops (NoteClearWritten), so that the
// engine plays a cleared step's cells again only once the cells are cleared.
//
// Threads: Post, PostNote and ClearsWritten on the engine's thread; Take, NoteClearWritten and
// the counters on the user-interface thread.
#pragma once

#include "platform/system/BoundedRing.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

struct TakeEvent {
    enum class Kind : std::uint8_t { Begin, Clear, Restore, Note, End };

    Kind kind = Kind::Begin;
    // The loop (CLoop::Id) and its step, for Clear, Restore and Note.
    std::uint64_t nLoopId = 0;
    int nStep = 0;
    // For Note.
    std::uint8_t nRow = 0;
    std::uint8_t nLength = 0; // steps, 1 to 255
    std::uint8_t nVelocity = 0;
};

class CTakeEvents {
public:
    static constexpr std::size_t kCapacity = 8192; // events; a power of two
    static constexpr std::size_t kReserve = 1024;  // kept for what is not a note

    CTakeEvents() = default;
    CTakeEvents(const CTakeEvents&) = delete;
    CTakeEvents& operator=(const CTakeEvents&) = delete;

    // False when the ring had no room.
    bool Post(const TakeEvent& event);
    // False, and counted, when less than kReserve was free.
    bool PostNote(const TakeEvent& event);
    // The oldest event; false when none waits.
    bool Take(TakeEvent& event);
    void NoteClearWritten() { m_nClearsWritten.fetch_add(1, std::memory_order_release); }
    std::uint64_t ClearsWritten() const { return m_nClearsWritten.load(std::memory_order_acquire); }

    std::size_t DroppedNotes() const { return m_nDroppedNotes.load(std::memory_order_relaxed); }

private:
    CBoundedRing<TakeEvent, kCapacity> m_ring;
    std::size_t m_nPosted = 0; // the engine's own
    std::atomic<std::size_t> m_nTaken{0};
    std::atomic<std::uint64_t> m_nClearsWritten{0};
    std::atomic<std::size_t> m_nDroppedNotes{0};
};
