/*
 * Checks how songs travel between loops in memory and the bytes on disk. Most tests build loops or
 * hand-made bytes, pass them through CSongFile::Save or Open, and compare the result cell by cell
 * or against bytes that SongBytes builds independently, so a matching error in writer and reader
 * still shows. Malformed input has to arrive as CInvalidFileError, and trouble with the file
 * itself as CFileError. The later tests cover replacing a file on disk: failed saves, permissions,
 * links and a saver killed midway. Some of them run code in child processes, because user ids,
 * address-space limits and kills would otherwise hit the test runner itself.
 */
#include "file/SongFile.h"
#include "core/InvalidFileError.h"
#include "core/Loop.h"
#include "platform/system/DiskFile.h"
#include "platform/system/FileError.h"
#include "platform/system/OutOfMemoryError.h"

#include "support/FileSizeLimit.h"
#include "support/SongBytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Spelled out here so that a change to the text users see makes a test fail.
constexpr const char* kInvalidText =
    "The file isn't a valid Vortiplex 1.0 format file. It may have been corrupted in some way.";

// A new loop already has one bar of 32 steps, with all its cells zero.
std::unique_ptr<CLoop> MakeLoop() {
    return std::make_unique<CLoop>();
}

// Grows a new loop one bar at a time. A count below 2 gives the one-bar loop unchanged, since a
// loop starts with one bar.
std::unique_ptr<CLoop> LoopWithBars(int nBars) {
    auto pLoop = MakeLoop();
    while (pLoop->Bars() < nBars)
        pLoop->AddBar();
    return pLoop;
}

// The result borrows the loops, so the owning vector must outlive its use. Its order becomes the
// order of the records in the file.
std::vector<CLoop*> Pointers(const std::vector<std::unique_ptr<CLoop>>& loops) {
    std::vector<CLoop*> pointers;
    for (const auto& pLoop : loops)
        pointers.push_back(pLoop.get());
    return pointers;
}

// ASSERT macros return from the enclosing function, which must be void. A mismatch therefore ends
// this comparison at its first differing cell, while the caller goes on to its next loop.
void ExpectSameCells(const CLoop& expected, const CLoop& actual) {
    // Must come first: the expected loop's step count bounds the reads from both loops below.
    ASSERT_EQ(expected.Bars(), actual.Bars());
    for (int nRow = 0; nRow < kNotes; ++nRow)
        for (int nStep = 0; nStep < expected.StepCount(); ++nStep)
            ASSERT_EQ(expected.CellAt(nStep, nRow), actual.CellAt(nStep, nRow))
                << "row " << nRow << " step " << nStep;
}

// Each call writes to the same name, so a later call in a test replaces the bytes of the earlier
// one.
CSong OpenBytes(const CTempDir& dir, const Bytes& bytes) {
    const std::string path = dir.Path("song.Vortiplex");
    WriteBytes(path, bytes);
    return CSongFile::Open(path.c_str());
}

// One-bar loop 0 and two-bar loop 1, with a note in each.
Bytes TwoLoopSong() {
    // Each note reads row, step, length, velocity. At 8192 bytes a bar the song takes 31 + (4 +
    // 8192) + (4 + 16384) = 24615 bytes.
    return SongBytes(120, 1, 0, {{1, {{60, 0, 4, 96}}}, {2, {{62, 40, 8, 48}}}});
}

// GoogleTest builds a new fixture for each test, so the directory starts fresh and tests can check
// its full list of names for leftovers.
class SongFile : public ::testing::Test {
protected:
    CTempDir m_dir;
};

TEST_F(SongFile, SaveThenOpenGivesBackSettingsLengthsAndEveryCell) {
    std::vector<std::unique_ptr<CLoop>> loops;
    loops.push_back(MakeLoop());
    loops.push_back(LoopWithBars(3));
    // Shortened: its buffers stay longer than the loop, and only the loop's cells are stored.
    loops.push_back(LoopWithBars(6));
    // Six bars are steps 0 to 191. Step 180 lies in the last bar, which RemoveBar takes away next,
    // so this cell must not reach the file.
    loops.back()->PutCell(180, 5, MakeCell(4, 60));
    loops.back()->RemoveBar();
    loops.push_back(LoopWithBars(8));
    // Large enough for its cells to be held in pages of their own.
    loops.push_back(LoopWithBars(20));

    // The constant seed gives the same cells on each run, so a failure can be repeated.
    std::mt19937 random(4);
    for (auto& pLoop : loops) {
        for (int i = 0; i < 400; ++i) {
            // The length stays below the number of steps left, because Open shortens notes that
            // run past the end and the comparison would then fail. At step 90 of 96 the remainder
            // is 6, so lengths run from 0 to 5. The cap of 256 keeps the length within one byte.
            const int nStep = static_cast<int>(random() % pLoop->StepCount());
            const int nRow = static_cast<int>(random() % kNotes);
            const int nLength =
                static_cast<int>(random() % std::min(256, pLoop->StepCount() - nStep));
            pLoop->PutCell(nStep, nRow, MakeCell(nLength, static_cast<int>(random() % 256)));
        }
    }
    // Length-0 cells: a note-on without length and a note-off, kept as they are.
    loops[1]->PutCell(7, 0, MakeCell(0, 1));
    // These cells are put after the random fill so that it can't overwrite them.
    loops[1]->PutCell(8, 0, MakeCell(0, 254));
    loops[1]->PutCell(9, 127, MakeCell(0, kNoteOffVelocity));
    // 255 is the longest length one byte holds. It fits here because loop 3 has 8 bars, or 256
    // steps.
    loops[3]->PutCell(0, 64, MakeCell(255, 120));

    const std::string path = m_dir.Path("round.Vortiplex");
    CSongFile::Save(path.c_str(), 97, 11, 42, Pointers(loops));
    const CSong song = CSongFile::Open(path.c_str());

    EXPECT_EQ(song.m_nTempo, 97);
    EXPECT_EQ(song.m_nOutChannel, 11);
    EXPECT_EQ(song.m_nProgram, 42);
    ASSERT_EQ(song.m_apLoops.size(), loops.size());
    for (std::size_t i = 0; i < loops.size(); ++i) {
        // Names the loop in failures reported from inside ExpectSameCells.
        SCOPED_TRACE("loop " + std::to_string(i));
        ExpectSameCells(*loops[i], *song.m_apLoops[i]);
    }
}

TEST_F(SongFile, NewSongIsHeaderAndOneEmptyOneBarRecord) {
    std::vector<std::unique_ptr<CLoop>> loops;
    loops.push_back(MakeLoop());
    const std::string path = m_dir.Path("new.Vortiplex");
    CSongFile::Save(path.c_str(), 120, 1, 0, Pointers(loops));

    const Bytes bytes = ReadBytes(path);
    // 31 header bytes, a 4-byte bar count, then 128 rows of 32 steps at 2 bytes each: 8227 bytes.
    ASSERT_EQ(bytes.size(), 31u + 4u + 128u * 64u);
    EXPECT_EQ(bytes, SongBytes(120, 1, 0, {{1, {}}}));
    // The magic ends in a NUL, so the length 15 is given explicitly; without it the string would
    // stop one character short.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 15), std::string("Brannisar 1.0-\0", 15));
}

TEST_F(SongFile, HeaderHoldsTempoChannelProgramInThatOrder) {
    std::vector<std::unique_ptr<CLoop>> loops;
    loops.push_back(MakeLoop());
    const std::string path = m_dir.Path("header.Vortiplex");
    CSongFile::Save(path.c_str(), 120, 2, 5, Pointers(loops));

    const Bytes bytes = ReadBytes(path);
    ASSERT_GE(bytes.size(), 27u);
    // The 15 magic bytes come first, then three 4-byte integers, lowest byte first. Tempo 120 is
    // therefore 78 00 00 00 in hex.
    const Bytes header(bytes.begin() + 15, bytes.begin() + 27);
    EXPECT_EQ(header, (Bytes{0x78, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0}));
}

TEST_F(SongFile, RecordsFollowInBankOrderRowByRowLengthThenVelocity) {
    std::vector<std::unique_ptr<CLoop>> loops;
    loops.push_back(LoopWithBars(3));
    // Step 40 is in the second bar (32 to 63) and survives RemoveBar, while step 70 is in the
    // third (64 to 95) and goes.
    loops[0]->PutCell(40, 60, MakeCell(7, 99));
    loops[0]->PutCell(70, 60, MakeCell(3, 33)); // in the bar that goes, left in the buffer
    loops[0]->RemoveBar();
    loops.push_back(MakeLoop());
    // The last cell of a one-bar loop, so a slip in row or step order would move it.
    loops[1]->PutCell(31, 127, MakeCell(1, 255));
    const std::string path = m_dir.Path("layout.Vortiplex");
    CSongFile::Save(path.c_str(), 30, 16, 127, Pointers(loops));

    EXPECT_EQ(ReadBytes(path),
              SongBytes(30, 16, 127, {{2, {{60, 40, 7, 99}}}, {1, {{127, 31, 1, 255}}}}));
}

// One way to spoil a good song: the damage edits the given bytes in place, and the name labels the
// failure.
struct RefusalCase {
    std::string name;
    std::function<void(Bytes&)> damage;
};

std::vector<RefusalCase> RefusalCases() {
    std::vector<RefusalCase> cases;
    // The lambdas run after this loop has ended, so they capture their values by copy. Flipping
    // one bit is sure to change the byte.
    for (std::size_t i = 0; i < kMagicBytes; ++i)
        cases.push_back({"magic byte " + std::to_string(i), [i](Bytes& b) { b[i] ^= 0x20; }});
    // The valid song has two loops. The counts 0 and 129 lie just outside the accepted range, and
    // the rest try the sign and the extremes of the integer.
    for (const int nLoops : {0, 129, -1, INT_MIN, INT_MAX})
        cases.push_back({"loop count " + std::to_string(nLoops),
                         [nLoops](Bytes& b) { PutInt32(b, kLoopCountOffset, nLoops); }});
    // Loop 0's record starts at 31; loop 1's after loop 0's one bar.
    const std::size_t nLoop1 = kHeaderBytes + RecordBytes(1);
    // After loop 0's bar count the file has 24580 bytes left. Three bars need 24576 and would fit,
    // running into loop 1's record, so 4 is the smallest count too big for the file.
    for (const int nBars : {0, -1, INT_MIN, 4, 1000000, INT_MAX})
        cases.push_back({"loop 0 bar count " + std::to_string(nBars),
                         [nBars](Bytes& b) { PutInt32(b, kHeaderBytes, nBars); }});
    cases.push_back(
        {"loop 1 bar count beyond the file", [nLoop1](Bytes& b) { PutInt32(b, nLoop1, 3); }});
    // These lengths end the file inside the magic, right after it (15), within the tempo (18),
    // within the program (26) and one byte short of the full loop count (30).
    for (const std::size_t nKeep :
         {std::size_t{0}, std::size_t{1}, std::size_t{14}, std::size_t{15}, std::size_t{18},
          std::size_t{26}, std::size_t{30}})
        cases.push_back(
            {"header cut to " + std::to_string(nKeep), [nKeep](Bytes& b) { b.resize(nKeep); }});
    // These cuts fall before the bar count, inside it, right after it, among the cells, at the end
    // of loop 0, and inside loop 1's bar count.
    for (const std::size_t nKeep : {kHeaderBytes, kHeaderBytes + 2, kHeaderBytes + 4,
                                    kHeaderBytes + 4000, nLoop1, nLoop1 + 3})
        cases.push_back(
            {"record cut to " + std::to_string(nKeep), [nKeep](Bytes& b) { b.resize(nKeep); }});
    cases.push_back({"last byte missing", [](Bytes& b) { b.pop_back(); }});
    return cases;
}

TEST_F(SongFile, EveryMalformedFileIsRefusedWithTheInvalidFileText) {
    // The undamaged song must open first; otherwise the refusals below could have some cause other
    // than the damage.
    ASSERT_NO_THROW(OpenBytes(m_dir, TwoLoopSong()));
    for (const RefusalCase& c : RefusalCases()) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh song, so damage doesn't add up.
        Bytes bytes = TwoLoopSong();
        c.damage(bytes);
        try {
            OpenBytes(m_dir, bytes);
            ADD_FAILURE() << "accepted";
        } catch (const CInvalidFileError& e) {
            // Another exception type isn't caught here and fails the test.
            EXPECT_STREQ(e.what(), kInvalidText);
        }
    }
}

TEST_F(SongFile, BarCountIsCheckedAgainstWhatTheRestOfTheFileHolds) {
    // A record that holds exactly its bars is taken; a count one bar more than the bytes left is
    // refused before its rows are made.
    Bytes bytes = SongBytes(120, 1, 0, {{5, {{0, 159, 1, 1}}}});
    EXPECT_EQ(OpenBytes(m_dir, bytes).m_apLoops.at(0)->Bars(), 5);
    PutInt32(bytes, kHeaderBytes, 6);
    EXPECT_THROW(OpenBytes(m_dir, bytes), CInvalidFileError);
}

TEST_F(SongFile, NotesRunningPastTheEndAreCutAtTheEndOnLoad) {
    // One bar has 32 steps. A note at step 20 with length 30 keeps 32 - 20 = 12, and one at step
    // 31 with length 255 keeps 1. Length 32 from step 0 ends exactly at the end and stays whole,
    // and zero lengths remain zero. Velocities don't change.
    const CSong song = OpenBytes(m_dir, SongBytes(120, 1, 0,
                                                  {{1,
                                                    {{10, 20, 30, 50},
                                                     {11, 31, 255, 60},
                                                     {12, 0, 32, 70},
                                                     {13, 5, 0, 255},
                                                     {14, 31, 0, 7}}}}));
    const CLoop& loop = *song.m_apLoops.at(0);
    EXPECT_EQ(loop.CellAt(20, 10), MakeCell(12, 50));
    EXPECT_EQ(loop.CellAt(31, 11), MakeCell(1, 60));
    EXPECT_EQ(loop.CellAt(0, 12), MakeCell(32, 70));
    EXPECT_EQ(loop.CellAt(5, 13), MakeCell(0, 255));
    EXPECT_EQ(loop.CellAt(31, 14), MakeCell(0, 7));
}

TEST_F(SongFile, SettingsOutsideTheirRangesAreBroughtToTheNearestEnd) {
    // The first three numbers are stored in the file and the last three are expected after
    // loading. Tempo is held to 30 to 480, channel to 1 to 16 and program to 0 to 127; the last
    // two rows sit on the ends and must pass unchanged.
    struct Case {
        int nTempo, nChannel, nProgram;
        int nTempoIn, nChannelIn, nProgramIn;
    } cases[] = {
        {0, 0, -1, 30, 1, 0},
        {29, 17, 128, 30, 16, 127},
        {481, INT_MIN, INT_MAX, 480, 1, 127},
        {INT_MAX, INT_MAX, INT_MIN, 480, 16, 0},
        {30, 1, 0, 30, 1, 0},
        {480, 16, 127, 480, 16, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nTempo) + " " + std::to_string(c.nChannel) + " " +
                     std::to_string(c.nProgram));
        const CSong song = OpenBytes(m_dir, SongBytes(c.nTempo, c.nChannel, c.nProgram, {{1, {}}}));
        EXPECT_EQ(song.m_nTempo, c.nTempoIn);
        EXPECT_EQ(song.m_nOutChannel, c.nChannelIn);
        EXPECT_EQ(song.m_nProgram, c.nProgramIn);
    }
}

TEST_F(SongFile, NamedPipeIsRefusedWithoutWaitingForAWriter) {
    const std::string path = m_dir.Path("pipe.Vortiplex");
    // An ordinary blocking open of a pipe for reading waits until a writer appears. Nobody writes
    // here, so such an open would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_THROW(CSongFile::Open(path.c_str()), CInvalidFileError);
}

TEST_F(SongFile, MissingFileArrivesAsFileError) {
    try {
        CSongFile::Open(m_dir.Path("absent.Vortiplex").c_str());
        ADD_FAILURE() << "opened";
    } catch (const CFileError& e) {
        // A missing file must stay distinguishable from a malformed one, which arrives as a
        // different exception type.
        EXPECT_EQ(e.Cause(), CFileError::ECause::FileNotFound);
    }
}

TEST(LoopRecord, FailedLoadLeavesTheLoopAsItWas) {
    CTempDir dir;
    const Bytes good = SongBytes(120, 1, 0, {{3, {}}});
    // Load reads a bare record, so the song header is stripped. What is left is a bar count of 3
    // and its cells.
    const Bytes record(good.begin() + kHeaderBytes, good.end());
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"cut short", Bytes(record.begin(), record.end() - 1)},
        {"bar count only", Bytes(record.begin(), record.begin() + 4)},
        {"no bar count", Bytes(record.begin(), record.begin() + 3)},
        {"zero bars", Bytes{0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two bars differ from the record's three, so a load that changed the length before
        // failing would show in Bars.
        auto pLoop = LoopWithBars(2);
        // Step 63 of row 127 is the very last cell of a two-bar loop.
        pLoop->PutCell(63, 127, MakeCell(1, 120));
        const std::string path = dir.Path("record");
        WriteBytes(path, c.bytes);
        CDiskFile file(path.c_str(), EFileMode::Read);
        EXPECT_THROW(pLoop->Load(file), CInvalidFileError);
        EXPECT_EQ(pLoop->Bars(), 2);
        EXPECT_EQ(pLoop->CellAt(63, 127), MakeCell(1, 120));
        EXPECT_EQ(pLoop->CellAt(0, 0), 0);
    }
}

TEST_F(SongFile, SaveThatFailsPartWayLeavesTheOldFileAndNoTemporary) {
    const std::string path = m_dir.Path("kept.Vortiplex");
    const Bytes old = TwoLoopSong();
    WriteBytes(path, old);
    std::vector<std::unique_ptr<CLoop>> loops;
    // Four bars make a file of 31 + 4 + 32768 = 32803 bytes, so the limit is reached partway
    // through writing.
    loops.push_back(LoopWithBars(4));
    {
        // The disk is "full" after 10000 bytes.
        CFileSizeLimit limit(10000);
        EXPECT_THROW(CSongFile::Save(path.c_str(), 120, 1, 0, Pointers(loops)), CFileError);
    }
    // Read after the inner block, when the limit object is gone.
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(m_dir.Names(), std::vector<std::string>{"kept.Vortiplex"});
}

TEST_F(SongFile, SaveOverADirectoryFailsAndLeavesNothingBehind) {
    const std::string path = m_dir.Path("folder.Vortiplex");
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    std::vector<std::unique_ptr<CLoop>> loops;
    loops.push_back(MakeLoop());
    // A file can't be renamed over a directory, so this save fails at its target even though the
    // folder around it is writable.
    EXPECT_THROW(CSongFile::Save(path.c_str(), 120, 1, 0, Pointers(loops)), CFileError);
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(m_dir.Names(), std::vector<std::string>{"folder.Vortiplex"});
}

TEST_F(SongFile, SaveReplacesTheFileKeepingItsPermissionsAndLinks) {
    const std::string target = m_dir.Path("real.Vortiplex");
    const std::string link = m_dir.Path("link.Vortiplex");
    WriteBytes(target, TwoLoopSong());
    // Set with chmod because the process's umask can alter the mode a new file gets.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    std::vector<std::unique_ptr<CLoop>> loops;
    loops.push_back(MakeLoop());

    // Saving goes through the link. Renaming a new file over the link's own name would turn the
    // link into a regular file and leave the target with its old bytes.
    CSongFile::Save(link.c_str(), 200, 3, 9, Pointers(loops));

    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(target), SongBytes(200, 3, 9, {{1, {}}}));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Just the target and the link, with no temporary left beside them.
    EXPECT_EQ(m_dir.Names().size(), 2u);
}

TEST_F(SongFile, NamesUpToTheFoldersLimitSave) {
    // The limit belongs to the file system, so it is asked for rather than assumed.
    const long nNameMax = ::pathconf(m_dir.Path(".").c_str(), _PC_NAME_MAX);
    std::vector<std::unique_ptr<CLoop>> loops;
    loops.push_back(MakeLoop());
    const std::string strExtension = ".Vortiplex";
    // At the full limit, a temporary name made by adding a suffix to the song's name would be too
    // long to create. With a limit of 255 the stem is 255 - 10 = 245 letters.
    for (const long nLength : {nNameMax - 27, nNameMax}) {
        SCOPED_TRACE(nLength);
        const std::string path =
            m_dir.Path(std::string(static_cast<std::size_t>(nLength) - strExtension.size(), 's') +
                       strExtension);
        CSongFile::Save(path.c_str(), 120, 1, 0, Pointers(loops));
        EXPECT_EQ(ReadBytes(path), SongBytes(120, 1, 0, {{1, {}}}));
    }
    EXPECT_EQ(m_dir.Names().size(), 2u);
}

// Runs the body in a child process as a user without the power to write others' files, even
// when the tests run as the superuser; the body's return value is the child's exit code.
int ExitCodeAsOrdinaryUser(const std::function<int()>& body) {
    constexpr uid_t kNobody = 65534;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The group has to change first, because after setuid the process no longer has the right
        // to change it. Exit code 100 tells a failed switch apart from the body's own codes.
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            std::_Exit(100);
        // _Exit skips destructors and exit handlers, so the child can't remove the parent's
        // temporary directory or run the rest of the tests.
        std::_Exit(body());
    }
    int nStatus = 0;
    ::waitpid(pid, &nStatus, 0);
    // -1 stands for a child ended by a signal, which has no exit code.
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

TEST_F(SongFile, ReadOnlySongIsRefusedAndLeftAsItWasAWritableOneReplaced) {
    // A folder the user may write, holding a song of the user's.
    ASSERT_EQ(::chmod(m_dir.Path(".").c_str(), 0755), 0);
    const std::string folder = m_dir.Path("songs");
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    // mkdir's mode is reduced by the umask, so the full permissions are set again. Without them
    // the ordinary user might not be able to create files here.
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    const std::string path = folder + "/kept.Vortiplex";

    // The first save runs as the ordinary user, so that user owns the file and may change its mode
    // later. GoogleTest failures recorded in the child wouldn't reach the parent, so results go
    // back as exit codes.
    const int nExit = ExitCodeAsOrdinaryUser([&path] {
        std::vector<std::unique_ptr<CLoop>> loops;
        loops.push_back(MakeLoop());
        CSongFile::Save(path.c_str(), 120, 1, 0, Pointers(loops));
        const Bytes old = ReadBytes(path);
        ::chmod(path.c_str(), 0444);
        // Renaming over a file needs write permission on the folder, not on the file. A save that
        // relied on the rename alone would replace this read-only song.
        try {
            CSongFile::Save(path.c_str(), 200, 2, 3, Pointers(loops));
            return 1;
        } catch (const CFileError& e) {
            if (e.Cause() != CFileError::ECause::AccessDenied)
                return 2;
        }
        struct stat st {};
        // Both content and mode must be untouched by the refused save.
        if (ReadBytes(path) != old || ::stat(path.c_str(), &st) != 0 ||
            (st.st_mode & 07777) != 0444)
            return 3;
        ::chmod(path.c_str(), 0644);
        CSongFile::Save(path.c_str(), 200, 2, 3, Pointers(loops));
        return ReadBytes(path) == SongBytes(200, 2, 3, {{1, {}}}) ? 0 : 4;
    });
    // 100 means the switch to the ordinary user failed, and -1 that a signal ended the child.
    EXPECT_EQ(nExit, 0) << "1 replaced, 2 another cause, 3 changed, 4 writable not replaced";
    EXPECT_EQ(std::filesystem::directory_iterator(folder)->path().filename(), "kept.Vortiplex");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
}

bool IsLeftoverName(const std::string& name) {
    return name.starts_with(".Vortiplex-save-") && name.ends_with(".tmp");
}

TEST_F(SongFile, SaveKilledAtAnyMomentLeavesTheOldOrTheNewFileAndNothingThatStays) {
    // Two songs of 1 MB each, saved in turn until the saver is killed.
    std::vector<std::unique_ptr<CLoop>> first;
    // The songs differ in length as well as tempo, 1048611 against 1040419 bytes, so a truncated
    // or mixed file equals neither.
    first.push_back(LoopWithBars(128));
    first.back()->PutCell(5, 5, MakeCell(3, 30));
    std::vector<std::unique_ptr<CLoop>> second;
    second.push_back(LoopWithBars(127));
    const std::string path = m_dir.Path("killed.Vortiplex");
    CSongFile::Save(path.c_str(), 120, 1, 0, Pointers(first));
    const Bytes firstBytes = ReadBytes(path);
    // The second song is on disk when the first child starts, so a kill before any save completes
    // still leaves one of the two known files.
    CSongFile::Save(path.c_str(), 121, 1, 0, Pointers(second));
    const Bytes secondBytes = ReadBytes(path);

    std::mt19937 random(19);
    constexpr int kKills = 24;
    constexpr int kMaxDelayUs = 40000;
    for (int nKill = 0; nKill < kKills; ++nKill) {
        SCOPED_TRACE(nKill);
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Has no exit, so the child can't fall through into the parent's checks; it ends by
            // being killed.
            for (;;) {
                CSongFile::Save(path.c_str(), 120, 1, 0, Pointers(first));
                CSongFile::Save(path.c_str(), 121, 1, 0, Pointers(second));
            }
        }
        ::usleep(static_cast<useconds_t>(random() % kMaxDelayUs));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        // waitpid has returned, so the child is gone and nothing changes the file during this
        // read.
        const Bytes bytes = ReadBytes(path);
        EXPECT_TRUE(bytes == firstBytes || bytes == secondBytes) << bytes.size() << " bytes";
        // A hidden name can stay only from a kill between naming the whole file and renaming
        // it, and goes with the next save.
        for (const std::string& name : m_dir.Names())
            EXPECT_TRUE(name == "killed.Vortiplex" || IsLeftoverName(name)) << name;
    }
    // One undisturbed save must also sweep up temporaries left by the killed savers.
    CSongFile::Save(path.c_str(), 120, 1, 0, Pointers(first));
    EXPECT_EQ(m_dir.Names(), std::vector<std::string>{"killed.Vortiplex"});
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VX_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Nested in its own #if because a preprocessor without __has_feature can't parse the call, even
// behind a defined() check on the same line.
#define VX_SANITIZED 1
#endif
#endif

#ifndef VX_SANITIZED
// Address space in use by this process, in bytes.
rlim_t AddressSpaceInUse() {
    // The first number in statm is the total size in pages. If it can't be read the result is 0.
    long nPages = 0;
    FILE* pStatm = std::fopen("/proc/self/statm", "r");
    if (pStatm) {
        if (std::fscanf(pStatm, "%ld", &nPages) != 1)
            nPages = 0;
        std::fclose(pStatm);
    }
    return static_cast<rlim_t>(nPages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

// Exits with 0 when opening the file runs out of memory and says so with COutOfMemoryError.
[[noreturn]] void OpenWithLittleMemory(const std::string& path) {
    // The limit counts address space already mapped, so 64 MB is added to the present use. An
    // absolute figure would depend on how much the test program has mapped.
    const rlimit limit{AddressSpaceInUse() + (rlim_t{64} << 20), RLIM_INFINITY};
    ::setrlimit(RLIMIT_AS, &limit);
    // 0 is the expected error, 1 means the file opened and 2 means some other exception.
    try {
        CSongFile::Open(path.c_str());
    } catch (const COutOfMemoryError&) {
        std::_Exit(0);
    } catch (...) {
        std::_Exit(2);
    }
    std::_Exit(1);
}

#endif

TEST_F(SongFile, RunningOutOfMemoryArrivesAsOutOfMemoryError) {
#ifdef VX_SANITIZED
    // The helpers above are compiled out in this case too.
    GTEST_SKIP() << "sanitizers reserve address space beyond any limit";
#else
    // A sparse file whose one loop of 50000 bars (400 MB of cells) the file really holds, read
    // with only 64 MB of address space to spare.
    const std::string path = m_dir.Path("huge.Vortiplex");
    // The header is built without loops, then patched to claim one loop of 50000 bars, which
    // avoids building its 400 MB of cells here.
    Bytes header = SongBytes(120, 1, 0, {});
    PutInt32(header, kLoopCountOffset, 1);
    header.resize(kHeaderBytes + 4);
    PutInt32(header, kHeaderBytes, 50000);
    WriteBytes(path, header);
    // Extends the file with zeros to 409600035 bytes. The size must match the bar count, or Open
    // would refuse the file as invalid before running short of memory.
    std::filesystem::resize_file(path, kHeaderBytes + RecordBytes(50000));

    // In this style the child is a new process that runs this test again up to the EXPECT_EXIT,
    // instead of a bare fork. The memory limit is set in that child, so the test runner keeps its
    // own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(OpenWithLittleMemory(path), ::testing::ExitedWithCode(0), "");
#endif
}

TEST(SongFileName, ExtensionFixUp) {
    // The last extension is replaced unless it already matches in any letter case, in which case
    // the name keeps its spelling. A name without an extension gets one added, and a lone trailing
    // dot counts as an empty extension. Both slash and backslash end a folder name, whatever the
    // platform.
    struct Case {
        const char* chosen;
        const char* used;
    } cases[] = {
        {"C:\\music\\beat.mid", "C:\\music\\beat.Vortiplex"},
        {"C:\\music\\beat", "C:\\music\\beat.Vortiplex"},
        {"C:\\music\\beat.VORTIPLEX", "C:\\music\\beat.VORTIPLEX"},
        {"/home/ana/beat.vortiplex", "/home/ana/beat.vortiplex"},
        {"/home/ana/beat.Vortiplex", "/home/ana/beat.Vortiplex"},
        {"/home/ana/beat.tar.gz", "/home/ana/beat.tar.Vortiplex"},
        {"/home/ana/beat.", "/home/ana/beat.Vortiplex"},
        // A dot in a folder's name is not the file's extension.
        {"/home/ana/songs.old/beat", "/home/ana/songs.old/beat.Vortiplex"},
        {"C:\\songs.old\\beat", "C:\\songs.old\\beat.Vortiplex"},
        {"beat", "beat.Vortiplex"},
        {"Vortiplex", "Vortiplex.Vortiplex"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSongFile::FixExtension(c.chosen), c.used) << c.chosen;
}

} // namespace
