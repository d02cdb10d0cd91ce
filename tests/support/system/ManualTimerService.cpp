#include "support/system/ManualTimerService.h"

#include <atomic>

namespace {

// Ids from the upper half, which the timer service, counting from 1, would reach only after two
// thousand million timers: a kill that reaches the wrong service finds nothing to kill. Counted
// across services, so that no id comes back in a later test of the same program.
constexpr UINT kFirstId = 0x80000000u;

std::atomic<UINT> g_uLastId{kFirstId};
CManualTimerService* g_pActive = nullptr;

} // namespace

CManualTimerService::CManualTimerService() : m_pPrevious(SetPeriodicTimers(this)) {
    g_pActive = this;
}

CManualTimerService::~CManualTimerService() {
    g_pActive = nullptr;
    SetPeriodicTimers(m_pPrevious);
}

CManualTimerService* CManualTimerService::Active() {
    return g_pActive;
}

UINT CManualTimerService::SetExact(TimerPeriod period, LPTIMECALLBACK pfn, DWORD_PTR dwUser,
                                   bool bOnCallerGrid) {
    if (period.nMicroseconds <= 0 || period.nDivisor <= 0 || pfn == nullptr)
        return 0;
    const CTimerService::GridPoint first = CTimerService::FirstTick(period, bOnCallerGrid);
    std::lock_guard lock(m_mutex);
    for (Timer& t : m_timers) {
        if (t.uId != 0)
            continue;
        t = Timer{++g_uLastId, first, pfn, dwUser};
        return t.uId;
    }
    return 0;
}

bool CManualTimerService::Kill(UINT uTimerId) {
    std::lock_guard lock(m_mutex);
    Timer* pTimer = Find(uTimerId);
    if (!pTimer)
        return false;
    *pTimer = Timer{};
    return true;
}

bool CManualTimerService::Fire(UINT uTimerId) {
    Timer tick;
    {
        std::lock_guard lock(m_mutex);
        Timer* pTimer = Find(uTimerId);
        if (!pTimer)
            return false;
        tick = *pTimer;
        ++pTimer->next.nTick; // by hand the clock is the deadlines themselves
    }
    // Unlocked: the tick may kill its own timer and set the next one.
    CTimerService::RunTick(tick.uId, tick.next, tick.pfn, tick.dwUser);
    return true;
}

bool CManualTimerService::IsAlive(UINT uTimerId) {
    std::lock_guard lock(m_mutex);
    return Find(uTimerId) != nullptr;
}

bool CManualTimerService::NextDeadline(UINT uTimerId, Clock::time_point& deadline) {
    std::lock_guard lock(m_mutex);
    const Timer* pTimer = Find(uTimerId);
    if (!pTimer)
        return false;
    deadline = pTimer->next.At();
    return true;
}

CManualTimerService::Timer* CManualTimerService::Find(UINT uTimerId) {
    if (uTimerId == 0)
        return nullptr;
    for (Timer& t : m_timers) {
        if (t.uId == uTimerId)
            return &t;
    }
    return nullptr;
}
