// The posted-message queue: any thread posts, the user-interface thread drains.
//
// Posting must be safe on the engine's deadline clock, in JACK's process callback and on a MIDI backend's
// input thread, where nothing may allocate, wait for the user-interface thread or make a system
// call on every message. So the queue is a bounded multi-producer ring, and the wake-up is a write
// to an eventfd that the user-interface thread watches, written only when that thread may be
// asleep: a stream of play positions while it is busy or already woken costs no system call. A
// full ring drops the message and counts it.
//
// The consumer's word "I wait" (an event count of one bit): before it goes back to waiting, the
// user-interface thread clears the eventfd, sets the word and looks at the ring once more. A
// producer, after its message is marked ready, reads the word; only the one that finds it set and
// clears it writes the eventfd. Both sides store, then read the other's cell, in sequentially
// consistent order, so at least one of them sees the other: either the consumer finds the message
// and stays awake, or the producer wakes it. A slot claimed but not yet marked ready makes the
// consumer's last look fail; its producer, marking it later, then finds the word set.
//
// Threads: Post from any thread; Take, PrepareToWait and KeepAwake from the user-interface thread
// only; the counters from any thread.
#pragma once

#include "platform/system/BoundedRing.h"
#include "platform/system/WinTypes.h"

#include <atomic>
#include <cstddef>

struct PostedMessage {
    HWND hWnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class CPostQueue {
public:
    static constexpr std::size_t kCapacity = 8192; // messages; a power of two

    static CPostQueue& Instance();

    CPostQueue();
    ~CPostQueue();
    CPostQueue(const CPostQueue&) = delete;
    CPostQueue& operator=(const CPostQueue&) = delete;

    // Any thread. False when the ring is full and the message was dropped.
    bool Post(const PostedMessage& msg);
    // Takes the oldest message; false when none is ready.
    bool Take(PostedMessage& msg);
    // After Take found nothing: clears the wake-up and says the consumer waits. True when it may
    // now wait on WakeFd, which any later message makes readable; false when a message came in
    // meanwhile, and the consumer takes it before it asks again.
    bool PrepareToWait();
    // When the consumer stops with messages left in the ring: WakeFd stays readable, so they are
    // taken at the next wake-up without a new post.
    void KeepAwake();

    // Readable whenever messages may be waiting; -1 when the system has no eventfd.
    int WakeFd() const { return m_nWakeFd; }
    std::size_t DroppedCount() const { return m_nDropped.load(std::memory_order_relaxed); }
    // Writes to the eventfd so far: the system calls that posting has cost.
    std::size_t WakeupsWritten() const { return m_nWakeupsWritten.load(std::memory_order_relaxed); }

private:
    static constexpr std::size_t kCacheLine = 64; // bytes

    void WriteWake();
    void ClearWake();

    CBoundedRing<PostedMessage, kCapacity> m_ring;
    std::atomic<std::size_t> m_nDropped{0};
    std::atomic<std::size_t> m_nWakeupsWritten{0};
    // Set at first: no one has drained yet, so the first message must write the wake-up. Apart,
    // because every post reads it while the consumer and one producer per wake-up write it.
    alignas(kCacheLine) std::atomic<bool> m_bConsumerWaiting{true};
    int m_nWakeFd = -1;
};

// Any thread: queues a message for the window; it is handled later on the user-interface thread.
BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// User-interface thread: hands a message to the window at once and returns its result.
LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// User-interface thread: delivers posted messages in posting order, at most kCapacity of them, so
// that a handler that posts again cannot keep the thread here for good; what is left is taken at
// the next wake-up. Messages for windows that are gone are dropped. Returns how many were taken.
int DispatchPostedMessages();
