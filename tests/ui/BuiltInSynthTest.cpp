// The built-in synthesizer as the program's default output: opened at a first start, refused like
// a held device when it cannot be had.
#include "midi/DeviceNames.h"
#include "midi/MidiOut.h"
#include "platform/system/SynthFirstBackend.h"
#include "support/DialogScript.h"
#include "support/MachineRequirement.h"
#include "support/MessageBoxScript.h"
#include "support/ProfileSandbox.h"
#include "support/RunningProgram.h"
#include "support/system/ManualAudioHost.h"
#include "support/system/VirtualMidiBackend.h"
#include "ui/MainWnd.h"
#include "ui/SequencerApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// Runs the whole program on a CSynthFirstBackend, which puts the synthesizer in front of a virtual
// MIDI backend, and checks which output the sequencer ends up with. Each test gives Start a maker
// that yields a synthesizer or fails for a chosen cause, then looks at the boxes asked, the device
// number and what reached the virtual ports. The synthesizer is device 0, so port 0 of the virtual
// backend is device 1. The MIDI backend is global: Start sets it before it makes the program, and
// TearDown replaces it.
constexpr const char* kOutFailure =
    "Vortiplex could not obtain the desired MIDI output device.\n\nThis is normally because some "
    "other program is using it. You should quit the other program and try again, or change MIDI "
    "device.";
constexpr const char* kNoSoundFont =
    "Vortiplex could not obtain the desired MIDI output device.\n\nThe built-in synthesizer "
    "found no SoundFont to play with. Install a General MIDI SoundFont (the package "
    "timgm6mb-soundfont puts one in /usr/share/sounds/sf2), or change MIDI device.";
constexpr const char* kNoAudioOutput =
    "Vortiplex could not obtain the desired MIDI output device.\n\nThe built-in synthesizer "
    "found no audio output to play through (JACK, PipeWire, PulseAudio or ALSA). Start the sound "
    "server or connect an audio device and try again, or change MIDI device.";

class BuiltInSynth : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureQtApplication();
        m_pInner->AddOutput("Virtual Out 1");
    }
    void TearDown() override { SetMidiBackend(std::make_shared<CVirtualMidiBackend>()); }

    // One run of the program up to its main window, the synthesizer made by makeSynth.
    CMainWnd* Start(CSynthFirstBackend::SynthMaker makeSynth) {
        m_pBackend = std::make_shared<CSynthFirstBackend>(m_pInner, std::move(makeSynth));
        // The backend has to be in place before the program is made, because the output is opened,
        // and a refusal shown, during the start itself.
        SetMidiBackend(m_pBackend);
        m_program.emplace();
        return m_program->Wnd();
    }
    // Closes the window as the close box does, and ends the run.
    void Close() { m_program.reset(); }

    CProfileSandbox m_settings;
    CMessageBoxScript m_boxes;
    std::shared_ptr<CVirtualMidiBackend> m_pInner = std::make_shared<CVirtualMidiBackend>();
    std::shared_ptr<CSynthFirstBackend> m_pBackend;
    // Declared last and so destroyed first: when a failed ASSERT skips Close, the program still
    // ends before the settings and the box script it runs on.
    std::optional<CRunningProgram> m_program;
};

TEST_F(BuiltInSynth, AFirstStartPlaysThroughTheSynthesizer) {
    CMainWnd* pWnd =
        Start([] { return CFluidSynthDevice::Open(CFluidSynthDevice::Output::Offline); });
    ASSERT_NE(pWnd, nullptr);
    CFluidSynthDevice* pSynth = m_pBackend->Synth();
    // The lines below the requirement need both the synthesizer and a running program, so a run
    // without a synthesizer is ended here first.
    if (!pSynth)
        Close();
    VX_REQUIRE_SOUNDFONT(pSynth != nullptr);
    EXPECT_EQ(pWnd->Sequencer().OutDevice(), 0);
    EXPECT_TRUE(m_boxes.AskedBoxes().empty());
    pWnd->Sequencer().SendOut(MidiMessage::NoteOn(1, 60, 100));
    // Offline output leaves the rendering to the caller: 1024 frames are pulled by hand, and a
    // peak above 0.001 tells a sounding note from silence.
    std::vector<float> left(1024), right(1024);
    pSynth->Render(left, right);
    EXPECT_GT(*std::max_element(left.begin(), left.end()), 1e-3f);
    EXPECT_TRUE(m_pInner->Sent(0).empty());
    Close();
}

struct SynthFailureCase {
    // Becomes the end of the test's name, so it must be unique among the cases and made of
    // letters, digits or underscores.
    const char* name;
    CSynthFirstBackend::SynthMaker makeSynth;
    const char* text;
};

class BuiltInSynthFailure : public BuiltInSynth,
                            public ::testing::WithParamInterface<SynthFailureCase> {};

// The box names the synthesizer's own cause; the Part's text stays for every other device.
TEST_P(BuiltInSynthFailure, TheOpenFailsWithTheCauseAndNoneFollows) {
    CMainWnd* pWnd = Start(GetParam().makeSynth);
    ASSERT_NE(pWnd, nullptr);
    // Exactly one box: the program does not go on to try Virtual Out 1, although that port can be
    // opened, as the end of this test shows.
    ASSERT_EQ(m_boxes.AskedBoxes().size(), 1u);
    EXPECT_EQ(m_boxes.AskedBoxes()[0].text, GetParam().text);
    EXPECT_EQ(m_boxes.AskedBoxes()[0].kind, EBoxKind::Error);
    EXPECT_EQ(pWnd->Sequencer().OutDevice(), 2); // the synthesizer and one other device: 2 is None
    EXPECT_EQ(pWnd->Sequencer().OutDeviceName(), kNoMidiDeviceItem);
    // Dropped, as by any port without a device.
    pWnd->Sequencer().SendOut(MidiMessage::NoteOn(1, 60, 100));
    EXPECT_TRUE(m_pInner->Sent(0).empty());
    // The other devices are where they were, one number on.
    EXPECT_TRUE(pWnd->SelectMidiOut(1));
    pWnd->Sequencer().SendOut(MidiMessage::NoteOn(1, 60, 100));
    // One message, not two: the note sent while there was no device was dropped, not kept for the
    // next device.
    EXPECT_EQ(m_pInner->Sent(0).size(), 1u);
    Close();
}

// A path that does not exist, so the search for a SoundFont fails even on a machine that has one
// installed.
const char* const kNoFonts[] = {"/nonexistent/vortiplex-test.sf2"};

TEST_F(BuiltInSynth, AnotherDeviceRefusedKeepsTheTextOfADeviceInUse) {
    // The second virtual port, hence device 2 for the program; the flag makes its open fail.
    m_pInner->AddOutput("Held elsewhere", true);
    CMainWnd* pWnd =
        Start([] { return CFluidSynthDevice::Open(CFluidSynthDevice::Output::Audio, kNoFonts); });
    ASSERT_NE(pWnd, nullptr);
    // Drops the box that the synthesizer's own failure raised at the start, so that the count
    // below covers SelectMidiOut alone.
    m_boxes.Clear();
    EXPECT_FALSE(pWnd->SelectMidiOut(2));
    ASSERT_EQ(m_boxes.AskedBoxes().size(), 1u);
    EXPECT_EQ(m_boxes.AskedBoxes()[0].text, kOutFailure);
    Close();
}

INSTANTIATE_TEST_SUITE_P(
    Causes, BuiltInSynthFailure,
    ::testing::Values(SynthFailureCase{"NoSoundFont",
                                       [] {
                                           return CFluidSynthDevice::Open(
                                               CFluidSynthDevice::Output::Audio, kNoFonts);
                                       },
                                       kNoSoundFont},
                      SynthFailureCase{"NoAudioOutput",
                                       [] {
                                           // A host with no audio running renders nothing.
                                           static CManualAudioHost s_silentHost(0);
                                           // The host is static so that it outlives this call, as
                                           // a device opened on it would need.
                                           return CFluidSynthDevice::OpenOn(s_silentHost);
                                       },
                                       kNoAudioOutput}),
    [](const ::testing::TestParamInfo<SynthFailureCase>& param) {
        // Gives names such as
        // Causes/BuiltInSynthFailure.TheOpenFailsWithTheCauseAndNoneFollows/NoSoundFont.
        return std::string(param.param.name);
    });

} // namespace
