#include "platform/system/TimerService.h"
#include "platform/system/MMSystem.h"
#include "support/system/ManualTimerService.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Ticks {
    std::atomic<int> nCount{0};
    std::atomic<UINT> uKillAt{0}; // the callback kills its own timer at this count
    std::vector<Clock::time_point> times = std::vector<Clock::time_point>(1000);
};

void SetFlagOnce(UINT uId, UINT, DWORD_PTR dwUser, DWORD_PTR, DWORD_PTR) {
    timeKillEvent(uId);
    // The last thing this tick does: the waiter may free the flag as soon as it reads it.
    reinterpret_cast<std::atomic<bool>*>(dwUser)->store(true);
}

// The timer thread runs one callback at a time, so once a timer set now has ticked, every
// callback that was running before has returned, and what it wrote is visible here. A period of
// 1 us: the tick is due at once.
void WaitForRunningCallbacks() {
    std::atomic<bool> bTicked{false};
    ASSERT_NE(
        timeSetEventExact(1, 1, SetFlagOnce, reinterpret_cast<DWORD_PTR>(&bTicked), TIME_PERIODIC),
        0u);
    while (!bTicked.load())
        std::this_thread::sleep_for(100us);
}

// Kill never waits for a callback already running, so a test waits for it before reading or
// freeing what the callback writes.
void KillAndWaitForCallback(UINT uId) {
    timeKillEvent(uId);
    WaitForRunningCallbacks();
}

void CountTick(UINT uId, UINT, DWORD_PTR dwUser, DWORD_PTR, DWORD_PTR) {
    auto* pTicks = reinterpret_cast<Ticks*>(dwUser);
    const int n = pTicks->nCount.fetch_add(1);
    if (n < 1000)
        pTicks->times[n] = Clock::now();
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
    const int n = std::min(ticks.nCount.load(), 1000);
    ASSERT_GE(n, 40);
    // The k-th tick is never early, and lateness does not add up: on a shared machine each tick
    // may be late, but the last one is near its own deadline, not k x lateness behind.
    for (int k = 0; k < n; ++k)
        ASSERT_GE(ticks.times[k] - start, (k + 1) * 5ms) << "tick " << k << " came early";
    EXPECT_LT(ticks.times[n - 1] - start, n * 5ms + 50ms);
}

TEST(TimerService, ACallbackMayKillItsOwnTimer) {
    Ticks ticks;
    ticks.uKillAt = 3;
    const UINT uId =
        timeSetEvent(2, 0, CountTick, reinterpret_cast<DWORD_PTR>(&ticks), TIME_PERIODIC);
    std::this_thread::sleep_for(100ms);
    WaitForRunningCallbacks();
    EXPECT_EQ(timeKillEvent(uId), MMSYSERR_INVALPARAM) << "the timer is still alive";
    EXPECT_EQ(ticks.nCount.load(), 3);
}

TEST(TimerService, NoCallbackStartsAfterKillReturns) {
    for (int round = 0; round < 50; ++round) {
        Ticks ticks;
        const UINT uId =
            timeSetEvent(1, 0, CountTick, reinterpret_cast<DWORD_PTR>(&ticks), TIME_PERIODIC);
        std::this_thread::sleep_for(std::chrono::microseconds(300 * (round % 10)));
        KillAndWaitForCallback(uId);
        const int nAfterKill = ticks.nCount.load();
        std::this_thread::sleep_for(10ms);
        ASSERT_EQ(ticks.nCount.load(), nAfterKill) << "round " << round;
    }
}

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
    EXPECT_NE(timeKillEvent(b), TIMERR_NOERROR);
    EXPECT_EQ(timeSetEvent(0, 0, CountTick, 0, TIME_PERIODIC), 0u);
    TIMECAPS caps;
    EXPECT_EQ(timeGetDevCaps(&caps, sizeof caps), TIMERR_NOERROR);
    EXPECT_EQ(caps.wPeriodMin, 1u);
}

// A tick's deadline, as the callback sees it, against the exact grid: nMicroseconds / nDivisor
// microseconds a period, in nanoseconds, with no rounding carried from one tick to the next.
struct GridTicks {
    static constexpr int kCapacity = 200;
    TimerPeriod period;
    bool bHandOver = false; // each tick kills its own timer and sets the next on its grid
    int nLimit = kCapacity;
    std::atomic<int> nCount{0};
    std::atomic<UINT> uCurrent{0};
    std::array<Clock::time_point, kCapacity> deadlines{};
};

void RecordDeadline(UINT uId, UINT, DWORD_PTR dwUser, DWORD_PTR, DWORD_PTR) {
    auto* pTicks = reinterpret_cast<GridTicks*>(dwUser);
    const int n = pTicks->nCount.load();
    if (n >= pTicks->nLimit) {
        timeKillEvent(uId);
        return;
    }
    pTicks->deadlines[n] = CTimerService::CurrentDeadline().value_or(Clock::time_point{});
    pTicks->nCount.store(n + 1);
    if (pTicks->bHandOver) {
        timeKillEvent(uId);
        pTicks->uCurrent =
            timeSetEventExact(static_cast<DWORD>(pTicks->period.nMicroseconds),
                              static_cast<DWORD>(pTicks->period.nDivisor), RecordDeadline, dwUser,
                              TIME_PERIODIC | TIME_ON_CALLER_GRID);
    }
}

// How far deadline k lies from the grid point k periods after deadline 0, in nanoseconds.
double OffGrid(const GridTicks& ticks, int k, long long nPeriods) {
    const double dPeriodNs = 1000.0 * static_cast<double>(ticks.period.nMicroseconds) /
                             static_cast<double>(ticks.period.nDivisor);
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(ticks.deadlines[k] -
                                                                         ticks.deadlines[0]);
    return static_cast<double>(ns.count()) - static_cast<double>(nPeriods) * dPeriodNs;
}

struct GridCase {
    const char* pszName;
    TimerPeriod period; // 130 beats per minute at 8 steps a beat: 57,692.3 us, no whole number
    bool bHandOver;
};

class TimerGrid : public ::testing::TestWithParam<GridCase> {};

// By hand, each Fire is one tick at the timer's next deadline: a periodic timer at a fractional
// period and a chain of 100 timers, each set by the last one's tick, stay on one exact grid. The
// ticks run through the same grid rules as on the timer thread, so the grid is the service's.
TEST_P(TimerGrid, DeadlinesStayOnTheExactGridOfTheFirstStart) {
    CManualTimerService timers;
    GridTicks ticks;
    ticks.period = GetParam().period;
    ticks.bHandOver = GetParam().bHandOver;
    ticks.nLimit = 101;
    ticks.uCurrent = timeSetEventExact(static_cast<DWORD>(ticks.period.nMicroseconds),
                                       static_cast<DWORD>(ticks.period.nDivisor), RecordDeadline,
                                       reinterpret_cast<DWORD_PTR>(&ticks), TIME_PERIODIC);
    ASSERT_NE(ticks.uCurrent.load(), 0u);
    for (int k = 0; k < ticks.nLimit; ++k)
        ASSERT_TRUE(timers.Fire(ticks.uCurrent)) << "tick " << k;
    timeKillEvent(ticks.uCurrent);
    ASSERT_EQ(ticks.nCount.load(), ticks.nLimit);
    for (int k = 1; k < ticks.nLimit; ++k)
        ASSERT_LT(std::abs(OffGrid(ticks, k, k)), 1.0) << "tick " << k;
}

INSTANTIATE_TEST_SUITE_P(TimerService, TimerGrid,
                         ::testing::Values(GridCase{"Periodic", {60000000, 1040}, false},
                                           GridCase{"HundredHandOvers", {60000000, 1040}, true},
                                           GridCase{"WholeMsHandOvers", {2000, 1}, true}),
                         [](const auto& param) { return std::string(param.param.pszName); });

// On the timer thread: a chain of hand-overs at a 1 ms period. A busy machine may skip ticks,
// so each deadline is checked to lie on the first one's grid, not to be the next point of it.
TEST(TimerService, HandOversOnTheTimerThreadKeepTheFirstTimersGrid) {
    GridTicks ticks;
    ticks.period = {1000, 1};
    ticks.bHandOver = true;
    ticks.nLimit = 101;
    ticks.uCurrent = timeSetEventExact(1000, 1, RecordDeadline, reinterpret_cast<DWORD_PTR>(&ticks),
                                       TIME_PERIODIC);
    const auto giveUp = Clock::now() + 10s;
    while (ticks.nCount.load() < ticks.nLimit && Clock::now() < giveUp)
        std::this_thread::sleep_for(1ms);
    KillAndWaitForCallback(ticks.uCurrent);
    ASSERT_EQ(ticks.nCount.load(), ticks.nLimit);
    for (int k = 1; k < ticks.nLimit; ++k) {
        const auto ms =
            std::chrono::round<std::chrono::milliseconds>(ticks.deadlines[k] - ticks.deadlines[0]);
        ASSERT_GT(ticks.deadlines[k], ticks.deadlines[k - 1]) << "tick " << k;
        ASSERT_LT(std::abs(OffGrid(ticks, k, ms.count())), 1.0) << "tick " << k;
    }
}

TEST(TimerService, ThereIsNoDeadlineOutsideACallbackAndBadExactPeriodsFail) {
    EXPECT_FALSE(CTimerService::CurrentDeadline().has_value());
    EXPECT_EQ(timeSetEventExact(0, 1, RecordDeadline, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEventExact(1000, 0, RecordDeadline, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEventExact(1000, 1, RecordDeadline, 0, 0), 0u);
}

} // namespace
