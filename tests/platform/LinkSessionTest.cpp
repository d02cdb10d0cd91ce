// Link's own session (a build with Link), never joined, so that it sends nothing: what the engine
// calls of it in its real-time slices (the capture, its reads, its changes, the commit) allocates
// nothing and waits for nothing, as the real-time checks of every test program see; and what a
// slice changes is what the next one captures.
#include "platform/system/LinkSession.h"
#include "platform/system/RealTimeScope.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

std::int64_t RawMicros() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

TEST(NetworkLinkSession, ItsRealTimeCallsAllocateNothingAndWaitForNothing) {
    if (!NetworkLinkSessionsBuilt())
        GTEST_SKIP() << "built without Link (VX_LINK off)";
    const auto pSession = MakeNetworkLinkSession(120);
    ASSERT_NE(pSession, nullptr);
    ASSERT_FALSE(pSession->IsEnabled());
    const std::int64_t nNow = RawMicros();
    constexpr int kSlices = 200;
    double dBeats = 0;
    for (int i = 0; i < kSlices; ++i) {
        const CRealTimeScope realTime;
        pSession->Capture();
        const std::int64_t nAt = nNow + i * 5333; // a 256-frame cycle at 48 kHz
        dBeats = pSession->BeatAt(nAt);
        EXPECT_GE(pSession->MicrosAt(dBeats), nAt - 1);
        if (i == 1)
            pSession->Start(nAt);
        if (i == 2)
            pSession->SetTempo(133, nAt);
        if (i == kSlices - 1)
            pSession->Stop(nAt);
        pSession->Commit();
    }
    pSession->Capture();
    EXPECT_DOUBLE_EQ(pSession->Tempo(), 133);
    EXPECT_FALSE(pSession->IsPlaying());
    EXPECT_GT(dBeats, 0) << "beat 0 where playback started, the beats on from there";
}

} // namespace
