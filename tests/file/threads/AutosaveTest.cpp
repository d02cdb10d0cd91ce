// The autosave against the thread that hands it the song: the file holds the song as it was when
// Start returned, whatever the loops go through while the worker writes (cells changed, a bar
// more, loops deleted, a loop's own channel changed), through a reshaping of the copy on the
// worker and through copies into the memory it kept.
#include "file/Autosave.h"
#include "core/Loop.h"
#include "file/SongFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kLoops = 6;
constexpr int kBars = 100; // with kLoops, more than the copy may make on the calling thread
static_assert(std::size_t{kLoops} * kBars * kNotes * kStepsPerBar * sizeof(CELL) >
              CAutosave::kCopyAllocationBudget);

std::vector<CLoop*> Pointers(const std::vector<std::unique_ptr<CLoop>>& loops) {
    std::vector<CLoop*> pointers;
    for (const auto& pLoop : loops)
        pointers.push_back(pLoop.get());
    return pointers;
}

// Starts the autosave of the loops, through the worker's preparing if it asks.
// The number of starts it took.
int StartWriting(CAutosave& autosave, Revision nRevision, int nTempo,
                 const std::vector<CLoop*>& loops) {
    for (int nStarts = 1;; ++nStarts) {
        const CAutosave::Started started = autosave.Start(nRevision, nTempo, 1, 0, loops);
        if (started == CAutosave::Started::Writing)
            return nStarts;
        autosave.Wait();
    }
}

TEST(Autosave, TheFileIsTheSongAsStartFoundItWhateverComesAfter) {
    CTempDir dir;
    CAutosave autosave(dir.Path("state/Vortiplex"));
    std::vector<std::unique_ptr<CLoop>> bank;
    for (int i = 0; i < kLoops; ++i)
        bank.push_back(std::make_unique<CLoop>(kBars));

    for (int nRound = 1; nRound <= 3; ++nRound) {
        SCOPED_TRACE(nRound);
        for (int i = 0; i < kLoops; ++i)
            bank[static_cast<std::size_t>(i)]->PutCell(nRound, 60 + i, MakeCell(nRound, 12 * i));
        bank[1]->SetChannelAndProgram(1 + nRound, 10 * nRound);
        const int nStarts =
            StartWriting(autosave, static_cast<Revision>(nRound), 100 + nRound, Pointers(bank));
        // The first copy is made on the worker; later ones reuse it, a loop's new bar apart.
        EXPECT_EQ(nStarts, nRound == 1 ? 2 : 1);
        // Meanwhile: every cell it wrote changed, a bar more, and the last loop gone.
        for (int i = 0; i < kLoops; ++i)
            bank[static_cast<std::size_t>(i)]->PutCell(nRound, 60 + i, 0);
        bank.front()->AddBar();
        bank[1]->SetChannelAndProgram(CLoop::kSongChannel, CLoop::kSongProgram);
        std::unique_ptr<CLoop> pGone = std::move(bank.back());
        bank.pop_back();
        pGone.reset();
        autosave.Wait();
        ASSERT_EQ(autosave.WrittenRevision(), static_cast<Revision>(nRound));

        const CSong song = CSongFile::Open(autosave.Path().c_str());
        EXPECT_EQ(song.m_nTempo, 100 + nRound);
        ASSERT_EQ(song.m_apLoops.size(), static_cast<std::size_t>(kLoops));
        for (int i = 0; i < kLoops; ++i) {
            const CLoop& loop = *song.m_apLoops[static_cast<std::size_t>(i)];
            EXPECT_EQ(loop.CellAt(nRound, 60 + i), MakeCell(nRound, 12 * i));
            EXPECT_EQ(loop.Bars(), i == 0 ? kBars + nRound - 1 : kBars);
        }
        EXPECT_EQ(song.m_apLoops[1]->Channel(), 1 + nRound);
        EXPECT_EQ(song.m_apLoops[1]->Program(), 10 * nRound);
        bank.push_back(std::make_unique<CLoop>(kBars));
    }
    autosave.Remove();
    EXPECT_FALSE(autosave.Exists());
}

} // namespace
