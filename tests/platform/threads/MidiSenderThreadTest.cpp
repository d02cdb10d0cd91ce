// The sender thread in front of a device that may stall: callers on several threads push without
// waiting or allocating, every message goes out once and in its thread's order, a full ring drops
// and counts, and draining waits for what was pushed before it, but no longer than its bound.
#include "platform/system/MidiSenderThread.h"

#include "support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using counting_allocator::g_nAllocations;
using counting_allocator::t_bCount;

namespace {

using namespace std::chrono_literals;

// A message numbered by its three bytes in one number, for the order to show.
struct SentMessage {
    int nPort;
    std::uint32_t nNumber;
};

// A device whose send can be held, like a receiver that has stopped reading.
class CFakeDevice {
public:
    void Send(int nPort, const MidiMessage& message) {
        std::unique_lock lock(m_mutex);
        ++m_nEntered;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_bStalled; });
        m_sent.push_back({nPort, message.Packed()});
    }
    CMidiSenderThread::SendFunction Function() {
        return [this](int nPort, const MidiMessage& message) { Send(nPort, message); };
    }

    void Stall() {
        std::lock_guard lock(m_mutex);
        m_bStalled = true;
    }
    void Release() {
        std::lock_guard lock(m_mutex);
        m_bStalled = false;
        m_changed.notify_all();
    }
    // Until the sender has begun this many sends, the last of which may be held.
    void WaitUntilEntered(int nSends) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_nEntered >= nSends; });
    }
    std::vector<SentMessage> Sent() {
        std::lock_guard lock(m_mutex);
        return m_sent;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_bStalled = false;
    int m_nEntered = 0;
    std::vector<SentMessage> m_sent;
};

// What one thread pushes: its port, and its count as the message.
void PushCounting(CMidiSenderThread& sender, int nPort, std::uint32_t nCount, int& nTaken) {
    for (std::uint32_t i = 0; i < nCount; ++i)
        nTaken += sender.Push(nPort, MidiMessage::FromPacked(i)) ? 1 : 0;
}

// Each port's messages, as the device got them, must be 0, 1, 2, ...
void ExpectEachPortCountsUp(const std::vector<SentMessage>& sent, int nPorts, std::uint32_t nEach) {
    std::vector<std::uint32_t> next(static_cast<std::size_t>(nPorts), 0);
    for (const SentMessage& message : sent) {
        ASSERT_GE(message.nPort, 0);
        ASSERT_LT(message.nPort, nPorts);
        ASSERT_EQ(message.nNumber, next[message.nPort]) << "port " << message.nPort;
        ++next[message.nPort];
    }
    for (int nPort = 0; nPort < nPorts; ++nPort)
        EXPECT_EQ(next[nPort], nEach) << "port " << nPort;
}

TEST(MidiSenderThread, ManyThreadsMessagesGoOutOnceInOrderWithoutAllocating) {
    // The counters count only where this program's counting allocator is installed.
    const int nAllocationsBefore = g_nAllocations.load();
    t_bCount = true;
    ::operator delete(::operator new(1)); // a direct call, which the compiler may not leave out
    t_bCount = false;
    ASSERT_GT(g_nAllocations.load(), nAllocationsBefore) << "the counting allocator is missing";

    constexpr int kThreads = 4;
    // Together no more than the ring holds, so nothing may be dropped however slow the sender.
    constexpr std::uint32_t kEach = CMidiSenderThread::kCapacity / kThreads;
    CFakeDevice device;
    CMidiSenderThread sender(device.Function());
    std::vector<int> taken(kThreads, 0);
    std::vector<std::thread> threads;
    const int nAllocationsBeforePushing = g_nAllocations.load();
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            t_bCount = true;
            PushCounting(sender, t, kEach, taken[t]);
            t_bCount = false;
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(g_nAllocations.load() - nAllocationsBeforePushing, 0);

    ASSERT_TRUE(sender.Drain());
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(taken[t], static_cast<int>(kEach));
    EXPECT_EQ(sender.DroppedCount(), 0u);
    const std::vector<SentMessage> sent = device.Sent();
    EXPECT_EQ(sent.size(), kThreads * kEach);
    ExpectEachPortCountsUp(sent, kThreads, kEach);
}

// The sender sleeps while it has nothing to send, and the push that finds it asleep wakes it:
// one wake for a message to an idle sender, none for the messages pushed while it is awake.
TEST(MidiSenderThread, APushWakesAnIdleSenderOnceAndAnAwakeOneNotAtAll) {
    CFakeDevice device;
    CMidiSenderThread sender(device.Function());
    int nTaken = 0;
    PushCounting(sender, 0, 1, nTaken);
    ASSERT_TRUE(sender.Drain());
    EXPECT_EQ(device.Sent().size(), 1u) << "the message went out on its wake";
    // Held in its first send, the sender is awake: pushing behind it wakes nothing.
    device.Stall();
    sender.Push(1, MidiMessage::FromPacked(0));
    device.WaitUntilEntered(2);
    const std::size_t nWakeups = sender.WakeupsPosted();
    PushCounting(sender, 2, 100, nTaken);
    EXPECT_EQ(sender.WakeupsPosted(), nWakeups);
    device.Release();
    ASSERT_TRUE(sender.Drain());
    EXPECT_EQ(device.Sent().size(), 102u);
}

// Were Push to wait for the sender in any way, the pushing thread would never end while the
// device is held, and the test would hang instead of passing.
TEST(MidiSenderThread, AHeldDeviceNeverHoldsUpPushAndWhatOverflowsIsDroppedAndCounted) {
    constexpr std::uint32_t kPushes = 4 * CMidiSenderThread::kCapacity;
    CFakeDevice device;
    CMidiSenderThread sender(device.Function());
    device.Stall();
    sender.Push(1, MidiMessage::FromPacked(0));
    device.WaitUntilEntered(1); // the sender holds that message and takes no other

    int nTaken = 0;
    std::thread pusher([&] { PushCounting(sender, 0, kPushes, nTaken); });
    pusher.join();
    EXPECT_EQ(device.Sent().size(), 0u);
    EXPECT_EQ(nTaken, static_cast<int>(CMidiSenderThread::kCapacity));
    EXPECT_EQ(sender.DroppedCount(), kPushes - CMidiSenderThread::kCapacity);

    device.Release();
    ASSERT_TRUE(sender.Drain());
    const std::vector<SentMessage> sent = device.Sent();
    ASSERT_EQ(sent.size(), 1 + CMidiSenderThread::kCapacity);
    EXPECT_EQ(sent[0].nPort, 1);
    // What was taken is the first of the pushes, in order; the rest were dropped.
    ExpectEachPortCountsUp({sent.begin() + 1, sent.end()}, 1, CMidiSenderThread::kCapacity);
}

// Drain and the destructor both wait for what waits: a device held for a while still gets all of
// it before they return.
struct WaitCase {
    const char* pszName;
    std::function<void(std::unique_ptr<CMidiSenderThread>&)> finish;
};

void PrintTo(const WaitCase& waitCase, std::ostream* pOut) {
    *pOut << waitCase.pszName;
}

class MidiSenderThreadWaits : public testing::TestWithParam<WaitCase> {};

TEST_P(MidiSenderThreadWaits, ForEveryMessagePushedBeforeIt) {
    constexpr std::uint32_t kMessages = 100;
    constexpr auto kHeldFor = 20ms; // well inside the drain's bound
    CFakeDevice device;
    auto pSender = std::make_unique<CMidiSenderThread>(device.Function());
    device.Stall();
    int nTaken = 0;
    PushCounting(*pSender, 0, kMessages, nTaken);
    ASSERT_EQ(nTaken, static_cast<int>(kMessages));
    device.WaitUntilEntered(1);
    std::thread releaser([&] {
        std::this_thread::sleep_for(kHeldFor);
        device.Release();
    });
    GetParam().finish(pSender);
    const std::vector<SentMessage> sent = device.Sent();
    releaser.join();
    ExpectEachPortCountsUp(sent, 1, kMessages);
}

INSTANTIATE_TEST_SUITE_P(MidiSenderThread, MidiSenderThreadWaits,
                         testing::Values(WaitCase{"Drain",
                                                  [](std::unique_ptr<CMidiSenderThread>& pSender) {
                                                      EXPECT_TRUE(pSender->Drain());
                                                  }},
                                         WaitCase{"Destructor",
                                                  [](std::unique_ptr<CMidiSenderThread>& pSender) {
                                                      pSender.reset();
                                                  }}),
                         [](const auto& testInfo) { return std::string(testInfo.param.pszName); });

// A device that stays held: Drain gives up once its time is over, whether its mark found room in
// the ring or not, and what it left waiting still goes out once the device reads again.
struct GiveUpCase {
    const char* pszName;
    std::uint32_t nWaiting; // messages in the ring besides the one the device holds
};

void PrintTo(const GiveUpCase& giveUpCase, std::ostream* pOut) {
    *pOut << giveUpCase.pszName;
}

class MidiSenderThreadDrain : public testing::TestWithParam<GiveUpCase> {};

TEST_P(MidiSenderThreadDrain, GivesUpAtItsBoundWhileTheDeviceIsHeld) {
    constexpr auto kTimeout = 30ms;
    const std::uint32_t nWaiting = GetParam().nWaiting;
    CFakeDevice device;
    CMidiSenderThread sender(device.Function());
    device.Stall();
    sender.Push(1, MidiMessage::FromPacked(0));
    device.WaitUntilEntered(1);
    int nTaken = 0;
    PushCounting(sender, 0, nWaiting, nTaken);
    ASSERT_EQ(nTaken, static_cast<int>(nWaiting));

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(sender.Drain(kTimeout));
    EXPECT_GE(std::chrono::steady_clock::now() - start, kTimeout);

    device.Release();
    ASSERT_TRUE(sender.Drain());
    const std::vector<SentMessage> sent = device.Sent();
    ASSERT_EQ(sent.size(), 1 + nWaiting);
    ExpectEachPortCountsUp({sent.begin() + 1, sent.end()}, 1, nWaiting);
}

INSTANTIATE_TEST_SUITE_P(MidiSenderThread, MidiSenderThreadDrain,
                         testing::Values(GiveUpCase{"RoomForItsMark", 10},
                                         GiveUpCase{"RingFull", CMidiSenderThread::kCapacity}),
                         [](const auto& testInfo) { return std::string(testInfo.param.pszName); });

} // namespace
