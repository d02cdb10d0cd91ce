// Unsaved changes: the flag as the commands set and clear it and the title that shows it with the
// song's file name, the question before a close, Open and New with each of its answers, the
// autosave written after a change and not without one, the notice when it cannot be written, the
// recovery of an autosave at start, and the Save dialog starting at the last song.
#include "file/SongFile.h"
#include "support/CountingMainWnd.h"
#include "support/FileDialogScript.h"
#include "support/FileSizeLimit.h"
#include "support/ManualTimers.h"
#include "support/MessageBoxScript.h"
#include "support/ProfileSandbox.h"
#include "support/TempDir.h"
#include "support/VirtualMidi.h"
#include "ui/MainWnd.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>

namespace {

// The tests compare this text whole, and LoopBankTest.cpp spells out the same sentence again, so a
// new wording of the question has to be changed in both places.
constexpr const char* kSaveChanges = "Save changes to the song before closing?";
constexpr const char* kRecover =
    "Vortiplex was not closed properly. Recover the song you were working on?";
// Any value but 0 would do: a cell that holds no note reads 0, which is how the New test tells
// that the note is gone.
constexpr CELL kNote = MakeCell(4, 72);
// Just the start of the notice: the test checks it with starts_with, so what follows the colon is
// free to vary.
constexpr const char* kAutosaveFailing = "Vortiplex can no longer keep your work in its autosave: ";
// A "disk" that holds a song of one bar and not one of kLongLoopBars.
constexpr rlim_t kFullDisk = 64 * 1024; // bytes
constexpr int kLongLoopBars = 12;

// A file that cannot be opened gives an empty string, not an error, so a caller asserts that the
// file exists before it trusts a comparison.
std::string Bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// XDG_STATE_HOME in a folder of the test's own while it lives.
class CStateFolder {
public:
    // m_dir is a member and so already built when this body runs. The last argument makes setenv
    // replace a value the environment already has.
    CStateFolder() { ::setenv("XDG_STATE_HOME", m_dir.Path("state").c_str(), 1); }
    // The name the first window gets; a second one alive at the same time gets autosave-1 in the
    // same folder.
    std::string Autosave() const { return m_dir.Path("state/Vortiplex/autosave.Vortiplex"); }
    std::string Path(const std::string& name) const { return m_dir.Path(name); }

private:
    CTempDir m_dir;
};

// Members are built in the order they stand and destroyed in reverse, so the scripts, timers and
// state folder are in place before m_pWnd is made and outlast it. Keep the window last. The
// members are public because the commands in kFlagCases are lambdas outside the class that reach
// into them.
class UnsavedChanges : public ::testing::Test {
public:
    CVirtualMidi m_midi{1};
    CManualTimers m_timers;
    CProfileSandbox m_profile;
    CStateFolder m_state;
    CMessageBoxScript m_boxes;
    CFileDialogScript m_dialogs;
    std::unique_ptr<CCountingMainWnd> m_pWnd = std::make_unique<CCountingMainWnd>();

    void SetUp() override { m_pWnd->show(); }
    CSequencer& Seq() { return m_pWnd->Sequencer(); }
    // Puts the same value in the same cell at each call. A repeated call still counts as a change:
    // the autosave tests call it again with the note already there and expect a new write.
    void Change() { Seq().CurrentLoop().PutCell(0, 60, kNote); }
    bool Exists(const std::string& path) const { return std::filesystem::exists(path); }
    // As the close box, or a session ending, does: the toolkit's close of the window, true when
    // it closed (a session ending is cancelled by a window that does not).
    bool Close() { return m_pWnd->close(); }
    // The autosave's turn, as its timer gives it, and the look at how it went once the worker is
    // done; on a full disk when bFull.
    void Autosave(bool bFull = false) {
        // Declared outside the if so that the limit lives until the function returns. The write
        // happens on the worker, so the limit must still hold while WaitForAutosave waits for it.
        std::optional<CFileSizeLimit> full;
        if (bFull)
            full.emplace(kFullDisk);
        // The order matters: the first call starts the write, the second waits until it has ended,
        // and the third then has a result to show or to clear. Looking before the wait could miss
        // the failure.
        m_pWnd->OnAutosaveTimer();
        m_pWnd->WaitForAutosave();
        m_pWnd->OnAutosaveNewsTimer();
    }
    // The box the notice is, if shown.
    QMessageBox* ShownNotice() const {
        // A box that was closed may still be a child of the window, so being found is not enough;
        // the visible one counts, and nullptr stands for no notice on screen.
        for (QMessageBox* pBox : m_pWnd->findChildren<QMessageBox*>())
            if (pBox->isVisible())
                return pBox;
        return nullptr;
    }
    // The title once the event loop has had nothing left to do, as a user sees it after a command.
    std::string ShownTitle() {
        // The local loop runs for 20 ms and handles what the command left queued, then the single
        // shot ends it. Reading the title straight after the command could give the old one.
        constexpr int kRoundMs = 20;
        QEventLoop loop;
        QTimer::singleShot(kRoundMs, &loop, &QEventLoop::quit);
        loop.exec();
        return m_pWnd->windowTitle().toStdString();
    }
};

struct FlagCase {
    const char* name;
    // Gets the fixture as well as the window, so that a command can script answers and make
    // changes before it calls the handler under test.
    std::function<void(UnsavedChanges&, CMainWnd&)> command;
    bool bModified;
    const char* pszTitle;
};

class UnsavedFlag : public UnsavedChanges, public ::testing::WithParamInterface<FlagCase> {};

// The first two checks fix the starting point, unmodified and without a file name, so that what is
// seen after the command is the command's doing.
TEST_P(UnsavedFlag, SetByChangesClearedBySaveOpenAndNewAndShownInTheTitle) {
    EXPECT_FALSE(m_pWnd->IsModified());
    EXPECT_EQ(ShownTitle(), "Vortiplex 1.0");
    GetParam().command(*this, *m_pWnd);
    EXPECT_EQ(m_pWnd->IsModified(), GetParam().bModified);
    EXPECT_EQ(ShownTitle(), GetParam().pszTitle);
}

// The star follows the file name when there is one and the program's name when there is none:
// "Blue beat.Vortiplex* - Vortiplex 1.0" against "Vortiplex 1.0*". Answers are scripted before the
// handler is called, since it asks for them while it runs.
const FlagCase kFlagCases[] = {
    {"Lengthened", [](UnsavedChanges&, CMainWnd& w) { w.OnLengthenLoop(); }, true,
     "Vortiplex 1.0*"},
    {"Pasted",
     [](UnsavedChanges&, CMainWnd& w) {
         w.OnLengthenLoop();
         w.OnCopyLoop();
         w.OnStepLoop(1);
         w.OnPasteLoop();
     },
     true, "Vortiplex 1.0*"},
    {"CopiedAndStepped",
     [](UnsavedChanges&, CMainWnd& w) {
         w.OnCopyLoop();
         // The bank holds a single loop here, so the step wraps round to the same one; neither the
         // copy nor the step may set the flag.
         w.OnStepLoop(1);
     },
     false, "Vortiplex 1.0"},
    {"ChangedThenSaved",
     [](UnsavedChanges& t, CMainWnd& w) {
         t.Change();
         t.m_dialogs.ChoosePath(t.m_state.Path("a.Vortiplex").c_str());
         w.OnSaveSong();
     },
     false, "a.Vortiplex - Vortiplex 1.0"},
    {"SavedThenChanged",
     [](UnsavedChanges& t, CMainWnd& w) {
         t.m_dialogs.ChoosePath(t.m_state.Path("Blue beat.Vortiplex").c_str());
         w.OnSaveSong();
         // Checks the title between the two commands, so that the star in the expected title is
         // shown to come from the lengthening and not from the save.
         EXPECT_EQ(t.ShownTitle(), "Blue beat.Vortiplex - Vortiplex 1.0");
         w.OnLengthenLoop();
     },
     true, "Blue beat.Vortiplex* - Vortiplex 1.0"},
    {"ChangedThenSaveCancelled",
     [](UnsavedChanges& t, CMainWnd& w) {
         t.Change();
         t.m_dialogs.Cancel();
         w.OnSaveSong();
     },
     true, "Vortiplex 1.0*"},
    {"ChangedThenDiscardedByNew",
     [](UnsavedChanges& t, CMainWnd& w) {
         t.Change();
         // One answer is enough: with changes unsaved, their question takes the place of New's
         // own.
         t.m_boxes.Answer(EAnswer::No);
         w.OnNewSong();
     },
     false, "Vortiplex 1.0"},
    {"SavedThenNew",
     [](UnsavedChanges& t, CMainWnd& w) {
         t.m_dialogs.ChoosePath(t.m_state.Path("a.Vortiplex").c_str());
         w.OnSaveSong();
         // Nothing is unsaved after the save, so this Yes answers New's own question.
         t.m_boxes.Answer(EAnswer::Yes);
         w.OnNewSong();
     },
     false, "Vortiplex 1.0"},
    {"ChangedThenOpened",
     [](UnsavedChanges& t, CMainWnd& w) {
         CLoop loop;
         CLoop* pLoop = &loop;
         // The first number is the tempo, and the last argument is a pointer to the loop pointers
         // with their count, here one.
         CSongFile::Save(t.m_state.Path("b.Vortiplex").c_str(), 100, 2, 3, {&pLoop, 1});
         t.Change();
         // Unlike New, Open asks twice: No lets the changes go, Yes then agrees to Open's own
         // question, and after both the file dialog takes the path.
         t.m_boxes.Answer(EAnswer::No);
         t.m_boxes.Answer(EAnswer::Yes);
         t.m_dialogs.ChoosePath(t.m_state.Path("b.Vortiplex").c_str());
         w.OnOpenSong();
     },
     false, "b.Vortiplex - Vortiplex 1.0"},
};

// The case's name becomes part of the test's name, so it has to be unique in the table and made of
// letters and digits, without spaces.
INSTANTIATE_TEST_SUITE_P(Commands, UnsavedFlag, ::testing::ValuesIn(kFlagCases),
                         [](const ::testing::TestParamInfo<FlagCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(UnsavedChanges, CloseAsksOnlyWithChangesAndEachAnswerDoesWhatItSays) {
    // Nothing changed: no question, the window goes.
    EXPECT_TRUE(Close());
    EXPECT_TRUE(m_boxes.AskedBoxes().empty());
    EXPECT_TRUE(m_pWnd->HasEnded());

    struct CloseCase {
        const char* name;
        EAnswer answer;
        // True when the Save dialog is given a path. When false, the dialog is either cancelled,
        // after a Yes, or not expected at all.
        bool bSaveDialogAnswered;
        bool bClosed;
    };
    for (const CloseCase& c : {CloseCase{"Cancel", EAnswer::Cancel, false, false},
                               CloseCase{"SaveThenDialogCancelled", EAnswer::Yes, false, false},
                               CloseCase{"Save", EAnswer::Yes, true, true},
                               CloseCase{"Discard", EAnswer::No, false, true}}) {
        SCOPED_TRACE(c.name);
        // The new window is complete before the assignment destroys the old one, so two exist for
        // a moment. SetUp is called by hand because the framework runs it once per test, not once
        // per round.
        m_pWnd = std::make_unique<CCountingMainWnd>();
        SetUp();
        Change();
        // Drops the boxes recorded up to here, from the last round and from building the window,
        // so that the count of one below is about the close alone.
        m_boxes.Clear();
        m_boxes.Answer(c.answer);
        const std::string path = m_state.Path(std::string(c.name) + ".Vortiplex");
        // A dialog is scripted just for the Yes answers, as Cancel and Discard are to be settled
        // by the box.
        if (c.bSaveDialogAnswered)
            m_dialogs.ChoosePath(path.c_str());
        else if (c.answer == EAnswer::Yes)
            m_dialogs.Cancel();
        // A Yes followed by a cancelled dialog has saved nothing, so the window must stay open, as
        // it does for Cancel.
        EXPECT_EQ(Close(), c.bClosed);
        ASSERT_EQ(m_boxes.AskedBoxes().size(), 1u);
        EXPECT_EQ(m_boxes.AskedBoxes()[0].text, kSaveChanges);
        EXPECT_EQ(m_boxes.AskedBoxes()[0].kind, EBoxKind::QuestionWithCancel);
        EXPECT_EQ(m_pWnd->HasEnded(), c.bClosed);
        EXPECT_EQ(Exists(path), c.bSaveDialogAnswered);
    }
}

TEST_F(UnsavedChanges, OpenAsksAboutChangesBeforeItsOwnQuestionAndCancelStopsIt) {
    Change();
    m_boxes.Answer(EAnswer::Cancel);
    m_pWnd->OnOpenSong();
    ASSERT_EQ(m_boxes.AskedBoxes().size(), 1u);
    EXPECT_EQ(m_boxes.AskedBoxes()[0].text, kSaveChanges);
    // Cancel must end the command before a file dialog appears, with the changes still marked
    // unsaved.
    EXPECT_TRUE(m_dialogs.AskedDialogs().empty());
    EXPECT_TRUE(m_pWnd->IsModified());

    m_boxes.Clear();
    m_boxes.Answer(EAnswer::No);
    m_boxes.Answer(EAnswer::No); // Open's own question
    m_pWnd->OnOpenSong();
    ASSERT_EQ(m_boxes.AskedBoxes().size(), 2u);
    // The kind tells the two apart: the question about changes has a Cancel, Open's own has not.
    EXPECT_EQ(m_boxes.AskedBoxes()[1].kind, EBoxKind::Question);
}

TEST_F(UnsavedChanges, SaveBeforeOpenOrNewSavesThenGoesOn) {
    const std::string saved = m_state.Path("saved.Vortiplex");
    Change();
    // Boxes and dialogs are scripted in separate queues, each used in order. The run is: the Yes
    // to save, the path for the save, the Yes to Open's question, the cancelled Open dialog.
    m_boxes.Answer(EAnswer::Yes); // Save
    m_dialogs.ChoosePath(saved.c_str());
    m_dialogs.Cancel(); // Open's own dialog, after its question
    m_boxes.Answer(EAnswer::Yes);
    m_pWnd->OnOpenSong();
    ASSERT_EQ(m_dialogs.AskedDialogs().size(), 2u);
    EXPECT_TRUE(m_dialogs.AskedDialogs()[1].request.bOpen);
    EXPECT_EQ(std::as_const(*CSongFile::Open(saved.c_str()).m_apLoops[0]).CellAt(0, 60), kNote);
    EXPECT_FALSE(m_pWnd->IsModified());

    // New: its Save saves, then the bank is new; the New question is not asked as well.
    m_boxes.Clear();
    // A different cell from the one Change sets: the file already holds the first note, so finding
    // this one proves that New's save wrote the file again.
    Seq().CurrentLoop().PutCell(1, 61, kNote);
    m_boxes.Answer(EAnswer::Yes);
    m_dialogs.ChoosePath(saved.c_str());
    m_pWnd->OnNewSong();
    EXPECT_EQ(m_boxes.AskedBoxes().size(), 1u);
    EXPECT_EQ(std::as_const(*CSongFile::Open(saved.c_str()).m_apLoops[0]).CellAt(1, 61), kNote);
    EXPECT_EQ(std::as_const(Seq().CurrentLoop()).CellAt(1, 61), 0);
    EXPECT_FALSE(m_pWnd->IsModified());
}

TEST_F(UnsavedChanges, TheFileDialogsStartInTheFolderOfTheLastSongOpenedOrSaved) {
    const std::string path = m_state.Path("song.Vortiplex");
    m_dialogs.ChoosePath(path.c_str());
    m_pWnd->OnSaveSong();
    m_dialogs.Cancel();
    m_pWnd->OnSaveSong();
    m_boxes.Answer(EAnswer::Yes);
    m_dialogs.Cancel();
    m_pWnd->OnOpenSong();
    ASSERT_EQ(m_dialogs.AskedDialogs().size(), 3u);
    EXPECT_TRUE(m_dialogs.AskedDialogs()[0].request.strFileName.isEmpty());
    // The paths are compared as QDir, so a slash at the end of one of them makes no difference.
    const QString folder = QString::fromStdString(m_state.Path(""));
    for (std::size_t i : {1u, 2u})
        EXPECT_EQ(QDir(m_dialogs.AskedDialogs()[i].request.strFolder), QDir(folder)) << i;
    // A second Save offers the last file's name again, while Open gets the folder alone.
    EXPECT_EQ(m_dialogs.AskedDialogs()[1].request.strFileName, "song.Vortiplex");
    EXPECT_TRUE(m_dialogs.AskedDialogs()[2].request.strFileName.isEmpty());
}

TEST_F(UnsavedChanges, AutosaveWrittenAfterAChangeOnlyAndGoneWithASaveOrACleanClose) {
    m_pWnd->OnAutosaveTimer();
    m_pWnd->WaitForAutosave();
    EXPECT_FALSE(Exists(m_state.Autosave()));

    Change();
    // A value to look for in the file, which shows that the autosave holds the song's tempo as
    // well as its cells.
    Seq().SetTempo(150);
    m_pWnd->OnAutosaveTimer();
    m_pWnd->WaitForAutosave();
    ASSERT_TRUE(Exists(m_state.Autosave()));
    CSong song = CSongFile::Open(m_state.Autosave().c_str());
    EXPECT_EQ(song.m_nTempo, 150);
    EXPECT_EQ(std::as_const(*song.m_apLoops[0]).CellAt(0, 60), kNote);

    // No change since: not written again.
    std::filesystem::remove(m_state.Autosave());
    m_pWnd->OnAutosaveTimer();
    m_pWnd->WaitForAutosave();
    EXPECT_FALSE(Exists(m_state.Autosave()));

    Change();
    m_pWnd->OnAutosaveTimer();
    m_pWnd->WaitForAutosave();
    ASSERT_TRUE(Exists(m_state.Autosave()));
    m_dialogs.ChoosePath(m_state.Path("kept.Vortiplex").c_str());
    m_pWnd->OnSaveSong();
    EXPECT_FALSE(Exists(m_state.Autosave()));

    Change();
    m_pWnd->OnAutosaveTimer();
    m_pWnd->WaitForAutosave();
    ASSERT_TRUE(Exists(m_state.Autosave()));
    // Discard counts as a clean close: the changes are given up on purpose, so no autosave may
    // remain to be offered at the next start.
    m_boxes.Answer(EAnswer::No);
    Close();
    EXPECT_FALSE(Exists(m_state.Autosave()));
}

TEST_F(UnsavedChanges, AnAutosaveThatCannotBeWrittenIsToldOnceInANoticeThatHoldsNothingUp) {
    Change();
    Autosave();
    ASSERT_TRUE(Exists(m_state.Autosave()));
    EXPECT_EQ(ShownNotice(), nullptr);
    const std::string lastGood = Bytes(m_state.Autosave());
    // The loop starts with one bar, so counting from 1 to 11 adds 11 bars and makes the 12 that
    // the full disk cannot hold.
    for (int nBars = 1; nBars < kLongLoopBars; ++nBars)
        m_pWnd->OnLengthenLoop();

    Autosave(true);
    QMessageBox* pNotice = ShownNotice();
    ASSERT_NE(pNotice, nullptr) << "a failed autosave told nothing";
    EXPECT_TRUE(m_pWnd->AutosaveNotice().Text().starts_with(kAutosaveFailing))
        << m_pWnd->AutosaveNotice().Text();
    EXPECT_FALSE(pNotice->isModal());
    EXPECT_TRUE(pNotice->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(pNotice->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The script records the boxes that ask and wait, so an empty list shows that the notice did
    // not come as one of them.
    EXPECT_TRUE(m_boxes.AskedBoxes().empty()) << "a box that waits for an answer";
    EXPECT_EQ(Bytes(m_state.Autosave()), lastGood) << "the last good autosave was touched";

    // Closed by the user, it stays closed while the writes go on failing.
    pNotice->button(QMessageBox::Ok)->click();
    EXPECT_EQ(ShownNotice(), nullptr);
    // Gives the autosave something new to write, so that the silence comes from the notice having
    // been told already and not from a skipped write.
    Change();
    Autosave(true);
    EXPECT_EQ(ShownNotice(), nullptr) << "told twice of one run of failures";

    // A write that works again, then a failure after it, is told; and a write that works again
    // takes the notice still shown away.
    Autosave();
    EXPECT_EQ(ShownNotice(), nullptr);
    EXPECT_EQ(CSongFile::Open(m_state.Autosave().c_str()).m_apLoops[0]->Bars(), kLongLoopBars);
    Change();
    Autosave(true);
    ASSERT_NE(ShownNotice(), nullptr) << "a new run of failures was not told";
    Change();
    Autosave();
    EXPECT_EQ(ShownNotice(), nullptr) << "the notice outlived the failures";
}

TEST_F(UnsavedChanges, ASecondProgramHasAnAutosaveOfItsOwnAndLeavesTheFirstOnesAlone) {
    Change();
    m_pWnd->OnAutosaveTimer();
    m_pWnd->WaitForAutosave();
    ASSERT_TRUE(Exists(m_state.Autosave()));
    {
        // The inner scope ends the second window before the last checks, while the first is alive
        // throughout and keeps its hold on the first autosave.
        CCountingMainWnd second;
        second.show();
        m_boxes.Clear(); // the device the first one holds, refused
        EXPECT_EQ(second.AutosavePath(), m_state.Path("state/Vortiplex/autosave-1.Vortiplex"));
        // The first window's autosave is on disk, yet nothing may be asked: it belongs to a window
        // still running, and recovering or discarding it would take that one's work.
        second.OfferRecovery();
        EXPECT_TRUE(m_boxes.AskedBoxes().empty());
        second.Sequencer().SetTempo(77);
        second.OnAutosaveTimer();
        second.WaitForAutosave();
        EXPECT_TRUE(Exists(second.AutosavePath()));
        // Discards the tempo change, so the close goes through and removes autosave-1, and just
        // that.
        m_boxes.Answer(EAnswer::No);
        second.close();
    }
    EXPECT_FALSE(Exists(m_state.Path("state/Vortiplex/autosave-1.Vortiplex")));
    EXPECT_TRUE(Exists(m_state.Autosave()));
}

TEST_F(UnsavedChanges, RecoveryOfferedWhenAnAutosaveIsThereRecoverOpensItUnsaved) {
    m_pWnd->OfferRecovery();
    EXPECT_TRUE(m_boxes.AskedBoxes().empty());

    for (const EAnswer answer : {EAnswer::Yes, EAnswer::No}) {
        SCOPED_TRACE(answer == EAnswer::Yes ? "Recover" : "Discard");
        CLoop loop;
        loop.PutCell(5, 70, kNote);
        CLoop* pLoop = &loop;
        // Nothing has been autosaved in this test yet, so the folder may not exist, and the file
        // is written here directly.
        std::filesystem::create_directories(
            std::filesystem::path(m_state.Autosave()).parent_path());
        CSongFile::Save(m_state.Autosave().c_str(), 200, 4, 9, {&pLoop, 1});
        m_boxes.Clear();
        m_boxes.Answer(answer);
        m_pWnd->OfferRecovery();
        ASSERT_EQ(m_boxes.AskedBoxes().size(), 1u);
        EXPECT_EQ(m_boxes.AskedBoxes()[0].text, kRecover);
        const bool bRecovered = answer == EAnswer::Yes;
        EXPECT_EQ(Seq().Tempo() == 200, bRecovered);
        EXPECT_EQ(std::as_const(Seq().CurrentLoop()).CellAt(5, 70) == kNote, bRecovered);
        // A recovered song is in no file of the user's, so it counts as unsaved, and its autosave
        // stays. Discard leaves the song as it was and deletes the autosave.
        EXPECT_EQ(m_pWnd->IsModified(), bRecovered);
        EXPECT_EQ(Exists(m_state.Autosave()), bRecovered);
        if (bRecovered) {
            // New keeps the tempo, so without this the Discard round would still find 200 and take
            // it for a recovery. New itself clears the recovered note, after the No has let the
            // unsaved song go.
            Seq().SetTempo(CSequencer::kDefaultTempo);
            m_boxes.Answer(EAnswer::No);
            m_pWnd->OnNewSong();
        }
    }
}

} // namespace
