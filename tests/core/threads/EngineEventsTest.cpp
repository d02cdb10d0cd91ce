// The engine's events to whoever shows it: in order, one wake for every drain and no more, a
// wake that could not be given tried again, a full ring told as a drop before what it kept, the
// loss of the MIDI system never dropped; and between threads, posters on several of them and a
// reader that sleeps until woken, nothing lost and nobody left asleep with events waiting.
#include "core/EngineEvents.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <semaphore>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

EngineEvent Position(int nPos) {
    return {.kind = EngineEvent::Kind::Position, .nValue = nPos};
}

class CCountingWake final : public IEngineWake {
public:
    bool WakeForEngineEvents() override {
        ++m_nWakes;
        return m_bAccept;
    }
    int m_nWakes = 0;
    bool m_bAccept = true;
};

std::vector<EngineEvent> TakeAll(CEngineEvents& events) {
    std::vector<EngineEvent> taken;
    EngineEvent event;
    while (events.Take(event))
        taken.push_back(event);
    return taken;
}

TEST(EngineEvents, InOrderWithOneWakeForEachDrain) {
    CCountingWake wake;
    CEngineEvents events(&wake);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(events.Post(Position(i)));
    EXPECT_EQ(wake.m_nWakes, 1) << "a reader not yet drained is woken once";
    const std::vector<EngineEvent> taken = TakeAll(events);
    ASSERT_EQ(taken.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(taken[i].nValue, i);
    events.Post(Position(10));
    events.Post(Position(11));
    EXPECT_EQ(wake.m_nWakes, 2) << "the first event after a drain wakes again, the next not";
}

TEST(EngineEvents, AWakeThatCouldNotBeGivenIsTriedWithTheNextEvent) {
    CCountingWake wake;
    wake.m_bAccept = false;
    CEngineEvents events(&wake);
    events.Post(Position(0));
    wake.m_bAccept = true;
    events.Post(Position(1));
    events.Post(Position(2));
    EXPECT_EQ(wake.m_nWakes, 2);
    EXPECT_EQ(TakeAll(events).size(), 3u);
}

TEST(EngineEvents, AFullRingToldAsADropAndTheLossOfTheMidiSystemNeverDropped) {
    CEngineEvents events;
    constexpr int kOver = 10;
    int nTaken = 0;
    for (int i = 0; i < static_cast<int>(CEngineEvents::kCapacity) + kOver; ++i)
        nTaken += events.Post(Position(i)) ? 1 : 0;
    EXPECT_EQ(nTaken, static_cast<int>(CEngineEvents::kCapacity));
    events.PostSystemLost();
    events.PostSystemLost(); // a second before the reader looked: one loss to tell
    const std::vector<EngineEvent> taken = TakeAll(events);
    ASSERT_EQ(taken.size(), CEngineEvents::kCapacity + 2);
    EXPECT_EQ(taken[0].kind, EngineEvent::Kind::MidiSystemLost);
    EXPECT_EQ(taken[1].kind, EngineEvent::Kind::EventsDropped);
    EXPECT_EQ(taken[1].nValue, kOver);
    EXPECT_EQ(taken[2].nValue, 0) << "what the ring kept comes after, oldest first";
    EXPECT_EQ(taken.back().nValue, static_cast<int>(CEngineEvents::kCapacity) - 1);
    EXPECT_EQ(events.DroppedCount(), static_cast<std::size_t>(kOver));
}

// A wake that releases a sleeping reader, as the user-interface thread's wake-up does.
class CSemaphoreWake final : public IEngineWake {
public:
    bool WakeForEngineEvents() override {
        m_wake.release();
        return true;
    }
    bool Sleep() { return m_wake.try_acquire_for(5s); }

private:
    std::counting_semaphore<> m_wake{0};
};

TEST(EngineEventsThreads, PostersOnManyThreadsAndASleepingReaderLoseNothing) {
    constexpr int kPosters = 3;
    constexpr int kEach = 20000;
    CSemaphoreWake wake;
    CEngineEvents events(&wake);
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p)
        posters.emplace_back([&, p] {
            for (int i = 0; i < kEach; ++i) {
                // The reader keeps up: a full ring is waited out here, not dropped.
                while (!events.Post(
                    {.kind = EngineEvent::Kind::Position, .nValue = i, .nChannel = p})) {
                    std::this_thread::yield();
                }
            }
        });
    std::vector<int> next(kPosters, 0);
    int nTaken = 0;
    bool bWoken = true;
    while (nTaken < kPosters * kEach && bWoken) {
        EngineEvent event;
        while (events.Take(event)) {
            if (event.kind != EngineEvent::Kind::Position)
                continue; // a drop, counted and already waited out by its poster
            ASSERT_EQ(event.nValue, next[event.nChannel]) << "poster " << event.nChannel;
            ++next[event.nChannel];
            ++nTaken;
        }
        if (nTaken < kPosters * kEach)
            bWoken = wake.Sleep();
    }
    for (auto& poster : posters)
        poster.join();
    EXPECT_TRUE(bWoken) << "the reader slept with events waiting";
    EXPECT_EQ(nTaken, kPosters * kEach);
}

} // namespace
