/*
 * Drives the main window's Open and Save commands with scripted message boxes and file dialogs,
 * then checks the bank, settings, playback and files they leave. Answers are queued before
 * OnOpenSong or OnSaveSong is called, because the command goes through its boxes and dialog before
 * it returns. MakeBank supplies the usual starting state: three marked loops, one of them playing,
 * with unsaved changes that make Open ask about saving first. Song files come from SongBytes,
 * either whole or deliberately damaged. The last fixture uses the running program instead, to read
 * the scroll range an open leaves.
 */
#include "core/Loop.h"
#include "file/SongFile.h"
#include "support/CountingMainWnd.h"
#include "support/DialogScript.h"
#include "support/FileDialogScript.h"
#include "support/FileSizeLimit.h"
#include "support/ManualTimers.h"
#include "support/MessageBoxScript.h"
#include "support/ProfileSandbox.h"
#include "support/RunningProgram.h"
#include "support/SongBytes.h"
#include "support/TempDir.h"
#include "support/VirtualMidi.h"
#include "ui/MainWnd.h"
#include "ui/SequencerApp.h"

#include <QApplication>
#include <QDir>
#include <QStringList>
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/resource.h>

namespace {

constexpr const char* kOpenQuestion = "If there is any data already in memory, it will be "
                                      "removed.\n\nAre you sure you want to continue?";
constexpr const char* kNewQuestion =
    "This will remove any existing data from memory.\n\nAre you sure you want to continue?";
constexpr const char* kInvalidText =
    "The file isn't a valid Vortiplex 1.0 format file. It may have been corrupted in some way.";
constexpr const char* kCannotOpen = "The file could not be opened.\n\nIt may be corrupted in some "
                                    "way; alternatively, you may have run out of memory or disk "
                                    "space.";
constexpr const char* kCannotSave = "The file could not be saved.\n\nYou may have run out of disk "
                                    "space, or not correctly inserted a removable disk.";
// The order matters: the save dialog is expected to start on the first filter.
const QStringList kFilters{QStringLiteral("Vortiplex songs (*.Vortiplex)"),
                           QStringLiteral("Standard MIDI Files (*.mid *.midi)")};
constexpr EBoxKind kQuestion = EBoxKind::Question;
constexpr const char* kSaveChanges = "Save changes to the song before closing?";
constexpr EBoxKind kSaveChangesType = EBoxKind::QuestionWithCancel;

using Boxes = std::vector<std::pair<std::string, EBoxKind>>;

class SongCommands : public ::testing::Test {
protected:
    CVirtualMidi m_midi{1};
    CManualTimers m_timers;
    CTempDir m_dir;
    CMessageBoxScript m_boxes;
    CFileDialogScript m_dialogs;
    CCountingMainWnd m_wnd;

    void SetUp() override { m_wnd.SelectMidiOut(0); }
    // Stops playback while the window, timers and virtual device still exist.
    void TearDown() override { Seq().StopPlaying(); }

    CSequencer& Seq() { return m_wnd.Sequencer(); }
    const CSequencer& Seq() const { return m_wnd.Sequencer(); }
    CLoopBank& Bank() { return Seq().Bank(); }
    const CLoop* Playing() const { return Seq().PlayingLoop(); }
    // Loop i from its first step, as the play button starts it; the current loop stays.
    void PlayLoop(int i) {
        // StepLoop moves by a difference, not to an index. With loop 1 current and i = 2 it steps
        // by 1, starts loop 2, then steps back by -1.
        const int nCurrent = Bank().CurrentIndex();
        Bank().StepLoop(i - nCurrent);
        Seq().PlayCurrentLoop();
        Bank().StepLoop(nCurrent - i);
    }

    // A bank of three loops of 2, 1 and 3 bars, each marked in one cell; loop 1 current and
    // loop 2 playing. New loops are empty, so where each is inserted does not matter.
    std::vector<CLoop*> MakeBank() {
        while (Bank().Count() < 3)
            Bank().InsertLoop();
        Bank().Loop(0).AddBar();
        Bank().Loop(2).AddBar();
        Bank().Loop(2).AddBar();
        for (int i = 0; i < 3; ++i)
            Bank().Loop(i).PutCell(i, 60 + i, MakeCell(4, 12 * (i + 1)));
        // Inserting loops may have moved the current index, so the step is worked out from
        // wherever it is now: from 2 it would be -1.
        Bank().StepLoop(1 - Bank().CurrentIndex());
        PlayLoop(2);
        Seq().SetTempo(140);
        Seq().SetOutChannel(3);
        Seq().SetProgram(7);
        return Loops();
    }

    // The loops' addresses in bank order; comparing two such lists tells whether the same objects
    // are still there.
    std::vector<CLoop*> Loops() const { return Seq().Bank().Loops(); }
    Boxes Asked() const {
        Boxes boxes;
        for (const auto& box : m_boxes.AskedBoxes())
            boxes.emplace_back(box.text, box.kind);
        return boxes;
    }
    // Callers pass 140, 3, 7 for MakeBank's settings, or the values of the file that was opened.
    void ExpectSettings(int nTempo, int nChannel, int nProgram) const {
        EXPECT_EQ(Seq().Tempo(), nTempo);
        EXPECT_EQ(Seq().OutChannel(), nChannel);
        EXPECT_EQ(Seq().Program(), nProgram);
    }
};

TEST_F(SongCommands, OpenReplacesBankAndSettingsAndNothingPlays) {
    MakeBank();
    const std::string path = m_dir.Path("three.Vortiplex");
    // SongBytes takes tempo, channel and program, then for each loop its bars and its notes as
    // key, step, length and velocity. The note {10, 63, 1, 120} is thus read back as CellAt(63,
    // 10), the last step of a two-bar loop at 32 steps a bar.
    WriteBytes(path,
               SongBytes(96, 9, 33, {{2, {{10, 63, 1, 120}}}, {5, {{0, 0, 100, 12}}}, {1, {}}}));
    m_boxes.Answer(EAnswer::No); // the bank made is let go
    m_boxes.Answer(EAnswer::Yes);
    m_dialogs.ChoosePath(path.c_str());

    m_wnd.OnOpenSong();

    EXPECT_EQ(Asked(), (Boxes{{kSaveChanges, kSaveChangesType}, {kOpenQuestion, kQuestion}}));
    ASSERT_EQ(m_dialogs.AskedDialogs().size(), 1u);
    const auto& dialog = m_dialogs.AskedDialogs()[0];
    EXPECT_TRUE(dialog.request.bOpen);
    EXPECT_EQ(dialog.request.strTitle, QStringLiteral("Open song"));
    EXPECT_EQ(dialog.request.strFolder, QDir::homePath()) << "no song yet: the home folder";
    EXPECT_TRUE(dialog.request.strFileName.isEmpty());
    EXPECT_EQ(dialog.request.filters, kFilters);
    EXPECT_EQ(dialog.pParent, &m_wnd);

    // MakeBank also made three loops, so the count alone proves little; the bars of 2, 5 and 1 and
    // the cells below tell the banks apart.
    ASSERT_EQ(Bank().Count(), 3);
    EXPECT_EQ(Bank().CurrentIndex(), 0);
    ExpectSettings(96, 9, 33);
    EXPECT_EQ(Bank().Loop(0).Bars(), 2);
    EXPECT_EQ(Bank().Loop(0).CellAt(63, 10), MakeCell(1, 120));
    EXPECT_EQ(Bank().Loop(1).Bars(), 5);
    EXPECT_EQ(Bank().Loop(1).CellAt(0, 0), MakeCell(100, 12));
    EXPECT_EQ(Bank().Loop(2).Bars(), 1);
    EXPECT_EQ(m_wnd.CurrentView().m_nTopNote, 64);
    EXPECT_EQ(m_wnd.CurrentView().m_nLeftStep, 0);
    // Loop 2 of the old bank was playing, and its bank has been replaced.
    EXPECT_EQ(Playing(), nullptr);
    EXPECT_GE(m_wnd.m_nRepaints, 1);
}

TEST_F(SongCommands, OpenAnsweredNoChangesNothingAndAsksForNoFile) {
    const std::vector<CLoop*> before = MakeBank();
    // Makes the current loop the playing one. That is the loop Open stops before its dialog, so
    // finding it still playing shows the command ended earlier.
    PlayLoop(1);
    m_boxes.Answer(EAnswer::No);

    m_wnd.OnOpenSong();

    EXPECT_TRUE(m_dialogs.AskedDialogs().empty());
    EXPECT_EQ(Loops(), before);
    EXPECT_EQ(Playing(), before[1]);
}

TEST_F(SongCommands, OpenCancelledInTheDialogHasOnlyStoppedTheCurrentLoop) {
    const std::vector<CLoop*> before = MakeBank();
    // The current loop has to be playing for its stop to be seen; loop 2, which MakeBank started,
    // would play on.
    PlayLoop(1);
    m_boxes.Answer(EAnswer::No);
    m_boxes.Answer(EAnswer::Yes);
    m_dialogs.Cancel();

    m_wnd.OnOpenSong();

    // Cancelling comes after both questions, yet the bank and the current index are as they were.
    EXPECT_EQ(Loops(), before);
    EXPECT_EQ(Bank().CurrentIndex(), 1);
    EXPECT_EQ(Playing(), nullptr);
    EXPECT_EQ(Asked().size(), 2u);
}

// Only beat.Vortiplex exists while beat.txt is chosen, so the single loop and the tempo of 200 can
// only come from the name with its extension replaced.
TEST_F(SongCommands, OpenLooksForTheNameTheFixUpGives) {
    MakeBank();
    WriteBytes(m_dir.Path("beat.Vortiplex"), SongBytes(200, 1, 0, {{1, {}}}));
    m_boxes.Answer(EAnswer::No);
    m_boxes.Answer(EAnswer::Yes);
    m_dialogs.ChoosePath(m_dir.Path("beat.txt").c_str());

    m_wnd.OnOpenSong();

    EXPECT_EQ(Bank().Count(), 1);
    EXPECT_EQ(Seq().Tempo(), 200);
}

struct FailedOpenCase {
    const char* name;
    const char* file;    // written into the folder, empty for none
    Bytes bytes;         // the file's content
    const char* message; // what the user is told
};

// The first three files can be opened but have bad content; the last two paths cannot be read as a
// file at all. The two groups lead to different messages.
std::vector<FailedOpenCase> FailedOpenCases() {
    Bytes badMagic = SongBytes(60, 2, 3, {{1, {}}});
    badMagic[14] = '!';
    Bytes cut = SongBytes(60, 2, 3, {{1, {}}, {2, {}}, {3, {}}});
    // Taking 100 bytes off the end damages the last record only, so two loops can be read before
    // the fault shows.
    cut.erase(cut.end() - 100, cut.end());
    Bytes noLoops = SongBytes(60, 2, 3, {{1, {}}});
    // Only the count in the header becomes 0; the loop's record still follows it.
    PutInt32(noLoops, kLoopCountOffset, 0);
    return {
        {"wrong magic", "song.Vortiplex", badMagic, kInvalidText},
        {"last loop cut short", "song.Vortiplex", cut, kInvalidText},
        {"no loops", "song.Vortiplex", noLoops, kInvalidText},
        {"no such file", "", {}, kCannotOpen},
        {"a folder", "song.Vortiplex/", {}, kCannotOpen},
    };
}

// Each of the five bad paths is tried twice, once for each answer to the New question that follows
// the failure message.
TEST_F(SongCommands, FailedOpenTellsWhyThenAsksNewWhoseNoKeepsTheBankWhole) {
    for (const FailedOpenCase& c : FailedOpenCases()) {
        for (const bool bYes : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (bYes ? ", New answered Yes" : ", New answered No"));
            // A new folder for each pass, so the file or directory made by one case is not found
            // by the next, which may need the path to be missing.
            CTempDir dir;
            const std::string path = dir.Path("song.Vortiplex");
            // The trailing slash marks the case where a directory has the song's name. An empty
            // name writes nothing.
            if (std::string(c.file) == "song.Vortiplex/")
                std::filesystem::create_directory(path);
            else if (*c.file)
                WriteBytes(path, c.bytes);
            // MakeBank adds bars to what is there, so it needs one-bar loops to start from. After
            // a pass that kept its bank, loop 2 would otherwise grow from 3 bars to 5.
            Bank().ClearAll(); // one empty loop again, nothing playing
            const std::vector<CLoop*> before = MakeBank();
            // Forgets the boxes of the pass before, since the whole list is compared below.
            m_boxes.Clear();
            m_boxes.Answer(EAnswer::No);
            m_boxes.Answer(EAnswer::Yes);
            m_boxes.Answer(EAnswer::Ok);
            // The fourth answer is for the New question; the three before it decline saving, agree
            // to open and dismiss the failure message.
            m_boxes.Answer(bYes ? EAnswer::Yes : EAnswer::No);
            m_dialogs.ChoosePath(path.c_str());

            m_wnd.OnOpenSong();

            EXPECT_EQ(Asked(), (Boxes{{kSaveChanges, kSaveChangesType},
                                      {kOpenQuestion, kQuestion},
                                      {c.message, EBoxKind::Warning},
                                      {kNewQuestion, kQuestion}}));
            // Nothing of a refused file is taken, its settings included.
            ExpectSettings(140, 3, 7);
            // Yes empties the bank down to one loop of one bar but leaves tempo, channel and
            // program alone, as the check just above covers both answers.
            if (bYes) {
                ASSERT_EQ(Bank().Count(), 1);
                EXPECT_EQ(Bank().CurrentIndex(), 0);
                EXPECT_EQ(Seq().CurrentLoop().Bars(), 1);
                // Step 0 of note 60 is where MakeBank marked loop 0, so an empty cell shows that
                // the old content is gone.
                EXPECT_EQ(Seq().CurrentLoop().CellAt(0, 60), 0);
                EXPECT_EQ(Playing(), nullptr);
            } else {
                // No keeps the very same loop objects, which is also why the pointers in before
                // may still be followed here.
                EXPECT_EQ(Loops(), before);
                EXPECT_EQ(Bank().CurrentIndex(), 1);
                EXPECT_EQ(before[2]->CellAt(2, 62), MakeCell(4, 36));
                EXPECT_EQ(before[2]->Bars(), 3);
                // The current loop was stopped before the dialog; the other one plays on.
                EXPECT_EQ(Playing(), before[2]);
            }
        }
    }
}

TEST_F(SongCommands, SaveWritesTheBankAndSettingsAndLeavesPlaybackAlone) {
    const std::vector<CLoop*> before = MakeBank();
    // Chosen without an extension; the file is expected as take.Vortiplex.
    m_dialogs.ChoosePath(m_dir.Path("take").c_str());

    m_wnd.OnSaveSong();

    EXPECT_TRUE(Asked().empty());
    ASSERT_EQ(m_dialogs.AskedDialogs().size(), 1u);
    const auto& dialog = m_dialogs.AskedDialogs()[0];
    EXPECT_FALSE(dialog.request.bOpen);
    EXPECT_EQ(dialog.request.strTitle, QStringLiteral("Save song"));
    EXPECT_EQ(dialog.request.strFolder, QDir::homePath());
    EXPECT_TRUE(dialog.request.strFileName.isEmpty());
    EXPECT_EQ(dialog.request.filters, kFilters);
    EXPECT_EQ(dialog.request.strSelectedFilter, kFilters[0]);
    EXPECT_EQ(dialog.pParent, &m_wnd);

    // Compares the whole file byte for byte. Each note is MakeBank's mark written as key, step,
    // length and velocity: loop 2 has key 62 at step 2, length 4, velocity 36.
    EXPECT_EQ(ReadBytes(m_dir.Path("take.Vortiplex")),
              SongBytes(140, 3, 7,
                        {{2, {{60, 0, 4, 12}}}, {1, {{61, 1, 4, 24}}}, {3, {{62, 2, 4, 36}}}}));
    EXPECT_EQ(Loops(), before);
    EXPECT_EQ(Bank().CurrentIndex(), 1);
    EXPECT_EQ(Playing(), before[2]);

    // And it opens again as it was saved, loop 0 current.
    m_boxes.Answer(EAnswer::No); // the tempo changed since
    m_boxes.Answer(EAnswer::Yes);
    m_dialogs.ChoosePath(m_dir.Path("take.Vortiplex").c_str());
    // This makes the song unsaved, and as 30 differs from the saved 140, the check below proves
    // that the tempo was read from the file.
    Seq().SetTempo(30);
    m_wnd.OnOpenSong();
    ASSERT_EQ(Bank().Count(), 3);
    EXPECT_EQ(Bank().CurrentIndex(), 0);
    ExpectSettings(140, 3, 7);
    EXPECT_EQ(Bank().Loop(2).CellAt(2, 62), MakeCell(4, 36));
}

TEST_F(SongCommands, SaveCancelledWritesNothing) {
    MakeBank();
    m_dialogs.Cancel();
    m_wnd.OnSaveSong();
    // No file may be left, not even an empty one.
    EXPECT_TRUE(m_dir.Names().empty());
    EXPECT_TRUE(Asked().empty());
}

TEST_F(SongCommands, FailedSaveSaysSoAndLeavesTheExistingFileUntouched) {
    const std::vector<CLoop*> before = MakeBank();
    const std::string path = m_dir.Path("kept.Vortiplex");
    // Unlike the bank in memory in every setting, so a partly replaced file could not pass for the
    // old one.
    const Bytes old = SongBytes(60, 2, 3, {{1, {{0, 0, 1, 1}}}});
    WriteBytes(path, old);
    m_dialogs.ChoosePath(path.c_str());
    {
        // The six bars of the bank need more than this many bytes, so the write fails partway. The
        // block keeps the limit to the save alone.
        CFileSizeLimit limit(20000);
        m_wnd.OnSaveSong();
    }
    EXPECT_EQ(Asked(), (Boxes{{kCannotSave, EBoxKind::Error}}));
    EXPECT_EQ(ReadBytes(path), old);
    // The kept file must also be the only one: a failed save leaves no partial or temporary file
    // beside it.
    EXPECT_EQ(m_dir.Names(), std::vector<std::string>{"kept.Vortiplex"});
    EXPECT_EQ(Loops(), before);
    ExpectSettings(140, 3, 7);
}

TEST_F(SongCommands, SaveIntoAMissingFolderSaysSo) {
    MakeBank();
    // The folder is never created, and saving is expected to report that rather than make it.
    m_dialogs.ChoosePath(m_dir.Path("gone/song.Vortiplex").c_str());
    m_wnd.OnSaveSong();
    EXPECT_EQ(Asked(), (Boxes{{kCannotSave, EBoxKind::Error}}));
}

TEST_F(SongCommands, SaveUnderAnotherExtensionAsksBeforeReplacingTheFixedUpFile) {
    MakeBank();
    const std::string kept = m_dir.Path("beat.Vortiplex");
    const Bytes old = SongBytes(60, 2, 3, {{1, {}}});
    WriteBytes(kept, old);

    // The file dialog was given beat.txt, which does not exist, so replacing beat.Vortiplex needs
    // a question of its own.
    m_boxes.Answer(EAnswer::No);
    m_dialogs.ChoosePath(m_dir.Path("beat.txt").c_str());
    m_wnd.OnSaveSong();
    ASSERT_EQ(Asked().size(), 1u);
    EXPECT_EQ(Asked()[0].second, kQuestion);
    // The question has to name the file that would really be replaced, with its full path, not the
    // name that was chosen.
    EXPECT_NE(Asked()[0].first.find(kept), std::string::npos);
    EXPECT_EQ(ReadBytes(kept), old);

    // Starts the second attempt with an empty list, so its one question is counted alone.
    m_boxes.Clear();
    m_boxes.Answer(EAnswer::Yes);
    m_dialogs.ChoosePath(m_dir.Path("beat.txt").c_str());
    m_wnd.OnSaveSong();
    EXPECT_EQ(Asked().size(), 1u);
    // The size of a header and records of 2, 1 and 3 bars. The old file had a single one-bar
    // record, so this length shows that it was replaced.
    EXPECT_EQ(ReadBytes(kept).size(),
              kHeaderBytes + RecordBytes(2) + RecordBytes(1) + RecordBytes(3));
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path("beat.txt")));
}

// The running program's window, whose scroll bars show the current loop.
class SongCommandsOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        m_pProgram.emplace();
        m_pWnd = m_pProgram->Wnd();
        ASSERT_NE(m_pWnd, nullptr);
    }
    // Ends the program before any member is destroyed, while its settings, devices and scripts are
    // still there.
    void TearDown() override { m_pProgram.reset(); }
    // The positions the loop's length gives the bar, the last page's included.
    std::pair<int, int> HRange() const {
        // A QScrollBar's maximum is the last position a page can start at, so the rest of that
        // page is added. With a page of 4, a maximum of 4 gives 4 + 4 - 1 = 7 as the last
        // position.
        const QScrollBar& bar = m_pWnd->m_wndHScroll;
        return {bar.minimum(), bar.maximum() + bar.pageStep() - 1};
    }

    CProfileSandbox m_settings;
    CVirtualMidi m_midi{1};
    CMessageBoxScript m_boxes;
    CFileDialogScript m_dialogs;
    CTempDir m_dir;
    std::optional<CRunningProgram> m_pProgram;
    CMainWnd* m_pWnd = nullptr;
};

TEST_F(SongCommandsOnScreen, AnOpenedSongShowsLoop0AndAFailedOneTheLoopThatStaysCurrent) {
    const std::string good = m_dir.Path("good.Vortiplex");
    WriteBytes(good, SongBytes(120, 1, 0, {{2, {}}, {1, {}}, {5, {}}}));
    // One answer is enough: the program has just started and has no changes to save.
    m_boxes.Answer(EAnswer::Yes);
    m_dialogs.ChoosePath(good.c_str());
    m_pWnd->OnOpenSong();
    CLoopBank& bank = m_pWnd->Sequencer().Bank();
    ASSERT_EQ(bank.Count(), 3);
    // A two-bar loop 0 covers positions 0 to 7, four to a bar.
    EXPECT_EQ(HRange(), std::make_pair(0, 7));

    // Loop 2 current; the refused file's 4-bar loop 0 was read before its end was missing.
    bank.StepLoop(2 - bank.CurrentIndex());
    // Stepping the bank directly does not go through the window, so the scroll bars are brought up
    // to date by hand.
    m_pWnd->CurrentView().UpdateScrollBars();
    Bytes cut = SongBytes(120, 1, 0, {{4, {}}, {1, {}}});
    cut.pop_back();
    const std::string bad = m_dir.Path("bad.Vortiplex");
    WriteBytes(bad, cut);
    // The song just opened has no changes, so the answers are Yes to opening, Ok to the failure
    // and No to New.
    m_boxes.Answer(EAnswer::Yes);
    m_boxes.Answer(EAnswer::Ok);
    m_boxes.Answer(EAnswer::No);
    m_dialogs.ChoosePath(bad.c_str());
    m_pWnd->OnOpenSong();
    EXPECT_EQ(bank.Count(), 3);
    // Loop 2 has 5 bars, so its last position is 5 * 4 - 1 = 19. Scroll bars left on the refused
    // file's 4-bar loop would end at 15.
    EXPECT_EQ(HRange(), std::make_pair(0, 19));
}

} // namespace
