// The MIDI settings dialog on a running main window, headless: devices switched as a list
// changes, the first control note learnt from the input device, the checks of OK, Cancel putting
// the devices back, and what happens to playing loops.
#include "ui/MidiSettingsDlg.h"
#include "core/Loop.h"
#include "midi/MidiOut.h"
#include "platform/system/PostQueue.h"
#include "platform/windowing/UiThread.h"
#include "platform/windowing/WinApp.h"
#include "support/AudioClockMidi.h"
#include "support/DialogScript.h"
#include "support/ManualTimers.h"
#include "support/MessageBoxScript.h"
#include "support/ProfileSandbox.h"
#include "support/RunningProgram.h"
#include "support/VirtualMidi.h"
#include "ui/MainWnd.h"
#include "ui/SequencerApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kOutFailure =
    "Vortiplex could not obtain the desired MIDI output device.\n\nThis is normally because some "
    "other program is using it. You should quit the other program and try again, or change MIDI "
    "device.";
constexpr const char* kInFailure =
    "Vortiplex could not obtain the desired MIDI input device.\n\nThis is normally because some "
    "other program is using it. You should quit the other program and try again, or change MIDI "
    "device.";
constexpr const char* kChannelRange = "Please enter an integer between 1 and 16.";
constexpr bool kOutput = true;
constexpr bool kInput = false;

using Dlg = CMidiSettingsDlg;

QComboBox* List(CDialog& dlg, int nID) {
    return dynamic_cast<QComboBox*>(dlg.GetDlgItemWidget(nID));
}
QLineEdit* Edit(CDialog& dlg, int nID) {
    return dynamic_cast<QLineEdit*>(dlg.GetDlgItemWidget(nID));
}
std::string Text(CDialog& dlg, int nID) {
    return Edit(dlg, nID)->text().toStdString();
}
QCheckBox* Box(CDialog& dlg, int nID) {
    return dynamic_cast<QCheckBox*>(dlg.GetDlgItemWidget(nID));
}
std::string Label(CDialog& dlg, int nID) {
    return dynamic_cast<QLabel*>(dlg.GetDlgItemWidget(nID))->text().toStdString();
}
// As the user picks an item: the list shows it and reports the choice.
void Choose(CDialog& dlg, int nListId, int nItem) {
    QComboBox* pList = List(dlg, nListId);
    pList->setCurrentIndex(nItem);
    Q_EMIT pList->activated(nItem);
}

// The program running with two outputs and two inputs (devices 0 in use), a third output held by
// another program, and a bank of two loops.
class MidiSettings : public ::testing::Test {
protected:
    static constexpr int kHeldOut = 2;
    static constexpr int kOutNone = 3;
    static constexpr int kInNone = 2;

    void SetUp() override {
        EnsureQtApplication();
        m_midi->AddOutput("Held Out", true);
        m_dialogs.emplace();
        m_dialogs->Then([](CDialog& dlg) { CDialogScript::Click(dlg, IDOK); });
        m_app.emplace();
        ASSERT_TRUE(m_app->InitInstance());
        m_pWnd = dynamic_cast<CMainWnd*>(AfxGetMainWnd());
        ASSERT_NE(m_pWnd, nullptr);
        Bank().InsertLoop();
        m_dialogs.emplace();
    }
    void TearDown() override {
        if (m_pWnd)
            m_pWnd->DestroyWindow();
        m_app.reset();
        m_dialogs.reset();
    }

    // Opens the dialog from the main window and runs the actions in it.
    void RunDialog(std::function<void(CDialog&)> actions) {
        m_dialogs->Then(std::move(actions));
        m_pWnd->OnMidiSettings();
    }
    // A short message from input device 0, judged as it arrives and shown when the window
    // drains what the engine told.
    void Play(const MidiMessage& message) {
        ASSERT_TRUE(m_midi->Inject(0, message));
        DispatchPostedMessages();
    }
    CSequencer& Seq() const { return m_pWnd->Sequencer(); }
    CLoopBank& Bank() const { return Seq().Bank(); }
    // Loop i from its first step, as the play button starts it; the current loop stays.
    void PlayLoop(int i) {
        const int nCurrent = Bank().CurrentIndex();
        Bank().StepLoop(i - nCurrent);
        Seq().PlayCurrentLoop();
        Bank().StepLoop(nCurrent - i);
    }

    CProfileSandbox m_settings;
    CVirtualMidi m_midi{2, 2};
    CManualTimers m_timers;
    CMessageBoxScript m_boxes;
    std::optional<CDialogScript> m_dialogs;
    std::optional<CSequencerApp> m_app;
    CMainWnd* m_pWnd = nullptr;
};

struct LearnCase {
    const char* name;
    std::uint32_t nMessage; // packed
    int nStartNote;         // after the message
};

class MidiSettingsLearn : public MidiSettings, public ::testing::WithParamInterface<LearnCase> {};

TEST_P(MidiSettingsLearn, ANoteOnOnTheInputChannelBecomesTheFirstControlNote) {
    const LearnCase& c = GetParam();
    Seq().SetInChannel(10);
    Seq().SetStartNote(48);
    std::string strShown;
    RunDialog([&](CDialog& d) {
        Play(Packed(c.nMessage));
        strShown = Text(d, Dlg::IDC_START_NOTE);
        CDialogScript::Click(d, IDOK);
    });
    EXPECT_EQ(strShown, std::to_string(c.nStartNote));
    EXPECT_EQ(Seq().StartNote(), c.nStartNote);
    EXPECT_TRUE(m_boxes.AskedBoxes().empty());
    // The closed dialog learns no more: the first control note cues loop 0 again.
    Play(MidiMessage::NoteOn(10, c.nStartNote, 100));
    EXPECT_EQ(Seq().PlayingLoop(), &Bank().Loop(0));
}

INSTANTIATE_TEST_SUITE_P(Messages, MidiSettingsLearn,
                         ::testing::Values(LearnCase{"NoteOnChannel10", 0x642499, 36},
                                           LearnCase{"NoteOnWithVelocity0", 0x002A99, 42},
                                           LearnCase{"NoteOffChannel10", 0x402489, 48},
                                           LearnCase{"NoteOnChannel1", 0x642490, 48},
                                           LearnCase{"ControlChangeChannel10", 0x6424B9, 48}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(MidiSettings, TheFirstControlNoteIsLearntOnTheChannelLastTakenFromItsField) {
    std::string strShown;
    RunDialog([&](CDialog& d) {
        Edit(d, Dlg::IDC_IN_CHANNEL)->setText("3");
        Play(Packed(0x403C92));       // still channel 1 as far as the dialog knows
        Choose(d, Dlg::IDC_INPUT, 0); // takes the fields from the controls
        Play(Packed(0x403C92));
        strShown = Text(d, Dlg::IDC_START_NOTE);
        CDialogScript::Click(d, IDCANCEL);
    });
    EXPECT_EQ(strShown, "60");
    EXPECT_EQ(Seq().StartNote(), 0) << "Cancel keeps the main window's first control note";
    EXPECT_EQ(Seq().InChannel(), 1);
}

TEST_F(MidiSettings, ADeviceHeldByAnotherProgramIsReportedAndTheListShowsNone) {
    m_midi->AddInput("Held In", true);
    int nOutShown = -1;
    int nInShown = -1;
    int nOutDevice = -1;
    int nInDevice = -1;
    RunDialog([&](CDialog& d) {
        Choose(d, Dlg::IDC_OUTPUT, kHeldOut);
        nOutShown = List(d, Dlg::IDC_OUTPUT)->currentIndex();
        nOutDevice = Seq().OutDevice();
        Choose(d, Dlg::IDC_INPUT, 2);
        nInShown = List(d, Dlg::IDC_INPUT)->currentIndex();
        nInDevice = Seq().InDevice();
        CDialogScript::Click(d, IDOK);
    });
    const int nInNone = 3;
    EXPECT_EQ(nOutShown, kOutNone);
    EXPECT_EQ(nOutDevice, kOutNone);
    EXPECT_EQ(nInShown, nInNone);
    EXPECT_EQ(nInDevice, nInNone);
    ASSERT_EQ(m_boxes.AskedBoxes().size(), 2u);
    EXPECT_EQ(m_boxes.AskedBoxes()[0].text, kOutFailure);
    EXPECT_EQ(m_boxes.AskedBoxes()[0].nType, MB_ICONERROR);
    EXPECT_EQ(m_boxes.AskedBoxes()[1].text, kInFailure);
    EXPECT_EQ(Seq().OutDevice(), kOutNone) << "OK keeps the devices as last chosen";
    EXPECT_EQ(Seq().InDevice(), nInNone);
}

TEST_F(MidiSettings, ChoosingTheLastEntryReleasesTheDeviceAtOnce) {
    bool bOutOpen = true;
    bool bInOpen = true;
    RunDialog([&](CDialog& d) {
        Choose(d, Dlg::IDC_OUTPUT, kOutNone);
        bOutOpen = m_midi->IsOpen(0, kOutput);
        Choose(d, Dlg::IDC_INPUT, kInNone);
        bInOpen = m_midi->IsOpen(0, kInput);
        CDialogScript::Click(d, IDOK);
    });
    EXPECT_FALSE(bOutOpen);
    EXPECT_FALSE(bInOpen);
    EXPECT_EQ(Seq().OutDevice(), kOutNone);
    EXPECT_EQ(Seq().InDevice(), kInNone);
    EXPECT_TRUE(m_boxes.AskedBoxes().empty());
}

TEST_F(MidiSettings, CancelReopensTheDevicesOfTheOpeningAndKeepsTheOtherSettings) {
    bool bSwitched = false;
    RunDialog([&](CDialog& d) {
        Choose(d, Dlg::IDC_OUTPUT, 1);
        Choose(d, Dlg::IDC_INPUT, 1);
        bSwitched = m_midi->IsOpen(1, kOutput) && m_midi->IsOpen(1, kInput) &&
                    !m_midi->IsOpen(0, kOutput) && !m_midi->IsOpen(0, kInput);
        Edit(d, Dlg::IDC_OUT_CHANNEL)->setText("9");
        dynamic_cast<QCheckBox*>(d.GetDlgItemWidget(Dlg::IDC_ECHO))->setChecked(true);
        Box(d, Dlg::IDC_FOLLOW_CLOCK)->setChecked(true);
        Choose(d, Dlg::IDC_JACK_TRANSPORT, static_cast<int>(TransportMode::Lead));
        CDialogScript::PressKey(d, Qt::Key_Escape);
    });
    EXPECT_TRUE(bSwitched);
    EXPECT_EQ(Seq().OutDevice(), 0);
    EXPECT_EQ(Seq().InDevice(), 0);
    EXPECT_TRUE(m_midi->IsOpen(0, kOutput));
    EXPECT_TRUE(m_midi->IsOpen(0, kInput));
    EXPECT_FALSE(m_midi->IsOpen(1, kOutput));
    EXPECT_FALSE(m_midi->IsOpen(1, kInput));
    EXPECT_EQ(Seq().OutChannel(), 1);
    EXPECT_FALSE(Seq().Echo());
    EXPECT_FALSE(Seq().FollowClock());
    EXPECT_EQ(Seq().JackTransport(), TransportMode::Off);
    EXPECT_EQ(m_pWnd->GetTimerElapse(kFollowedTempoTimerId), 0u);

    // Untouched lists: both devices are still closed and opened afresh.
    const int nOutOpens = m_midi->OpenCount(0, kOutput);
    const int nInOpens = m_midi->OpenCount(0, kInput);
    RunDialog([](CDialog& d) { CDialogScript::Click(d, IDCANCEL); });
    EXPECT_EQ(m_midi->OpenCount(0, kOutput), nOutOpens + 1);
    EXPECT_EQ(m_midi->OpenCount(0, kInput), nInOpens + 1);
    EXPECT_TRUE(m_midi->IsOpen(0, kOutput));
    EXPECT_TRUE(m_midi->IsOpen(0, kInput));
}

TEST_F(MidiSettings, OkWithAChannelOutOfRangeExplainsAndChangesNothingUntilItIsValid) {
    m_boxes.Answer(IDOK);
    bool bOpenAfterOk = false;
    int nChannelAfterOk = 0;
    RunDialog([&](CDialog& d) {
        Edit(d, Dlg::IDC_OUT_CHANNEL)->setText("17");
        Edit(d, Dlg::IDC_IN_CHANNEL)->setText("4");
        dynamic_cast<QCheckBox*>(d.GetDlgItemWidget(Dlg::IDC_ECHO))->setChecked(true);
        dynamic_cast<QCheckBox*>(d.GetDlgItemWidget(Dlg::IDC_SEND_CLOCK))->setChecked(true);
        Box(d, Dlg::IDC_FOLLOW_CLOCK)->setChecked(true);
        Choose(d, Dlg::IDC_JACK_TRANSPORT, static_cast<int>(TransportMode::Follow));
        CDialogScript::Click(d, IDOK);
        bOpenAfterOk = d.IsOpen();
        nChannelAfterOk = Seq().OutChannel();
        EXPECT_FALSE(Seq().FollowClock()) << "nothing applied while a field is not valid";
        EXPECT_EQ(Seq().JackTransport(), TransportMode::Off);
        Edit(d, Dlg::IDC_OUT_CHANNEL)->setText("16");
        CDialogScript::Click(d, IDOK);
    });
    EXPECT_TRUE(bOpenAfterOk);
    EXPECT_EQ(nChannelAfterOk, 1);
    ASSERT_EQ(m_boxes.AskedBoxes().size(), 1u);
    EXPECT_EQ(m_boxes.AskedBoxes()[0].text, kChannelRange);
    EXPECT_EQ(Seq().OutChannel(), 16);
    EXPECT_EQ(Seq().InChannel(), 4);
    EXPECT_TRUE(Seq().Echo());
    EXPECT_TRUE(Seq().SendClock());
    EXPECT_TRUE(Seq().FollowClock());
    EXPECT_EQ(Seq().JackTransport(), TransportMode::Follow);
}

TEST_F(MidiSettings, TheDialogShowsTheMainWindowsSettingsAndTheSpinButtonsKeepChannelsInRange) {
    Seq().SetOutChannel(16);
    Seq().SetInChannel(1);
    Seq().SetStartNote(36);
    Seq().SetEcho(true);
    Seq().SetSendClock(true);
    Seq().SetFollowClock(true);
    m_pWnd->SelectMidiOut(1);
    std::vector<std::string> seen;
    RunDialog([&](CDialog& d) {
        auto& dlg = dynamic_cast<Dlg&>(d);
        seen = {Text(d, Dlg::IDC_OUT_CHANNEL), Text(d, Dlg::IDC_IN_CHANNEL),
                Text(d, Dlg::IDC_START_NOTE),
                std::to_string(List(d, Dlg::IDC_OUTPUT)->currentIndex()),
                List(d, Dlg::IDC_OUTPUT)->itemText(kOutNone).toStdString()};
        EXPECT_TRUE(dynamic_cast<QCheckBox*>(d.GetDlgItemWidget(Dlg::IDC_ECHO))->isChecked());
        EXPECT_TRUE(dynamic_cast<QCheckBox*>(d.GetDlgItemWidget(Dlg::IDC_SEND_CLOCK))->isChecked());
        EXPECT_TRUE(Box(d, Dlg::IDC_FOLLOW_CLOCK)->isChecked());
        dlg.m_spinOutChannel.Control()->Step(1);
        dlg.m_spinInChannel.Control()->Step(-1);
        seen.push_back(Text(d, Dlg::IDC_OUT_CHANNEL));
        seen.push_back(Text(d, Dlg::IDC_IN_CHANNEL));
        CDialogScript::Click(d, IDOK);
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"16", "1", "36", "1", "None (release MIDI devices)",
                                              "16", "1"}));
}

// Each choice of JACK's transport, shown as it is when the dialog opens and taken on OK, the
// item's index being the mode's value; the status line stays empty with no transport to wait for.
TEST_F(MidiSettings, TheTransportListShowsTheModeAndOkTakesTheOneChosen) {
    const TransportMode modes[] = {TransportMode::Off, TransportMode::Follow, TransportMode::Lead};
    for (TransportMode shown : modes) {
        const auto chosen = static_cast<TransportMode>((static_cast<int>(shown) + 1) %
                                                       std::size(Dlg::kTransportItems));
        Seq().SetJackTransport(shown);
        std::vector<std::string> items;
        int nShown = -1;
        std::string strStatus = "?";
        RunDialog([&](CDialog& d) {
            QComboBox* pList = List(d, Dlg::IDC_JACK_TRANSPORT);
            for (int i = 0; i < pList->count(); ++i)
                items.push_back(pList->itemText(i).toStdString());
            nShown = pList->currentIndex();
            strStatus = Label(d, Dlg::IDC_TRANSPORT_STATUS);
            Choose(d, Dlg::IDC_JACK_TRANSPORT, static_cast<int>(chosen));
            CDialogScript::Click(d, IDOK);
        });
        EXPECT_EQ(items, (std::vector<std::string>{"Off", "Follow", "Lead"}));
        EXPECT_EQ(nShown, static_cast<int>(shown));
        EXPECT_EQ(strStatus, "");
        EXPECT_EQ(Seq().JackTransport(), chosen);
        EXPECT_EQ(m_pWnd->GetTimerElapse(kFollowedTempoTimerId) != 0,
                  chosen == TransportMode::Follow)
            << "the tempo display is refreshed while the transport's tempo is followed";
    }
}

TEST_F(MidiSettings, FollowingMidiClockTurnedOnAndOffStartsAndStopsTheTempoRefresh) {
    std::vector<UINT> periods;
    for (bool bFollow : {true, false}) {
        RunDialog([&](CDialog& d) {
            Box(d, Dlg::IDC_FOLLOW_CLOCK)->setChecked(bFollow);
            CDialogScript::Click(d, IDOK);
        });
        EXPECT_EQ(Seq().FollowClock(), bFollow);
        periods.push_back(m_pWnd->GetTimerElapse(kFollowedTempoTimerId));
    }
    EXPECT_EQ(periods, (std::vector<UINT>{kFollowedTempoMs, 0}));
}

TEST_F(MidiSettings, TheCurrentLoopStopsBeforeTheDialogOpensAnotherPlaysUntilTheOutputChanges) {
    ASSERT_EQ(Bank().CurrentIndex(), 0);
    const CLoop* pOther = &Bank().Loop(1);
    m_pWnd->OnPlayLoop();
    ASSERT_EQ(Seq().PlayingLoop(), &Seq().CurrentLoop());
    std::vector<const CLoop*> playing;
    RunDialog([&](CDialog& d) {
        playing.push_back(Seq().PlayingLoop());
        CDialogScript::Click(d, IDCANCEL);
    });
    EXPECT_EQ(playing, std::vector<const CLoop*>{nullptr});

    PlayLoop(1);
    playing.clear();
    RunDialog([&](CDialog& d) {
        playing.push_back(Seq().PlayingLoop());
        Choose(d, Dlg::IDC_INPUT, 1);
        playing.push_back(Seq().PlayingLoop());
        Choose(d, Dlg::IDC_OUTPUT, 1);
        playing.push_back(Seq().PlayingLoop());
        CDialogScript::Click(d, IDOK);
    });
    EXPECT_EQ(playing, (std::vector<const CLoop*>{pOther, pOther, nullptr}));

    // OK leaves a playing loop alone; Cancel reselects the output and so stops it.
    PlayLoop(1);
    RunDialog([](CDialog& d) { CDialogScript::Click(d, IDOK); });
    EXPECT_EQ(Seq().PlayingLoop(), pOther);
    RunDialog([](CDialog& d) { CDialogScript::Click(d, IDCANCEL); });
    EXPECT_EQ(Seq().PlayingLoop(), nullptr);
}

TEST_F(MidiSettings, ADeviceThatWentAwayWhileTheDialogWasOpenIsRefusedAndNoneFollows) {
    std::vector<int> shown;
    std::vector<int> held;
    RunDialog([&](CDialog& d) {
        // The list shows Virtual Out 1, Virtual Out 2, Held Out, None; then Out 2 quits.
        m_midi->RemoveOutput(1);
        Choose(d, Dlg::IDC_OUTPUT, 1);
        shown.push_back(List(d, Dlg::IDC_OUTPUT)->count());
        shown.push_back(List(d, Dlg::IDC_OUTPUT)->currentIndex());
        held.push_back(Seq().OutDevice());
        // The list now holds what there is: Out 1 (still 0), Held Out (now 1), None (now 2).
        Choose(d, Dlg::IDC_OUTPUT, 0);
        held.push_back(Seq().OutDevice());
        m_midi->RemoveOutput(0);
        Choose(d, Dlg::IDC_OUTPUT, 2); // None, listed at 2 but now at 1
        shown.push_back(List(d, Dlg::IDC_OUTPUT)->count());
        shown.push_back(List(d, Dlg::IDC_OUTPUT)->currentIndex());
        held.push_back(Seq().OutDevice());
        CDialogScript::Click(d, IDOK);
    });
    EXPECT_EQ(shown, (std::vector<int>{3, 2, 2, 1}));
    EXPECT_EQ(held, (std::vector<int>{2, 0, 1}));
    ASSERT_EQ(m_boxes.AskedBoxes().size(), 1u) << "choosing None is never refused";
    EXPECT_EQ(m_boxes.AskedBoxes()[0].text, kOutFailure);
    EXPECT_FALSE(m_midi->IsOpen(0, kOutput));
}

TEST_F(MidiSettings, ADeviceFoundAgainByItsNameAfterTheOthersMovedIsOpened) {
    RunDialog([&](CDialog& d) {
        m_midi->RemoveOutput(0);
        Choose(d, Dlg::IDC_OUTPUT, 1); // Virtual Out 2, now at index 0
        EXPECT_EQ(List(d, Dlg::IDC_OUTPUT)->currentIndex(), 0);
        CDialogScript::Click(d, IDOK);
    });
    EXPECT_TRUE(m_midi->IsOpen(1, kOutput));
    EXPECT_EQ(Seq().OutDevice(), 0);
    EXPECT_TRUE(m_boxes.AskedBoxes().empty());
}

} // namespace

namespace {

TEST_F(MidiSettings, CancelFindsTheOpeningDevicesAgainByNameAfterTheListMoved) {
    ASSERT_TRUE(m_pWnd->SelectMidiOut(1));
    ASSERT_EQ(Seq().OutDeviceName(), "Virtual Out 2");
    RunDialog([&](CDialog& d) {
        // The program behind the first output quits: the one in use moves to index 0, and index
        // 1 now names the output another program holds.
        m_midi->RemoveOutput(0);
        CDialogScript::Click(d, IDCANCEL);
    });
    EXPECT_EQ(Seq().OutDevice(), 0);
    EXPECT_EQ(Seq().OutDeviceName(), "Virtual Out 2");
    EXPECT_TRUE(m_boxes.AskedBoxes().empty()) << "the held device was not tried";
}

} // namespace

namespace {

// The program with its output on a sound server's audio clock, whose transport the test drives:
// another program can be its timebase master.
class MidiSettingsOnTransport : public ::testing::Test {
protected:
    void SetUp() override {
        m_program.emplace();
        m_pWnd = m_program->Wnd();
        ASSERT_NE(m_pWnd, nullptr);
    }
    void TearDown() override { m_program.reset(); }

    void RunDialog(std::function<void(CDialog&)> actions) {
        CDialogScript dialogs;
        dialogs.Then(std::move(actions));
        m_pWnd->OnMidiSettings();
    }
    CSequencer& Seq() const { return m_pWnd->Sequencer(); }
    CManualTransport& Transport() { return m_jack.Transport(); }

    CProfileSandbox m_settings;
    CAudioClockMidi m_jack;
    CMessageBoxScript m_boxes;
    std::optional<CRunningProgram> m_program;
    CMainWnd* m_pWnd = nullptr;
};

// What the dialog shows in its status line, as it opens.
struct LeadStatusCase {
    const char* name;
    TransportMode mode;
    bool bOtherMaster;
    const char* pszStatus;
};

class MidiSettingsLeadStatus : public MidiSettingsOnTransport,
                               public ::testing::WithParamInterface<LeadStatusCase> {};

TEST_P(MidiSettingsLeadStatus, AWaitingLeadIsToldInTheStatusLine) {
    const LeadStatusCase& c = GetParam();
    if (c.bOtherMaster)
        Transport().SetOtherMaster(100);
    Seq().SetJackTransport(c.mode);
    std::string strStatus = "?";
    int nShown = -1;
    RunDialog([&](CDialog& d) {
        strStatus = Label(d, Dlg::IDC_TRANSPORT_STATUS);
        nShown = List(d, Dlg::IDC_JACK_TRANSPORT)->currentIndex();
        CDialogScript::Click(d, IDOK);
    });
    EXPECT_EQ(strStatus, c.pszStatus);
    EXPECT_EQ(nShown, static_cast<int>(c.mode));
    EXPECT_EQ(Seq().JackTransport(), c.mode) << "OK keeps the choice, waiting or not";
}

INSTANTIATE_TEST_SUITE_P(
    States, MidiSettingsLeadStatus,
    ::testing::Values(LeadStatusCase{"LeadWaitsForAnotherMaster", TransportMode::Lead, true,
                                     Dlg::kLeadWaits},
                      LeadStatusCase{"Leading", TransportMode::Lead, false, ""},
                      LeadStatusCase{"FollowingAnotherMaster", TransportMode::Follow, true, ""},
                      LeadStatusCase{"OffBesideAnotherMaster", TransportMode::Off, true, ""}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(MidiSettingsOnTransport, TheStatusGoesOnceTheOtherMasterLetsGo) {
    Transport().SetOtherMaster(100);
    Seq().SetJackTransport(TransportMode::Lead);
    ASSERT_EQ(Seq().TransportLeadState(), TransportLead::Waiting);
    Transport().SetOtherMaster(0);
    ASSERT_EQ(Seq().TransportLeadState(), TransportLead::Leading);
    std::string strStatus = "?";
    RunDialog([&](CDialog& d) {
        strStatus = Label(d, Dlg::IDC_TRANSPORT_STATUS);
        CDialogScript::Click(d, IDCANCEL);
    });
    EXPECT_EQ(strStatus, "");
}

// The sync box as laid out, with the longest text it shows: every control inside the box, none
// over another, every text whole.
TEST_F(MidiSettingsOnTransport, TheSyncBoxHoldsItsControlsWholeAndApart) {
    Transport().SetOtherMaster(100);
    Seq().SetJackTransport(TransportMode::Lead);
    RunDialog([&](CDialog& d) {
        QGroupBox* pBox = nullptr;
        QLabel* pTransportLabel = nullptr;
        for (QGroupBox* pGroup : d.Window()->findChildren<QGroupBox*>())
            if (pGroup->title() == "Sync")
                pBox = pGroup;
        for (QLabel* pLabel : d.Window()->findChildren<QLabel*>())
            if (pLabel->text() == "JACK transport")
                pTransportLabel = pLabel;
        ASSERT_NE(pBox, nullptr);
        ASSERT_NE(pTransportLabel, nullptr);
        const std::vector<QWidget*> controls = {
            d.GetDlgItemWidget(Dlg::IDC_SEND_CLOCK), d.GetDlgItemWidget(Dlg::IDC_FOLLOW_CLOCK),
            pTransportLabel, d.GetDlgItemWidget(Dlg::IDC_JACK_TRANSPORT),
            d.GetDlgItemWidget(Dlg::IDC_TRANSPORT_STATUS)};
        // Below the box's title, inside its frame.
        const QRect rcInside = pBox->geometry().adjusted(1, pBox->fontMetrics().height(), -1, -1);
        for (std::size_t i = 0; i < controls.size(); ++i) {
            ASSERT_NE(controls[i], nullptr) << i;
            const QRect rc = controls[i]->geometry();
            EXPECT_TRUE(rcInside.contains(rc)) << "control " << i << " leaves the box";
            for (std::size_t j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(rc.intersects(controls[j]->geometry()))
                    << "controls " << i << " and " << j;
            if (auto* pLabel = dynamic_cast<QLabel*>(controls[i]))
                EXPECT_LE(pLabel->heightForWidth(rc.width()), rc.height())
                    << "text cut off: " << pLabel->text().toStdString();
            else
                EXPECT_LE(controls[i]->sizeHint().width(), rc.width()) << "control " << i;
        }
        CDialogScript::Click(d, IDCANCEL);
    });
}

} // namespace
