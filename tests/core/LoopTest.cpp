// The loop model: cells, length changes, finding notes and copies.
#include "core/Loop.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Row storage may hold more than the loop's one bar, so the size check asks for at least 32 cells.
// It is an ASSERT so that a short row ends the test before its cells are read.
TEST(Loop, ANewLoopIsOneEmptyBarWithAnIdOfItsOwn) {
    CLoop loop;
    EXPECT_EQ(loop.Bars(), 1);
    for (int n = 0; n < kNotes; ++n) {
        ASSERT_GE(loop.RowCells(n).size(), 32u);
        for (int s = 0; s < kStepsPerBar; ++s)
            ASSERT_EQ(loop.CellAt(s, n), 0);
    }
    const std::uint64_t nId = loop.Id();
    CLoop other;
    other.CopyFrom(loop);
    EXPECT_NE(other.Id(), nId) << "a copy is another loop";
}

// Removing the second bar moves the end from step 64 to step 32. A note on step 20 of length 30
// would reach step 50, so it is cut to 32 - 20 = 12, while the note-off cell of length 0 has
// nothing to cut.
TEST(Loop, RemoveBarCutsNotesAtTheNewEndAndAddBarBringsAnEmptyBar) {
    CLoop loop;
    // The last bar can't be removed: the call returns false and leaves the length alone.
    EXPECT_FALSE(loop.RemoveBar());
    EXPECT_EQ(loop.Bars(), 1);

    loop.AddBar();
    loop.PutCell(20, 5, MakeCell(30, 77));
    loop.PutCell(40, 5, MakeCell(3, 50));
    loop.PutCell(10, 6, MakeCell(0, kNoteOffVelocity));
    EXPECT_TRUE(loop.RemoveBar());
    EXPECT_EQ(loop.Bars(), 1);
    EXPECT_EQ(loop.CellAt(20, 5), MakeCell(12, 77));
    EXPECT_EQ(loop.CellAt(10, 6), MakeCell(0, kNoteOffVelocity));
    EXPECT_EQ(loop.RowCells(5)[40], MakeCell(3, 50)) << "beyond the end: left as it was";

    // The cell on step 40 is still stored from before the cut, so adding a bar has to clear the
    // new steps or the old note would come back.
    loop.AddBar();
    for (int s = 32; s < 64; ++s)
        EXPECT_EQ(loop.CellAt(s, 5), 0) << "step " << s;
    // The cut is permanent: the note does not grow back to 30 when there is room again.
    EXPECT_EQ(loop.CellAt(20, 5), MakeCell(12, 77));
}

// The row holds a note on steps 0 to 9, a shorter one on steps 4 and 5, and a note-off on step 20.
// Pointing at 7, the search passes the note at 4, which is already over, and finds the one at 0.
// On 12 nothing sounds, and the note-off on 20 does not count as a note.
TEST(Loop, FindNoteAtLooksLeftPastShorterNotes) {
    CLoop loop;
    const int nRow = 60;
    loop.PutCell(0, nRow, MakeCell(10, 72));
    loop.PutCell(4, nRow, MakeCell(2, 72));
    loop.PutCell(20, nRow, MakeCell(0, kNoteOffVelocity));
    const struct {
        int nPointed;
        bool bFound;
        int nStart;
        bool bOnEnd;
    } cases[] = {{7, true, 0, false}, {4, true, 4, false},    {5, true, 4, true},
                 {9, true, 0, true},  {12, false, 12, false}, {20, false, 20, false}};
    for (const auto& c : cases) {
        // The step is passed in and out: it moves to the note's start when one is found and stays
        // as pointed when none is.
        int nStep = c.nPointed;
        EXPECT_EQ(loop.FindNoteAt(nStep, nRow), c.bFound) << "pointing at step " << c.nPointed;
        EXPECT_EQ(nStep, c.nStart) << "pointing at step " << c.nPointed;
        EXPECT_EQ(loop.IsOnNoteEnd(c.nPointed, nRow), c.bOnEnd) << "step " << c.nPointed;
    }
}

TEST(Loop, ClampCellKeepsInside) {
    CLoop loop;
    int nStep = 99;
    int nRow = -4;
    loop.ClampCell(nStep, nRow);
    EXPECT_EQ(nStep, 31);
    EXPECT_EQ(nRow, 0);
    nStep = -3;
    nRow = 200;
    loop.ClampCell(nStep, nRow);
    EXPECT_EQ(nStep, 0);
    EXPECT_EQ(nRow, 127);
}

// A paste is the cells: the loop goes on playing on its own channel with its own program. A copy
// of the bank for writing elsewhere takes them too.
TEST(Loop, CopyFromTakesLengthAndCellsAndACopyForWritingTheChannelToo) {
    CLoop source;
    source.AddBar();
    source.AddBar();
    // Step 70 is in the third bar, so it can be read back only if the length was copied along with
    // the cells.
    source.PutCell(70, 1, MakeCell(3, 24));
    source.SetChannelAndProgram(10, 25);
    CLoop dest;
    dest.PutCell(0, 0, MakeCell(1, 1));
    dest.SetChannelAndProgram(3, CLoop::kSongProgram);
    dest.CopyFrom(source);
    EXPECT_EQ(dest.Bars(), 3);
    EXPECT_EQ(dest.CellAt(70, 1), MakeCell(3, 24));
    EXPECT_EQ(dest.CellAt(0, 0), 0);
    EXPECT_EQ(dest.Channel(), 3);
    EXPECT_EQ(dest.Program(), CLoop::kSongProgram);

    CLoop copy(3);
    copy.CopyCellsFrom(source);
    EXPECT_EQ(copy.CellAt(70, 1), MakeCell(3, 24));
    EXPECT_EQ(copy.Channel(), 10);
    EXPECT_EQ(copy.Program(), 25);
}

TEST(Loop, ItsChannelAndProgramAreTheSongsUntilItHasItsOwn) {
    CLoop loop;
    EXPECT_TRUE(loop.PlaysAsSong(4, 7));
    EXPECT_EQ(loop.ChannelOn(4), 4);
    EXPECT_EQ(loop.ProgramOf(7), 7);
    const Revision nBefore = loop.LastChange();
    loop.SetChannelAndProgram(CLoop::kSongChannel, CLoop::kSongProgram);
    EXPECT_EQ(loop.LastChange(), nBefore) << "nothing changed";
    // Values of its own count as a change even where they equal the song's. PlaysAsSong compares
    // the resulting values, so it holds for 4 and 7 but fails once the song's channel is 5.
    loop.SetChannelAndProgram(4, 7);
    EXPECT_GT(loop.LastChange(), nBefore);
    EXPECT_TRUE(loop.PlaysAsSong(4, 7)) << "its own, but the song's values";
    EXPECT_FALSE(loop.PlaysAsSong(5, 7));
    EXPECT_EQ(loop.ChannelOn(5), 4);
}

TEST(Loop, RestoreBackupBringsBackTheSnapshot) {
    CLoop loop;
    loop.PutCell(3, 3, MakeCell(2, 36));
    loop.SaveBackup();
    // One cell is emptied and another filled after the snapshot, so the restore must both put back
    // and remove. It also uses up the backup.
    loop.PutCell(3, 3, 0);
    loop.PutCell(9, 9, MakeCell(1, 12));
    loop.RestoreBackup();
    EXPECT_EQ(loop.CellAt(3, 3), MakeCell(2, 36));
    EXPECT_EQ(loop.CellAt(9, 9), 0);
    EXPECT_FALSE(loop.HasBackup());
    EXPECT_EQ(loop.TakeCell(3, 3), MakeCell(2, 36));
    EXPECT_EQ(loop.CellAt(3, 3), 0);
}

} // namespace

TEST(Loop, RestoreBackupBringsBackEveryCellHoweverManyWereWritten) {
    // Up to the journal's size, past it, and far past it, with cells written more than once and
    // a cell that ends where it began; each time the grid must be exactly the snapshot's.
    for (int nWrites : {1, 63, 64, 65, 500}) {
        CLoop loop;
        loop.AddBar();
        for (int n = 0; n < kNotes; n += 3)
            loop.PutCell(n % loop.StepCount(), n, MakeCell(1 + n % 7, 12 * (1 + n % 10)));
        CLoop before;
        before.CopyFrom(loop);
        loop.SaveBackup();
        for (int i = 0; i < nWrites; ++i) {
            // 16 steps and 9 rows have no common factor, so the pairs repeat only after 144
            // writes; 500 writes go over each pair at least three times.
            const int nStep = (i * 7) % 16; // a few cells, over and over
            const int nRow = (i * 5) % 9;
            loop.PutCell(nStep, nRow, MakeCell(i % 255 + 1, 96));
            if (i % 4 == 0)
                loop.TakeCell(nStep, nRow);
            // This writes through the reference CellAt returns, not through PutCell, and the
            // restore must undo it as well.
            loop.CellAt(nStep + 1, nRow) = MakeCell(2, 24);
        }
        loop.RestoreBackup();
        for (int n = 0; n < kNotes; ++n)
            for (int s = 0; s < loop.StepCount(); ++s)
                ASSERT_EQ(loop.CellAt(s, n), before.CellAt(s, n))
                    << nWrites << " writes: step " << s << ", row " << n;
        EXPECT_FALSE(loop.HasBackup());
    }
}

TEST(Loop, RestoreBackupHoldsWhenTheLengthChangedSinceTheLastDrag) {
    // Each drag writes past the journal, so its snapshot is a full copy; the copy a drag leaves
    // for the next is longer, then shorter, than the loop the next drag snapshots.
    CLoop loop;
    loop.AddBar();
    loop.AddBar();
    // A failed ASSERT returns from the lambda only, so later drags still run. The row changes with
    // each of the 100 writes, so they hit 100 different cells, and nSalt shifts the steps from one
    // drag to the next.
    auto drag = [&loop](int nSalt) {
        CLoop before;
        before.CopyFrom(loop);
        loop.SaveBackup();
        for (int i = 0; i < 100; ++i)
            loop.PutCell((i * 11 + nSalt) % loop.StepCount(), i % kNotes, MakeCell(1, 60));
        loop.RestoreBackup();
        for (int n = 0; n < kNotes; ++n)
            for (int s = 0; s < loop.StepCount(); ++s)
                ASSERT_EQ(loop.CellAt(s, n), before.CellAt(s, n)) << "step " << s << ", row " << n;
    };
    // Each drag has a note in its loop's last bar: step 90 of 96, then 60 of 64, then 120 of 128.
    // A snapshot or restore that kept to the previous drag's length would lose the last of these.
    loop.PutCell(90, 7, MakeCell(5, 36));
    drag(0);
    loop.RemoveBar();
    loop.PutCell(60, 8, MakeCell(3, 48));
    drag(1);
    loop.AddBar();
    loop.AddBar();
    loop.PutCell(120, 9, MakeCell(7, 72));
    drag(2);
}
