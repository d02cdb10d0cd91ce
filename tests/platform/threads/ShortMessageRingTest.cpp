// The synthesizer's message ring: senders on several threads, one reader, nothing lost or doubled
// while there is room, a full ring refusing; each message keeps the frame it was sent with.
#include "platform/system/ShortMessageRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A message and its frame, both told by one number, so that a mix-up of the two shows.
TimedShortMessage Numbered(DWORD n) {
    return {static_cast<ClockTime>(n), n};
}

TEST(ShortMessageRing, GivesBackInOrderAndRefusesWhenFull) {
    auto pRing = std::make_unique<CShortMessageRing>();
    TimedShortMessage message;
    EXPECT_FALSE(pRing->Pop(message));
    for (DWORD i = 0; i < CShortMessageRing::kCapacity; ++i)
        ASSERT_TRUE(pRing->Push(Numbered(i)));
    EXPECT_FALSE(pRing->Push(Numbered(0xFFFF)));
    for (int nLap = 0; nLap < 3; ++nLap) {
        ASSERT_TRUE(pRing->Pop(message));
        ASSERT_TRUE(pRing->Push(message)); // one slot freed, one taken again, round the ring
    }
    for (DWORD i = 3; i < CShortMessageRing::kCapacity; ++i) {
        ASSERT_TRUE(pRing->Pop(message));
        EXPECT_EQ(message.dwMsg, i);
        EXPECT_EQ(message.nFrame, static_cast<ClockTime>(i));
    }
    for (DWORD i = 0; i < 3; ++i) {
        ASSERT_TRUE(pRing->Pop(message));
        EXPECT_EQ(message.dwMsg, i);
        EXPECT_EQ(message.nFrame, static_cast<ClockTime>(i));
    }
    EXPECT_FALSE(pRing->Pop(message));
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
                while (!pRing->Push(Numbered((static_cast<DWORD>(s) << kSenderShift) | i)))
                    nRefused.fetch_add(1, std::memory_order_relaxed); // full: try again
        });
    std::vector<DWORD> next(kSenders, 0);
    DWORD nTaken = 0;
    while (nTaken < kSenders * kEach) {
        TimedShortMessage message;
        if (!pRing->Pop(message))
            continue;
        const DWORD dwMsg = message.dwMsg;
        const auto s = static_cast<std::size_t>(dwMsg >> kSenderShift);
        ASSERT_LT(s, next.size());
        ASSERT_EQ(dwMsg & ((1u << kSenderShift) - 1), next[s]) << "sender " << s;
        ASSERT_EQ(message.nFrame, static_cast<ClockTime>(dwMsg)) << "sender " << s;
        ++next[s];
        ++nTaken;
    }
    for (auto& t : senders)
        t.join();
    TimedShortMessage message;
    EXPECT_FALSE(pRing->Pop(message));
}

} // namespace
