/*
 * Runs periodic timers against the real clock and checks their timing, their end and the handling
 * of their ids. Most tests pass a Ticks object on their own stack to CountTick, which counts and
 * timestamps the calls. Because the callback writes to that object, a timer must be killed and its
 * running callback waited for before the results are read or the object goes out of scope.
 */
#include "platform/system/TimerService.h"
#include "platform/system/MMSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Passed to the callback as its user value. The counters are atomic, but the times are not: they
// are given their full size beforehand, so a tick never reallocates them, and are read only once
// the timer is quiet.
struct Ticks {
    std::atomic<int> nCount{0};
    std::atomic<UINT> uKillAt{0}; // the callback kills its own timer at this count
    std::vector<Clock::time_point> times = std::vector<Clock::time_point>(1000);
};

// Kill never waits for a callback already running, so a test waits for it before reading or
// freeing what the callback writes.
void KillAndWaitForCallback(UINT uId) {
    // Kill comes first: while the timer is alive, another callback could start right after the
    // wait had ended.
    timeKillEvent(uId);
    while (CTimerService::Instance().IsRunning(uId))
        std::this_thread::sleep_for(100us);
}

void CountTick(UINT uId, UINT, DWORD_PTR dwUser, DWORD_PTR, DWORD_PTR) {
    auto* pTicks = reinterpret_cast<Ticks*>(dwUser);
    // fetch_add gives the count before this tick, so the first tick has n = 0 and writes times[0].
    const int n = pTicks->nCount.fetch_add(1);
    // Ticks past the thousandth are still counted but have no place to store a time.
    if (n < 1000)
        pTicks->times[n] = Clock::now();
    // With uKillAt = 3 this holds at n = 2, the third tick. It calls timeKillEvent directly,
    // because waiting here for the callback to finish would wait for itself.
    if (pTicks->uKillAt != 0 && static_cast<UINT>(n + 1) == pTicks->uKillAt)
        timeKillEvent(uId);
}

TEST(TimerService, TicksFollowAbsoluteDeadlines) {
    Ticks ticks;
    const auto start = Clock::now();
    const UINT uId =
        timeSetEvent(5, 0, CountTick, reinterpret_cast<DWORD_PTR>(&ticks), TIME_PERIODIC);
    ASSERT_NE(uId, 0u);
    std::this_thread::sleep_for(400ms);
    KillAndWaitForCallback(uId);
    // The count may pass the number of stored times, so it is capped before it is used as an
    // index.
    const int n = std::min(ticks.nCount.load(), 1000);
    // 400 ms hold about 80 periods of 5 ms; half of them is enough on a slow machine.
    ASSERT_GE(n, 40);
    // The k-th tick is never early, and lateness does not add up: on a shared machine each tick
    // may be late, but the last one is near its own deadline, not k x lateness behind.
    for (int k = 0; k < n; ++k)
        ASSERT_GE(ticks.times[k] - start, (k + 1) * 5ms) << "tick " << k << " came early";
    // For n = 80 the last tick is due at 400 ms and must come before 450 ms.
    EXPECT_LT(ticks.times[n - 1] - start, n * 5ms + 50ms);
}

TEST(TimerService, ACallbackMayKillItsOwnTimer) {
    Ticks ticks;
    ticks.uKillAt = 3;
    const UINT uId =
        timeSetEvent(2, 0, CountTick, reinterpret_cast<DWORD_PTR>(&ticks), TIME_PERIODIC);
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(CTimerService::Instance().IsAlive(uId));
    // The timer can be dead while the callback that killed it is still returning, and ticks must
    // outlive that callback.
    while (CTimerService::Instance().IsRunning(uId))
        std::this_thread::sleep_for(100us);
    EXPECT_EQ(ticks.nCount.load(), 3);
}

TEST(TimerService, NoCallbackStartsAfterKillReturns) {
    for (int round = 0; round < 50; ++round) {
        Ticks ticks;
        const UINT uId =
            timeSetEvent(1, 0, CountTick, reinterpret_cast<DWORD_PTR>(&ticks), TIME_PERIODIC);
        // Sleeps from 0 to 2700 microseconds in steps of 300, so that the kill falls before the
        // first tick in some rounds and close to later ones in others.
        std::this_thread::sleep_for(std::chrono::microseconds(300 * (round % 10)));
        KillAndWaitForCallback(uId);
        const int nAfterKill = ticks.nCount.load();
        std::this_thread::sleep_for(10ms);
        ASSERT_EQ(ticks.nCount.load(), nAfterKill) << "round " << round;
    }
}

// Sets fifty times as many timers as the table holds, one after another. If a killed timer kept
// its place, timeSetEvent would soon return 0.
TEST(TimerService, QuickSetAndKillNeverFillsTheTable) {
    Ticks ticks;
    for (int i = 0; i < 50 * CTimerService::kMaxTimers; ++i) {
        const UINT uId =
            timeSetEvent(15, 0, CountTick, reinterpret_cast<DWORD_PTR>(&ticks), TIME_PERIODIC);
        ASSERT_NE(uId, 0u) << "set " << i;
        KillAndWaitForCallback(uId);
    }
}

TEST(TimerService, IdsAreNeverReusedAndBadCallsFail) {
    Ticks ticks;
    const UINT a =
        timeSetEvent(50, 0, CountTick, reinterpret_cast<DWORD_PTR>(&ticks), TIME_PERIODIC);
    KillAndWaitForCallback(a);
    const UINT b =
        timeSetEvent(50, 0, CountTick, reinterpret_cast<DWORD_PTR>(&ticks), TIME_PERIODIC);
    EXPECT_NE(a, b);
    KillAndWaitForCallback(b);
    // The id is already dead, so a second kill must report an error.
    EXPECT_NE(timeKillEvent(b), TIMERR_NOERROR);
    // A period of zero is refused, and 0 is the id that stands for failure.
    EXPECT_EQ(timeSetEvent(0, 0, CountTick, 0, TIME_PERIODIC), 0u);
    TIMECAPS caps;
    EXPECT_EQ(timeGetDevCaps(&caps, sizeof caps), TIMERR_NOERROR);
    EXPECT_EQ(caps.wPeriodMin, 1u);
}

} // namespace
