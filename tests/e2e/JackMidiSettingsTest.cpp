// The MIDI settings dialog over a real MIDI system: a loop plays through the native JACK backend to
// recording clients on a private JACK server while the user changes the output in the dialog.
#include "core/Loop.h"
#include "e2e/JackBackend.h"
#include "e2e/JackDevices.h"
#include "e2e/JackMidiRecorder.h"
#include "e2e/JackServer.h"
#include "midi/DeviceNames.h"
#include "midi/MidiOut.h"
#include "platform/system/JackMidiBackend.h"
#include "support/DeviceOutcome.h"
#include "support/DialogScript.h"
#include "support/EngineCatchUp.h"
#include "support/MachineRequirement.h"
#include "support/MessageBoxScript.h"
#include "support/system/VirtualMidiBackend.h"
#include "ui/MainWnd.h"
#include "ui/MessageBox.h"
#include "ui/MidiSettingsDlg.h"
#include "ui/SequencerApp.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr int kTempo = 480; // 15 ms a step, 480 ms a pass
constexpr int kPlayedLoop = 1;
constexpr auto kConnectTimeout = std::chrono::seconds(5);
// 700 ms is 46 full steps, longer than the 32 steps of a pass, so a wait that begins with the loop
// ends about 14 steps into its second pass.
constexpr auto kPlayTime = std::chrono::milliseconds(700);
constexpr auto kSettle = std::chrono::milliseconds(100);
constexpr std::uint32_t kStatusKindMask = 0xF0;
constexpr std::uint32_t kNoteOn = 0x90;
constexpr std::uint32_t kNoteOff = 0x80;

// As the user picks an item: the list shows it and reports the change.
void Choose(QDialog& dlg, int nListId, int nItem) {
    CDialogScript::Child<QComboBox>(dlg, nListId)->setCurrentIndex(nItem);
}

// Notes still sounding at the end of a recording: each note-on, by channel and note, less its
// note-offs.
std::map<std::pair<int, int>, int> Sounding(const std::vector<CJackMidiRecorder::Event>& events) {
    std::map<std::pair<int, int>, int> sounding;
    for (const auto& e : events) {
        const auto key =
            std::make_pair(static_cast<int>(e.nMsg & 0x0F), static_cast<int>((e.nMsg >> 8) & 0x7F));
        if ((e.nMsg & kStatusKindMask) == kNoteOn)
            ++sounding[key];
        else if ((e.nMsg & kStatusKindMask) == kNoteOff && sounding[key] > 0)
            --sounding[key];
    }
    std::erase_if(sounding, [](const auto& entry) { return entry.second == 0; });
    return sounding;
}

class JackMidiSettings : public ::testing::Test {
protected:
    void SetUp() override {
        VX_REQUIRE_JACK_SERVER(m_server);
        EnsureQtApplication();
        m_pFirst = std::make_unique<CJackMidiRecorder>(m_server.Name());
        m_pSecond = std::make_unique<CJackMidiRecorder>(m_server.Name());
        ASSERT_TRUE(m_pFirst->IsOpen() && m_pSecond->IsOpen());
        auto pBackend = OpenAnsweredJackBackend();
        ASSERT_TRUE(pBackend->IsConnected());
        SetMidiBackend(pBackend);
        m_pWnd = std::make_unique<CMainWnd>();
        // A second loop; both are empty, so which index the new one takes does not matter.
        ASSERT_TRUE(m_pWnd->Sequencer().Bank().InsertLoop());
        m_nFirst = FindOutput(m_pFirst->PortName());
        m_nSecond = FindOutput(m_pSecond->PortName());
        ASSERT_GE(m_nFirst, 0);
        ASSERT_GE(m_nSecond, 0);
        ASSERT_TRUE(m_pWnd->SelectMidiOut(m_nFirst));
        ASSERT_TRUE(m_pFirst->WaitForConnection(true, kConnectTimeout));
    }
    void TearDown() override {
        m_pWnd.reset();
        SetMidiBackend(std::make_shared<CVirtualMidiBackend>());
    }

    // Loop 1 of the bank, which is not the current one, with notes long enough to be sounding
    // whenever the settings change.
    CLoop& Loop() {
        // This index exists because SetUp inserted a second loop. The tests compare PlayingLoop()
        // with the address of the loop returned here.
        CLoop& loop = m_pWnd->Sequencer().Bank().Loop(kPlayedLoop);
        loop.PutCell(0, 60, MakeCell(20, 72));
        loop.PutCell(8, 64, MakeCell(16, 100));
        return loop;
    }
    // Starts loop 1 at once, nothing playing before.
    void PlayLoop() {
        CSequencer& sequencer = m_pWnd->Sequencer();
        sequencer.SetTempo(kTempo);
        sequencer.CueLoop(kPlayedLoop);
    }
    const CLoop* PlayingLoop() const { return m_pWnd->Sequencer().PlayingLoop(); }

    // Declared before the recorders and so destroyed after them: the clients close while their
    // server object still exists.
    CJackServer m_server;
    std::unique_ptr<CJackMidiRecorder> m_pFirst;
    std::unique_ptr<CJackMidiRecorder> m_pSecond;
    std::unique_ptr<CMainWnd> m_pWnd;
    int m_nFirst = -1;
    int m_nSecond = -1;
    CMessageBoxScript m_boxes;
    CDialogScript m_dialogs;
};

TEST_F(JackMidiSettings, SwitchingTheOutputMovesTheNotesAndLeavesNoneSoundingOnTheFirst) {
    CLoop& loop = Loop();
    PlayLoop();
    ASSERT_TRUE(WaitForEngine(m_pWnd->Sequencer().Player()));
    ASSERT_EQ(PlayingLoop(), &loop);
    // A new output channel while notes sound: their note-offs still reach channel 1.
    m_dialogs.Then([&](QDialog& d) {
        std::this_thread::sleep_for(kPlayTime);
        CDialogScript::Child<QSpinBox>(d, CMidiSettingsDlg::IDC_OUT_CHANNEL)->setValue(3);
        CDialogScript::Click(d, "1");
    });
    m_pWnd->OnMidiSettings();
    ASSERT_EQ(PlayingLoop(), &loop);
    std::this_thread::sleep_for(kPlayTime);
    m_dialogs.Then([&](QDialog& d) {
        Choose(d, CMidiSettingsDlg::IDC_OUTPUT, m_nSecond);
        EXPECT_EQ(PlayingLoop(), nullptr) << "the output change stops the playing loop";
        EXPECT_TRUE(m_pSecond->WaitForConnection(true, kConnectTimeout));
        CDialogScript::Click(d, "1");
    });
    m_pWnd->OnMidiSettings();
    const std::size_t nOnFirst = m_pFirst->Events().size();
    PlayLoop();
    ASSERT_TRUE(WaitForEngine(m_pWnd->Sequencer().Player()));
    ASSERT_EQ(PlayingLoop(), &loop);
    std::this_thread::sleep_for(kPlayTime);
    m_pWnd->Sequencer().StopPlaying();
    std::this_thread::sleep_for(kSettle);

    const auto first = m_pFirst->Events();
    const auto second = m_pSecond->Events();
    EXPECT_EQ(first.size(), nOnFirst) << "nothing more reaches the first port";
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_TRUE(Sounding(first).empty()) << "a note was left sounding on the first port";
    EXPECT_TRUE(Sounding(second).empty());
    bool bChannel1 = false;
    bool bChannel3 = false;
    for (const auto& e : first) {
        bChannel1 |= (e.nMsg & 0x0F) == 0;
        bChannel3 |= (e.nMsg & 0x0F) == 2;
    }
    EXPECT_TRUE(bChannel1 && bChannel3) << "the first port heard both channels";
    for (const auto& e : second)
        EXPECT_EQ(e.nMsg & 0x0F, 2u) << "the second port plays on the channel chosen";
}

TEST_F(JackMidiSettings, APortThatQuitWhileTheDialogWasOpenIsRefusedAndNoneFollows) {
    int nShown = -1;
    m_dialogs.Then([&](QDialog& d) {
        m_pSecond.reset();
        Choose(d, CMidiSettingsDlg::IDC_OUTPUT, m_nSecond);
        // Refused at once when the lists already lack it, or once the server says it is gone:
        // either way the dialog shows None then.
        EXPECT_TRUE(WaitForDevices(m_pWnd->Sequencer()));
        nShown = CDialogScript::Child<QComboBox>(d, CMidiSettingsDlg::IDC_OUTPUT)->currentIndex();
        CDialogScript::Click(d, "1");
    });
    m_pWnd->OnMidiSettings();
    ASSERT_EQ(m_boxes.AskedBoxes().size(), 1u);
    EXPECT_EQ(m_boxes.AskedBoxes()[0].kind, EBoxKind::Error);
    EXPECT_EQ(m_pWnd->Sequencer().OutDevice(), OutputDeviceCount());
    EXPECT_EQ(nShown, m_pWnd->Sequencer().OutDevice());
}

// The server killed and started again: the first look at the lists (the dialog opened) asks for a
// new client, and the dialog fills its lists in once that client has answered, while it is open;
// opened again, it shows them at once.
TEST_F(JackMidiSettings, AfterARestartTheOpenDialogFillsInTheDevicesAsTheNewClientAnswers) {
    auto pJack = std::dynamic_pointer_cast<CJackMidiBackend>(MidiBackend());
    ASSERT_NE(pJack, nullptr);
    m_server.StopWith(SIGKILL);
    // The recorders go first, before the window hears of the loss and looks at the lists:
    // libjack cannot close a client of a server that has gone once a new client has failed to
    // open in the same process.
    const auto giveUp = std::chrono::steady_clock::now() + kDeviceOutcomeWait;
    while (pJack->IsConnected() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_pFirst.reset();
    m_pSecond.reset();
    ASSERT_TRUE(
        PumpUiThreadUntil([&] { return m_pWnd->Sequencer().OutDeviceName() == kNoMidiDeviceItem; },
                          kDeviceOutcomeWait));
    ASSERT_TRUE(m_server.Restart()) << m_server.Why();
    CJackMidiRecorder recorder(m_server.Name());
    ASSERT_TRUE(recorder.IsOpen());
    const auto shows = [&](QDialog& d) {
        auto* pList = CDialogScript::Child<QComboBox>(d, CMidiSettingsDlg::IDC_OUTPUT);
        for (int i = 0; i < pList->count(); ++i) {
            if (recorder.PortName().starts_with(pList->itemText(i).toStdString()) &&
                !pList->itemText(i).isEmpty())
                return true;
        }
        return false;
    };
    bool bFilledIn = false;
    m_dialogs.Then([&](QDialog& d) {
        bFilledIn = PumpUiThreadUntil([&] { return shows(d); }, kDeviceOutcomeWait);
        CDialogScript::Click(d, "2");
    });
    m_pWnd->OnMidiSettings();
    EXPECT_TRUE(bFilledIn) << "the open dialog never showed the device of the new client";
    bool bShownAtOnce = false;
    m_dialogs.Then([&](QDialog& d) {
        bShownAtOnce = shows(d);
        CDialogScript::Click(d, "2");
    });
    m_pWnd->OnMidiSettings();
    EXPECT_TRUE(bShownAtOnce) << "the dialog opened again lacks the device";
    EXPECT_EQ(m_pWnd->Sequencer().OutDeviceName(), kNoMidiDeviceItem) << "None stays None";
}

} // namespace
