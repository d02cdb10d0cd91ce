// An autosave that cannot be written (the disk full, no folder to write to) keeps the last file
// written whole, and tells the user once for each run of failures, and once more when a write
// works again.
#include "core/Loop.h"
#include "file/Autosave.h"
#include "file/SongFile.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kSmallBars = 1;
// Far past the "disk" below, whatever the file's layout.
constexpr int kLargeBars = 64;
constexpr rlim_t kFullDisk = 64 * 1024; // bytes

using News = CAutosave::News;

// Writes a one-loop song of nBars bars with the tempo to tell it by, waiting out the worker;
// with a full disk when nFullAt is given.
void Write(CAutosave& autosave, Revision nRevision, int nBars, int nTempo,
           std::optional<rlim_t> nFullAt = std::nullopt) {
    CLoop loop(nBars);
    loop.PutCell(0, 60, MakeCell(1, 100));
    std::vector<CLoop*> loops{&loop};
    std::optional<CFileSizeLimit> full;
    if (nFullAt)
        full.emplace(*nFullAt);
    while (autosave.Start(nRevision, nTempo, 1, 0, loops) != CAutosave::Started::Writing)
        autosave.Wait();
    autosave.Wait();
}

TEST(AutosaveNews, AFailureIsToldOnceTheLastFileStaysWholeAndAWriteThatWorksAgainIsTold) {
    CTempDir dir;
    CAutosave autosave(dir.Path("state/Vortiplex"));
    Write(autosave, 1, kSmallBars, 101);
    EXPECT_EQ(autosave.TakeNews(), News::None);
    EXPECT_EQ(autosave.FailureReason(), "");

    Write(autosave, 2, kLargeBars, 102, kFullDisk);
    EXPECT_EQ(autosave.TakeNews(), News::Failing);
    EXPECT_NE(autosave.FailureReason(), "");
    EXPECT_EQ(autosave.WrittenRevision(), 1u);
    EXPECT_EQ(CSongFile::Open(autosave.Path().c_str()).m_nTempo, 101) << "the last file was lost";
    Write(autosave, 3, kLargeBars, 103, kFullDisk);
    EXPECT_EQ(autosave.TakeNews(), News::None) << "told twice of one run of failures";

    Write(autosave, 4, kLargeBars, 104);
    EXPECT_EQ(autosave.TakeNews(), News::Recovered);
    EXPECT_EQ(autosave.TakeNews(), News::None);
    EXPECT_EQ(autosave.FailureReason(), "");
    EXPECT_EQ(CSongFile::Open(autosave.Path().c_str()).m_nTempo, 104);

    Write(autosave, 5, kLargeBars, 105, kFullDisk);
    EXPECT_EQ(autosave.TakeNews(), News::Failing) << "a new failure after a write that worked";
}

TEST(AutosaveNews, NoFolderToWriteToIsAFailureFromTheFirstWriteAskedFor) {
    CTempDir dir;
    // A file where the folder would be: no folder can be made there.
    const std::string blocked = dir.Path("state");
    std::ofstream(blocked).put('x');
    CAutosave autosave(blocked + "/Vortiplex");
    ASSERT_EQ(autosave.Path(), "");
    EXPECT_EQ(autosave.TakeNews(), News::None) << "told before any write was asked for";
    CLoop loop(kSmallBars);
    std::vector<CLoop*> loops{&loop};
    autosave.Start(1, 120, 1, 0, loops);
    EXPECT_EQ(autosave.TakeNews(), News::Failing);
    EXPECT_NE(autosave.FailureReason(), "");
}

} // namespace
