#include "support/system/realtime/RealTimeBreachListener.h"

#include "support/system/realtime/RealTimeBreaches.h"

#include <cstdio>

namespace {

// Appended after gtest's own printer, so called before it at the end of a test (gtest calls
// the listeners' end events in reverse order): the failure is printed and counted with the test.
const bool g_bInstalled = [] {
    CRealTimeBreaches::Prepare();
    ::testing::UnitTest::GetInstance()->listeners().Append(new CRealTimeBreachListener);
    return true;
}();

} // namespace

void CRealTimeBreachListener::ReportBreaches() {
    const std::string report = CRealTimeBreaches::TakeReport();
    if (!report.empty())
        ADD_FAILURE() << "The real-time rules were broken: " << report;
}

void CRealTimeBreachListener::OnTestProgramEnd(const ::testing::UnitTest&) {
    const std::string known = CRealTimeBreaches::KnownReport();
    if (!known.empty())
        std::printf("Real-time checks: %s", known.c_str());
}
