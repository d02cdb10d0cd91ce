// The deadline clock with real time: its client is run on the clock's thread, never before the
// deadline it asked for, at once when woken, and never again once detached.
#include "platform/system/DeadlineClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr ClockTime kNsPerMs = 1'000'000;

// Asks for a run every period, from the first slice on, and notes when each came.
class CTicker final : public IClockClient {
public:
    explicit CTicker(ClockTime nPeriod) : m_nPeriod(nPeriod) {}

    ClockTime OnSlice(CClockSlice& slice) override {
        m_thread = std::this_thread::get_id();
        if (m_nNext != kNever && slice.Start() < m_nNext)
            m_nEarly.fetch_add(1);
        m_nRuns.fetch_add(1);
        m_nNext = m_bStopAsking.load() ? kNever : slice.Start() + m_nPeriod;
        return m_nNext;
    }

    ClockTime m_nPeriod;
    ClockTime m_nNext = kNever;
    std::atomic<int> m_nRuns{0};
    std::atomic<int> m_nEarly{0};
    std::atomic<bool> m_bStopAsking{false};
    std::thread::id m_thread;
};

bool WaitFor(const std::atomic<int>& n, int nAtLeast) {
    const auto giveUp = std::chrono::steady_clock::now() + 5s; // only against a hang
    while (n.load() < nAtLeast && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(1ms);
    return n.load() >= nAtLeast;
}

TEST(DeadlineClock, RunsTheClientOnItsThreadNeverBeforeTheDeadlineAndNotAfterDetach) {
    CDeadlineClock clock;
    CTicker ticker(2 * kNsPerMs);
    clock.Attach(&ticker); // runs it once at once
    ASSERT_TRUE(WaitFor(ticker.m_nRuns, 20));
    clock.Detach(&ticker);
    EXPECT_NE(ticker.m_thread, std::this_thread::get_id());
    EXPECT_EQ(ticker.m_nEarly.load(), 0);
    const int nRuns = ticker.m_nRuns.load();
    std::this_thread::sleep_for(20ms); // ten periods
    EXPECT_EQ(ticker.m_nRuns.load(), nRuns) << "a detached client was run";
}

TEST(DeadlineClock, AWakeRunsTheClientLongBeforeItsDeadline) {
    CDeadlineClock clock;
    CTicker ticker(3600 * 1000 * kNsPerMs); // an hour
    clock.Attach(&ticker);
    ASSERT_TRUE(WaitFor(ticker.m_nRuns, 1));
    for (int i = 2; i <= 5; ++i) {
        clock.Wake();
        ASSERT_TRUE(WaitFor(ticker.m_nRuns, i)) << "wake " << i;
    }
    clock.Detach(&ticker);
}

TEST(DeadlineClock, AClientThatAsksForNothingSleepsUntilWoken) {
    CDeadlineClock clock;
    CTicker ticker(kNsPerMs);
    ticker.m_bStopAsking = true;
    clock.Attach(&ticker);
    ASSERT_TRUE(WaitFor(ticker.m_nRuns, 1));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(ticker.m_nRuns.load(), 1);
    clock.Wake();
    EXPECT_TRUE(WaitFor(ticker.m_nRuns, 2));
    clock.Detach(&ticker);
}

} // namespace
