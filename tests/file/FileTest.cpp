/*
 * Checks CFile against real files in a temporary folder: how failed opens map to causes, how share
 * modes exclude each other, how reads are buffered, and how a replacement file takes its target's
 * place. The replacement tests run twice, with an unnamed and with a named temporary, and follow
 * one path: CreateReplacement, writes, then CommitReplacement, or an end without it that must
 * leave the target as it was. Results are read back by name or by listing the folder, so they show
 * what another program would see.
 */
#include "platform/system/File.h"
#include "platform/system/Exception.h"

#include "support/MachineRequirement.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Other readers may share the file, writers may not.
constexpr UINT kOpenForSong = CFile::modeRead | CFile::shareDenyWrite;
// Empties or makes the file and shares it with nobody; the emptying may only happen once the file
// is held.
constexpr UINT kCreateForSong = CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive;

// The cause an open fails with, or none when it succeeds; a file that did open is closed again on
// leaving the try block, so it holds no share afterwards.
CFileException::Cause CauseOfOpen(const std::string& path, UINT nFlags) {
    try {
        CFile file(path.c_str(), nFlags);
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_strFileName.str(), path);
        return e.m_cause;
    }
    return CFileException::none;
}

TEST(File, OpenFailuresArriveAsFileExceptionsWithTheirCause) {
    CTempDir dir;
    EXPECT_EQ(CauseOfOpen(dir.Path("absent"), kOpenForSong), CFileException::fileNotFound);
    // Creating does not make missing folders: a missing parent gives the same cause as a missing
    // file. Below, a plain file used as a folder gives badPath instead.
    EXPECT_EQ(CauseOfOpen(dir.Path("absent/below"), kCreateForSong), CFileException::fileNotFound);
    WriteBytes(dir.Path("plain"), {1});
    EXPECT_EQ(CauseOfOpen(dir.Path("plain/below"), kOpenForSong), CFileException::badPath);
}

TEST(File, ReadStopsAtTheEndAndAFullDiskIsReportedByClose) {
    CTempDir dir;
    WriteBytes(dir.Path("three"), {1, 2, 3});
    CFile in(dir.Path("three").c_str(), kOpenForSong);
    Bytes buffer(8, 0);
    // Asking for more than is left is no error: 3 of 8 bytes come back, then 0, and the position
    // stays at 3.
    EXPECT_EQ(in.Read(buffer.data(), 8), 3u);
    EXPECT_EQ(in.Read(buffer.data(), 8), 0u);
    EXPECT_EQ(in.GetLength(), 3u);
    EXPECT_EQ(in.GetPosition(), 3u);

    // Written out at Close at the latest, where a full disk must show.
    CFile full("/dev/full", CFile::modeWrite);
    // /dev/full refuses written data as a full disk does. A buffered write may fail in Write or
    // only in Close, so both stand in the try block.
    try {
        full.Write(buffer.data(), 8);
        full.Close();
        ADD_FAILURE() << "written";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::diskFull);
    }
}

TEST(File, ShareModesKeepWritersAndReadersApartWithoutEmptyingTheFile) {
    CTempDir dir;
    const std::string path = dir.Path("song");
    WriteBytes(path, {1, 2, 3});
    {
        // Two readers coexist, and while either is open a create is refused.
        CFile reader(path.c_str(), kOpenForSong);
        CFile secondReader(path.c_str(), kOpenForSong);
        EXPECT_EQ(CauseOfOpen(path, kCreateForSong), CFileException::sharingViolation);
    }
    // The refused create must not have emptied the file on its way to finding it held.
    EXPECT_EQ(ReadBytes(path), (Bytes{1, 2, 3}));
    {
        CFile writer(path.c_str(), kCreateForSong);
        EXPECT_EQ(writer.GetLength(), 0u);
        EXPECT_EQ(CauseOfOpen(path, kOpenForSong), CFileException::sharingViolation);
    }
}

// Read system calls this process has made so far.
long ReadCallsSoFar() {
    // Lines of a name with its colon, then a number; syscr counts read calls. Gives -1 where the
    // file or the line is missing, which the caller turns into an unmet requirement.
    std::ifstream io("/proc/self/io");
    std::string key;
    long nValue = 0;
    while (io >> key >> nValue)
        if (key == "syscr:")
            return nValue;
    return -1;
}

Bytes Numbered(std::size_t nSize) {
    Bytes bytes(nSize);
    // i * 7 alone repeats every 256 bytes; i / 251 shifts the pattern, so a block read from the
    // wrong place shows. Byte 0 is 0, while byte 256 is 1792 + 1, which is 1 modulo 256.
    for (std::size_t i = 0; i < nSize; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

TEST(File, SmallReadsComeFromTheBufferAndKeepPositionAndEndOfFile) {
    // Across buffer fills: reads of odd sizes, and ones larger than any buffer, give the file's
    // bytes in order and count only what reached the caller.
    CTempDir dir;
    const Bytes bytes = Numbered(700000);
    WriteBytes(dir.Path("big"), bytes);
    CFile in(dir.Path("big").c_str(), kOpenForSong);
    Bytes got;
    // One round of these sizes is 369662 bytes, so the file takes most of a second round. With
    // full reads, the last one asks for 65536 at position 673781 and gets the 26219 bytes left.
    const UINT sizes[] = {1, 4, 15, 4096, 3, 300000, 65536, 7};
    for (std::size_t i = 0; got.size() < bytes.size(); ++i) {
        Bytes piece(sizes[i % std::size(sizes)]);
        const UINT n = in.Read(piece.data(), static_cast<UINT>(piece.size()));
        // Without this a read that gives nothing would keep the loop going for ever.
        ASSERT_GT(n, 0u);
        got.insert(got.end(), piece.begin(), piece.begin() + n);
        // The position must be the caller's, not that of the underlying file, which a filled
        // buffer has moved further on.
        ASSERT_EQ(in.GetPosition(), got.size());
        ASSERT_EQ(in.GetLength(), bytes.size());
    }
    EXPECT_EQ(got, bytes);
    Bytes after(8);
    EXPECT_EQ(in.Read(after.data(), 8), 0u);
}

TEST(File, ASmallFileReadAFieldAtATimeCostsOneReadCall) {
    VX_REQUIRE_MACHINE(kReadCount, ReadCallsSoFar() >= 0, "/proc/self/io holds no syscr");
    CTempDir dir;
    const Bytes bytes = Numbered(8227); // the smallest song
    WriteBytes(dir.Path("song"), bytes);
    CFile in(dir.Path("song").c_str(), kOpenForSong);
    Bytes got(bytes.size());
    // What counting costs by itself.
    const long nStart = ReadCallsSoFar();
    // Two counts in a row: their difference is what one call of ReadCallsSoFar adds by itself.
    const long nBefore = ReadCallsSoFar();
    // 8227 bytes in fours are 2056 whole fields and one of 3 bytes. The last request is cut to
    // what is left, so it does not ask past the end.
    for (std::size_t nPos = 0; nPos < got.size(); nPos += 4)
        in.Read(got.data() + nPos, static_cast<UINT>(std::min<std::size_t>(4, got.size() - nPos)));
    const long nAfter = ReadCallsSoFar();
    EXPECT_EQ(got, bytes);
    // Both differences hold the cost of one count, so subtracting leaves the reads made for the
    // file: one for all 2057 fields.
    EXPECT_EQ((nAfter - nBefore) - (nBefore - nStart), 1);
}

struct ReplacementCase {
    const char* name;
    bool bNamed;
};

// Runs each test below for both kinds of temporary. m_target is built from m_dir, so m_dir must
// stay declared before it.
class Replacement : public ::testing::TestWithParam<ReplacementCase> {
protected:
    CTempDir m_dir;
    std::string m_target = m_dir.Path("song.Vortiplex");

    CFile Create() const { return CFile::CreateReplacement(m_target.c_str(), GetParam().bNamed); }
    // The folder's names besides the target's: a named temporary at most.
    std::vector<std::string> Others() const {
        std::vector<std::string> names = m_dir.Names();
        std::erase(names, "song.Vortiplex");
        return names;
    }
};

TEST_P(Replacement, TakesThePlaceOfTheTargetOnlyWhenCommittedWithItsPermissions) {
    WriteBytes(m_target, {9});
    // A mode a new file would hardly get by default, so finding it after the commit shows it was
    // carried over from the target.
    ASSERT_EQ(::chmod(m_target.c_str(), 0604), 0);
    CFile file = Create();
    EXPECT_EQ(file.GetFilePath().str(), m_target);
    const Bytes bytes{1, 2, 3};
    file.Write(bytes.data(), 3);
    file.Flush();
    // Even flushed, the new bytes are not visible under the target's name before the commit. Only
    // the named kind shows a second name in the folder meanwhile.
    EXPECT_EQ(ReadBytes(m_target), Bytes{9});
    EXPECT_EQ(Others().size(), GetParam().bNamed ? 1u : 0u);

    file.CommitReplacement();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadBytes(m_target), bytes);
    EXPECT_EQ(Others(), std::vector<std::string>{});
    struct stat st {};
    ASSERT_EQ(::stat(m_target.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0604u);
}

TEST_P(Replacement, OfNothingMakesTheFile) {
    CFile file = Create();
    const Bytes bytes{4, 5};
    file.Write(bytes.data(), 2);
    file.CommitReplacement();
    EXPECT_EQ(ReadBytes(m_target), bytes);
    EXPECT_EQ(Others(), std::vector<std::string>{});
}

TEST_P(Replacement, EndedWithoutCommitLeavesTheTargetAndNothingElse) {
    WriteBytes(m_target, {9});
    // Dropped by the destructor, closed, or aborted: none of the three counts as a commit, so each
    // must discard its bytes and its temporary.
    const Bytes bytes(5000, 1);
    {
        CFile dropped = Create();
        dropped.Write(bytes.data(), 5000);
    }
    {
        CFile closed = Create();
        closed.Write(bytes.data(), 5000);
        closed.Close();
    }
    {
        CFile aborted = Create();
        aborted.Write(bytes.data(), 5000);
        aborted.Abort();
    }
    EXPECT_EQ(ReadBytes(m_target), Bytes{9});
    EXPECT_EQ(Others(), std::vector<std::string>{});
}

TEST_P(Replacement, TargetNamesUpToTheFoldersLimitAreTakenAndLongerOnesRefused) {
    const long nNameMax = ::pathconf(m_dir.Path(".").c_str(), _PC_NAME_MAX);
    ASSERT_GT(nNameMax, 40);
    // With the common limit of 255 these are names of 228, 254 and 255 characters. The temporary
    // needs a name of its own in the named case, so it must not be the target's name with
    // something added.
    for (const long nLength : {nNameMax - 27, nNameMax - 1, nNameMax}) {
        SCOPED_TRACE(nLength);
        const std::string target = m_dir.Path(std::string(static_cast<std::size_t>(nLength), 'n'));
        CFile file = CFile::CreateReplacement(target.c_str(), GetParam().bNamed);
        const Bytes bytes{7};
        file.Write(bytes.data(), 1);
        file.CommitReplacement();
        EXPECT_EQ(ReadBytes(target), bytes);
    }
    const std::string tooLong =
        m_dir.Path(std::string(static_cast<std::size_t>(nNameMax + 1), 'n'));
    // The refusal may come at creation or at the commit; either will do.
    try {
        CFile file = CFile::CreateReplacement(tooLong.c_str(), GetParam().bNamed);
        file.CommitReplacement();
        ADD_FAILURE() << "saved";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::badPath);
    }
    // The three targets that were taken; the refused one left no temporary.
    EXPECT_EQ(m_dir.Names().size(), 3u);
}

TEST_P(Replacement, LeftoversOfKilledSavesGoAtTheNextOneAndLiveOnesAndOthersStay) {
    const std::string stale = m_dir.Path(".Vortiplex-save-0123456789abcdef.tmp");
    // Near misses of the temporary's name: capital hex digits, too few digits, and another pattern
    // altogether. The clean-up must match the whole form, so these stay.
    const std::string notOurs[] = {m_dir.Path(".Vortiplex-save-0123456789ABCDEF.tmp"),
                                   m_dir.Path(".Vortiplex-save-0123.tmp"),
                                   m_dir.Path(".song.Vortiplex.1234.tmp")};
    WriteBytes(stale, {1});
    for (const std::string& path : notOurs)
        WriteBytes(path, {2});
    // A save in progress elsewhere holds its temporary.
    CFile live = CFile::CreateReplacement(m_dir.Path("other.Vortiplex").c_str(), true);

    // Making and committing any replacement in the folder clears the leftovers, in the unnamed
    // case too.
    CFile file = Create();
    file.CommitReplacement();

    EXPECT_FALSE(std::filesystem::exists(stale));
    for (const std::string& path : notOurs)
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
    // The new target, the three files that are not ours, and the temporary that live still holds:
    // five names.
    EXPECT_EQ(m_dir.Names().size(), 1u + std::size(notOurs) + 1u);
    // The live save still works after the clean-up; nothing was written to it, so its target is an
    // empty file.
    live.CommitReplacement();
    EXPECT_EQ(ReadBytes(m_dir.Path("other.Vortiplex")), Bytes{});
}

INSTANTIATE_TEST_SUITE_P(File, Replacement,
                         ::testing::Values(ReplacementCase{"Unnamed", false},
                                           ReplacementCase{"Named", true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
