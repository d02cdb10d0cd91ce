// Turns what broke the real-time rules into failures: at the end of each test, whatever was noted
// while it ran (on any of its threads) fails that test, with the calls and their stacks; what
// comes after the last test fails the program's run. The breaches of libraries below ours that
// are let pass are counted at the end, with why. Every test program holds one, installed before
// main runs, so no test has to ask for the checks.
//
// Threads: gtest's, the test program's main thread; ReportBreaches from a test's own thread.
#pragma once

#include <gtest/gtest.h>

class CRealTimeBreachListener final : public ::testing::EmptyTestEventListener {
public:
    // A failure of the running test (of the whole run outside one) when anything was noted since
    // the last report. A test that plants a breach calls it to see the failure at once.
    static void ReportBreaches();

private:
    void OnTestEnd(const ::testing::TestInfo&) override { ReportBreaches(); }
    void OnTestIterationEnd(const ::testing::UnitTest&, int) override { ReportBreaches(); }
    void OnTestProgramEnd(const ::testing::UnitTest&) override;
};
