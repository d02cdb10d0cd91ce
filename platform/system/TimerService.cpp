#include "platform/system/TimerService.h"

#include <pthread.h>
#include <sys/prctl.h>

namespace {
constexpr unsigned long kTimerSlackNs = 1;
} // namespace

CTimerService& CTimerService::Instance() {
    static CTimerService service;
    return service;
}

CTimerService::CTimerService() : m_thread([this] { Run(); }) {}

CTimerService::~CTimerService() {
    {
        std::lock_guard lock(m_mutex);
        m_bQuit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

UINT CTimerService::Set(UINT uPeriodMs, LPTIMECALLBACK pfn, DWORD_PTR dwUser) {
    if (uPeriodMs == 0 || pfn == nullptr)
        return 0;
    std::lock_guard lock(m_mutex);
    for (Timer& t : m_timers) {
        if (t.uId != 0)
            continue;
        if (++m_uLastId == 0)
            ++m_uLastId;
        t = Timer{m_uLastId, false, std::chrono::milliseconds(uPeriodMs), Clock::now(), 1,
                  pfn,       dwUser};
        m_wake.notify_all();
        return t.uId;
    }
    return 0;
}

bool CTimerService::Kill(UINT uTimerId) {
    if (uTimerId == 0)
        return false;
    std::lock_guard lock(m_mutex);
    for (Timer& t : m_timers) {
        if (t.uId == uTimerId && !t.bKilled) {
            // A slot whose callback is running is freed by the timer thread once it returns;
            // any other is free at once, so quick restarts never fill the table.
            if (uTimerId == m_uRunningId)
                t.bKilled = true;
            else
                t = Timer{};
            m_wake.notify_all();
            return true;
        }
    }
    return false;
}

void CTimerService::SetManual(bool bManual) {
    std::lock_guard lock(m_mutex);
    m_bManual = bManual;
    m_wake.notify_all();
}

bool CTimerService::Fire(UINT uTimerId) {
    LPTIMECALLBACK pfn = nullptr;
    DWORD_PTR dwUser = 0;
    {
        std::lock_guard lock(m_mutex);
        for (Timer& t : m_timers) {
            if (t.uId == uTimerId && !t.bKilled) {
                pfn = t.pfn;
                dwUser = t.dwUser;
            }
        }
    }
    if (!pfn)
        return false;
    pfn(uTimerId, 0, dwUser, 0, 0);
    return true;
}

bool CTimerService::IsAlive(UINT uTimerId) {
    std::lock_guard lock(m_mutex);
    for (const Timer& t : m_timers) {
        if (t.uId == uTimerId && t.uId != 0 && !t.bKilled)
            return true;
    }
    return false;
}

bool CTimerService::IsRunning(UINT uTimerId) {
    std::lock_guard lock(m_mutex);
    return uTimerId != 0 && uTimerId == m_uRunningId;
}

CTimerService::Timer* CTimerService::Earliest() {
    Timer* pBest = nullptr;
    for (Timer& t : m_timers) {
        if (t.uId == 0)
            continue;
        if (t.bKilled) {
            t.uId = 0;
            continue;
        }
        if (!pBest || t.start + t.nTick * t.period < pBest->start + pBest->nTick * pBest->period)
            pBest = &t;
    }
    return pBest;
}

void CTimerService::Run() {
    // Ask for real-time scheduling so ticks keep time on a busy machine; without the right to it
    // the thread runs at normal priority.
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    // The kernel may otherwise let a normal thread's wake-up slip by up to 50 us to batch timers.
    prctl(PR_SET_TIMERSLACK, kTimerSlackNs);

    std::unique_lock lock(m_mutex);
    while (!m_bQuit) {
        Timer* pTimer = Earliest();
        if (!pTimer || m_bManual) {
            m_wake.wait(lock);
            continue;
        }
        const Clock::time_point deadline = pTimer->start + pTimer->nTick * pTimer->period;
        if (Clock::now() < deadline) {
            m_wake.wait_until(lock, deadline);
            continue; // the table may have changed meanwhile
        }
        const UINT uId = pTimer->uId;
        const LPTIMECALLBACK pfn = pTimer->pfn;
        const DWORD_PTR dwUser = pTimer->dwUser;
        m_uRunningId = uId;
        lock.unlock();
        pfn(uId, 0, dwUser, 0, 0);
        lock.lock();
        m_uRunningId = 0;
        if (pTimer->uId != uId || pTimer->bKilled)
            continue;
        // The next deadline on the grid that is still ahead, so a stall skips ticks.
        const auto now = Clock::now();
        ++pTimer->nTick;
        const auto behind = now - (pTimer->start + pTimer->nTick * pTimer->period);
        if (behind > pTimer->period)
            pTimer->nTick += behind / pTimer->period;
    }
}
