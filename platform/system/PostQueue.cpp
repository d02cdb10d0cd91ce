#include "platform/system/PostQueue.h"

#include "platform/system/WindowRegistry.h"

#include <sys/eventfd.h>
#include <unistd.h>

CPostQueue& CPostQueue::Instance() {
    static CPostQueue queue;
    return queue;
}

CPostQueue::CPostQueue() : m_nWakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

CPostQueue::~CPostQueue() {
    if (m_nWakeFd >= 0)
        close(m_nWakeFd);
}

bool CPostQueue::Post(const PostedMessage& msg) {
    if (!m_ring.Push(msg)) {
        m_nDropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    // Read after the message is marked ready, both in sequentially consistent order: see
    // PrepareToWait. Reading before exchanging keeps the producers of a busy consumer from writing
    // the cell on every post.
    if (m_bConsumerWaiting.load(std::memory_order_seq_cst) &&
        m_bConsumerWaiting.exchange(false, std::memory_order_seq_cst))
        WriteWake();
    return true;
}

bool CPostQueue::Take(PostedMessage& msg) {
    return m_ring.Pop(msg);
}

bool CPostQueue::PrepareToWait() {
    // Cleared before the word is set: a wake-up written from here on is a new one and stays.
    ClearWake();
    m_bConsumerWaiting.store(true, std::memory_order_seq_cst);
    if (!m_ring.HasReady())
        return true;
    // A message came in after the last Take. Take the word back, unless its producer (or a later
    // one) has cleared it already and so writes the wake-up.
    return !m_bConsumerWaiting.exchange(false, std::memory_order_seq_cst);
}

void CPostQueue::KeepAwake() {
    // The consumer is awake: producers need not write until it next says it waits.
    m_bConsumerWaiting.store(false, std::memory_order_relaxed);
    WriteWake();
}

void CPostQueue::WriteWake() {
    if (m_nWakeFd < 0)
        return;
    m_nWakeupsWritten.fetch_add(1, std::memory_order_relaxed);
    const std::uint64_t one = 1;
    // A failed write means the counter is saturated, which still reads as a wake-up.
    [[maybe_unused]] ssize_t n = write(m_nWakeFd, &one, sizeof one);
}

void CPostQueue::ClearWake() {
    if (m_nWakeFd < 0)
        return;
    std::uint64_t count = 0;
    // Non-blocking: with no wake-up pending the read fails at once, which leaves it cleared too.
    [[maybe_unused]] ssize_t n = read(m_nWakeFd, &count, sizeof count);
}

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hWnd == nullptr)
        return FALSE;
    return CPostQueue::Instance().Post({hWnd, message, wParam, lParam}) ? TRUE : FALSE;
}

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    IMessageTarget* pTarget = CWindowRegistry::Instance().Find(hWnd);
    return pTarget ? pTarget->OnWindowMessage(message, wParam, lParam) : 0;
}

int DispatchPostedMessages() {
    CPostQueue& queue = CPostQueue::Instance();
    constexpr int kBound = static_cast<int>(CPostQueue::kCapacity);
    int nTaken = 0;
    PostedMessage msg;
    do {
        while (queue.Take(msg)) {
            if (IMessageTarget* pTarget = CWindowRegistry::Instance().Find(msg.hWnd))
                pTarget->OnWindowMessage(msg.message, msg.wParam, msg.lParam);
            if (++nTaken == kBound) {
                queue.KeepAwake();
                return nTaken;
            }
        }
    } while (!queue.PrepareToWait());
    return nTaken;
}
