// The synthesizer's message ring, which is also the JACK backend's from other threads: senders on
// several threads, one reader, nothing lost or doubled while there is room, a full ring refusing;
// each message keeps the frame it was sent with, and the reader may look at the oldest before it
// takes it.
#include "platform/system/ShortMessageRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A message and its frame, both told by one number (below 2^24, the message's three bytes), so
// that a mix-up of the two shows.
TimedMidiMessage Numbered(std::uint32_t n) {
    return {static_cast<ClockTime>(n), MidiMessage::FromPacked(n)};
}
std::uint32_t NumberOf(const TimedMidiMessage& message) {
    return message.message.Packed();
}

TEST(ShortMessageRing, GivesBackInOrderShowsTheOldestAndRefusesWhenFull) {
    auto pRing = std::make_unique<CShortMessageRing>();
    TimedMidiMessage message;
    EXPECT_FALSE(pRing->Pop(message));
    EXPECT_EQ(pRing->Peek(), nullptr);
    for (std::uint32_t i = 0; i < CShortMessageRing::kCapacity; ++i)
        ASSERT_TRUE(pRing->Push(Numbered(i)));
    EXPECT_FALSE(pRing->Push(Numbered(0xFFFF)));
    for (int nLap = 0; nLap < 3; ++nLap) {
        ASSERT_NE(pRing->Peek(), nullptr);
        EXPECT_EQ(NumberOf(*pRing->Peek()), static_cast<std::uint32_t>(nLap)) << "left in place";
        ASSERT_TRUE(pRing->Pop(message));
        ASSERT_TRUE(pRing->Push(message)); // one slot freed, one taken again, round the ring
    }
    for (std::uint32_t i = 3; i < CShortMessageRing::kCapacity; ++i) {
        ASSERT_TRUE(pRing->Pop(message));
        EXPECT_EQ(NumberOf(message), i);
        EXPECT_EQ(message.nTime, static_cast<ClockTime>(i));
    }
    for (std::uint32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(pRing->Pop(message));
        EXPECT_EQ(NumberOf(message), i);
        EXPECT_EQ(message.nTime, static_cast<ClockTime>(i));
    }
    EXPECT_FALSE(pRing->Pop(message));
    EXPECT_EQ(pRing->Peek(), nullptr);
}

// Each sender's messages arrive exactly once and in its own order, whatever the interleaving.
TEST(ShortMessageRing, SendersOnManyThreadsLoseNothingWhileTheReaderKeepsUp) {
    constexpr int kSenders = 3;
    constexpr std::uint32_t kEach = 20000;
    constexpr int kSenderShift = 16; // the sender's number above its count
    auto pRing = std::make_unique<CShortMessageRing>();
    std::atomic<int> nRefused{0};
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s)
        senders.emplace_back([&, s] {
            for (std::uint32_t i = 0; i < kEach; ++i)
                while (!pRing->Push(Numbered((static_cast<std::uint32_t>(s) << kSenderShift) | i)))
                    nRefused.fetch_add(1, std::memory_order_relaxed); // full: try again
        });
    std::vector<std::uint32_t> next(kSenders, 0);
    std::uint32_t nTaken = 0;
    while (nTaken < kSenders * kEach) {
        TimedMidiMessage message;
        if (!pRing->Pop(message))
            continue;
        const std::uint32_t n = NumberOf(message);
        const auto s = static_cast<std::size_t>(n >> kSenderShift);
        ASSERT_LT(s, next.size());
        ASSERT_EQ(n & ((1u << kSenderShift) - 1), next[s]) << "sender " << s;
        ASSERT_EQ(message.nTime, static_cast<ClockTime>(n)) << "sender " << s;
        ++next[s];
        ++nTaken;
    }
    for (auto& t : senders)
        t.join();
    TimedMidiMessage message;
    EXPECT_FALSE(pRing->Pop(message));
}

} // namespace
