// The posted-message queue: any thread posts, the user-interface thread drains.
//
// Posting must be safe on the timer thread and on a MIDI backend's input thread, where nothing may
// allocate or wait for the user-interface thread. So the queue is a bounded multi-producer ring,
// and the wake-up is a write to an eventfd that the user-interface thread watches. A full ring
// drops the message and counts it.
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
    // User-interface thread: takes the oldest message; false when the ring is empty.
    bool Take(PostedMessage& msg);
    // User-interface thread: clears the eventfd's count once woken.
    void AcknowledgeWake();

    // Readable whenever messages may be waiting; -1 when the system has no eventfd.
    int WakeFd() const { return m_nWakeFd; }
    std::size_t DroppedCount() const { return m_nDropped.load(std::memory_order_relaxed); }

private:
    CBoundedRing<PostedMessage, kCapacity> m_ring;
    std::atomic<std::size_t> m_nDropped{0};
    int m_nWakeFd = -1;
};

// Any thread: queues a message for the window; it is handled later on the user-interface thread.
BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// User-interface thread: hands a message to the window at once and returns its result.
LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// User-interface thread: delivers every posted message in posting order; messages for windows
// that are gone are dropped. Returns how many were taken.
int DispatchPostedMessages();
