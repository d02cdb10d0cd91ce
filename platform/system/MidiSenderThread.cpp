#include "platform/system/MidiSenderThread.h"

#include <cerrno>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// How often Drain looks again at a full ring or at marks not yet passed.
constexpr std::chrono::milliseconds kDrainPoll{1};

} // namespace

CMidiSenderThread::CMidiSenderThread(SendFunction send) : m_send(std::move(send)) {
    sem_init(&m_wake, 0, 0);
    m_thread = std::thread([this] { Run(); });
}

CMidiSenderThread::~CMidiSenderThread() {
    Drain();
    m_bStop.store(true, std::memory_order_seq_cst);
    sem_post(&m_wake);
    m_thread.join();
    sem_destroy(&m_wake);
}

bool CMidiSenderThread::Push(int nPort, const MidiMessage& message) {
    if (PushItem(Item{nPort, message, false, 0}))
        return true;
    m_nDropped.fetch_add(1, std::memory_order_relaxed);
    return false;
}

bool CMidiSenderThread::PushItem(const Item& item) {
    if (!m_ring.Push(item))
        return false;
    // Read after the item is marked ready, both in sequentially consistent order: see Sleep.
    // Reading before exchanging keeps the callers of an awake sender from writing the word.
    if (m_bSleeping.load(std::memory_order_seq_cst) &&
        m_bSleeping.exchange(false, std::memory_order_seq_cst)) {
        m_nWakeups.fetch_add(1, std::memory_order_relaxed);
        sem_post(&m_wake);
    }
    return true;
}

// The mark goes into the ring behind every message pushed before it, and the sender passes it
// only after sending those: so its passing says they are out, from however many threads they
// came.
bool CMidiSenderThread::Drain(std::chrono::milliseconds timeout) {
    const auto giveUp = Clock::now() + timeout;
    const std::uint64_t nMark = ++m_nMarksPushed;
    while (!PushItem(Item{0, {}, true, nMark})) {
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
    while (!m_bStop.load(std::memory_order_seq_cst)) {
        SendWaiting();
        Sleep();
    }
}

void CMidiSenderThread::Sleep() {
    m_bSleeping.store(true, std::memory_order_seq_cst);
    // A message marked ready after the last look: take the word back, unless its caller (or a
    // later one) has taken it already and so posts the semaphore, which the wait below eats.
    if (m_ring.HasReady() && m_bSleeping.exchange(false, std::memory_order_seq_cst))
        return;
    while (sem_wait(&m_wake) != 0 && errno == EINTR) {
    }
}

// Stopping ends the round between two messages, so that the destructor, once its drain has given
// up, waits for one send at most.
void CMidiSenderThread::SendWaiting() {
    Item item;
    while (!m_bStop.load(std::memory_order_acquire) && m_ring.Pop(item)) {
        if (item.bMark)
            m_nMarksPassed.store(item.nMark, std::memory_order_release);
        else
            m_send(item.nPort, item.message);
    }
}
