// Devices found again by name: the settings keep each device's name beside its index, and at the
// next start the named device is chosen wherever the list has moved it; the index serves only
// when no device has that name (or the settings come from before names were kept).
#include "midi/DeviceNames.h"
#include "support/DialogScript.h"
#include "support/MessageBoxScript.h"
#include "support/ProfileSandbox.h"
#include "support/RunningProgram.h"
#include "support/VirtualMidi.h"
#include "ui/MainWnd.h"
#include "ui/MidiSettingsDlg.h"
#include "ui/SequencerApp.h"
#include "ui/Settings.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include <optional>
#include <string>
#include <vector>

namespace {

struct ByNameCase {
    const char* pszName;
    std::vector<std::string> devices; // the list at this start, outputs and inputs alike
    const char* pszStoredName;        // null: a settings file from before names were kept
    int nStoredIndex;
    int nExpected;
};

class DeviceByName : public ::testing::TestWithParam<ByNameCase> {
protected:
    void SetUp() override { EnsureQtApplication(); }

    CMainWnd* Start() {
        m_program.emplace();
        return m_program->Wnd();
    }
    // Closes the window as the close box does, and ends the run.
    void Close() { m_program.reset(); }
    static void Store(const char* pszName, int nIndex) {
        CSettings writer;
        for (const char* pszDirection : {"Output", "Input"}) {
            const std::string device = std::string(pszDirection) + "Device";
            const std::string name = device + "Name";
            writer.Write(IntSetting{"MIDI", device.c_str(), 0}, nIndex);
            if (pszName)
                writer.Write(TextSetting{"MIDI", name.c_str()}, pszName);
        }
    }

    CProfileSandbox m_settings;
    CMessageBoxScript m_boxes;
    std::optional<CRunningProgram> m_program;
};

TEST_P(DeviceByName, StartChoosesTheNamedDeviceWhereverItIsNow) {
    const ByNameCase& c = GetParam();
    Store(c.pszStoredName, c.nStoredIndex);
    CVirtualMidi midi(0, 0);
    for (const std::string& name : c.devices) {
        midi->AddOutput(name);
        midi->AddInput(name);
    }
    CMainWnd* pWnd = Start();
    ASSERT_NE(pWnd, nullptr);
    EXPECT_EQ(pWnd->Sequencer().OutDevice(), c.nExpected);
    EXPECT_EQ(pWnd->Sequencer().InDevice(), c.nExpected);
    if (c.nExpected < static_cast<int>(c.devices.size())) {
        EXPECT_TRUE(midi->IsOpen(c.nExpected, true));
        EXPECT_TRUE(midi->IsOpen(c.nExpected, false));
    }
    EXPECT_TRUE(m_boxes.AskedBoxes().empty());
    Close();
}

INSTANTIATE_TEST_SUITE_P(
    Settings, DeviceByName,
    ::testing::Values(
        ByNameCase{"MovedByANewDevice", {"Drum machine", "Synth A", "Synth B"}, "Synth B", 1, 2},
        ByNameCase{"NameGoneUsesTheIndex", {"Synth A", "Synth C"}, "Synth B", 1, 1},
        ByNameCase{"OldSettingsUseTheIndex", {"Synth A", "Synth B"}, nullptr, 1, 1},
        ByNameCase{"NoneStaysNoneWhenDevicesAreAdded",
                   {"Synth A", "Synth B", "Synth C"},
                   kNoMidiDeviceItem,
                   2,
                   3}),
    [](const auto& param) { return std::string(param.param.pszName); });

TEST_F(DeviceByName, TheChosenDevicesNamesAreKeptAndFoundAgain) {
    {
        CVirtualMidi midi(0, 0);
        for (const char* pszName : {"Synth A", "Synth B"}) {
            midi->AddOutput(pszName);
            midi->AddInput(pszName);
        }
        CMainWnd* pWnd = Start();
        ASSERT_NE(pWnd, nullptr);
        ASSERT_TRUE(pWnd->SelectMidiOut(1));
        ASSERT_TRUE(pWnd->SelectMidiIn(2)); // None
        // What the settings dialog's Cancel uses to find its devices again.
        EXPECT_EQ(FindOutputDevice("Synth B", 0), 1);
        EXPECT_EQ(FindOutputDevice(kNoMidiDeviceItem, 0), 2);
        EXPECT_EQ(FindOutputDevice("Not there", 0), 0);
        EXPECT_EQ(FindInputDevice("", 1), 1);
        Close();
    }
    const CSettings reader;
    EXPECT_EQ(reader.Read(TextSetting{"MIDI", "OutputDeviceName"}), "Synth B");
    EXPECT_EQ(reader.Read(TextSetting{"MIDI", "InputDeviceName"}), kNoMidiDeviceItem);
    EXPECT_EQ(reader.Read(IntSetting{"MIDI", "OutputDevice", -1}), 1);
    EXPECT_EQ(reader.Read(IntSetting{"MIDI", "InputDevice", -1}), 2);
}

// None is kept as None, not as the device count it was chosen at: after the devices went (a
// sound server stopped) and came back, the dialog and the settings show None on both sides,
// though the count at the loss now names a device.
TEST_F(DeviceByName, NoneStaysNoneWhenTheListsGrowBack) {
    {
        CVirtualMidi midi(0, 0);
        CMainWnd* pWnd = Start();
        ASSERT_NE(pWnd, nullptr);
        CSequencer& seq = pWnd->Sequencer();
        ASSERT_TRUE(pWnd->SelectMidiOut(0));
        ASSERT_TRUE(pWnd->SelectMidiIn(0));
        for (const char* pszName : {"Synth A", "Synth B"}) {
            midi->AddOutput(pszName);
            midi->AddInput(pszName);
        }
        EXPECT_EQ(seq.OutDevice(), 2);
        EXPECT_EQ(seq.InDevice(), 2);
        int nOutShown = -1;
        int nInShown = -1;
        CDialogScript dialogs;
        dialogs.Then([&](QDialog& d) {
            const auto shown = [&](int nID) {
                return qobject_cast<QComboBox*>(d.findChild<QWidget*>(QString::number(nID)))
                    ->currentIndex();
            };
            nOutShown = shown(CMidiSettingsDlg::IDC_OUTPUT);
            nInShown = shown(CMidiSettingsDlg::IDC_INPUT);
            CDialogScript::Click(d, "2");
        });
        pWnd->OnMidiSettings();
        EXPECT_EQ(nOutShown, 2) << "the dialog shows a device for None";
        EXPECT_EQ(nInShown, 2) << "the dialog shows a device for None";
        EXPECT_EQ(seq.OutDeviceName(), kNoMidiDeviceItem) << "Cancel brought back a device";
        EXPECT_EQ(seq.InDeviceName(), kNoMidiDeviceItem) << "Cancel brought back a device";
        EXPECT_FALSE(midi->IsOpen(0, false));
        Close();
    }
    CSettings reader;
    EXPECT_EQ(reader.Read(TextSetting{"MIDI", "OutputDeviceName"}), kNoMidiDeviceItem);
    EXPECT_EQ(reader.Read(TextSetting{"MIDI", "InputDeviceName"}), kNoMidiDeviceItem);
    EXPECT_EQ(reader.Read(IntSetting{"MIDI", "OutputDevice", -1}), 2);
    EXPECT_EQ(reader.Read(IntSetting{"MIDI", "InputDevice", -1}), 2);
}

} // namespace
