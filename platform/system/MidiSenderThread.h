// A thread that sends short MIDI messages for callers that must not wait for a device: Push puts
// the message into a fixed lock-free ring and returns at once, and the sender thread takes them
// in the order they were pushed and hands each to the send function it was given. So a receiver
// that stalls, or a send that allocates or makes system calls, holds up the sender thread only,
// never the playback step. A full ring drops the message and counts it.
//
// The sender sleeps on a semaphore while the ring is empty, and the push that finds it asleep
// wakes it: a message goes out at once, and a stream of messages while the sender is awake costs
// its callers no system call. The two sides meet as the engine's events do (BoundedRing.h):
// the sender says it sleeps, then looks at the ring once more; a caller marks its message ready,
// then reads the word, and only the one that takes the word back posts the semaphore. Drain waits
// for what was pushed before it, for a closing device.
//
// Threads: Push and DroppedCount from any thread; Drain and the destructor from one thread at a
// time (the owner's, the user-interface thread). The send function runs on the sender thread
// only, one message at a time.
#pragma once

#include "platform/system/BoundedRing.h"
#include "platform/system/MidiMessage.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <semaphore.h>
#include <thread>

class CMidiSenderThread {
public:
    using SendFunction = std::function<void(int nPort, const MidiMessage& message)>;

    static constexpr std::size_t kCapacity = 1024; // messages waiting; a power of two
    // How long closing a device may wait for its messages: long enough for a burst of
    // note-offs, short enough that a stalled receiver does not freeze the window.
    static constexpr std::chrono::milliseconds kDrainTimeout{250};

    // Starts the sender thread.
    explicit CMidiSenderThread(SendFunction send);
    // Sends what waits (for at most kDrainTimeout), then stops and joins the sender thread: what
    // a stalled device left waiting is dropped.
    ~CMidiSenderThread();
    CMidiSenderThread(const CMidiSenderThread&) = delete;
    CMidiSenderThread& operator=(const CMidiSenderThread&) = delete;

    // Never waits, never allocates. False when the ring is full and the message was dropped.
    bool Push(int nPort, const MidiMessage& message);
    // True once every message pushed before the call has been through the send function; false
    // when that took longer than the timeout (a stalled receiver), and the rest is still on its
    // way.
    bool Drain(std::chrono::milliseconds timeout = kDrainTimeout);
    std::size_t DroppedCount() const { return m_nDropped.load(std::memory_order_relaxed); }
    // The times a push has woken the sender: the system calls that pushing has cost.
    std::size_t WakeupsPosted() const { return m_nWakeups.load(std::memory_order_relaxed); }

private:
    // What the ring carries: a message for a port, or Drain's mark, which tells Drain that
    // everything before it has gone out.
    struct Item {
        int nPort = 0;
        MidiMessage message;
        bool bMark = false;
        std::uint64_t nMark = 0;
    };

    bool PushItem(const Item& item);
    void Run();
    // Sends everything the ring holds.
    void SendWaiting();
    // Sleeps until a push wakes it, unless something came in meanwhile.
    void Sleep();

    SendFunction m_send;
    CBoundedRing<Item, kCapacity> m_ring;
    std::atomic<std::size_t> m_nDropped{0};
    std::atomic<std::size_t> m_nWakeups{0};
    std::uint64_t m_nMarksPushed = 0; // owner's thread only
    std::atomic<std::uint64_t> m_nMarksPassed{0};
    std::atomic<bool> m_bStop{false};
    // The sender's word "I sleep", and what it sleeps on.
    std::atomic<bool> m_bSleeping{false};
    sem_t m_wake;
    std::thread m_thread; // last: it runs on everything above
};
