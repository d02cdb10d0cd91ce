// The synthesizer's message ring: senders on several threads, one reader, nothing lost or doubled
// while there is room, a full ring refusing.
#include "platform/system/ShortMessageRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

TEST(ShortMessageRing, GivesBackInOrderAndRefusesWhenFull) {
    auto pRing = std::make_unique<CShortMessageRing>();
    DWORD dwMsg = 0;
    EXPECT_FALSE(pRing->Pop(dwMsg));
    for (DWORD i = 0; i < CShortMessageRing::kCapacity; ++i)
        ASSERT_TRUE(pRing->Push(i));
    EXPECT_FALSE(pRing->Push(0xFFFF));
    for (int nLap = 0; nLap < 3; ++nLap) {
        ASSERT_TRUE(pRing->Pop(dwMsg));
        ASSERT_TRUE(pRing->Push(dwMsg)); // one slot freed, one taken again, round the ring
    }
    for (DWORD i = 3; i < CShortMessageRing::kCapacity; ++i) {
        ASSERT_TRUE(pRing->Pop(dwMsg));
        EXPECT_EQ(dwMsg, i);
    }
    for (DWORD i = 0; i < 3; ++i) {
        ASSERT_TRUE(pRing->Pop(dwMsg));
        EXPECT_EQ(dwMsg, i);
    }
    EXPECT_FALSE(pRing->Pop(dwMsg));
}

// Each sender's messages arrive exactly once and in its own order, whatever the interleaving.
TEST(ShortMessageRing, SendersOnManyThreadsLoseNothingWhileTheReaderKeepsUp) {
    constexpr int kSenders = 3;
    constexpr DWORD kEach = 20000;
    constexpr int kSenderShift = 24; // the sender's number above its count
    auto pRing = std::make_unique<CShortMessageRing>();
    std::atomic<int> nRefused{0};
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s)
        senders.emplace_back([&, s] {
            for (DWORD i = 0; i < kEach; ++i)
                while (!pRing->Push((static_cast<DWORD>(s) << kSenderShift) | i))
                    nRefused.fetch_add(1, std::memory_order_relaxed); // full: try again
        });
    std::vector<DWORD> next(kSenders, 0);
    DWORD nTaken = 0;
    while (nTaken < kSenders * kEach) {
        DWORD dwMsg;
        if (!pRing->Pop(dwMsg))
            continue;
        const auto s = static_cast<std::size_t>(dwMsg >> kSenderShift);
        ASSERT_LT(s, next.size());
        ASSERT_EQ(dwMsg & ((1u << kSenderShift) - 1), next[s]) << "sender " << s;
        ++next[s];
        ++nTaken;
    }
    for (auto& t : senders)
        t.join();
    DWORD dwMsg;
    EXPECT_FALSE(pRing->Pop(dwMsg));
}

} // namespace
