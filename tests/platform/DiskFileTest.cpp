/*
 * Exercises CDiskFile against the real file system. The plain tests open, read and write files in
 * a fresh CTempDir, checking the bytes and positions that come back, how open files share, and how
 * failures arrive as CFileError. The Replacement tests run once with a named temporary and once
 * with an unnamed one: CreateReplacement gives a file to write, CommitReplacement puts it at the
 * target's path, and any other end must leave the target as it was. Tests share the open modes and
 * helpers but no files.
 */
#include "platform/system/DiskFile.h"
#include "platform/system/FileError.h"
#include "platform/system/OutOfMemoryError.h"

#include "support/MachineRequirement.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Readers with this mode admit each other but no writer; kCreateForSong admits nobody. The sharing
// test needs the two to conflict in either order.
constexpr EFileMode kOpenForSong = EFileMode::Read | EFileMode::ShareDenyWrite;
constexpr EFileMode kCreateForSong =
    EFileMode::Create | EFileMode::Write | EFileMode::ShareExclusive;

// A file that opens is closed again as the local leaves the try block, and None is returned. With
// kCreateForSong such a success also creates or empties the file.
CFileError::ECause CauseOfOpen(const std::string& path, EFileMode mode) {
    try {
        CDiskFile file(path, mode);
    } catch (const CFileError& e) {
        EXPECT_EQ(e.FileName(), path);
        return e.Cause();
    }
    return CFileError::ECause::None;
}

TEST(DiskFile, OpenFailuresArriveAsFileErrorsWithTheirCause) {
    CTempDir dir;
    EXPECT_EQ(CauseOfOpen(dir.Path("absent"), kOpenForSong), CFileError::ECause::FileNotFound);
    // A missing parent folder counts as a missing file, even when creating.
    EXPECT_EQ(CauseOfOpen(dir.Path("absent/below"), kCreateForSong),
              CFileError::ECause::FileNotFound);
    WriteBytes(dir.Path("plain"), {1});
    // Here the parent exists but is a regular file, which is a different cause from a missing one.
    EXPECT_EQ(CauseOfOpen(dir.Path("plain/below"), kOpenForSong), CFileError::ECause::BadPath);
}

// What a report of a failure shows: the file and the system's words for what went wrong.
TEST(DiskFile, AFailuresTextNamesTheFileAndTheSystemsReason) {
    CTempDir dir;
    const std::string absent = dir.Path("absent");
    try {
        CDiskFile file(absent, kOpenForSong);
        ADD_FAILURE() << "opened";
    } catch (const CFileError& e) {
        EXPECT_EQ(e.OsError(), ENOENT);
        EXPECT_EQ(std::string(e.what()), absent + ": No such file or directory");
    }
    // With a system error of 0 there are no system words to quote, so the text falls back to a
    // number.
    EXPECT_EQ(std::string(CFileError(CFileError::ECause::HardIO, 0, "song").what()),
              "song: file error 10");
    EXPECT_EQ(std::string(COutOfMemoryError().what()), "Out of memory.");
}

TEST(DiskFile, ReadStopsAtTheEndAndAFullDiskIsReportedByClose) {
    CTempDir dir;
    WriteBytes(dir.Path("three"), {1, 2, 3});
    CDiskFile in(dir.Path("three"), kOpenForSong);
    Bytes buffer(8, 0);
    // Asking for 8 of 3 bytes gives a short count; a further read gives 0 and does not throw.
    EXPECT_EQ(in.Read(buffer.data(), 8), 3u);
    EXPECT_EQ(in.Read(buffer.data(), 8), 0u);
    EXPECT_EQ(in.GetLength(), 3u);
    EXPECT_EQ(in.GetPosition(), 3u);

    // Written out at Close at the latest, where a full disk must show.
    CDiskFile full("/dev/full", EFileMode::Write);
    // Linux fails writes to /dev/full with ENOSPC. Write and Close are both inside the try because
    // either may be the one that reaches the device.
    try {
        full.Write(buffer.data(), 8);
        full.Close();
        ADD_FAILURE() << "written";
    } catch (const CFileError& e) {
        EXPECT_EQ(e.Cause(), CFileError::ECause::DiskFull);
        EXPECT_EQ(std::string(e.what()), "/dev/full: No space left on device");
    }
}

TEST(DiskFile, ShareModesKeepWritersAndReadersApartWithoutEmptyingTheFile) {
    CTempDir dir;
    const std::string path = dir.Path("song");
    WriteBytes(path, {1, 2, 3});
    {
        CDiskFile reader(path, kOpenForSong);
        CDiskFile secondReader(path, kOpenForSong);
        EXPECT_EQ(CauseOfOpen(path, kCreateForSong), CFileError::ECause::SharingViolation);
    }
    // The refused create must find the conflict before it truncates; otherwise these three bytes
    // would be gone.
    EXPECT_EQ(ReadBytes(path), (Bytes{1, 2, 3}));
    {
        CDiskFile writer(path, kCreateForSong);
        EXPECT_EQ(writer.GetLength(), 0u);
        EXPECT_EQ(CauseOfOpen(path, kOpenForSong), CFileError::ECause::SharingViolation);
    }
}

// Read system calls this process has made so far.
long ReadCallsSoFar() {
    // Each line is a name with its colon, then a number. If the file cannot be opened or lacks the
    // entry, the loop ends and -1 is returned.
    std::ifstream io("/proc/self/io");
    std::string key;
    long nValue = 0;
    while (io >> key >> nValue)
        if (key == "syscr:")
            return nValue;
    return -1;
}

// The i * 7 term alone repeats every 256 bytes; i / 251 shifts it, so byte 0 is 0 but byte 256 is
// 1 (1793 cut to eight bits). A block repeated or skipped therefore shows in a comparison.
Bytes Numbered(std::size_t nSize) {
    Bytes bytes(nSize);
    for (std::size_t i = 0; i < nSize; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

TEST(DiskFile, SmallReadsComeFromTheBufferAndKeepPositionAndEndOfFile) {
    // Across buffer fills: reads of odd sizes, and ones larger than any buffer, give the file's
    // bytes in order and count only what reached the caller.
    CTempDir dir;
    const Bytes bytes = Numbered(700000);
    WriteBytes(dir.Path("big"), bytes);
    CDiskFile in(dir.Path("big"), kOpenForSong);
    Bytes got;
    // One round asks for 369662 bytes. If reads are filled, the second round's 65536 finds only
    // 26219 left, so a short read at the end is covered too.
    const std::size_t sizes[] = {1, 4, 15, 4096, 3, 300000, 65536, 7};
    for (std::size_t i = 0; got.size() < bytes.size(); ++i) {
        Bytes piece(sizes[i % std::size(sizes)]);
        const std::size_t n = in.Read(piece.data(), piece.size());
        // Must stop the test: a read of 0 here would leave the loop running for ever.
        ASSERT_GT(n, 0u);
        got.insert(got.end(), piece.begin(), piece.begin() + n);
        ASSERT_EQ(in.GetPosition(), got.size());
        ASSERT_EQ(in.GetLength(), bytes.size());
    }
    EXPECT_EQ(got, bytes);
    Bytes after(8);
    EXPECT_EQ(in.Read(after.data(), 8), 0u);
}

TEST(DiskFile, ASmallFileReadAFieldAtATimeCostsOneReadCall) {
    VX_REQUIRE_MACHINE(kReadCount, ReadCallsSoFar() >= 0, "/proc/self/io holds no syscr");
    CTempDir dir;
    const Bytes bytes = Numbered(8227); // the smallest song
    WriteBytes(dir.Path("song"), bytes);
    CDiskFile in(dir.Path("song"), kOpenForSong);
    Bytes got(bytes.size());
    // What counting costs by itself.
    const long nStart = ReadCallsSoFar();
    const long nBefore = ReadCallsSoFar();
    // 8227 is 2056 fours and a remainder of 3, so the last read must be cut to fit the buffer.
    for (std::size_t nPos = 0; nPos < got.size(); nPos += 4)
        in.Read(got.data() + nPos, std::min<std::size_t>(4, got.size() - nPos));
    const long nAfter = ReadCallsSoFar();
    EXPECT_EQ(got, bytes);
    // Taking a count makes read calls of its own, so that cost is subtracted: counts of 100, 102
    // and 105 would give 3 - 2 = 1.
    EXPECT_EQ((nAfter - nBefore) - (nBefore - nStart), 1);
}

struct ReplacementCase {
    const char* name;
    bool bNamed;
};

class Replacement : public ::testing::TestWithParam<ReplacementCase> {
protected:
    // Declared before m_target, whose initializer uses it.
    CTempDir m_dir;
    std::string m_target = m_dir.Path("song.Vortiplex");

    CDiskFile Create() const { return CDiskFile::CreateReplacement(m_target, GetParam().bNamed); }
    // The folder's names besides the target's: a named temporary at most.
    std::vector<std::string> Others() const {
        std::vector<std::string> names = m_dir.Names();
        std::erase(names, "song.Vortiplex");
        return names;
    }
};

TEST_P(Replacement, TakesThePlaceOfTheTargetOnlyWhenCommittedWithItsPermissions) {
    WriteBytes(m_target, {9});
    // An unusual mode, so that finding it after the commit shows it was taken from the old target
    // and is no default.
    ASSERT_EQ(::chmod(m_target.c_str(), 0604), 0);
    CDiskFile file = Create();
    EXPECT_EQ(file.GetFilePath(), m_target);
    const Bytes bytes{1, 2, 3};
    file.Write(bytes.data(), 3);
    file.Flush();
    // Even flushed bytes stay out of the target until the commit.
    EXPECT_EQ(ReadBytes(m_target), Bytes{9});
    EXPECT_EQ(Others().size(), GetParam().bNamed ? 1u : 0u);

    file.CommitReplacement();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadBytes(m_target), bytes);
    EXPECT_EQ(Others(), std::vector<std::string>{});
    struct stat st {};
    ASSERT_EQ(::stat(m_target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
}

TEST_P(Replacement, OfNothingMakesTheFile) {
    CDiskFile file = Create();
    const Bytes bytes{4, 5};
    file.Write(bytes.data(), 2);
    file.CommitReplacement();
    EXPECT_EQ(ReadBytes(m_target), bytes);
    EXPECT_EQ(Others(), std::vector<std::string>{});
}

// Destruction, Close and Abort each end a replacement without committing it; Close in particular
// does not imply a commit.
TEST_P(Replacement, EndedWithoutCommitLeavesTheTargetAndNothingElse) {
    WriteBytes(m_target, {9});
    const Bytes bytes(5000, 1);
    {
        CDiskFile dropped = Create();
        dropped.Write(bytes.data(), 5000);
    }
    {
        CDiskFile closed = Create();
        closed.Write(bytes.data(), 5000);
        closed.Close();
    }
    {
        CDiskFile aborted = Create();
        aborted.Write(bytes.data(), 5000);
        aborted.Abort();
    }
    EXPECT_EQ(ReadBytes(m_target), Bytes{9});
    EXPECT_EQ(Others(), std::vector<std::string>{});
}

TEST_P(Replacement, TargetNamesUpToTheFoldersLimitAreTakenAndLongerOnesRefused) {
    const long nNameMax = ::pathconf(m_dir.Path(".").c_str(), _PC_NAME_MAX);
    ASSERT_GT(nNameMax, 40);
    // With a limit of 255 these are 228, 254 and 255. A temporary named by lengthening the
    // target's name could exceed the limit here.
    for (const long nLength : {nNameMax - 27, nNameMax - 1, nNameMax}) {
        SCOPED_TRACE(nLength);
        const std::string target = m_dir.Path(std::string(static_cast<std::size_t>(nLength), 'n'));
        CDiskFile file = CDiskFile::CreateReplacement(target, GetParam().bNamed);
        const Bytes bytes{7};
        file.Write(bytes.data(), 1);
        file.CommitReplacement();
        EXPECT_EQ(ReadBytes(target), bytes);
    }
    const std::string tooLong =
        m_dir.Path(std::string(static_cast<std::size_t>(nNameMax + 1), 'n'));
    // The refusal may come from the creation or from the commit, so both are inside the try.
    try {
        CDiskFile file = CDiskFile::CreateReplacement(tooLong, GetParam().bNamed);
        file.CommitReplacement();
        ADD_FAILURE() << "saved";
    } catch (const CFileError& e) {
        EXPECT_EQ(e.Cause(), CFileError::ECause::BadPath);
    }
    // The three saved files, and nothing left by the refused one.
    EXPECT_EQ(m_dir.Names().size(), 3u);
}

TEST_P(Replacement, LeftoversOfKilledSavesGoAtTheNextOneAndLiveOnesAndOthersStay) {
    const std::string stale = m_dir.Path(".Vortiplex-save-0123456789abcdef.tmp");
    // Near misses that must survive: upper-case digits, too few digits, and another naming scheme.
    const std::string notOurs[] = {m_dir.Path(".Vortiplex-save-0123456789ABCDEF.tmp"),
                                   m_dir.Path(".Vortiplex-save-0123.tmp"),
                                   m_dir.Path(".song.Vortiplex.1234.tmp")};
    WriteBytes(stale, {1});
    for (const std::string& path : notOurs)
        WriteBytes(path, {2});
    // A save in progress elsewhere holds its temporary.
    CDiskFile live = CDiskFile::CreateReplacement(m_dir.Path("other.Vortiplex"), true);

    CDiskFile file = Create();
    file.CommitReplacement();

    EXPECT_FALSE(std::filesystem::exists(stale));
    for (const std::string& path : notOurs)
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
    // One new target, three foreign files and the live save's temporary: five names.
    EXPECT_EQ(m_dir.Names().size(), 1u + std::size(notOurs) + 1u);
    // Committing still works, so the other save did not take this one's temporary; nothing was
    // written, so the file is empty.
    live.CommitReplacement();
    EXPECT_EQ(ReadBytes(m_dir.Path("other.Vortiplex")), Bytes{});
}

INSTANTIATE_TEST_SUITE_P(DiskFile, Replacement,
                         ::testing::Values(ReplacementCase{"Unnamed", false},
                                           ReplacementCase{"Named", true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
