// Standard MIDI Files through the window's Open and Save, and files dropped on the window.
#include "core/Loop.h"
#include "file/SmfFile.h"
#include "support/CountingMainWnd.h"
#include "support/FileDialogScript.h"
#include "support/ManualTimers.h"
#include "support/MessageBoxScript.h"
#include "support/ProfileSandbox.h"
#include "support/RunningProgram.h"
#include "support/SongBytes.h"
#include "support/TempDir.h"
#include "support/VirtualMidi.h"
#include "ui/MainWnd.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr const char* kOpenQuestion = "If there is any data already in memory, it will be "
                                      "removed.\n\nAre you sure you want to continue?";
constexpr const char* kRefusal = "The file is not a Standard MIDI File Vortiplex can read.";
constexpr const char* kLeftOut =
    "The file holds more tracks of notes than the bank's 128 loops: the last 2 were left out.";
constexpr const char* kDropOneFile =
    "Drop one file at a time: a Vortiplex song file or a Standard MIDI File.";
constexpr const char* kDropOtherType =
    "Vortiplex opens only its own song files and Standard MIDI Files.";
constexpr EBoxKind kQuestion = EBoxKind::Question;
constexpr const char* kSaveChanges = "Save changes to the song before closing?";
constexpr EBoxKind kSaveChangesType = EBoxKind::QuestionWithCancel;

using Boxes = std::vector<std::pair<std::string, EBoxKind>>;

// A format 1 file of nTracks tracks, each a one-step note of its own key at 96 ticks a quarter.
Bytes TracksFile(unsigned nTracks) {
    // The header chunk has a length of 6 and format 1, followed by the track count and the
    // division of 96.
    Bytes bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    // MIDI files store numbers high byte first: 130 tracks become 0x00 0x82.
    bytes.push_back(static_cast<std::uint8_t>(nTracks >> 8));
    bytes.push_back(static_cast<std::uint8_t>(nTracks));
    bytes.insert(bytes.end(), {0, 96});
    for (unsigned i = 0; i < nTracks; ++i) {
        // A data byte must stay below 128, so the keys wrap: tracks 128 and 129 use keys 0 and 1
        // again.
        const auto nKey = static_cast<std::uint8_t>(i % 128);
        // The chunk length of 12 covers three events of 4 bytes each, counting their delta times:
        // note-on at velocity 70, note-off 12 ticks later, and end of track. Changing an event
        // means changing that length too. At 96 ticks a quarter, 12 ticks are a thirty-second
        // note, which is one step.
        bytes.insert(bytes.end(), {'M',  'T', 'r',  'k',  0,    0, 0,    12,   0x00, 0x90,
                                   nKey, 70,  0x0C, 0x80, nKey, 0, 0x00, 0xFF, 0x2F, 0x00});
    }
    return bytes;
}

// Takes a copy, so the argument stays whole; it must not be empty. On a TracksFile result this
// removes the final 0x00 of the last end-of-track event, leaving 11 bytes where the chunk declares
// 12.
Bytes WithoutLastByte(Bytes bytes) {
    bytes.pop_back();
    return bytes;
}

// The window is declared last, so it is built after the virtual MIDI, timers and scripts and
// destroyed before them. Keep that order when adding members.
class SmfCommands : public ::testing::Test {
protected:
    CVirtualMidi m_midi{1};
    CManualTimers m_timers;
    CTempDir m_dir;
    CMessageBoxScript m_boxes;
    CFileDialogScript m_dialogs;
    CCountingMainWnd m_wnd;

    void SetUp() override { m_wnd.SelectMidiOut(0); }

    CSequencer& Seq() { return m_wnd.Sequencer(); }
    CLoopBank& Bank() { return Seq().Bank(); }
    // Three loops of 2, 1 and 3 bars, a note in each; tempo 140, channel 3, program 7.
    std::vector<CLoop*> MakeBank() {
        // Adds only what is missing, and the bars below are added to whatever each loop already
        // has. The lengths of 2, 1 and 3 hold only when the loops start with one bar each.
        while (Bank().Count() < 3)
            Bank().InsertLoop();
        Bank().Loop(0).AddBar();
        Bank().Loop(2).AddBar();
        Bank().Loop(2).AddBar();
        // Each loop gets a mark no other has: loop 0 at step 0, note 60, velocity 12; loop 1 at
        // step 1, note 61, velocity 24; loop 2 at step 2, note 62, velocity 36. Loops that were
        // swapped or mixed up would fail the check.
        for (int i = 0; i < 3; ++i)
            Bank().Loop(i).PutCell(i, 60 + i, MakeCell(4, 12 * (i + 1)));
        Seq().SetTempo(140);
        Seq().SetOutChannel(3);
        Seq().SetProgram(7);
        // The pointers let a test tell whether the very same loop objects are still in the bank.
        return Bank().Loops();
    }
    // Pairs each box's text with its kind in the order asked, so one comparison covers wording,
    // kind, order and count.
    Boxes Asked() const {
        Boxes boxes;
        for (const auto& box : m_boxes.AskedBoxes())
            boxes.emplace_back(box.text, box.kind);
        return boxes;
    }
    // Checks what MakeBank set. A failed ASSERT here leaves only this helper, not the test that
    // called it.
    void ExpectBankOfMakeBank() {
        ASSERT_EQ(Bank().Count(), 3);
        EXPECT_EQ(Seq().Tempo(), 140);
        EXPECT_EQ(Seq().OutChannel(), 3);
        EXPECT_EQ(Seq().Program(), 7);
        const int anBars[] = {2, 1, 3};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Bank().Loop(i).Bars(), anBars[i]) << "loop " << i;
            EXPECT_EQ(Bank().Loop(i).CellAt(i, 60 + i), MakeCell(4, 12 * (i + 1))) << "loop " << i;
        }
    }
};

// Goes out to a file and back in. The extension in capitals is kept in the name and still selects
// the MIDI format, as the leading MThd shows.
TEST_F(SmfCommands, SavedUnderAMidiNameItOpensAgainAsTheSameBank) {
    MakeBank();
    const std::string path = m_dir.Path("beat.MIDI");
    m_dialogs.ChoosePath(path.c_str());
    m_wnd.OnSaveSong();
    ASSERT_EQ(m_dir.Names(), std::vector<std::string>{"beat.MIDI"});
    const Bytes bytes = ReadBytes(path);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{'M', 'T', 'h', 'd'}));

    // Bank and tempo are made unlike the file, so what is found after the open must have come from
    // it. The change also makes the song unsaved, which brings up the first of the two questions.
    Bank().ClearAll();
    Seq().SetTempo(60);
    m_boxes.Answer(EAnswer::No); // the changes since the save let go
    m_boxes.Answer(EAnswer::Yes);
    m_dialogs.ChoosePath(path.c_str());
    m_wnd.OnOpenSong();

    EXPECT_EQ(Asked(), (Boxes{{kSaveChanges, kSaveChangesType}, {kOpenQuestion, kQuestion}}));
    ExpectBankOfMakeBank();
}

struct RefusedCase {
    const char* pszName;
    const char* pszFile;
    Bytes content;
};

// SmfCommands already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SmfRefusals : public SmfCommands, public ::testing::WithParamInterface<RefusedCase> {};

// A file named as a MIDI file that holds nothing of one (empty, text) is refused as one.
TEST_P(SmfRefusals, AreToldAsMidiFilesAndTheBankStaysAsItWas) {
    const std::vector<CLoop*> before = MakeBank();
    const std::string path = m_dir.Path(GetParam().pszFile);
    WriteBytes(path, GetParam().content);
    // Answers are used in the order queued: do not save, go on with the open, then dismiss the
    // refusal.
    m_boxes.Answer(EAnswer::No);
    m_boxes.Answer(EAnswer::Yes);
    m_boxes.Answer(EAnswer::Ok);
    m_dialogs.ChoosePath(path.c_str());

    m_wnd.OnOpenSong();

    EXPECT_EQ(Asked(), (Boxes{{kSaveChanges, kSaveChangesType},
                              {kOpenQuestion, kQuestion},
                              {kRefusal, EBoxKind::Warning}}));
    // Equal pointers show that the loops were never replaced; the helper then shows that their
    // content and the settings were not touched either.
    EXPECT_EQ(Bank().Loops(), before);
    ExpectBankOfMakeBank();
}

// The names given by the lambda become part of the test names, so they must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, SmfRefusals,
    ::testing::Values(RefusedCase{"CutShort", "cut.mid", WithoutLastByte(TracksFile(2))},
                      RefusedCase{"Empty", "empty.mid", {}},
                      RefusedCase{"Text", "notes.MIDI", {'n', 'o', 't', 'e', 's', '\n'}}),
    [](const auto& test) { return std::string(test.param.pszName); });

// Writes 130 tracks for a bank of 128. Nothing was changed in the fresh window, so Open does not
// ask about saving first.
TEST_F(SmfCommands, TracksBeyondTheBankAreLeftOutAndSaidSoInOneMessage) {
    const std::string path = m_dir.Path("many.mid");
    WriteBytes(path, TracksFile(kMaxLoops + 2));
    m_boxes.Answer(EAnswer::Yes);
    m_boxes.Answer(EAnswer::Ok);
    m_dialogs.ChoosePath(path.c_str());

    m_wnd.OnOpenSong();

    EXPECT_EQ(Asked(), (Boxes{{kOpenQuestion, kQuestion}, {kLeftOut, EBoxKind::Warning}}));
    ASSERT_EQ(Bank().Count(), kMaxLoops);
    // Track 127 carries key 127, so finding it in the last loop shows that the first 128 tracks
    // were kept in order and the surplus was cut from the end.
    EXPECT_EQ(Bank().Loop(kMaxLoops - 1).CellAt(0, kMaxLoops - 1), MakeCell(1, 70));
}

// What a drop of paths gives: Open's questions (the bank made is unsaved) and the file opened, or
// a refusal and nothing.
struct DropCase {
    const char* pszName;
    std::vector<std::string> names; // in the test's folder
    // False when something dropped was not a local file. The case using it passes no paths, so the
    // flag alone must bring the refusal.
    bool bAllLocal;
    const char* pszRefusal; // null: opens
};

class SmfDrops : public SmfCommands, public ::testing::WithParamInterface<DropCase> {};

TEST_P(SmfDrops, OpenOneFileAsOpenWouldOrAreRefused) {
    const DropCase& c = GetParam();
    const std::vector<CLoop*> before = MakeBank();
    // All three files are written for every case, so a refusal cannot come from a named file being
    // absent.
    WriteBytes(m_dir.Path("two.mid"), TracksFile(2));
    WriteBytes(m_dir.Path("song.Vortiplex"), SongBytes(96, 9, 33, {{2, {{10, 63, 1, 120}}}}));
    WriteBytes(m_dir.Path("notes.txt"), Bytes{'M', 'T', 'r', 'k'});
    std::vector<std::string> paths;
    for (const std::string& name : c.names)
        paths.emplace_back(m_dir.Path(name));
    // A refusal is one box to dismiss, whereas an accepted drop goes through Open's two questions.
    if (c.pszRefusal) {
        m_boxes.Answer(EAnswer::Ok);
    } else {
        m_boxes.Answer(EAnswer::No);
        m_boxes.Answer(EAnswer::Yes);
    }

    m_wnd.OnFilesDropped(paths, c.bAllLocal);

    if (c.pszRefusal) {
        EXPECT_EQ(Asked(), (Boxes{{c.pszRefusal, EBoxKind::Warning}}));
        EXPECT_EQ(Bank().Loops(), before);
        return;
    }
    EXPECT_EQ(Asked(), (Boxes{{kSaveChanges, kSaveChangesType}, {kOpenQuestion, kQuestion}}));
    // The bank had three loops, while the opened files give two or one, so the lists differ in
    // size even if a new loop were to reuse an old address.
    EXPECT_NE(Bank().Loops(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SmfDrops,
    ::testing::Values(DropCase{"AnSmf", {"two.mid"}, true, nullptr},
                      DropCase{"ASongFile", {"song.Vortiplex"}, true, nullptr},
                      DropCase{"TwoFiles", {"two.mid", "song.Vortiplex"}, true, kDropOneFile},
                      DropCase{"AnotherType", {"notes.txt"}, true, kDropOtherType},
                      DropCase{"AFolder", {""}, true, kDropOtherType},
                      DropCase{"NotALocalFile", {}, false, kDropOtherType}),
    [](const auto& testInfo) { return std::string(testInfo.param.pszName); });

// Through the toolkit's own drag and drop events, on the program's main window.
TEST(SmfDropEvents, AFileDroppedOnTheWindowAsksOpensQuestionOnceTheDropHasEnded) {
    // The sandbox and the virtual devices come before the program, so it starts on them and has
    // ended before they go.
    CProfileSandbox settings;
    CVirtualMidi midi{1, 0};
    CMessageBoxScript boxes;
    CTempDir dir;
    CRunningProgram program;
    ASSERT_NE(program.Wnd(), nullptr);
    const std::string path = dir.Path("two.mid");
    WriteBytes(path, TracksFile(2));
    // The events keep only a pointer to this data, so it must outlive both of them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QWidget* pWindow = program.Wnd();
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pWindow, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Queued before the drop so that the answer is ready whenever the question comes.
    boxes.Answer(EAnswer::Yes);
    QCoreApplication::sendEvent(pWindow, &drop);
    // sendEvent returns only after the handler has run, so an empty list here means the question
    // was not asked inside the drop itself.
    EXPECT_TRUE(boxes.AskedBoxes().empty());

    // Runs the work the drop left for the event loop, which is where the question is asked and the
    // file opened.
    QCoreApplication::processEvents();

    ASSERT_EQ(boxes.AskedBoxes().size(), 1u);
    EXPECT_EQ(boxes.AskedBoxes()[0].text, kOpenQuestion);
    const CLoopBank& bank = program.Wnd()->Sequencer().Bank();
    ASSERT_EQ(bank.Count(), 2);
    EXPECT_EQ(bank.Loop(1).CellAt(0, 1), MakeCell(1, 70));
}

} // namespace
