// End to end through a real audio system: the built-in synthesizer plays through a private JACK
// server, and a meter client of the suite hears it. With the native JACK backend it renders in
// the program's own client, on two audio ports of its own; with no native backend to render in,
// FluidSynth's own JACK driver plays it as a client of its own.
#include "core/Loop.h"
#include "e2e/JackAudioMeter.h"
#include "e2e/JackBackend.h"
#include "e2e/JackServer.h"
#include "midi/DeviceNames.h"
#include "platform/system/JackMidiBackend.h"
#include "platform/system/SynthFirstBackend.h"
#include "platform/system/UiThreadWake.h"
#include "support/DeviceOutcome.h"
#include "support/MachineRequirement.h"
#include "support/MessageBoxScript.h"
#include "support/system/PumpUiThread.h"
#include "support/system/VirtualMidiBackend.h"
#include "ui/MainWnd.h"
#include "ui/SequencerApp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kTempo = 480;      // 15 ms a step
constexpr int kChurchOrgan = 19; // sustains while held: silence after the stop is its note-offs'
constexpr auto kConnectTime = 200ms;
constexpr auto kPlayTime = 600ms;
constexpr auto kReleaseTime = 2s; // the organ's release and the reverb's tail
constexpr auto kListenTime = 200ms;
constexpr const char* kMidiOutFailure =
    "Vortiplex could not obtain the desired MIDI output device.\n\nThis is normally because some "
    "other program is using it. You should quit the other program and try again, or change MIDI "
    "device.";

// The ports a port is connected to, by name.
std::vector<std::string> ConnectionsOf(jack_client_t* pClient, const std::string& port) {
    std::vector<std::string> names;
    jack_port_t* pPort = jack_port_by_name(pClient, port.c_str());
    const char** ppNames = pPort ? jack_port_get_all_connections(pClient, pPort) : nullptr;
    for (const char** pp = ppNames; pp && *pp; ++pp)
        names.emplace_back(*pp);
    jack_free(ppNames);
    return names;
}

struct SynthWay {
    const char* pszName;
    bool bNativeBackend;        // the program's own JACK client behind the synthesizer
    const char* pszAudioDriver; // FluidSynth's driver that plays; empty: none, our client renders
    const char* pszClient;      // the JACK client whose audio ports carry the sound
};

class JackSynthBase : public ::testing::Test {
protected:
    // A private server, the meter on it, and the synthesizer in front of the native backend or,
    // bNativeBackend false, of the virtual one.
    void Start(bool bNativeBackend) {
        EnsureQtApplication();
        VX_REQUIRE_SOUNDFONT(CFluidSynthDevice::Open(CFluidSynthDevice::Output::Offline) !=
                             nullptr);
        m_pServer = std::make_unique<CJackServer>();
        VX_REQUIRE_JACK_SERVER(*m_pServer);
        m_pMeter = std::make_unique<CJackAudioMeter>(m_pServer->Name());
        ASSERT_TRUE(m_pMeter->IsOpen());
        std::shared_ptr<IMidiBackend> pInner;
        if (bNativeBackend) {
            m_pJack = OpenAnsweredJackBackend();
            ASSERT_TRUE(m_pJack->IsConnected());
            pInner = m_pJack;
        } else {
            pInner = std::make_shared<CVirtualMidiBackend>();
        }
        m_pBackend = std::make_shared<CSynthFirstBackend>(pInner);
        SetMidiBackend(m_pBackend);
    }
    void TearDown() override {
        SetMidiBackend(std::make_shared<CVirtualMidiBackend>());
        m_pBackend.reset();
        m_pJack.reset();
        m_pMeter.reset();
        m_pServer.reset();
        CUiThreadWake::Instance().RunWoken();
    }

    // Plays a loop whose last note still sounds at the stop, on the church organ.
    static void PlayALoop(CSequencer& sequencer) {
        sequencer.SetProgram(kChurchOrgan);
        sequencer.SendProgram();
        CLoop& loop = sequencer.CurrentLoop();
        loop.PutCell(0, 60, MakeCell(8, 100));
        loop.PutCell(16, 67, MakeCell(4, 100));
        loop.PutCell(24, 64, MakeCell(30, 100));
        sequencer.SetTempo(kTempo);
        sequencer.PlayCurrentLoop();
        std::this_thread::sleep_for(kPlayTime);
    }

    std::unique_ptr<CJackServer> m_pServer;
    std::unique_ptr<CJackAudioMeter> m_pMeter;
    std::shared_ptr<CJackMidiBackend> m_pJack;
    std::shared_ptr<CSynthFirstBackend> m_pBackend;
};

class JackSynth : public JackSynthBase, public ::testing::WithParamInterface<SynthWay> {};

TEST_P(JackSynth, ItsAudioPortsGoToThePlaybackAndCarryALoopUntilItStops) {
    const SynthWay& way = GetParam();
    Start(way.bNativeBackend);
    if (IsSkipped() || HasFatalFailure())
        return;
    {
        CMainWnd wnd;
        ASSERT_TRUE(wnd.SelectMidiOut(0));
        // On JACK the ports are registered on the backend's worker, and the window hears of it.
        ASSERT_TRUE(WaitForDevices(wnd.Sequencer()));
        ASSERT_EQ(wnd.Sequencer().OutDeviceName(), CFluidSynthDevice::kDeviceName);
        CFluidSynthDevice* pSynth = m_pBackend->Synth();
        ASSERT_NE(pSynth, nullptr);
        EXPECT_EQ(pSynth->AudioDriver(), way.pszAudioDriver);
        EXPECT_EQ(pSynth->Host() != nullptr, way.bNativeBackend);
        EXPECT_EQ(pSynth->SampleRate(), 48000.0);
        const auto ports = m_pMeter->OutputPortsOf(way.pszClient);
        ASSERT_EQ(ports.size(), 2u) << "the synthesizer's audio ports are not there";
        if (way.bNativeBackend) {
            EXPECT_EQ(ports, (std::vector<std::string>{"Vortiplex:synth L", "Vortiplex:synth R"}));
        }
        EXPECT_EQ(ConnectionsOf(m_pMeter->Client(), ports[0]),
                  std::vector<std::string>{"system:playback_1"});
        EXPECT_EQ(ConnectionsOf(m_pMeter->Client(), ports[1]),
                  std::vector<std::string>{"system:playback_2"});
        ASSERT_TRUE(m_pMeter->ConnectFrom(ports));
        std::this_thread::sleep_for(kConnectTime);
        EXPECT_LT(m_pMeter->Peak(), CJackAudioMeter::kAudible) << "sound before anything played";

        CSequencer& sequencer = wnd.Sequencer();
        PlayALoop(sequencer);
        sequencer.StopPlaying();
        EXPECT_GT(m_pMeter->Peak(), CJackAudioMeter::kAudible * 10);
        std::this_thread::sleep_for(kReleaseTime);
        m_pMeter->Reset();
        std::this_thread::sleep_for(kListenTime);
        EXPECT_LT(m_pMeter->Peak(), CJackAudioMeter::kAudible) << "a note still sounds";
        EXPECT_EQ(pSynth->DroppedCount(), 0u);
    }
    // The synthesizer closed with the window, its ports with it (taken away on the backend's
    // worker).
    EXPECT_TRUE(PumpUiThreadUntil([&] { return m_pMeter->OutputPortsOf(way.pszClient).empty(); },
                                  kDeviceOutcomeWait));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, JackSynth,
    ::testing::Values(SynthWay{"InTheProgramsOwnClient", true, "", "Vortiplex"},
                      SynthWay{"ThroughFluidSynthsDriver", false, "jack", "Vortiplex synthesizer"}),
    [](const auto& test) { return std::string(test.param.pszName); });

// Rendered in the program's own client, the synthesizer goes with the server: the program goes
// on with None and says so, as for any JACK device.
class JackSynthServerGoes : public JackSynthBase {};

TEST_F(JackSynthServerGoes, InMidPlayTheProgramGoesOnWithNoneAndSaysSo) {
    Start(true);
    if (IsSkipped() || HasFatalFailure())
        return;
    CMessageBoxScript boxes;
    CMainWnd wnd;
    ASSERT_TRUE(wnd.SelectMidiOut(0));
    CSequencer& sequencer = wnd.Sequencer();
    ASSERT_TRUE(WaitForDevices(sequencer));
    PlayALoop(sequencer);
    m_pServer->StopWith(SIGKILL);
    // libjack cannot close a client of a server that has gone once a new client has failed to
    // open in the same process, which the program's next look at the device lists does: the
    // meter goes first.
    const auto giveUp = Clock::now() + 5s;
    while (m_pJack->IsConnected() && Clock::now() < giveUp)
        std::this_thread::sleep_for(1ms);
    m_pMeter.reset();
    ASSERT_TRUE(PumpUiThreadUntil([&] { return sequencer.PlayingLoop() == nullptr; }, 5s))
        << "the program did not hear that the server went";
    EXPECT_EQ(m_pBackend->Synth(), nullptr);
    EXPECT_EQ(sequencer.OutDeviceName(), kNoMidiDeviceItem);
    ASSERT_EQ(boxes.AskedBoxes().size(), 1u);
    EXPECT_EQ(boxes.AskedBoxes()[0].text, kMidiOutFailure);
}

} // namespace
