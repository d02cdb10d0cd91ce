// The sequencer's choice of devices as a request whose outcome comes back as an event: a device
// the MIDI system opens at once, one it opens or refuses later (a sound server's answer), one
// asked for before the system has said what it has (found by name once it has), and the loss of
// the system while a device is still on its way. Only the port the sequencer has now is told of.
#include "core/Sequencer.h"

#include "midi/DeviceNames.h"
#include "platform/system/MidiBackend.h"
#include "support/ManualTimers.h"
#include "support/VirtualMidi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = EngineEvent::Kind;

class SequencerDevices : public ::testing::Test {
protected:
    CVirtualMidi m_midi{2, 1};
    CManualTimers m_timers;
    CSequencer m_seq;

    // The kinds given to whoever shows the sequencer, as a window draining them sees them, with
    // each one's value.
    std::vector<std::pair<Kind, int>> Drain() {
        std::vector<std::pair<Kind, int>> given;
        for (EngineEvent event; m_seq.TakeEvent(event);) {
            if (event.kind != Kind::Position && event.kind != Kind::EventsDropped)
                given.emplace_back(event.kind, event.nValue);
        }
        return given;
    }
};

TEST_F(SequencerDevices, ADeviceOpenedAtOnceIsToldOnceAndARefusalAtOnceMakesTheSideNone) {
    EXPECT_TRUE(m_seq.SelectMidiOut(1));
    EXPECT_FALSE(m_seq.IsOutputOpening());
    EXPECT_EQ(Drain(), (std::vector<std::pair<Kind, int>>{{Kind::OutputOpened, 1}}));
    m_midi->AddOutput("Held elsewhere", true);
    EXPECT_FALSE(m_seq.SelectMidiOut(2));
    EXPECT_EQ(m_seq.OutDeviceName(), kNoMidiDeviceItem);
    EXPECT_EQ(Drain(), (std::vector<std::pair<Kind, int>>{
                           {Kind::OutputRefused, static_cast<int>(OutputOpen::Refused)}}));
    EXPECT_EQ(m_seq.OutOpenResult(), OutputOpen::Refused);
}

// Each case asks for the devices, and the system answers later as the case says.
struct LateAnswer {
    const char* pszName;
    bool bOpened;
    std::vector<std::pair<Kind, int>> given;
};

class SequencerLateAnswers : public SequencerDevices,
                             public ::testing::WithParamInterface<LateAnswer> {};

TEST_P(SequencerLateAnswers, TheOutcomeComesWhenTheSystemAnswersAndARefusalMakesTheSideNone) {
    m_midi->SetAnswersLater(true);
    EXPECT_TRUE(m_seq.SelectMidiOut(1));
    EXPECT_TRUE(m_seq.SelectMidiIn(0));
    EXPECT_TRUE(m_seq.IsOutputOpening() && m_seq.IsInputOpening());
    EXPECT_EQ(m_seq.OutDeviceName(), "Virtual Out 2") << "the choice stands meanwhile";
    EXPECT_TRUE(Drain().empty()) << "told before the system answered";
    m_midi->AnswerOpens(GetParam().bOpened);
    EXPECT_EQ(Drain(), GetParam().given);
    EXPECT_FALSE(m_seq.IsOutputOpening() || m_seq.IsInputOpening());
    const bool bOpened = GetParam().bOpened;
    EXPECT_EQ(m_seq.OutDeviceName(), bOpened ? "Virtual Out 2" : kNoMidiDeviceItem);
    EXPECT_EQ(m_seq.InDeviceName(), bOpened ? "Virtual In 1" : kNoMidiDeviceItem);
    EXPECT_EQ(m_seq.OutDevice(), bOpened ? 1 : OutputDeviceCount());
    EXPECT_EQ(m_midi->IsOpen(1, true), bOpened);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SequencerLateAnswers,
    ::testing::Values(LateAnswer{"Opened", true, {{Kind::OutputOpened, 1}, {Kind::InputOpened, 0}}},
                      LateAnswer{"Refused",
                                 false,
                                 {{Kind::OutputRefused, static_cast<int>(OutputOpen::Refused)},
                                  {Kind::InputRefused, static_cast<int>(OutputOpen::Refused)}}}),
    [](const auto& param) { return std::string(param.param.pszName); });

TEST_F(SequencerDevices, AnAnswerForAPortReplacedMeanwhileIsToldToNobody) {
    m_midi->SetAnswersLater(true);
    EXPECT_TRUE(m_seq.SelectMidiOut(0));
    EXPECT_TRUE(m_seq.SelectMidiOut(1));
    m_midi->AnswerOpens(true);
    EXPECT_EQ(Drain(), (std::vector<std::pair<Kind, int>>{{Kind::OutputOpened, 1}}));
    EXPECT_EQ(m_midi->OpenCount(0, true), 1);
    EXPECT_FALSE(m_midi->IsOpen(0, true));
}

// At start the settings name a device before the system has said what it has: it is found by
// its name once it has, wherever the lists put it.
TEST_F(SequencerDevices, ADeviceAskedForBeforeTheListsAreKnownIsFoundByNameWhenTheyAre) {
    m_midi->SetReady(false);
    m_seq.ChooseMidiOut("Virtual Out 3", 0);
    m_seq.ChooseMidiIn("Virtual In 1", 0);
    EXPECT_TRUE(m_seq.IsOutputOpening() && m_seq.IsInputOpening());
    EXPECT_EQ(m_seq.OutDeviceName(), "Virtual Out 3");
    EXPECT_EQ(m_midi->OpenCount(0, true), 0) << "a device opened before the lists were known";
    EXPECT_TRUE(Drain().empty());
    m_midi->AddOutput("Virtual Out 3");
    m_midi->SetReady(true);
    EXPECT_EQ(Drain(),
              (std::vector<std::pair<Kind, int>>{
                  {Kind::DevicesChanged, 0}, {Kind::OutputOpened, 2}, {Kind::InputOpened, 0}}));
    EXPECT_TRUE(m_midi->IsOpen(2, true));
    EXPECT_TRUE(m_midi->IsOpen(0, false));
}

// A name the lists no longer hold falls back on the index kept beside it, or on the first device
// when the lists are shorter now.
TEST_F(SequencerDevices, ASettingsNameNotListedFallsBackOnItsIndexWhileTheListsHoldIt) {
    m_seq.ChooseMidiOut("Gone", 1);
    EXPECT_EQ(m_seq.OutDeviceName(), "Virtual Out 2");
    m_seq.ChooseMidiOut("Gone", 7);
    EXPECT_EQ(m_seq.OutDeviceName(), "Virtual Out 1");
}

TEST_F(SequencerDevices, TheSystemLostWhileADeviceIsOnItsWayTellsItAsLostAndLeavesNone) {
    m_midi->SetReady(false);
    m_seq.ChooseMidiOut("Virtual Out 2", 1);
    ReportMidiSystemLost();
    std::vector<EngineEvent> lost;
    for (EngineEvent event; m_seq.TakeEvent(event);) {
        if (event.kind == Kind::MidiSystemLost)
            lost.push_back(event);
    }
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_TRUE(lost[0].bHadOutput);
    EXPECT_FALSE(lost[0].bHadInput);
    EXPECT_FALSE(m_seq.IsOutputOpening());
    EXPECT_EQ(m_seq.OutDeviceName(), kNoMidiDeviceItem);
    m_midi->SetReady(true);
    EXPECT_EQ(Drain(), (std::vector<std::pair<Kind, int>>{{Kind::DevicesChanged, 0}}))
        << "a device given up was opened after all";
}

} // namespace
