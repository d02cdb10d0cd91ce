/*
 * Tracks the slice running on each thread, and one timer clock shared by all threads without a
 * lock.
 */
#include "platform/system/EngineClock.h"

namespace {
thread_local CClockSlice* t_pSlice = nullptr;
IEngineClock* g_pTimerClock = nullptr;
} // namespace

IEngineClock* SetTimerClock(IEngineClock* pClock) {
    IEngineClock* pBefore = g_pTimerClock;
    g_pTimerClock = pClock;
    return pBefore;
}

IEngineClock* InstalledTimerClock() {
    return g_pTimerClock;
}

CClockSlice* CClockSlice::Current() {
    return t_pSlice;
}

CClockSlice::CRunning::CRunning(CClockSlice& slice) : m_pOuter(t_pSlice) {
    t_pSlice = &slice;
}

// Restoring the outer slice, not null, lets runs nest, provided they end in reverse order.
CClockSlice::CRunning::~CRunning() {
    t_pSlice = m_pOuter;
}
