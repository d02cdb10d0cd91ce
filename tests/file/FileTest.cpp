#include "platform/system/File.h"
#include "platform/system/Exception.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

constexpr UINT kOpenForSong = CFile::modeRead | CFile::shareDenyWrite;
constexpr UINT kCreateForSong = CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive;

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
    EXPECT_EQ(CauseOfOpen(dir.Path("absent/below"), kCreateForSong), CFileException::fileNotFound);
    WriteBytes(dir.Path("plain"), {1});
    EXPECT_EQ(CauseOfOpen(dir.Path("plain/below"), kOpenForSong), CFileException::badPath);
}

TEST(File, ReadStopsAtTheEndAndAFullDiskIsReportedByClose) {
    CTempDir dir;
    WriteBytes(dir.Path("three"), {1, 2, 3});
    CFile in(dir.Path("three").c_str(), kOpenForSong);
    Bytes buffer(8, 0);
    EXPECT_EQ(in.Read(buffer.data(), 8), 3u);
    EXPECT_EQ(in.Read(buffer.data(), 8), 0u);
    EXPECT_EQ(in.GetLength(), 3u);
    EXPECT_EQ(in.GetPosition(), 3u);

    // Written out at Close at the latest, where a full disk must show.
    CFile full("/dev/full", CFile::modeWrite);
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
        CFile reader(path.c_str(), kOpenForSong);
        CFile secondReader(path.c_str(), kOpenForSong);
        EXPECT_EQ(CauseOfOpen(path, kCreateForSong), CFileException::sharingViolation);
    }
    EXPECT_EQ(ReadBytes(path), (Bytes{1, 2, 3}));
    {
        CFile writer(path.c_str(), kCreateForSong);
        EXPECT_EQ(writer.GetLength(), 0u);
        EXPECT_EQ(CauseOfOpen(path, kOpenForSong), CFileException::sharingViolation);
    }
}

TEST(File, TemporaryBesideIsNewHiddenInTheSameFolderWithTheTargetsPermissions) {
    CTempDir dir;
    const std::string target = dir.Path("song.Vortiplex");
    WriteBytes(target, {9});
    ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
    CFile first = CFile::CreateTemporaryBeside(target.c_str());
    CFile second = CFile::CreateTemporaryBeside(target.c_str());
    const std::string firstPath = first.GetFilePath().str();
    EXPECT_NE(firstPath, second.GetFilePath().str());
    EXPECT_EQ(std::filesystem::path(firstPath).parent_path(),
              std::filesystem::path(target).parent_path());
    EXPECT_EQ(std::filesystem::path(firstPath).filename().string().front(), '.');
    struct stat st {};
    ASSERT_EQ(::stat(firstPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(ReadBytes(target), Bytes{9});
}

} // namespace
