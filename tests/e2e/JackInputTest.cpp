// End to end through a real MIDI system: a JACK client of the test suite's own plays into the
// program's input port, on a private JACK server with the dummy driver. What it plays reaches the
// engine's input the port is given on JACK's own thread, in order, without the clock (unless it is
// followed) and sysex traffic around it; chosen in the main window, the device is heard by the
// sequencer until None is chosen.
#include "e2e/JackBackend.h"
#include "e2e/JackDevices.h"
#include "e2e/JackMidiSource.h"
#include "e2e/JackServer.h"
#include "midi/DeviceNames.h"
#include "midi/MidiIn.h"
#include "platform/system/JackMidiBackend.h"
#include "platform/system/UiThreadWake.h"
#include "support/MachineRequirement.h"
#include "support/MessageBoxScript.h"
#include "support/system/MidiMessageText.h"
#include "support/system/PumpUiThread.h"
#include "support/system/RecordingInput.h"
#include "support/system/VirtualMidiBackend.h"
#include "ui/DeviceList.h"
#include "ui/MainWnd.h"
#include "ui/SequencerApp.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include <chrono>
#include <memory>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t kClock = 0xF8;
constexpr std::uint8_t kActiveSensing = 0xFE;
constexpr auto kConnectTimeout = std::chrono::seconds(5);
constexpr int kLearningChannel = 1;

// Stands where the MIDI settings dialog stands while it learns the first control note: it hears
// every note-on the sequencer's input brings on its channel.
class CNoteOnListener final : public IStartNoteLearner {
public:
    int LearningChannel() const override { return kLearningChannel; }
    void OnStartNoteLearned(int nNote) override { m_notes.push_back(nNote); }
    const std::vector<int>& Notes() const { return m_notes; }

private:
    std::vector<int> m_notes;
};

// Plays the user-interface thread's part, dispatching what input posts, until the listener has
// heard n notes or the time is up (a loose bound for a shared machine). False when the time ran
// out.
bool PumpUntilHeard(const CNoteOnListener& listener, std::size_t n,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    constexpr int kPollMs = 10;
    return PumpUiThreadUntil([&] { return listener.Notes().size() >= n; }, timeout, kPollMs);
}

// The program, as far as input goes: the native JACK backend on the private server, a receiver of
// the test's own for a port it opens itself, and the main window, whose sequencer owns the
// program's input port.
class JackInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        VX_REQUIRE_JACK_SERVER(m_server);
        m_pSource = std::make_unique<CJackMidiSource>(m_server.Name());
        ASSERT_TRUE(m_pSource->IsOpen());
        auto pBackend = OpenAnsweredJackBackend();
        ASSERT_TRUE(pBackend->IsConnected());
        SetMidiBackend(pBackend);
        CUiThreadWake::Instance().RunWoken();
        m_pWnd = std::make_unique<CMainWnd>();
        m_nDevice = FindInput(m_pSource->PortName());
        ASSERT_GE(m_nDevice, 0) << "the source's port is not listed as an input device";
    }

    void TearDown() override {
        m_pWnd.reset(); // closes the port while the server still runs
        SetMidiBackend(std::make_shared<CVirtualMidiBackend>());
        m_pSource.reset();
    }

    void Play(const std::vector<std::vector<std::uint8_t>>& events) {
        for (const auto& e : events)
            ASSERT_TRUE(m_pSource->Play(e.data(), e.size()));
    }

    CJackServer m_server;
    std::unique_ptr<CJackMidiSource> m_pSource;
    CMessageBoxScript m_boxes;
    // Outlives the window, whose sequencer may hold it.
    CNoteOnListener m_listener;
    std::unique_ptr<CMainWnd> m_pWnd;
    int m_nDevice = -1;
};

TEST_F(JackInputTest, NotesPlayedReachTheEngineOnJacksThreadInOrderWithoutClockOrSysex) {
    CRecordingInput engine;
    CMidiIn port(m_nDevice);
    ASSERT_TRUE(port.IsUsable());
    port.SetEngineInput(&engine, false);
    ASSERT_TRUE(m_pSource->WaitForConnection(true, kConnectTimeout));

    std::vector<std::vector<std::uint8_t>> events = {
        {0x90, 60, 64}, // note-on, channel 1, note 60, velocity 64
        {kClock},        {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}, // clock, identity request
        {0x80, 60, 0},   {kActiveSensing},                     // note-off
        {0xB0, 7, 100},  {0xFA},                               // volume, start
        {0x91, 61, 127},                                       // note-on, channel 2
    };
    // A clock at 24 per beat runs all through a performance.
    for (int i = 0; i < 200; ++i)
        events.push_back({kClock});
    events.push_back({0x90, 62, 1});
    Play(events);

    const std::vector<MidiMessage> expected = {Packed(0x403C90), Packed(0x003C80), Packed(0x6407B0),
                                               Packed(0x7F3D91), Packed(0x013E90)};
    ASSERT_TRUE(engine.WaitFor(expected.size()))
        << "only " << engine.HeardSoFar().size() << " messages arrived";
    // Anything that should not have come would come with the last note or soon after it.
    engine.WaitFor(expected.size() + 1, 200ms);
    EXPECT_EQ(engine.Messages(), expected);
    for (const auto& heard : engine.HeardSoFar())
        EXPECT_NE(heard.thread, std::this_thread::get_id()) << "passed through this thread";
}

TEST_F(JackInputTest, TheListShowsTheSourceAndChoosingNoneStopsItsInput) {
    QComboBox list;
    FillMidiInList(list);
    const int nNone = InputDeviceCount();
    ASSERT_EQ(list.count(), nNone + 1);
    EXPECT_EQ(list.itemText(nNone), kNoMidiDeviceItem);
    EXPECT_TRUE(QString::fromStdString(m_pSource->PortName()).startsWith(list.itemText(m_nDevice)));

    m_pWnd->Sequencer().SetStartNoteLearner(&m_listener);
    ASSERT_TRUE(m_pWnd->SelectMidiIn(m_nDevice));
    ASSERT_TRUE(m_pSource->WaitForConnection(true, kConnectTimeout));
    Play({{0x90, 60, 64}});
    ASSERT_TRUE(PumpUntilHeard(m_listener, 1));

    ASSERT_TRUE(m_pWnd->SelectMidiIn(nNone));
    ASSERT_TRUE(m_pSource->WaitForConnection(false, kConnectTimeout));
    Play({{0x90, 61, 64}});
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (m_pSource->Written() < m_pSource->Queued() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(m_pSource->Written(), m_pSource->Queued());
    PumpUntilHeard(m_listener, 2, 200ms);
    EXPECT_EQ(m_listener.Notes(), std::vector<int>{60});
    EXPECT_TRUE(m_boxes.AskedBoxes().empty());
}

} // namespace
