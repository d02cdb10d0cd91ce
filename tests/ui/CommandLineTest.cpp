// The command line: a song file opened at start through the Open command's own reading, and the
// answer to an option the program does not know.
#include "ui/CommandLine.h"
#include "support/DialogScript.h"
#include "support/MessageBoxScript.h"
#include "support/ProfileSandbox.h"
#include "support/SongBytes.h"
#include "support/VirtualMidi.h"
#include "ui/MainWnd.h"
#include "ui/SequencerApp.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr const char* kInvalidFile =
    "The file isn't a valid Vortiplex 1.0 format file. It may have been corrupted in some way.";
constexpr const char* kOpenFailure =
    "The file could not be opened.\n\nIt may be corrupted in some way; alternatively, you may "
    "have run out of memory or disk space.";

struct ParseCase {
    const char* pszName;
    QStringList arguments; // after the program's name
    bool bRun;
    int nExitCode;
    std::string songPath;
};

class CommandLineParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineParse, GivesTheSongOrTheUsage) {
    const ParseCase& c = GetParam();
    const CCommandLine commandLine(QStringList{"vortiplex"} + c.arguments);
    EXPECT_EQ(commandLine.ShouldRun(), c.bRun);
    EXPECT_EQ(commandLine.ExitCode(), c.nExitCode);
    EXPECT_EQ(commandLine.SongPath(), c.songPath);
    if (!c.bRun) {
        EXPECT_NE(commandLine.Message().find("Usage: vortiplex"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineParse,
    ::testing::Values(ParseCase{"Nothing", {}, true, 0, ""},
                      ParseCase{
                          "ASong", {"/music/beat.Vortiplex"}, true, 0, "/music/beat.Vortiplex"},
                      // Taken as it stands: nothing is expanded.
                      ParseCase{"APathWithShellCharacters",
                                {"$HOME/a b;*.Vortiplex"},
                                true,
                                0,
                                "$HOME/a b;*.Vortiplex"},
                      ParseCase{"ADashedNameAfterTheEndOfOptions",
                                {"--", "-beat.Vortiplex"},
                                true,
                                0,
                                "-beat.Vortiplex"},
                      ParseCase{"NonAsciiName",
                                {QString::fromUtf8("/m\xC3\xBAsica/ritmo.Vortiplex")},
                                true,
                                0,
                                "/m\xC3\xBAsica/ritmo.Vortiplex"},
                      ParseCase{"Help", {"--help"}, false, 0, ""},
                      ParseCase{"UnknownLongOption", {"--loud"}, false, 2, ""},
                      ParseCase{"UnknownShortOption", {"-x", "beat.Vortiplex"}, false, 2, ""},
                      ParseCase{"TwoSongs", {"a.Vortiplex", "b.Vortiplex"}, false, 2, ""}),
    [](const auto& test) { return std::string(test.param.pszName); });

class StartWithSong : public ::testing::Test {
protected:
    void SetUp() override { EnsureQtApplication(); }

    CMainWnd* Start(const std::string& path) {
        m_dialogs.emplace();
        m_dialogs->Then([](QDialog& dlg) { CDialogScript::Click(dlg, "1"); });
        m_app.emplace();
        m_app->SetStartSong(path);
        if (!m_app->InitInstance())
            return nullptr;
        return m_app->MainWnd();
    }
    void Close(CMainWnd* /*pWnd*/) {
        m_app.reset();
        m_dialogs.reset();
    }

    CProfileSandbox m_settings;
    CVirtualMidi m_midi{1, 0};
    CMessageBoxScript m_boxes;
    CTempDir m_dir;
    std::optional<CDialogScript> m_dialogs;
    std::optional<CSequencerApp> m_app;
};

TEST_F(StartWithSong, ASongGivenAtStartIsOpenedWithoutAQuestionOrADialog) {
    const std::string path = m_dir.Path("beat.Vortiplex");
    WriteBytes(path, SongBytes(150, 3, 7, {{2, {{60, 0, 4, 96}}}, {1, {}}, {5, {}}}));
    CMainWnd* pWnd = Start(path);
    ASSERT_NE(pWnd, nullptr);
    EXPECT_TRUE(m_boxes.AskedBoxes().empty());
    ASSERT_EQ(m_dialogs->ShownDialogs().size(), 1u); // the welcome text only
    const CSequencer& seq = pWnd->Sequencer();
    EXPECT_EQ(seq.Bank().Count(), 3);
    EXPECT_EQ(seq.Bank().CurrentIndex(), 0);
    EXPECT_EQ(seq.Tempo(), 150);
    EXPECT_EQ(seq.OutChannel(), 3);
    EXPECT_EQ(seq.Program(), 7);
    EXPECT_EQ(seq.CurrentLoop().Bars(), 2);
    EXPECT_EQ(seq.Bank().Loop(2).Bars(), 5);
    EXPECT_EQ(seq.PlayingLoop(), nullptr);
    Close(pWnd);
}

struct BadSongCase {
    const char* pszName;
    bool bWriteFile;
    const char* pszMessage;
};

class StartWithBadSong : public StartWithSong, public ::testing::WithParamInterface<BadSongCase> {};

// The Open command's refusal, then its New question; No keeps the empty bank of a fresh start.
TEST_P(StartWithBadSong, IsRefusedWithTheOpenCommandsMessage) {
    const std::string path = m_dir.Path("bad.Vortiplex");
    if (GetParam().bWriteFile) {
        Bytes bytes = SongBytes(120, 1, 0, {{1, {}}});
        bytes[14] = 1; // the magic's zero byte
        WriteBytes(path, bytes);
    }
    m_boxes.Answer(EAnswer::Ok);
    m_boxes.Answer(EAnswer::No);
    CMainWnd* pWnd = Start(path);
    ASSERT_NE(pWnd, nullptr);
    ASSERT_EQ(m_boxes.AskedBoxes().size(), 2u);
    EXPECT_EQ(m_boxes.AskedBoxes()[0].text, GetParam().pszMessage);
    EXPECT_EQ(m_boxes.AskedBoxes()[0].kind, EBoxKind::Warning);
    EXPECT_EQ(m_boxes.AskedBoxes()[1].kind, EBoxKind::Question);
    EXPECT_EQ(pWnd->Sequencer().Bank().Count(), 1);
    EXPECT_EQ(pWnd->Sequencer().Tempo(), 120);
    Close(pWnd);
}

INSTANTIATE_TEST_SUITE_P(Files, StartWithBadSong,
                         ::testing::Values(BadSongCase{"NotASongFile", true, kInvalidFile},
                                           BadSongCase{"NoSuchFile", false, kOpenFailure}),
                         [](const auto& test) { return std::string(test.param.pszName); });

} // namespace
