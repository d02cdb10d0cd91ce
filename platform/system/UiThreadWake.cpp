#include "platform/system/UiThreadWake.h"

#include <algorithm>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

CUiThreadWake::CTask::CTask(std::function<void()> run) : m_run(std::move(run)) {
    CUiThreadWake::Instance().Add(this);
}

CUiThreadWake::CTask::~CTask() {
    CUiThreadWake::Instance().Remove(this);
}

void CUiThreadWake::CTask::Wake() {
    // Set before the word is read, both in sequentially consistent order: see PrepareToWait.
    m_bWoken.store(true, std::memory_order_seq_cst);
    CUiThreadWake::Instance().Woken();
}

CUiThreadWake& CUiThreadWake::Instance() {
    static CUiThreadWake wake;
    return wake;
}

CUiThreadWake::CUiThreadWake() : m_nWakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

CUiThreadWake::~CUiThreadWake() {
    if (m_nWakeFd >= 0)
        close(m_nWakeFd);
}

void CUiThreadWake::Add(CTask* pTask) {
    m_tasks.push_back(pTask);
}

void CUiThreadWake::Remove(CTask* pTask) {
    const auto it = std::find(m_tasks.begin(), m_tasks.end(), pTask);
    if (it == m_tasks.end())
        return;
    if (m_nRoundsRunning > 0)
        *it = nullptr;
    else
        m_tasks.erase(it);
}

void CUiThreadWake::Woken() {
    // Reading before exchanging keeps the wakers of a busy consumer from writing the cell on every
    // wake.
    if (m_bConsumerWaiting.load(std::memory_order_seq_cst) &&
        m_bConsumerWaiting.exchange(false, std::memory_order_seq_cst))
        WriteWake();
}

int CUiThreadWake::RunWoken() {
    int nRun = 0;
    for (int nRound = 0; nRound < kMaxRounds; ++nRound) {
        nRun += RunRound();
        if (PrepareToWait())
            return nRun;
    }
    KeepAwake();
    return nRun;
}

// By index: a job may add tasks (at the end, run in this round if woken) or destroy them.
int CUiThreadWake::RunRound() {
    ++m_nRoundsRunning;
    int nRun = 0;
    for (std::size_t i = 0; i < m_tasks.size(); ++i) {
        CTask* pTask = m_tasks[i];
        if (pTask && pTask->m_bWoken.exchange(false, std::memory_order_seq_cst)) {
            pTask->m_run();
            ++nRun;
        }
    }
    if (--m_nRoundsRunning == 0)
        std::erase(m_tasks, nullptr);
    return nRun;
}

bool CUiThreadWake::AnyWoken() const {
    return std::any_of(m_tasks.begin(), m_tasks.end(), [](const CTask* pTask) {
        return pTask && pTask->m_bWoken.load(std::memory_order_seq_cst);
    });
}

// True when the consumer may now wait on WakeFd, which any later wake makes readable; false when
// a task was woken meanwhile, and the consumer runs it before it asks again.
bool CUiThreadWake::PrepareToWait() {
    // Cleared before the word is set: a wake-up written from here on is a new one and stays.
    ClearWake();
    m_bConsumerWaiting.store(true, std::memory_order_seq_cst);
    if (!AnyWoken())
        return true;
    // A task was woken after its run. Take the word back, unless its waker (or a later one) has
    // cleared it already and so writes the wake-up.
    return !m_bConsumerWaiting.exchange(false, std::memory_order_seq_cst);
}

// When the consumer stops with tasks still woken: WakeFd stays readable, so they run at the next
// wake-up without a new wake.
void CUiThreadWake::KeepAwake() {
    // The consumer is awake: wakers need not write until it next says it waits.
    m_bConsumerWaiting.store(false, std::memory_order_relaxed);
    WriteWake();
}

void CUiThreadWake::WriteWake() {
    if (m_nWakeFd < 0)
        return;
    m_nWakeupsWritten.fetch_add(1, std::memory_order_relaxed);
    const std::uint64_t one = 1;
    // A failed write means the counter is saturated, which still reads as a wake-up.
    [[maybe_unused]] ssize_t n = write(m_nWakeFd, &one, sizeof one);
}

void CUiThreadWake::ClearWake() {
    if (m_nWakeFd < 0)
        return;
    std::uint64_t count = 0;
    // Non-blocking: with no wake-up pending the read fails at once, which leaves it cleared too.
    [[maybe_unused]] ssize_t n = read(m_nWakeFd, &count, sizeof count);
}
