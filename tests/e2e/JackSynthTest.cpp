// End to end through a real audio system: the built-in synthesizer plays through FluidSynth's
// JACK driver on a private JACK server, and a meter client of the suite hears it.
#include "core/Loop.h"
#include "e2e/JackAudioMeter.h"
#include "e2e/JackServer.h"
#include "platform/system/SynthFirstBackend.h"
#include "platform/windowing/UiThread.h"
#include "support/MachineRequirement.h"
#include "support/system/VirtualMidiBackend.h"
#include "ui/MainWnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

constexpr int kTempo = 480; // 15 ms a step
constexpr auto kConnectTime = std::chrono::milliseconds(200);
constexpr auto kPlayTime = std::chrono::milliseconds(600);

TEST(JackSynth, TheSynthesizersAudioPortsAppearAndCarrySignalWhileALoopPlays) {
    EnsureQtApplication();
    VX_REQUIRE_SOUNDFONT(CFluidSynthDevice::Open(CFluidSynthDevice::Output::Offline) != nullptr);
    CJackServer server;
    VX_REQUIRE_JACK_SERVER(server);
    CJackAudioMeter meter(server.Name());
    ASSERT_TRUE(meter.IsOpen());
    auto pBackend = std::make_shared<CSynthFirstBackend>(std::make_shared<CVirtualMidiBackend>());
    SetMidiBackend(pBackend);
    {
        CMainWnd wnd;
        ASSERT_TRUE(wnd.SelectMidiOut(0));
        ASSERT_NE(pBackend->Synth(), nullptr);
        EXPECT_EQ(pBackend->Synth()->AudioDriver(), "jack");
        EXPECT_EQ(pBackend->Synth()->SampleRate(), 48000.0);
        const auto ports = meter.OutputPortsOf(CFluidSynthDevice::kDeviceName);
        ASSERT_GE(ports.size(), 2u) << "the synthesizer's audio ports are not there";
        ASSERT_TRUE(meter.ConnectFrom(ports));
        std::this_thread::sleep_for(kConnectTime);
        EXPECT_LT(meter.Peak(), CJackAudioMeter::kAudible) << "sound before anything played";

        CSequencer& sequencer = wnd.Sequencer();
        CLoop& loop = sequencer.CurrentLoop();
        loop.PutCell(0, 60, MakeCell(8, 100));
        loop.PutCell(16, 67, MakeCell(8, 100));
        sequencer.SetTempo(kTempo);
        sequencer.PlayCurrentLoop();
        std::this_thread::sleep_for(kPlayTime);
        sequencer.StopPlaying();
        EXPECT_GT(meter.Peak(), CJackAudioMeter::kAudible * 10);
        EXPECT_EQ(pBackend->Synth()->DroppedCount(), 0u);
    }
    SetMidiBackend(std::make_shared<CVirtualMidiBackend>());
}

} // namespace
