// The synthesizer as output device 0 in front of another backend's devices.
#include "platform/system/SynthFirstBackend.h"
#include "support/MachineRequirement.h"
#include "support/system/ManualAudioHost.h"
#include "support/system/ManualClock.h"
#include "support/system/VirtualMidiBackend.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Both sides of the routing are visible to these tests: they call the backend under test with its
// own device numbers, then ask the inner virtual backend what reached it under the inner numbers,
// which are one lower for outputs.
class SynthFirst : public ::testing::Test {
protected:
    SynthFirst() {
        m_pInner->AddOutput("Out A");
        // Listed like any other output but refuses to open, so listing and opening are tested
        // apart.
        m_pInner->AddOutput("Out B", /*bRefuseOpen=*/true);
        m_pInner->AddInput("In A");
    }
    // Offline output leaves rendering to the test, which calls Render itself and so needs no sound
    // device.
    static std::unique_ptr<CFluidSynthDevice> OfflineSynth() {
        return CFluidSynthDevice::Open(CFluidSynthDevice::Output::Offline);
    }
    // A factory that yields null lets the listing and forwarding tests run without a soundfont,
    // and doubles as the failed open.
    static std::unique_ptr<CFluidSynthDevice> NoSynth() { return nullptr; }

    // Shared with the backend under test, so that the fixture can still inspect it. As a member
    // initializer it is set before the constructor body adds the devices.
    std::shared_ptr<CVirtualMidiBackend> m_pInner = std::make_shared<CVirtualMidiBackend>();
};

TEST_F(SynthFirst, ListsTheSynthesizerFirstAndTheOtherOutputsOneFurtherOn) {
    CSynthFirstBackend backend(m_pInner, &SynthFirst::NoSynth);
    ASSERT_EQ(backend.OutputCount(), 3);
    std::string name;
    ASSERT_TRUE(backend.OutputName(0, name));
    EXPECT_EQ(name, "Vortiplex synthesizer");
    ASSERT_TRUE(backend.OutputName(1, name));
    EXPECT_EQ(name, "Out A");
    ASSERT_TRUE(backend.OutputName(2, name));
    EXPECT_EQ(name, "Out B");
    EXPECT_FALSE(backend.OutputName(3, name));
    EXPECT_FALSE(backend.OutputName(-1, name));
    // Inputs are the other backend's, unchanged.
    ASSERT_EQ(backend.InputCount(), 1);
    ASSERT_TRUE(backend.InputName(0, name));
    EXPECT_EQ(name, "In A");
}

TEST_F(SynthFirst, AnOtherOutputOpensSendsAndClosesAsItsOwnBackendsDevice) {
    CSynthFirstBackend backend(m_pInner, &SynthFirst::NoSynth);
    const int nHandle = backend.OpenOutput(1);
    ASSERT_GE(nHandle, 0);
    // Output 1 less the synthesizer's place gives inner output 0, "Out A"; the flag true asks
    // about outputs.
    EXPECT_TRUE(m_pInner->IsOpen(0, true));
    backend.Send(nHandle, MidiMessage::NoteOn(1, 60, 0));
    ASSERT_EQ(m_pInner->Sent(0).size(), 1u);
    EXPECT_EQ(m_pInner->Sent(0)[0].message, MidiMessage::NoteOn(1, 60, 0));
    backend.CloseOutput(nHandle);
    EXPECT_FALSE(m_pInner->IsOpen(0, true));
    EXPECT_EQ(backend.OpenOutput(2), -1); // held by another program
    // Three outputs are numbered 0 to 2, so 3 is the first number past the end.
    EXPECT_EQ(backend.OpenOutput(3), -1);
}

TEST_F(SynthFirst, TheSynthesizerOpensOnceAtATimeAndTakesWhatIsSent) {
    CSynthFirstBackend backend(m_pInner, &SynthFirst::OfflineSynth);
    const int nHandle = backend.OpenOutput(0);
    // Must come before any use of Synth(), since a negative handle means that no synthesizer was
    // opened.
    VX_REQUIRE_SOUNDFONT(nHandle >= 0);
    ASSERT_NE(backend.Synth(), nullptr);
    // Refused only while the first handle is held: after the close below, the same call succeeds
    // again.
    EXPECT_EQ(backend.OpenOutput(0), -1);
    backend.Send(nHandle, MidiMessage::NoteOn(1, 60, 100)); // note-on, heard in the next buffer
    std::vector<float> left(1024), right(1024);
    backend.Synth()->Render(left, right);
    // Silence would peak at 0, so a sample above 0.001 shows that the note sounded.
    EXPECT_GT(*std::max_element(left.begin(), left.end()), 1e-3f);
    // The note must not also reach inner output 0.
    EXPECT_TRUE(m_pInner->Sent(0).empty());
    backend.CloseOutput(nHandle);
    EXPECT_EQ(backend.Synth(), nullptr);
    EXPECT_GE(backend.OpenOutput(0), 0);
}

TEST_F(SynthFirst, ASynthesizerThatCannotBeHadRefusesTheOpen) {
    CSynthFirstBackend backend(m_pInner, &SynthFirst::NoSynth);
    EXPECT_EQ(backend.OpenOutput(0), -1);
    // Handle 0 was never given out; it must not be taken for inner output 0.
    backend.Send(0, MidiMessage::NoteOn(1, 60, 0)); // nothing open there: dropped
    EXPECT_TRUE(m_pInner->Sent(0).empty());
}

TEST(SynthFirstAlone, WithNoOtherBackendOnlyTheSynthesizerIsListed) {
    CSynthFirstBackend backend(nullptr, [] { return std::unique_ptr<CFluidSynthDevice>(); });
    EXPECT_EQ(backend.OutputCount(), 1);
    EXPECT_EQ(backend.InputCount(), 0);
    // With a null inner backend, numbers beyond the synthesizer must be refused without reaching
    // through the null pointer.
    EXPECT_EQ(backend.OpenOutput(1), -1);
    EXPECT_EQ(backend.OpenInput(0, nullptr), -1);
}

// A backend with no devices that hosts sound in the cycles of its audio clock, as the native
// JACK backend does.
class CHostingBackend final : public IMidiBackend {
public:
    int OutputCount() override { return 0; }
    bool OutputName(int, std::string&) override { return false; }
    int OpenOutput(int) override { return -1; }
    void Send(int, const MidiMessage&) override {}
    void CloseOutput(int) override {}
    int InputCount() override { return 0; }
    bool InputName(int, std::string&) override { return false; }
    int OpenInput(int, IMidiInputSink*) override { return -1; }
    bool StartInput(int) override { return false; }
    void CloseInput(int) override {}
    // The clock and host are members, so the pointers handed out last only as long as this
    // backend; the test holds it through pInner.
    IEngineClock* AudioClock() override { return &m_clock; }
    IAudioHost* AudioHost() override { return &m_host; }

    CManualClock m_clock{CManualClock::Kind::Audio};
    CManualAudioHost m_host;
};

TEST(SynthFirstOnAHost, TheSynthesizerRendersInTheHostsCyclesAndPlaysOnItsClock) {
    auto pInner = std::make_shared<CHostingBackend>();
    // No factory is passed, so the backend opens the synthesizer in its default way, here on the
    // inner backend's host.
    CSynthFirstBackend backend(pInner);
    const int nHandle = backend.OpenOutput(0);
    VX_REQUIRE_SOUNDFONT(nHandle >= 0);
    ASSERT_NE(backend.Synth(), nullptr);
    EXPECT_EQ(backend.Synth()->Host(), &pInner->m_host);
    EXPECT_TRUE(pInner->m_host.HasSource());
    EXPECT_EQ(backend.OutputClock(nHandle), &pInner->m_clock);
    backend.Send(nHandle, MidiMessage::NoteOn(1, 60, 100));
    CManualAudioHost::Stereo sound;
    // The test drives the host by hand: one cycle of 1024 frames pulls sound from the source that
    // the open attached.
    pInner->m_host.RenderCycle(1024, sound);
    EXPECT_GT(*std::max_element(sound.left.begin(), sound.left.end()), 1e-3f);
    backend.CloseOutput(nHandle);
    // Closing must detach the source, or the host's next cycle would still call on a synthesizer
    // that is closed.
    EXPECT_FALSE(pInner->m_host.HasSource());
}

} // namespace
