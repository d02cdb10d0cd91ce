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
    if (m_nWakeFd >= 0) {
        const std::uint64_t one = 1;
        // A failed write means the counter is saturated, which still reads as a wake-up.
        [[maybe_unused]] ssize_t n = write(m_nWakeFd, &one, sizeof one);
    }
    return true;
}

bool CPostQueue::Take(PostedMessage& msg) {
    return m_ring.Pop(msg);
}

void CPostQueue::AcknowledgeWake() {
    if (m_nWakeFd >= 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] ssize_t n = read(m_nWakeFd, &count, sizeof count);
    }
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
    queue.AcknowledgeWake();
    int nTaken = 0;
    PostedMessage msg;
    // Bounded, so a handler that posts again cannot keep the user-interface thread here for good;
    // what is left waits for the next wake-up.
    while (nTaken < static_cast<int>(CPostQueue::kCapacity) && queue.Take(msg)) {
        ++nTaken;
        if (IMessageTarget* pTarget = CWindowRegistry::Instance().Find(msg.hWnd))
            pTarget->OnWindowMessage(msg.message, msg.wParam, msg.lParam);
    }
    return nTaken;
}
