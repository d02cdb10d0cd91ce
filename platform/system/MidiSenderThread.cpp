#include "platform/system/MidiSenderThread.h"

#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// How often Drain looks again at a full ring or at marks not yet passed.
constexpr std::chrono::milliseconds kDrainPoll{1};

} // namespace

CMidiSenderThread::CMidiSenderThread(SendFunction send)
    : m_send(std::move(send)), m_thread([this] { Run(); }) {}

CMidiSenderThread::~CMidiSenderThread() {
    Drain();
    m_bStop.store(true, std::memory_order_release);
    m_thread.join();
}

bool CMidiSenderThread::Push(int nPort, DWORD dwMsg) {
    if (m_ring.Push(Item{nPort, dwMsg, false, 0}))
        return true;
    m_nDropped.fetch_add(1, std::memory_order_relaxed);
    return false;
}

// The mark goes into the ring behind every message pushed before it, and the sender passes it
// only after sending those: so its passing says they are out, from however many threads they
// came.
bool CMidiSenderThread::Drain(std::chrono::milliseconds timeout) {
    const auto giveUp = Clock::now() + timeout;
    const std::uint64_t nMark = ++m_nMarksPushed;
    while (!m_ring.Push(Item{0, 0, true, nMark})) {
        if (Clock::now() >= giveUp)
            return false;
        std::this_thread::sleep_for(kDrainPoll);
    }
    while (m_nMarksPassed.load(std::memory_order_acquire) < nMark) {
        if (Clock::now() >= giveUp)
            return false;
        std::this_thread::sleep_for(kDrainPoll);
    }
    return true;
}

void CMidiSenderThread::Run() {
    while (!m_bStop.load(std::memory_order_acquire)) {
        if (!SendWaiting())
            std::this_thread::sleep_for(kIdlePoll);
    }
}

// Stopping ends the round between two messages, so that the destructor, once its drain has given
// up, waits for one send at most.
bool CMidiSenderThread::SendWaiting() {
    bool bAny = false;
    Item item;
    while (!m_bStop.load(std::memory_order_acquire) && m_ring.Pop(item)) {
        bAny = true;
        if (item.bMark)
            m_nMarksPassed.store(item.nMark, std::memory_order_release);
        else
            m_send(item.nPort, item.dwMsg);
    }
    return bAny;
}
