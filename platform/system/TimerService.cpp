#include "platform/system/TimerService.h"

#include <algorithm>
#include <pthread.h>
#include <sys/prctl.h>

namespace {
constexpr unsigned long kTimerSlackNs = 1;
constexpr std::int64_t kNsPerUs = 1000;

// The tick whose callback runs on this thread, null outside a callback.
thread_local const CTimerService::GridPoint* t_pTick = nullptr;

std::chrono::nanoseconds PeriodNs(const TimerPeriod& period) {
    return std::chrono::nanoseconds(period.nMicroseconds * kNsPerUs / period.nDivisor);
}
} // namespace

CTimerService::Clock::time_point CTimerService::GridPoint::At() const {
    // nTick x nMicroseconds / nDivisor, split so that it cannot overflow for any run of a
    // program's life.
    const std::int64_t nWhole = nTick / period.nDivisor;
    const std::int64_t nRest = nTick % period.nDivisor;
    const std::int64_t nNs = nWhole * period.nMicroseconds * kNsPerUs +
                             nRest * period.nMicroseconds * kNsPerUs / period.nDivisor;
    return origin + std::chrono::nanoseconds(nNs);
}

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

CTimerService::GridPoint CTimerService::FirstTick(TimerPeriod period, bool bOnCallerGrid) {
    if (!bOnCallerGrid || !t_pTick)
        return GridPoint{Clock::now(), period, 1};
    const GridPoint callerNext{t_pTick->origin, t_pTick->period, t_pTick->nTick + 1};
    return callerNext.period == period ? callerNext : GridPoint{callerNext.At(), period, 0};
}

UINT CTimerService::SetExact(TimerPeriod period, LPTIMECALLBACK pfn, DWORD_PTR dwUser,
                             bool bOnCallerGrid) {
    if (period.nMicroseconds <= 0 || period.nDivisor <= 0 || pfn == nullptr)
        return 0;
    const GridPoint first = FirstTick(period, bOnCallerGrid);
    std::lock_guard lock(m_mutex);
    for (Timer& t : m_timers) {
        if (t.uId != 0)
            continue;
        if (++m_uLastId == 0)
            ++m_uLastId;
        t = Timer{m_uLastId, false, first, pfn, dwUser};
        m_wake.notify_all();
        return t.uId;
    }
    return 0;
}

std::optional<CTimerService::Clock::time_point> CTimerService::CurrentDeadline() {
    if (!t_pTick)
        return std::nullopt;
    return t_pTick->At();
}

void CTimerService::RunTick(UINT uId, const GridPoint& at, LPTIMECALLBACK pfn, DWORD_PTR dwUser) {
    const GridPoint* pOuter = t_pTick;
    t_pTick = &at;
    pfn(uId, 0, dwUser, 0, 0);
    t_pTick = pOuter;
}

void CTimerService::SkipMissedTicks(Timer& timer, Clock::time_point now) {
    // The next deadline on the grid that is still ahead, so a stall skips ticks.
    ++timer.next.nTick;
    const auto behind = now - timer.next.At();
    const auto period = std::max(PeriodNs(timer.next.period), std::chrono::nanoseconds(1));
    if (behind > period)
        timer.next.nTick += behind / period;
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

CTimerService::Timer* CTimerService::Earliest() {
    Timer* pBest = nullptr;
    for (Timer& t : m_timers) {
        if (t.uId == 0)
            continue;
        if (t.bKilled) {
            t.uId = 0;
            continue;
        }
        if (!pBest || t.next.At() < pBest->next.At())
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
        if (!pTimer) {
            m_wake.wait(lock);
            continue;
        }
        const Clock::time_point deadline = pTimer->next.At();
        if (Clock::now() < deadline) {
            m_wake.wait_until(lock, deadline);
            continue; // the table may have changed meanwhile
        }
        // A copy: the slot may be killed and reused while the callback runs unlocked.
        const Timer tick = *pTimer;
        m_uRunningId = tick.uId;
        lock.unlock();
        RunTick(tick.uId, tick.next, tick.pfn, tick.dwUser);
        lock.lock();
        m_uRunningId = 0;
        if (pTimer->uId != tick.uId || pTimer->bKilled)
            continue;
        SkipMissedTicks(*pTimer, Clock::now());
    }
}
