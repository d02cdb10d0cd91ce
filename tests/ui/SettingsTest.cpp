// The settings file read strictly: every value that is not one whole decimal number in its
// setting's range is that setting's default, never a number the text wraps or rounds to. The
// values are as a hand might have left them in the file.
#include "ui/Settings.h"
#include "support/MessageBoxScript.h"
#include "support/ProfileSandbox.h"
#include "support/RunningProgram.h"
#include "support/VirtualMidi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <string>

namespace {

constexpr IntSetting kOnOff{"MIDI", "SendClock", 0, 0, 1};
constexpr IntSetting kTempo{"Settings", "Tempo", 120, 30, 480};
constexpr IntSetting kAnyInt{"One-shot information", "1", 0};

// The settings file holding exactly these lines.
void WriteFile(const CProfileSandbox& sandbox, const std::string& text) {
    const QString path = QString::fromStdString(sandbox.FileName());
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.c_str());
}

struct ValueCase {
    const char* name;
    const char* pszLine; // the value as the file writes it, after "="
    int nOnOff;          // read as a 0 or 1 setting (default 0)
    int nTempo;          // read as the tempo (30 to 480, default 120)
    int nAnyInt;         // read as a setting of any int (default 0)
};

class SettingsValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(SettingsValues, AreTheirNumberOnlyWhenItIsOneInRange) {
    const ValueCase& c = GetParam();
    CProfileSandbox sandbox;
    const std::string value = c.pszLine;
    WriteFile(sandbox, "[MIDI]\nSendClock=" + value + "\n[Settings]\nTempo=" + value +
                           "\n[One-shot%20information]\n1=" + value + "\n");
    const CSettings settings;
    EXPECT_EQ(settings.Read(kOnOff), c.nOnOff);
    EXPECT_EQ(settings.Read(kTempo), c.nTempo);
    EXPECT_EQ(settings.Read(kAnyInt), c.nAnyInt);
}

INSTANTIATE_TEST_SUITE_P(
    Tried, SettingsValues,
    ::testing::Values(
        ValueCase{"One", "1", 1, 120, 1}, ValueCase{"InRange", "200", 0, 200, 200},
        ValueCase{"TempoTop", "480", 0, 480, 480}, ValueCase{"TempoBottom", "30", 0, 30, 30},
        ValueCase{"TempoPastTop", "481", 0, 120, 481},
        ValueCase{"TempoPastBottom", "29", 0, 120, 29}, ValueCase{"Signed", "+1", 1, 120, 1},
        ValueCase{"Blanks", " 1 ", 1, 120, 1},
        // Past 32 bits, which a conversion to int would wrap to 1, 1 and 2.
        ValueCase{"Huge", "4294967297", 0, 120, 0},
        ValueCase{"NegativeHuge", "-4294967295", 0, 120, 0},
        ValueCase{"HugeTwo", "4294967298", 0, 120, 0},
        ValueCase{"PastSixtyFourBits", "99999999999999999999999", 0, 120, 0},
        ValueCase{"Negative", "-1", 0, 120, -1}, ValueCase{"Word", "on", 0, 120, 0},
        ValueCase{"WordTrue", "true", 0, 120, 0}, ValueCase{"Fraction", "1.5", 0, 120, 0},
        ValueCase{"Exponent", "1e2", 0, 120, 0}, ValueCase{"Hexadecimal", "0x1", 0, 120, 0},
        ValueCase{"Binary", "0b1", 0, 120, 0}, ValueCase{"Bytes", "@ByteArray(\\x1)", 0, 120, 0},
        ValueCase{"Empty", "", 0, 120, 0}, ValueCase{"GivenTwiceInOne", "1, 1", 0, 120, 0}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(Settings, AKeyGivenTwiceIsItsLastValueReadAsStrictly) {
    CProfileSandbox sandbox;
    WriteFile(sandbox,
              "[MIDI]\nSendClock=0\nSendClock=1\n[Settings]\nTempo=200\nTempo=4294967297\n");
    const CSettings settings;
    EXPECT_EQ(settings.Read(kOnOff), 1);
    EXPECT_EQ(settings.Read(kTempo), 120);
}

TEST(Settings, AMissingValueIsTheDefaultAndAWrittenOneReadsBack) {
    CProfileSandbox sandbox;
    CSettings settings;
    EXPECT_EQ(settings.Read(kTempo), 120);
    EXPECT_EQ(settings.Read(TextSetting{"MIDI", "OutputDeviceName"}), "");
    EXPECT_TRUE(settings.Write(kTempo, 333));
    EXPECT_TRUE(settings.Write(TextSetting{"MIDI", "OutputDeviceName"}, "Synth: out 1"));
    const CSettings again;
    EXPECT_EQ(again.Read(kTempo), 333);
    EXPECT_EQ(again.Read(TextSetting{"MIDI", "OutputDeviceName"}), "Synth: out 1");
}

// The program started over a file that holds the sync choices past 32 bits: each is off, and is
// written back as off.
TEST(Settings, SyncChoicesThatWouldWrapStartOffAndAreWrittenBackOff) {
    CProfileSandbox sandbox;
    WriteFile(sandbox, "[MIDI]\nSendClock=4294967297\nFollowClock=-4294967295\n"
                       "JackTransport=4294967298\n");
    sandbox.SwitchOffWelcome();
    CVirtualMidi midi(1, 0);
    CMessageBoxScript boxes;
    {
        CRunningProgram program;
        ASSERT_NE(program.Wnd(), nullptr);
        const CSequencer& seq = program.Wnd()->Sequencer();
        EXPECT_FALSE(seq.SendClock());
        EXPECT_FALSE(seq.FollowClock());
        EXPECT_EQ(seq.JackTransport(), TransportMode::Off);
    }
    const CSettings settings;
    for (const char* pszEntry : {"SendClock", "FollowClock", "JackTransport"})
        EXPECT_EQ(settings.Read(IntSetting{"MIDI", pszEntry, -1}), 0) << pszEntry;
}

} // namespace
