// The input port over the virtual backend: what it opens and what reaches the receiver it is
// given, in which order and on which thread.
#include "midi/MidiIn.h"
#include "platform/system/MMSystem.h"
#include "platform/system/PostQueue.h"
#include "support/MidiInFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr DWORD kNoteOnC4 = 0x403C90; // note-on, channel 1, note 60, velocity 64
class MidiInTest : public MidiInFixture {};

// An index equal to the device count means no device: 0 with no inputs, 3 with three. Such a port
// is usable although its handle is null, so a null handle alone does not signal failure.
TEST(MidiInNone, TheDeviceCountIsNoneUsableAndOpensNothing) {
    for (int nInputs : {0, 3}) {
        CVirtualMidi midi(0, nInputs);
        CMidiIn port(nInputs, nullptr);
        EXPECT_TRUE(port.IsUsable()) << nInputs << " inputs";
        EXPECT_EQ(port.Handle(), nullptr);
        for (int i = 0; i < nInputs; ++i)
            EXPECT_EQ(midi->OpenCount(i, false), 0) << "device " << i;
    }
}

TEST_F(MidiInTest, AnIndexThatIsNeitherADeviceNorNoneFails) {
    for (int nDevice : {-1, 4, 100}) {
        CMidiIn port(nDevice, m_window.Handle());
        EXPECT_FALSE(port.IsUsable()) << nDevice;
        // A refused index must not fall back to some other device, hence the check over all of
        // them.
        EXPECT_EQ(OpenDevices(*m_midi), 0) << nDevice;
    }
}

TEST_F(MidiInTest, ANotePlayedArrivesAsMimDataWithTheHandleAndPackedMessage) {
    CMidiIn port(1, m_window.Handle());
    ASSERT_TRUE(port.IsUsable());
    ASSERT_NE(port.Handle(), nullptr);
    EXPECT_TRUE(m_midi->IsOpen(1, false));

    ASSERT_TRUE(m_midi->Inject(1, kNoteOnC4));
    // Input is posted, not delivered inside Inject, so the window has nothing until its thread
    // pumps.
    ASSERT_TRUE(m_window.PumpUntil(1));
    const auto& got = m_window.ReceivedMessages();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, MM_MIM_DATA);
    // The handle travels in wParam, so a receiver can tell which port a message came from.
    EXPECT_EQ(got[0].wParam, reinterpret_cast<WPARAM>(port.Handle()));
    EXPECT_EQ(got[0].lParam, static_cast<LPARAM>(kNoteOnC4));
}

TEST_F(MidiInTest, InputFromTheDeviceThreadArrivesInOrderOnTheUserInterfaceThread) {
    // Fewer than the ring holds, so nothing is dropped however the two threads interleave.
    constexpr int kMessages = 5000;
    static_assert(kMessages < static_cast<int>(CPostQueue::kCapacity));
    CMidiIn port(0, m_window.Handle());
    ASSERT_TRUE(port.IsUsable());
    std::vector<DWORD> sent;
    // Each message is distinct, so any swap or loss shows. The note cycles through 0 to 127 and
    // the velocity rises by one per cycle: i = 300 gives note 44 and velocity 3, packed 0x032C90.
    // Velocity starts at 1 because a note-on with velocity 0 means note-off.
    for (int i = 0; i < kMessages; ++i)
        sent.push_back(static_cast<DWORD>(0x90 | (i % 128) << 8 | (1 + i / 128 % 127) << 16));

    std::thread device([&] {
        for (DWORD dwMsg : sent)
            m_midi->Inject(0, dwMsg);
    });
    // Pumping runs while the device thread is still injecting, so both ends of the queue are in
    // use at once.
    const bool bAll = m_window.PumpUntil(sent.size());
    // Join before the assertion: a failing ASSERT returns from the test, and destroying a thread
    // that is still joinable terminates the program.
    device.join();
    ASSERT_TRUE(bAll);
    EXPECT_EQ(m_window.Packed(), sent);
    for (const auto& r : m_window.ReceivedMessages())
        ASSERT_EQ(r.thread, std::this_thread::get_id());
}

TEST_F(MidiInTest, OnlyChannelAndCommonMessagesReachTheWindow) {
    CMidiIn port(0, m_window.Handle());
    ASSERT_TRUE(port.IsUsable());
    struct Case {
        DWORD dwMsg;
        bool bArrives;
    };
    // The low byte decides. Status 0x80 to 0xEF passes on any channel, as do 0xF2 and 0xF3;
    // real-time bytes from 0xF8 up, sysex 0xF0 and 0xF7, and a low byte under 0x80 are dropped.
    // 0x6407B0, for instance, is status 0xB0, controller 7, value 100. Eight of the sixteen cases
    // arrive.
    const Case cases[] = {
        {kNoteOnC4, true}, {0xF8, false},     {0x003C80, true}, // note, clock, note-off
        {0xFA, false},     {0xFC, false},     {0xFE, false},    // start, stop, sensing
        {0xFF, false},     {0x7E7FF0, false}, {0xF7, false},    // reset, sysex, its end
        {0x3C, false},     {0x6407B0, true},  {0x4000E0, true}, // stray data, volume, bend
        {0x0102F2, true},  {0x03F3, true},    {0xC5, true},     // song position, select
        {0x7F3091, true},                                       // note-on on channel 2
    };
    std::vector<DWORD> expected;
    for (const Case& c : cases) {
        // Inject succeeds for the dropped messages too, since the device is open; its result says
        // nothing about filtering.
        ASSERT_TRUE(m_midi->Inject(0, c.dwMsg));
        if (c.bArrives)
            expected.push_back(c.dwMsg);
    }
    ASSERT_TRUE(m_window.PumpUntil(expected.size()));
    // One more dispatch after the expected count brings out any unwanted message still queued,
    // which the comparison would otherwise miss.
    DispatchPostedMessages();
    EXPECT_EQ(m_window.Packed(), expected);
}

TEST_F(MidiInTest, AFloodOfClockNeitherFillsTheRingNorHoldsUpANote) {
    CMidiIn port(0, m_window.Handle());
    // The queue is shared by the whole process and may already have counted drops, so only the
    // difference matters.
    const std::size_t nDroppedBefore = CPostQueue::Instance().DroppedCount();
    // Nothing pumps during this loop. If clock bytes were posted, three times the capacity would
    // overflow the ring and the note behind them would be lost.
    for (std::size_t i = 0; i < 3 * CPostQueue::kCapacity; ++i)
        m_midi->Inject(0, 0xF8);
    m_midi->Inject(0, kNoteOnC4);
    ASSERT_TRUE(m_window.PumpUntil(1));
    EXPECT_EQ(m_window.Packed(), std::vector<DWORD>{kNoteOnC4});
    EXPECT_EQ(CPostQueue::Instance().DroppedCount(), nDroppedBefore);
}

TEST_F(MidiInTest, ADeviceHeldElsewhereFailsAndDeliversNothing) {
    const int nHeld = m_midi->AddInput("Held", true);
    CMidiIn port(nHeld, m_window.Handle());
    EXPECT_FALSE(port.IsUsable());
    EXPECT_EQ(port.Handle(), nullptr);
    // The port never got the device open, so the backend has nobody to hand the note to.
    EXPECT_FALSE(m_midi->Inject(nHeld, kNoteOnC4));
}

TEST_F(MidiInTest, ADeviceThatOpensButWillNotStartIsClosedAgainAndFails) {
    m_midi->SetRefuseStart(2, true);
    CMidiIn port(2, m_window.Handle());
    EXPECT_FALSE(port.IsUsable());
    EXPECT_EQ(port.Handle(), nullptr);
    // OpenCount keeps counting after a close: 1 here proves the open was really tried, and IsOpen
    // then proves it was undone.
    EXPECT_EQ(m_midi->OpenCount(2, false), 1);
    EXPECT_FALSE(m_midi->IsOpen(2, false)) << "the device stays held by a port that cannot use it";
}

TEST_F(MidiInTest, ClosingReleasesTheDeviceAndWhatWasPostedStillArrives) {
    auto pPort = std::make_unique<CMidiIn>(0, m_window.Handle());
    ASSERT_TRUE(m_midi->Inject(0, kNoteOnC4));
    // The port goes while its note is still queued. Delivery must therefore not depend on the port
    // being alive, and the handle in that message may already be closed when it arrives.
    pPort.reset();
    EXPECT_FALSE(m_midi->IsOpen(0, false));
    EXPECT_FALSE(m_midi->Inject(0, 0x003C80)) << "a closed device still delivers";
    ASSERT_TRUE(m_window.PumpUntil(1));
    DispatchPostedMessages();
    EXPECT_EQ(m_window.Packed(), std::vector<DWORD>{kNoteOnC4});
}

TEST_F(MidiInTest, WithNoReceiverTheDeviceOpensAndItsInputGoesNowhere) {
    CMidiIn port(0, nullptr);
    EXPECT_TRUE(port.IsUsable());
    EXPECT_TRUE(m_midi->IsOpen(0, false));
    // The device accepts the note as usual; it is the port that discards it for want of a window.
    ASSERT_TRUE(m_midi->Inject(0, kNoteOnC4));
    EXPECT_EQ(DispatchPostedMessages(), 0) << "input was posted although nobody receives it";
}

} // namespace
