// End to end through a real MIDI system: a loop plays through the native JACK backend to the
// JACK input port of a recording client, on a private JACK server with the dummy driver.
#include "core/Loop.h"
#include "e2e/JackBackend.h"
#include "e2e/JackDevices.h"
#include "e2e/JackMidiRecorder.h"
#include "e2e/JackServer.h"
#include "midi/DeviceNames.h"
#include "midi/MidiOut.h"
#include "platform/system/JackMidiBackend.h"
#include "support/MachineRequirement.h"
#include "support/system/VirtualMidiBackend.h"
#include "ui/MainWnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

constexpr int kTempo = 480; // 15.625 ms a step, exactly
constexpr double kStepSeconds = 0.015625;
// The dummy driver delivers in periods of 256 frames at 48 kHz (5.3 ms), and the machine is
// shared: times are checked to within a few periods.
constexpr double kSlackSeconds = 0.025;

TEST(JackPlayback, ALoopPlaysToAJackPortInOrderAtItsPeriod) {
    CJackServer server;
    VX_REQUIRE_JACK_SERVER(server);
    CJackMidiRecorder recorder(server.Name());
    ASSERT_TRUE(recorder.IsOpen());

    auto pBackend = OpenAnsweredJackBackend();
    ASSERT_TRUE(pBackend->IsConnected());
    SetMidiBackend(pBackend);
    {
        CMainWnd wnd;
        const int nDevice = FindOutput(recorder.PortName());
        ASSERT_GE(nDevice, 0) << "the recorder's port is not listed as an output device";
        ASSERT_TRUE(wnd.SelectMidiOut(nDevice));
        ASSERT_TRUE(recorder.WaitForConnection(true, std::chrono::seconds(5)));

        CSequencer& sequencer = wnd.Sequencer();
        CLoop& loop = sequencer.CurrentLoop();
        loop.PutCell(0, 60, MakeCell(4, 72));
        loop.PutCell(8, 64, MakeCell(2, 100));
        sequencer.SetTempo(kTempo);
        sequencer.PlayCurrentLoop();
        // Two passes of 32 steps and a little more.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        sequencer.StopPlaying();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    SetMidiBackend(std::make_shared<CVirtualMidiBackend>());

    const auto events = recorder.Events();
    ASSERT_GE(events.size(), 8u);
    const std::uint32_t expected[] = {
        MidiMessage::NoteOn(1, 60, 72).Packed(),  MidiMessage::NoteOff(1, 60).Packed(),
        MidiMessage::NoteOn(1, 64, 100).Packed(), MidiMessage::NoteOff(1, 64).Packed(),
        MidiMessage::NoteOn(1, 60, 72).Packed(),  MidiMessage::NoteOff(1, 60).Packed(),
        MidiMessage::NoteOn(1, 64, 100).Packed(), MidiMessage::NoteOff(1, 64).Packed()};
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(events[i].nMsg, expected[i]) << "event " << i;

    // Offsets from the first note-on, in steps: the note-off 4 steps later, the second note at
    // step 8, and the next pass 32 steps on.
    const double t0 = events[0].dSeconds;
    const double offsets[] = {0, 4, 8, 10, 32, 36, 40, 42};
    for (std::size_t i = 0; i < std::size(offsets); ++i)
        EXPECT_NEAR(events[i].dSeconds - t0, offsets[i] * kStepSeconds, kSlackSeconds)
            << "event " << i;
}

} // namespace
