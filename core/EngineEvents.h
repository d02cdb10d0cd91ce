// What the engine tells whoever shows it: typed events in one fixed ring, drained in order by the
// user-interface thread at its own pace. The engine, a MIDI backend's thread and the user-interface
// thread post; nothing here knows a window.
//
// The ring allocates nothing and never waits, so the engine posts from its real-time thread. The
// reader is woken through the IEngineWake it gave, at most once between two drains: the first
// event posted after Take found the ring empty calls it, later ones do not (the two sides meet as
// the user-interface thread's wake-up does, platform/system/BoundedRing.h and UiThreadWake.h). A
// reader that drains on a timer of its own needs no wake at all.
//
// A full ring (a reader that has not drained for seconds: positions come up to 64 a second) drops
// the event and counts it; the next Take gives an EventsDropped event first, so that the reader
// reads what the engine publishes (CSequencer's queries: the playing loop, its position, the tempo
// followed) instead of waiting for events that will not come. The loss of the MIDI system is never
// dropped: it is kept apart from the ring and given before what is in it.
//
// How a device asked for went, and a change of the device lists, come from the MIDI backend's
// threads; they too are kept apart from the ring and never dropped: the last outcome of each side
// (an earlier one is of a port that has gone by then) and one word that the lists changed.
//
// An event is a kind and what that kind needs of the few fields below; what the engine comes to
// tell later is a kind more. Of the layers, only the one that is the bank's current loop tells its
// positions: it is the one the note window may show.
//
// Threads: Post and PostSystemLost from any thread (never waiting, never allocating); Take,
// SetWake and the counters on the reader's thread, the user-interface thread.
#pragma once

#include "platform/system/BoundedRing.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class CLoop;

struct EngineEvent {
    enum class Kind : std::uint8_t {
        // A step played: nValue is the next step of pLoop, the loop it played (its step count when
        // it has just handed over to a cued loop). pLoop is to compare only: it may be gone.
        Position,
        // What plays or is cued changed: a main loop started, handed over, stopped or was cued, a
        // layer was cued to join or leave, joined or left. The player's queries (the playing
        // loop, the cued one, the layers) say what now.
        PlayChanged,
        // A message came from the input device and was judged (while nothing learns from it).
        MidiActivity,
        // The MIDI system went away: both ports are None now. bHadOutput and bHadInput say which
        // side had a device before.
        MidiSystemLost,
        // While the first control note is learned: a note-on came, its note in nValue and its
        // channel in nChannel. The sequencer hands it to its learner, who takes it if it is on
        // the learning channel.
        StartNoteLearned,
        // While a control is learned: a controller came, its number in nValue and its channel in
        // nChannel. Handed to the learner as StartNoteLearned is.
        ControllerLearned,
        // The tempo followed (another device's clock, JACK's transport) changed: nValue in beats a
        // minute, rounded; 0 while none is heard.
        TempoFollowed,
        // The ring was full and nValue events were dropped: what the engine publishes is the way
        // to know where it stands now.
        EventsDropped,
        // Recording (core/TakeRecorder.h) changed state: nValue is the RecordState now.
        RecordState,
        // The sequencer wrote what the engine recorded into the loops: their cells changed, the
        // last in pLoop.
        TakeWritten,
        // The engine recorded something for the sequencer to write. Never given to the window.
        TakeRecorded,
        // The engine has run a slice since the sequencer asked it to tell (memory retired to it,
        // commands waiting beyond the full queue): the sequencer frees what it let go of and
        // hands it what waits. Never given to the window.
        EngineRan,
        // The output device asked for is open (nValue its index; None included), or was refused
        // and the side is None now (nValue why: an OutputOpen). Likewise the input device.
        OutputOpened,
        OutputRefused,
        InputOpened,
        InputRefused,
        // The device lists changed, or came to be known (the MIDI system answered at last).
        DevicesChanged,
        // How a port's open went: nValue an OutputOpen, nRequest the port's number. The
        // sequencer's own; it gives one of the four above for the port it has now.
        OutputOpenDone,
        InputOpenDone,
    };

    Kind kind = Kind::Position;
    int nValue = 0;
    int nChannel = 0;
    const CLoop* pLoop = nullptr;
    bool bHadOutput = false;
    bool bHadInput = false;
    std::uint32_t nRequest = 0;
};

// How the engine's events wake their reader. Called on any thread, the engine's real-time thread
// included: must not allocate, wait or take a lock another thread holds (a post to a lock-free
// queue, a write to an eventfd).
class IEngineWake {
public:
    // False when the reader could not be woken now (its own queue full): the next event posted
    // tries again.
    virtual bool WakeForEngineEvents() = 0;

protected:
    ~IEngineWake() = default;
};

class CEngineEvents {
public:
    static constexpr std::size_t kCapacity = 1024; // events; a power of two

    // pWake may be null: the reader drains on its own.
    explicit CEngineEvents(IEngineWake* pWake = nullptr) : m_pWake(pWake) {}
    CEngineEvents(const CEngineEvents&) = delete;
    CEngineEvents& operator=(const CEngineEvents&) = delete;

    void SetWake(IEngineWake* pWake) { m_pWake.store(pWake, std::memory_order_release); }

    // False when the ring was full and the event dropped.
    bool Post(const EngineEvent& event);
    // The loss of the MIDI system, kept apart from the ring: never dropped, and given first.
    void PostSystemLost();
    // How a port's open went (bOutput: the output side), kept apart as the loss is: a later one
    // of the same side takes the place of one not yet taken.
    void PostOpenDone(bool bOutput, std::uint32_t nRequest, std::uint8_t nResult);
    // The lists changed; kept apart, one word for any number of changes.
    void PostDevicesChanged();
    // The oldest event; false when none waits, and the wake is armed for the next one.
    bool Take(EngineEvent& event);

    std::size_t DroppedCount() const { return m_nDroppedTotal.load(std::memory_order_relaxed); }

private:
    void WakeReader();

    CBoundedRing<EngineEvent, kCapacity> m_ring;
    std::atomic<IEngineWake*> m_pWake;
    // The reader's word "I wait": set when Take found nothing, cleared by the poster that wakes.
    std::atomic<bool> m_bReaderWaiting{true};
    std::atomic<bool> m_bSystemLost{false};
    std::atomic<bool> m_bDevicesChanged{false};
    // A port's outcome: its number above kOpenDoneBits, the result below, kOpenDoneFlag set; 0
    // for none.
    static constexpr int kOpenDoneBits = 8;
    static constexpr std::uint64_t kOpenDoneFlag = std::uint64_t{1} << 63;
    std::atomic<std::uint64_t> m_nOutputOpenDone{0};
    std::atomic<std::uint64_t> m_nInputOpenDone{0};
    bool TakeOpenDone(std::atomic<std::uint64_t>& word, EngineEvent::Kind kind, EngineEvent& event);
    std::atomic<std::size_t> m_nDropped{0}; // since the last EventsDropped given
    std::atomic<std::size_t> m_nDroppedTotal{0};
};
