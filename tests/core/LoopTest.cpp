// The loop model: cells, length changes, hit tests and copies.
#include "core/Loop.h"

#include <gtest/gtest.h>

namespace {

// Pixel of the note window at the centre of a cell, for a loop scrolled to the top and left.
int X(const CLoop& loop, int nStep) {
    return (nStep - loop.m_nLeftStep) * kStepWidth + 3;
}
int Y(const CLoop& loop, int nRow) {
    return (loop.m_nTopNote - nRow) * kRowHeight + 5;
}

TEST(Loop, ANewLoopIsOneEmptyBarSeenFromNote64) {
    CLoop loop;
    EXPECT_EQ(loop.m_nBars, 1);
    for (int n = 0; n < kNotes; ++n) {
        ASSERT_GE(loop.m_ppRows[n].size(), 32u);
        for (int s = 0; s < kStepsPerBar; ++s)
            ASSERT_EQ(loop.CellAt(s, n), 0);
    }
    EXPECT_EQ(loop.m_nTopNote, 64);
    EXPECT_EQ(loop.m_nLeftStep, 0);
    EXPECT_EQ(loop.m_nCursorStep, -1);
    EXPECT_EQ(loop.m_pOut, nullptr);
}

TEST(Loop, RemoveBarCutsNotesAtTheNewEndAndAddBarBringsAnEmptyBar) {
    CLoop loop;
    loop.RemoveBar();
    EXPECT_EQ(loop.m_nBars, 1);

    loop.AddBar();
    loop.PutCell(20, 5, MakeCell(30, 77));
    loop.PutCell(40, 5, MakeCell(3, 50));
    loop.PutCell(10, 6, MakeCell(0, kNoteOffVelocity));
    loop.RemoveBar();
    EXPECT_EQ(loop.m_nBars, 1);
    EXPECT_EQ(loop.CellAt(20, 5), MakeCell(12, 77));
    EXPECT_EQ(loop.CellAt(10, 6), MakeCell(0, kNoteOffVelocity));
    EXPECT_EQ(loop.m_ppRows[5][40], MakeCell(3, 50)) << "beyond the end: left as it was";

    loop.AddBar();
    for (int s = 32; s < 64; ++s)
        EXPECT_EQ(loop.CellAt(s, 5), 0) << "step " << s;
    EXPECT_EQ(loop.CellAt(20, 5), MakeCell(12, 77));
}

TEST(Loop, FindNoteAtLooksLeftPastShorterNotes) {
    CLoop loop;
    const int nRow = 60;
    loop.m_nTopNote = 70;
    loop.PutCell(0, nRow, MakeCell(10, 72));
    loop.PutCell(4, nRow, MakeCell(2, 72));
    loop.PutCell(20, nRow, MakeCell(0, kNoteOffVelocity));
    const struct {
        int nPointed;
        bool bFound;
        int nStart;
    } cases[] = {{7, true, 0}, {4, true, 4},    {5, true, 4},
                 {9, true, 0}, {12, false, 12}, {20, false, 20}};
    for (const auto& c : cases) {
        int nStep = -1, nFoundRow = -1;
        EXPECT_EQ(loop.FindNoteAt(X(loop, c.nPointed), Y(loop, nRow), nStep, nFoundRow), c.bFound)
            << "pointing at step " << c.nPointed;
        EXPECT_EQ(nStep, c.nStart) << "pointing at step " << c.nPointed;
        EXPECT_EQ(nFoundRow, nRow);
    }
    EXPECT_TRUE(loop.IsOnNoteEnd(X(loop, 9), Y(loop, nRow)));
    EXPECT_TRUE(loop.IsOnNoteEnd(X(loop, 5), Y(loop, nRow)));
    EXPECT_FALSE(loop.IsOnNoteEnd(X(loop, 4), Y(loop, nRow)));
    EXPECT_FALSE(loop.IsOnNoteEnd(X(loop, 12), Y(loop, nRow)));
}

TEST(Loop, PointToCellTruncatesTowardZeroAndClampCellKeepsInside) {
    CLoop loop;
    loop.m_nLeftStep = 8;
    int nStep = 0, nRow = 0;
    EXPECT_TRUE(loop.PointToCell(-5, -3, nStep, nRow));
    EXPECT_EQ(nStep, 8);
    EXPECT_EQ(nRow, 64);
    EXPECT_FALSE(loop.PointToCell(8 * 30, 0, nStep, nRow)); // step 38 of a 32-step loop
    EXPECT_EQ(nStep, 38);
    nStep = 99;
    nRow = -4;
    loop.ClampCell(nStep, nRow);
    EXPECT_EQ(nStep, 31);
    EXPECT_EQ(nRow, 0);
}

TEST(Loop, CopyFromTakesLengthAndCellsButNotViewOrBackup) {
    CLoop source;
    source.AddBar();
    source.AddBar();
    source.PutCell(70, 1, MakeCell(3, 24));
    CLoop dest;
    dest.m_nTopNote = 100;
    dest.m_nLeftStep = 16;
    dest.m_nCursorStep = 5;
    dest.PutCell(0, 0, MakeCell(1, 1));
    dest.CopyFrom(source);
    EXPECT_EQ(dest.m_nBars, 3);
    EXPECT_EQ(dest.CellAt(70, 1), MakeCell(3, 24));
    EXPECT_EQ(dest.CellAt(0, 0), 0);
    EXPECT_EQ(dest.m_nTopNote, 100);
    EXPECT_EQ(dest.m_nLeftStep, 16);
    EXPECT_EQ(dest.m_nCursorStep, 5);
}

TEST(Loop, RestoreBackupBringsBackTheSnapshot) {
    CLoop loop;
    loop.PutCell(3, 3, MakeCell(2, 36));
    loop.SaveBackup();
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
            const int nStep = (i * 7) % 16; // a few cells, over and over
            const int nRow = (i * 5) % 9;
            loop.PutCell(nStep, nRow, MakeCell(i % 255 + 1, 96));
            if (i % 4 == 0)
                loop.TakeCell(nStep, nRow);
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
