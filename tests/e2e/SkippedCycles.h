// Exact checks of frames and messages through a private JACK server, and what a cycle the server
// skipped (an xrun) does to them: on a loaded machine the dummy driver may skip a client's cycle,
// and what the clients had in it (a source's events, the program's input and output) is lost or
// moves to a later cycle. A check that does not hold fails the test where it stands, unless the
// server has skipped a cycle since the count began: then it is noted, and the test reports what
// was waived (it ends skipped with the list) instead of failing on a frame the server moved.
//
// Threads: the test's own.
#pragma once

#include "e2e/JackMidiRecorder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <source_location>
#include <string>
#include <vector>

class CSkippedCycles {
public:
    // Counts from now the cycles the server tells the client (a recorder, or any of the suite's
    // clients with an XrunCount) it skipped.
    template <class Client>
    explicit CSkippedCycles(const Client& client)
        : m_xruns([&client] { return client.XrunCount(); }), m_nBefore(client.XrunCount()) {}

    std::size_t Count() const { return m_xruns() - m_nBefore; }
    // For a failure's message.
    std::string Said() const { return "; cycles the server skipped: " + std::to_string(Count()); }

    void Expect(bool bHolds, const std::string& what,
                std::source_location where = std::source_location::current()) {
        if (bHolds)
            return;
        if (Count() > 0) {
            if (m_waived.size() < kWaivedShown)
                m_waived.push_back(what);
            ++m_nWaived;
        } else
            ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << what << Said();
    }
    template <class T>
    void ExpectEq(const T& actual, const T& expected, const std::string& what,
                  std::source_location where = std::source_location::current()) {
        if (actual != expected)
            Expect(false,
                   what + ": " + ::testing::PrintToString(actual) + ", not " +
                       ::testing::PrintToString(expected),
                   where);
    }

    bool AnyWaived() const { return m_nWaived > 0; }
    // What was waived, one line each.
    std::string Waived() const {
        std::string said = "waived after skipped cycles" + Said();
        for (const std::string& what : m_waived)
            said += "\n  " + what;
        if (m_nWaived > m_waived.size())
            said += "\n  and " + std::to_string(m_nWaived - m_waived.size()) + " more";
        return said;
    }

private:
    static constexpr std::size_t kWaivedShown = 20; // the first ones; the rest only counted

    std::function<std::size_t()> m_xruns;
    std::size_t m_nBefore;
    std::vector<std::string> m_waived;
    std::size_t m_nWaived = 0;
};

// Ends the test when something awaited never came: skipped with the reason when the server skipped
// cycles (what was lost may have been in one), failed otherwise. For a fixture whose Checks() gives
// its CSkippedCycles.
#define VX_ASSERT_CAME(bCame, what)                                                                \
    do {                                                                                           \
        if (!(bCame)) {                                                                            \
            if (Checks().Count() > 0)                                                              \
                GTEST_SKIP() << what << ", lost" << Checks().Said();                               \
            FAIL() << what;                                                                        \
        }                                                                                          \
    } while (false)
