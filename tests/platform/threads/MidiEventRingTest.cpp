// The ring between the timer thread and a MIDI system's process thread: order kept across
// threads, and a full ring drops and counts rather than waiting.
#include "platform/system/MidiEventRing.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

TimedMidiEvent EventAt(std::int64_t nTimeUs) {
    TimedMidiEvent event;
    event.nTimeUs = nTimeUs;
    event.bytes = {0x90, static_cast<std::uint8_t>(nTimeUs & 0x7F), 0x40};
    event.nBytes = 3;
    return event;
}

TEST(MidiEventRing, AFullRingDropsAndCountsAndKeepsWhatItHas) {
    auto pRing = std::make_unique<CMidiEventRing>();
    for (std::size_t n = 0; n < CMidiEventRing::kCapacity; ++n)
        ASSERT_TRUE(pRing->Push(EventAt(static_cast<std::int64_t>(n))));
    EXPECT_FALSE(pRing->Push(EventAt(-1)));
    EXPECT_FALSE(pRing->Push(EventAt(-2)));
    EXPECT_EQ(pRing->DroppedCount(), 2u);
    for (std::size_t n = 0; n < CMidiEventRing::kCapacity; ++n) {
        const TimedMidiEvent* pEvent = pRing->Peek();
        ASSERT_NE(pEvent, nullptr);
        ASSERT_EQ(pEvent->nTimeUs, static_cast<std::int64_t>(n));
        pRing->Pop();
    }
    EXPECT_TRUE(pRing->IsEmpty());
    EXPECT_EQ(pRing->Peek(), nullptr);
    pRing->Push(EventAt(7));
    pRing->Reset();
    EXPECT_TRUE(pRing->IsEmpty());
}

// Many times round the ring with a consumer that lags and races: every event that was taken
// arrives whole and in order, and what was not taken was counted as dropped.
TEST(MidiEventRing, EventsCrossThreadsWholeAndInOrder) {
    constexpr std::int64_t kEvents = 200000;
    auto pRing = std::make_unique<CMidiEventRing>();
    std::int64_t nTaken = 0;
    std::int64_t nLast = -1;
    bool bInOrder = true;
    std::thread consumer([&] {
        while (nLast < kEvents - 1) {
            const TimedMidiEvent* pEvent = pRing->Peek();
            if (!pEvent) {
                std::this_thread::yield();
                continue;
            }
            bInOrder = bInOrder && pEvent->nTimeUs > nLast &&
                       pEvent->bytes[1] == static_cast<std::uint8_t>(pEvent->nTimeUs & 0x7F);
            nLast = pEvent->nTimeUs;
            ++nTaken;
            pRing->Pop();
        }
    });
    std::size_t nRetries = 0;
    for (std::int64_t n = 0; n < kEvents; ++n) {
        // The last event is the consumer's signal to stop, so it must get in.
        while (!pRing->Push(EventAt(n)) && n == kEvents - 1) {
            ++nRetries;
            std::this_thread::yield();
        }
    }
    consumer.join();
    EXPECT_TRUE(bInOrder);
    EXPECT_EQ(static_cast<std::size_t>(nTaken) + pRing->DroppedCount() - nRetries,
              static_cast<std::size_t>(kEvents));
}

} // namespace
