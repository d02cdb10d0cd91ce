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
#include <string>
#include <vector>

namespace {

// Checks first what CCommandLine makes of a list of arguments, with no window involved, and then
// what the program does at start with a song path. The parse cases form a table, each row compared
// with the parser's song, JACK name, exit code and message. The start tests write a file into a
// temporary directory, or leave it out, and call Start, which scripts the welcome dialog, hands
// over the path and initializes the application. The song is read during that initialization, so
// answers to message boxes must be queued before Start.
constexpr const char* kInvalidFile =
    "The file isn't a valid Vortiplex 1.0 format file. It may have been corrupted in some way.";
constexpr const char* kOpenFailure =
    "The file could not be opened.\n\nIt may be corrupted in some way; alternatively, you may "
    "have run out of memory or disk space.";

// The rows below fill these fields by position, so a new or moved field changes every row. Exit
// code 0 goes with a window, the help or the version, and 2 with a refusal.
struct ParseCase {
    const char* pszName;
    std::vector<std::string> arguments; // after the program's name
    bool bStartWindow;
    int nExitCode;
    std::string songPath;
    std::string jackName;
    const char* pszMessage; // what the message begins with, when the window does not start
};

class CommandLineParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineParse, GivesTheSongAndNameOrWhatToPrint) {
    const ParseCase& c = GetParam();
    // The program's name comes first, as in argv, so the rows list only what follows it.
    std::vector<std::string> arguments{"vortiplex"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const CCommandLine commandLine(arguments);
    EXPECT_EQ(commandLine.ShouldStartWindow(), c.bStartWindow);
    // Holds for the ConvertNotFirst row too: --convert in second place is refused and does not
    // turn the run into a conversion.
    EXPECT_FALSE(commandLine.IsConversion());
    EXPECT_EQ(commandLine.ExitCode(), c.nExitCode);
    // Compared for refused lines as well. In the ShortHelp row beat.Vortiplex comes before -h, yet
    // the song path expected is empty: a path already read is not reported once the window is not
    // to start.
    EXPECT_EQ(commandLine.SongPath(), c.songPath);
    EXPECT_EQ(commandLine.JackName(), c.jackName);
    if (!c.bStartWindow) {
        // Searching backwards from position 0 can match only at the very beginning, so 0 means
        // that the message starts with the text; otherwise the result is npos.
        EXPECT_EQ(commandLine.Message().rfind(c.pszMessage, 0), 0u) << commandLine.Message();
    }
}

// Only the opening words are fixed here, so the option list or the details of a refusal can be
// reworded without touching the rows.
constexpr const char* kUsage = "Usage: vortiplex";
constexpr const char* kRefusal = "vortiplex: ";

// In TheToolkitsOptions, offscreen must be skipped as the value of -platform; counted as a song,
// it would make beat.Vortiplex a second one and the line would be refused like TwoSongs.
// AJackNameTooLong uses 65 bytes, one over the limit of 64.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineParse,
    ::testing::Values(
        ParseCase{"Nothing", {}, true, 0, "", "", ""},
        ParseCase{"ASong", {"/music/beat.Vortiplex"}, true, 0, "/music/beat.Vortiplex", "", ""},
        ParseCase{"AMidiFile", {"/music/beat.mid"}, true, 0, "/music/beat.mid", "", ""},
        // Taken as it stands: nothing is expanded.
        ParseCase{"APathWithShellCharacters",
                  {"$HOME/a b;*.Vortiplex"},
                  true,
                  0,
                  "$HOME/a b;*.Vortiplex",
                  "",
                  ""},
        ParseCase{"ADashedNameAfterTheEndOfOptions",
                  {"--", "-beat.Vortiplex"},
                  true,
                  0,
                  "-beat.Vortiplex",
                  "",
                  ""},
        // The bytes as the file system has them, whatever their encoding.
        ParseCase{"NonUtf8Name",
                  {"/m\xFAsica/ritmo.Vortiplex"},
                  true,
                  0,
                  "/m\xFAsica/ritmo.Vortiplex",
                  "",
                  ""},
        ParseCase{"AJackName",
                  {"--jack-name", "Loops A", "beat.Vortiplex"},
                  true,
                  0,
                  "beat.Vortiplex",
                  "Loops A",
                  ""},
        ParseCase{"AJackNameAfterAnEqualsSign",
                  {"--jack-name=Loops.nXYZ"},
                  true,
                  0,
                  "",
                  "Loops.nXYZ",
                  ""},
        // The toolkit's own options and their values are the application object's.
        ParseCase{"TheToolkitsOptions",
                  {"-platform", "offscreen", "--style=Fusion", "-reverse", "beat.Vortiplex"},
                  true,
                  0,
                  "beat.Vortiplex",
                  "",
                  ""},
        ParseCase{"Help", {"--help"}, false, 0, "", "", kUsage},
        ParseCase{"ShortHelp", {"beat.Vortiplex", "-h"}, false, 0, "", "", kUsage},
        ParseCase{"Version", {"--version"}, false, 0, "", "", "Vortiplex 1.0\n"},
        ParseCase{"ShortVersion", {"-v"}, false, 0, "", "", "Vortiplex 1.0\n"},
        ParseCase{"UnknownLongOption", {"--loud"}, false, 2, "", "", kRefusal},
        ParseCase{"UnknownShortOption", {"-x", "beat.Vortiplex"}, false, 2, "", "", kRefusal},
        ParseCase{"TwoSongs", {"a.Vortiplex", "b.Vortiplex"}, false, 2, "", "", kRefusal},
        ParseCase{
            "ConvertNotFirst", {"a.mid", "--convert", "b.Vortiplex"}, false, 2, "", "", kRefusal},
        ParseCase{"AJackNameMissing",
                  {"--jack-name"},
                  false,
                  2,
                  "",
                  "",
                  "vortiplex: --jack-name needs a NAME"},
        ParseCase{"AnEmptyJackName",
                  {"--jack-name="},
                  false,
                  2,
                  "",
                  "",
                  "vortiplex: --jack-name: the client name is empty"},
        // A port's full name is its client's, a colon and its own.
        ParseCase{"AJackNameWithAColon",
                  {"--jack-name", "a:b"},
                  false,
                  2,
                  "",
                  "",
                  "vortiplex: --jack-name: the client name holds a colon"},
        ParseCase{"AJackNameTooLong",
                  {"--jack-name", std::string(65, 'n')},
                  false,
                  2,
                  "",
                  "",
                  "vortiplex: --jack-name: the client name is longer than 64 bytes"}),
    [](const auto& test) { return std::string(test.param.pszName); });

// After --convert in first place, --help is no longer the program's own option: it is left to the
// conversion, whereas the same word alone prints the usage.
TEST(CommandLineConvert, IsAskedByItsOptionFirstAndTakesTheRestAsItsOwn) {
    const CCommandLine commandLine({"vortiplex", "--convert", "--help", "out.mid"});
    EXPECT_FALSE(commandLine.ShouldStartWindow());
    EXPECT_TRUE(commandLine.IsConversion());
}

class StartWithSong : public ::testing::Test {
protected:
    void SetUp() override { EnsureQtApplication(); }

    // Returns the main window, or null when the application refuses to initialize. The script
    // presses the button "1" in the one dialog expected, the welcome text.
    CMainWnd* Start(const std::string& path) {
        // Installed before InitInstance, which shows the welcome dialog before it returns; nothing
        // else here would close it.
        m_dialogs.emplace();
        m_dialogs->Then([](QDialog& dlg) { CDialogScript::Click(dlg, "1"); });
        m_app.emplace();
        m_app->SetStartSong(path);
        if (!m_app->InitInstance())
            return nullptr;
        return m_app->MainWnd();
    }
    void Close(CMainWnd* /*pWnd*/) {
        // The application goes before the script that answers its dialogs, the reverse of the
        // order in Start.
        m_app.reset();
        m_dialogs.reset();
    }

    CProfileSandbox m_settings;
    CVirtualMidi m_midi{1, 0};
    CMessageBoxScript m_boxes;
    CTempDir m_dir;
    std::optional<CDialogScript> m_dialogs;
    // Last member, so it is destroyed first if a failed ASSERT leaves the test before Close.
    std::optional<CSequencerApp> m_app;
};

TEST_F(StartWithSong, ASongGivenAtStartIsOpenedWithoutAQuestionOrADialog) {
    const std::string path = m_dir.Path("beat.Vortiplex");
    // Tempo 150, channel 3, program 7 and loops of 2, 1 and 5 bars. A fresh start has tempo 120
    // and a single loop, so the values expected below can only come from the file.
    WriteBytes(path, SongBytes(150, 3, 7, {{2, {{60, 0, 4, 96}}}, {1, {}}, {5, {}}}));
    CMainWnd* pWnd = Start(path);
    ASSERT_NE(pWnd, nullptr);
    EXPECT_TRUE(m_boxes.AskedBoxes().empty());
    ASSERT_EQ(m_dialogs->ShownDialogs().size(), 1u); // the welcome text only
    const CSequencer& seq = pWnd->Sequencer();
    EXPECT_EQ(seq.Bank().Count(), 3);
    // The first loop becomes the current one, hence 2 bars for CurrentLoop. Loops count from 0, so
    // Loop(2) is the third, with 5 bars.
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
    // When false, the path is passed on with no file behind it, which gives the open failure
    // instead of the format message.
    bool bWriteFile;
    const char* pszMessage;
};

class StartWithBadSong : public StartWithSong, public ::testing::WithParamInterface<BadSongCase> {};

// The Open command's refusal, then its New question; No keeps the empty bank of a fresh start.
TEST_P(StartWithBadSong, IsRefusedWithTheOpenCommandsMessage) {
    const std::string path = m_dir.Path("bad.Vortiplex");
    if (GetParam().bWriteFile) {
        // A well-formed song apart from the one byte changed next, so the refusal can be due to
        // that byte alone.
        Bytes bytes = SongBytes(120, 1, 0, {{1, {}}});
        bytes[14] = 1; // the magic's zero byte
        WriteBytes(path, bytes);
    }
    // Answers are used in the order of the boxes: Ok for the warning, No for the question. Both
    // boxes come up inside Start, so the answers are queued before it.
    m_boxes.Answer(EAnswer::Ok);
    m_boxes.Answer(EAnswer::No);
    CMainWnd* pWnd = Start(path);
    ASSERT_NE(pWnd, nullptr);
    ASSERT_EQ(m_boxes.AskedBoxes().size(), 2u);
    EXPECT_EQ(m_boxes.AskedBoxes()[0].text, GetParam().pszMessage);
    EXPECT_EQ(m_boxes.AskedBoxes()[0].kind, EBoxKind::Warning);
    EXPECT_EQ(m_boxes.AskedBoxes()[1].kind, EBoxKind::Question);
    // An empty bank still holds one loop, so the count is 1 and not 0.
    EXPECT_EQ(pWnd->Sequencer().Bank().Count(), 1);
    EXPECT_EQ(pWnd->Sequencer().Tempo(), 120);
    Close(pWnd);
}

INSTANTIATE_TEST_SUITE_P(Files, StartWithBadSong,
                         ::testing::Values(BadSongCase{"NotASongFile", true, kInvalidFile},
                                           BadSongCase{"NoSuchFile", false, kOpenFailure}),
                         [](const auto& test) { return std::string(test.param.pszName); });

} // namespace
