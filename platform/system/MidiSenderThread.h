// A thread that sends short MIDI messages for callers that must not wait for a device: Push puts
// the message into a fixed lock-free ring and returns at once, and the sender thread takes them
// in the order they were pushed and hands each to the send function it was given. So a receiver
// that stalls, or a send that allocates or makes system calls, holds up the sender thread only,
// never the playback step. A full ring drops the message and counts it.
//
// The sender polls: when it finds the ring empty it sleeps kIdlePoll before it looks again.
// That keeps the callers' side free of any wake-up call, and costs the sender one sleep per
// poll, not one system call per message; a message waits at most kIdlePoll, far below the
// shortest step. Drain waits for what was pushed before it, for a closing device.
//
// Threads: Push and DroppedCount from any thread; Drain and the destructor from one thread at a
// time (the owner's, the user-interface thread). The send function runs on the sender thread
// only, one message at a time.
#pragma once

#include "platform/system/BoundedRing.h"
#include "platform/system/WinTypes.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>

class CMidiSenderThread {
public:
    using SendFunction = std::function<void(int nPort, DWORD dwMsg)>;

    static constexpr std::size_t kCapacity = 1024; // messages waiting; a power of two
    static constexpr std::chrono::milliseconds kIdlePoll{1};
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
    bool Push(int nPort, DWORD dwMsg);
    // True once every message pushed before the call has been through the send function; false
    // when that took longer than the timeout (a stalled receiver), and the rest is still on its
    // way.
    bool Drain(std::chrono::milliseconds timeout = kDrainTimeout);
    std::size_t DroppedCount() const { return m_nDropped.load(std::memory_order_relaxed); }

private:
    // What the ring carries: a message for a port, or Drain's mark, which tells Drain that
    // everything before it has gone out.
    struct Item {
        int nPort = 0;
        DWORD dwMsg = 0;
        bool bMark = false;
        std::uint64_t nMark = 0;
    };

    void Run();
    // Sends everything the ring holds; false when it held nothing.
    bool SendWaiting();

    SendFunction m_send;
    CBoundedRing<Item, kCapacity> m_ring;
    std::atomic<std::size_t> m_nDropped{0};
    std::uint64_t m_nMarksPushed = 0; // owner's thread only
    std::atomic<std::uint64_t> m_nMarksPassed{0};
    std::atomic<bool> m_bStop{false};
    std::thread m_thread; // last: it runs on everything above
};
