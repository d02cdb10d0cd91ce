// A JACK server that answers slowly is not a frozen one: beside an audio client the server takes
// a connection or an activation only between its cycles, tens of milliseconds at large periods,
// and every device asked for opens all the same, from the start the program makes (the devices
// its settings name, asked for before the server has said what it has). A server frozen (SIGSTOP)
// before the start holds neither the start nor the end: the devices come when it answers, or are
// refused once the watchdog takes it for gone.
#include "core/Sequencer.h"
#include "e2e/JackAudioClient.h"
#include "e2e/JackMidiRecorder.h"
#include "e2e/JackMidiSource.h"
#include "e2e/JackServer.h"
#include "midi/DeviceNames.h"
#include "platform/system/FluidSynthDevice.h"
#include "platform/system/JackMidiBackend.h"
#include "platform/system/SynthFirstBackend.h"
#include "support/DeviceOutcome.h"
#include "support/MachineRequirement.h"
#include "support/system/VirtualMidiBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Kind = EngineEvent::Kind;

constexpr auto kConnectTimeout = 10s;
// A call that does not wait for the server returns well within this on a loaded machine; one
// that waits for a frozen server never does.
constexpr auto kReturned = 5s;

// The name a device has in the lists and the settings (cut to their length).
std::string ListedName(const std::string& portName) {
    return portName.substr(0, std::min(portName.size(), kMaxDeviceNameBytes));
}

std::vector<Kind> KindsOf(const std::vector<EngineEvent>& events) {
    std::vector<Kind> kinds;
    for (const EngineEvent& event : events)
        kinds.push_back(event.kind);
    return kinds;
}

bool Has(const std::vector<EngineEvent>& events, Kind kind) {
    return std::any_of(events.begin(), events.end(),
                       [&](const EngineEvent& event) { return event.kind == kind; });
}

class JackBesideAnAudioClient : public ::testing::TestWithParam<int> {
protected:
    void TearDown() override { SetMidiBackend(std::make_shared<CVirtualMidiBackend>()); }
};

// The program's own start: the backend made as the program makes it, the devices named as the
// settings name them, asked for at once, whether or not the server has answered yet.
TEST_P(JackBesideAnAudioClient, TheDevicesTheSettingsNameOpenAndCarryMidi) {
    CJackServer server(GetParam());
    VX_REQUIRE_JACK_SERVER(server);
    const bool bSoundFont = CFluidSynthDevice::Open(CFluidSynthDevice::Output::Offline) != nullptr;
    VX_REQUIRE_SOUNDFONT(bSoundFont);
    CJackAudioClient peer(server.Name());
    ASSERT_TRUE(peer.IsOpen());
    CJackMidiRecorder recorder(server.Name());
    CJackMidiSource source(server.Name());
    ASSERT_TRUE(recorder.IsOpen() && source.IsOpen());
    std::shared_ptr<IMidiBackend> pJack = CJackMidiBackend::Make();
    ASSERT_NE(pJack, nullptr);
    SetMidiBackend(std::make_shared<CSynthFirstBackend>(pJack));
    {
        CSequencer sequencer;
        // The built-in synthesizer first, its audio ports registered beside the peer's.
        sequencer.ChooseMidiOut(CFluidSynthDevice::kDeviceName, 0);
        std::vector<EngineEvent> events = TakeEventsUntilDevices(sequencer);
        EXPECT_TRUE(Has(events, Kind::OutputOpened)) << ::testing::PrintToString(KindsOf(events));
        EXPECT_FALSE(Has(events, Kind::OutputRefused));
        EXPECT_EQ(sequencer.OutDeviceName(), CFluidSynthDevice::kDeviceName);

        sequencer.ChooseMidiOut(ListedName(recorder.PortName()), 0);
        sequencer.ChooseMidiIn(ListedName(source.PortName()), 0);
        events = TakeEventsUntilDevices(sequencer);
        EXPECT_TRUE(Has(events, Kind::OutputOpened) && Has(events, Kind::InputOpened))
            << ::testing::PrintToString(KindsOf(events));
        EXPECT_FALSE(Has(events, Kind::OutputRefused) || Has(events, Kind::InputRefused));
        EXPECT_EQ(sequencer.OutDeviceName(), ListedName(recorder.PortName()));
        EXPECT_EQ(sequencer.InDeviceName(), ListedName(source.PortName()));
        ASSERT_TRUE(recorder.WaitForConnection(true, kConnectTimeout));
        EXPECT_TRUE(source.WaitForConnection(true, kConnectTimeout));
        sequencer.SendOut(MidiMessage::NoteOn(1, 62, 80));
        EXPECT_TRUE(PumpUiThreadUntil([&] { return !recorder.Events().empty(); }, kConnectTimeout));
        const auto heard = recorder.Events();
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard[0].nMsg, MidiMessage::NoteOn(1, 62, 80).Packed());
    }
    SetMidiBackend(std::make_shared<CVirtualMidiBackend>());
}

INSTANTIATE_TEST_SUITE_P(Periods, JackBesideAnAudioClient, ::testing::Values(256, 1024, 2048),
                         [](const auto& param) { return "Frames" + std::to_string(param.param); });

class JackFrozenAtStart : public ::testing::Test {
protected:
    void SetUp() override {
        m_pServer = std::make_unique<CJackServer>();
        VX_REQUIRE_JACK_SERVER(*m_pServer);
        m_pRecorder = std::make_unique<CJackMidiRecorder>(m_pServer->Name());
        ASSERT_TRUE(m_pRecorder->IsOpen());
        m_pServer->Freeze();
        // As the program makes it: on a thread, so that a start that waited would fail the test
        // instead of holding it.
        auto made = std::async(std::launch::async, [] { return CJackMidiBackend::Make(); });
        ASSERT_EQ(made.wait_for(kReturned), std::future_status::ready)
            << "the start waited for the frozen server";
        m_pBackend = made.get();
        ASSERT_NE(m_pBackend, nullptr) << "a server that says nothing was taken for none";
        SetMidiBackend(m_pBackend);
    }
    void TearDown() override {
        if (m_pServer)
            m_pServer->Thaw();
        SetMidiBackend(std::make_shared<CVirtualMidiBackend>());
        m_pBackend.reset();
        m_pRecorder.reset();
        m_pServer.reset();
    }

    std::unique_ptr<CJackServer> m_pServer;
    std::unique_ptr<CJackMidiRecorder> m_pRecorder;
    std::shared_ptr<IMidiBackend> m_pBackend;
};

TEST_F(JackFrozenAtStart, TheDeviceAskedForWaitsAndOpensOnceTheServerAnswers) {
    EXPECT_FALSE(m_pBackend->IsReady());
    CSequencer sequencer;
    sequencer.ChooseMidiOut(ListedName(m_pRecorder->PortName()), 0);
    EXPECT_TRUE(sequencer.IsOutputOpening());
    // The choice stands meanwhile, as the settings would keep it.
    EXPECT_EQ(sequencer.OutDeviceName(), ListedName(m_pRecorder->PortName()));
    m_pServer->Thaw();
    const std::vector<EngineEvent> events = TakeEventsUntilDevices(sequencer);
    EXPECT_TRUE(Has(events, Kind::DevicesChanged)) << ::testing::PrintToString(KindsOf(events));
    EXPECT_TRUE(Has(events, Kind::OutputOpened));
    EXPECT_FALSE(Has(events, Kind::MidiSystemLost));
    EXPECT_TRUE(m_pRecorder->WaitForConnection(true, kConnectTimeout));
}

TEST_F(JackFrozenAtStart, AServerThatNeverAnswersIsTakenForGoneAndTheDeviceForRefused) {
    CSequencer sequencer;
    sequencer.ChooseMidiOut(ListedName(m_pRecorder->PortName()), 0);
    std::vector<EngineEvent> events;
    PumpUiThreadUntil(
        [&] {
            for (EngineEvent event; sequencer.TakeEvent(event);)
                events.push_back(event);
            return Has(events, Kind::MidiSystemLost);
        },
        CJackMidiBackend::kSilentServerLimit + kReturned);
    const auto lost = std::find_if(events.begin(), events.end(), [](const EngineEvent& event) {
        return event.kind == Kind::MidiSystemLost;
    });
    ASSERT_NE(lost, events.end()) << "the silent server was never taken for gone";
    EXPECT_TRUE(lost->bHadOutput) << "the device asked for is not told as lost";
    EXPECT_FALSE(sequencer.IsOutputOpening());
    EXPECT_EQ(sequencer.OutDeviceName(), kNoMidiDeviceItem);
}

// The end lets go of a client whose server does not answer: the last reference goes at once,
// and the client goes from the server once it runs again.
TEST(JackFrozenAtEnd, TheBackendGoesWithoutWaitingAndItsClientOnceTheServerRuns) {
    CJackServer server;
    VX_REQUIRE_JACK_SERVER(server);
    CJackMidiRecorder recorder(server.Name());
    ASSERT_TRUE(recorder.IsOpen());
    auto pBackend = CJackMidiBackend::Open();
    ASSERT_TRUE(pBackend->WaitUntilAnswered(kConnectTimeout));
    ASSERT_TRUE(pBackend->IsConnected());
    const std::string ourPort =
        std::string(CJackMidiBackend::kClientName) + ":" + CJackMidiBackend::kOutputPortName;
    ASSERT_NE(jack_port_by_name(recorder.Client(), ourPort.c_str()), nullptr);
    server.Freeze();
    auto ended = std::async(std::launch::async, [&pBackend] { pBackend.reset(); });
    const bool bReturned = ended.wait_for(kReturned) == std::future_status::ready;
    server.Thaw();
    ended.wait();
    EXPECT_TRUE(bReturned) << "the end waited for the frozen server";
    EXPECT_TRUE(PumpUiThreadUntil(
        [&] { return jack_port_by_name(recorder.Client(), ourPort.c_str()) == nullptr; },
        kConnectTimeout))
        << "the client stayed on the server";
}

} // namespace
