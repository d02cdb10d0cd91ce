// The input port over the virtual backend: what it opens, and what it hands the engine's input it
// is given, in which order and on which thread: the device's own, with nothing in between.
#include "midi/MidiIn.h"
#include "support/VirtualMidi.h"
#include "support/system/RecordingInput.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr MidiMessage kNoteOnC4 = MidiMessage::NoteOn(1, 60, 64);

// The backend is a fixture member, so it exists before a port made in a test body and outlives it.
class MidiInTest : public ::testing::Test {
protected:
    // How many of the backend's input devices are open now.
    int OpenDevices() {
        int n = 0;
        for (int i = 0; i < m_midi->InputCount(); ++i)
            n += m_midi->IsOpen(i, false) ? 1 : 0;
        return n;
    }

    // No outputs and three inputs: 0 to 2 are devices, 3 is the none port and 4 is the first index
    // past it, which must fail.
    CVirtualMidi m_midi{0, 3};
    CRecordingInput m_engine;
};

TEST(MidiInNone, TheDeviceCountIsNoneUsableAndOpensNothing) {
    for (int nInputs : {0, 3}) {
        CVirtualMidi midi(0, nInputs);
        CMidiIn port(nInputs);
        EXPECT_TRUE(port.IsUsable()) << nInputs << " inputs";
        for (int i = 0; i < nInputs; ++i)
            EXPECT_EQ(midi->OpenCount(i, false), 0) << "device " << i;
    }
}

TEST_F(MidiInTest, AnIndexThatIsNeitherADeviceNorNoneFails) {
    for (int nDevice : {-1, 4, 100}) {
        CMidiIn port(nDevice);
        EXPECT_FALSE(port.IsUsable()) << nDevice;
        EXPECT_EQ(OpenDevices(), 0) << nDevice;
    }
}

TEST_F(MidiInTest, InputFromTheDeviceThreadReachesTheEngineInOrderOnThatThread) {
    CMidiIn port(0);
    ASSERT_TRUE(port.IsUsable());
    port.SetEngineInput(&m_engine, false);
    constexpr int kMessages = 5000;
    std::vector<MidiMessage> sent;
    // The note runs from 0 to 127 and the velocity goes up by one after every 128 messages: i =
    // 300 gives note 44, velocity 3. The velocity stays within 1 to 40, so no two messages are
    // equal, and a lost, repeated or swapped one shows in the comparison.
    for (int i = 0; i < kMessages; ++i)
        sent.push_back(MidiMessage::NoteOn(1, i % 128, 1 + i / 128 % 127));
    std::thread::id deviceThread;
    std::thread device([&] {
        deviceThread = std::this_thread::get_id();
        for (const MidiMessage& message : sent)
            m_midi->Inject(0, message);
    });
    // The join puts the write of deviceThread before the reads of it below, so it needs no lock.
    device.join();
    ASSERT_TRUE(m_engine.WaitFor(sent.size()));
    EXPECT_EQ(m_engine.Messages(), sent);
    for (const auto& heard : m_engine.HeardSoFar())
        ASSERT_EQ(heard.thread, deviceThread);
}

// Channel and common messages go to the engine; the clock's real-time bytes only to an engine
// that follows the clock; nothing else a device sends.
TEST_F(MidiInTest, WhatReachesTheEngineWithAndWithoutTheClock) {
    CMidiIn port(0);
    ASSERT_TRUE(port.IsUsable());
    struct Case {
        // The status is in the lowest byte: 0x403C90 is 0x90, note 0x3C (60), velocity 0x40 (64).
        std::uint32_t nMessage;
        bool bWithoutClock;
        bool bWithClock;
    };
    const Case cases[] = {
        {0x403C90, true, true}, {0xF8, false, true},    {0x003C80, true, true},   // note, clock
        {0xFA, false, true},    {0xFC, false, true},    {0xFB, false, true},      // start, stop
        {0xFE, false, false},   {0xFF, false, false},   {0x7E7FF0, false, false}, // sensing
        {0xF7, false, false},   {0x3C, false, false},   {0x6407B0, true, true},   // sysex end
        {0x4000E0, true, true}, {0x0102F2, true, true}, {0x03F3, true, true},     // song
        {0x21F1, false, false}, {0xC5, true, true},     {0x7F3091, true, true},   // time code
    };
    for (const bool bClock : {false, true}) {
        // A new recorder for each pass keeps what the first heard out of the second's comparison;
        // the port itself stays open throughout.
        CRecordingInput engine;
        port.SetEngineInput(&engine, bClock);
        std::vector<MidiMessage> expected;
        for (const Case& c : cases) {
            // Inject must succeed for the dropped messages too, so that their absence from the
            // engine is the port's filtering and not a closed device.
            ASSERT_TRUE(m_midi->Inject(0, Packed(c.nMessage)));
            if (bClock ? c.bWithClock : c.bWithoutClock)
                expected.push_back(Packed(c.nMessage).Trimmed());
        }
        EXPECT_EQ(engine.Messages(), expected) << (bClock ? "with the clock" : "without");
    }
}

TEST_F(MidiInTest, ADeviceHeldElsewhereFailsAndDeliversNothing) {
    const int nHeld = m_midi->AddInput("Held", true);
    // The device exists, so the failure comes from its being held and not from a bad index.
    CMidiIn port(nHeld);
    EXPECT_FALSE(port.IsUsable());
    EXPECT_FALSE(m_midi->Inject(nHeld, kNoteOnC4));
}

TEST_F(MidiInTest, ADeviceThatOpensButWillNotStartIsClosedAgainAndFails) {
    m_midi->SetRefuseStart(2, true);
    CMidiIn port(2);
    EXPECT_FALSE(port.IsUsable());
    // One open counted, yet nothing open now: the port did open the device and gave it back when
    // the start was refused.
    EXPECT_EQ(m_midi->OpenCount(2, false), 1);
    EXPECT_FALSE(m_midi->IsOpen(2, false)) << "the device stays held by a port that cannot use it";
}

TEST_F(MidiInTest, ClosingReleasesTheDeviceAndNothingArrivesAfter) {
    // Held by pointer so that the port can be destroyed in mid-test while the backend and the
    // engine live on.
    auto pPort = std::make_unique<CMidiIn>(0);
    pPort->SetEngineInput(&m_engine, false);
    ASSERT_TRUE(m_midi->Inject(0, kNoteOnC4));
    pPort.reset();
    EXPECT_FALSE(m_midi->IsOpen(0, false));
    EXPECT_FALSE(m_midi->Inject(0, MidiMessage::NoteOff(1, 60))) << "a closed device delivers";
    EXPECT_EQ(m_engine.Messages(), std::vector<MidiMessage>{kNoteOnC4});
}

TEST_F(MidiInTest, WithNoEngineInputTheDeviceOpensAndItsInputGoesNowhere) {
    CMidiIn port(0);
    EXPECT_TRUE(port.IsUsable());
    EXPECT_TRUE(m_midi->IsOpen(0, false));
    ASSERT_TRUE(m_midi->Inject(0, kNoteOnC4));
    // The engine is attached only after the message, which shows that input arriving without one
    // is dropped, not kept for later.
    port.SetEngineInput(&m_engine, true);
    EXPECT_TRUE(m_engine.Messages().empty());
}

} // namespace
