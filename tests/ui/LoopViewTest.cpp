// A loop's view: its position following the scroll bars (every scroll code on both bars), the
// bars it sets after its loop's length changes, and the cells under a point. The host stands in
// for a 455 x 192 note window.
#include "ui/LoopView.h"

#include "core/Loop.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A scroll unit is 8 steps of 8 pixels, so 455 / 64 gives 7 whole units.
constexpr int kViewWidth = 455;  // pixels: page 7 horizontally
// Rows are 12 pixels high: 192 / 12 is 16.
constexpr int kViewHeight = 192; // pixels: page 16 vertically

// Records what a view does to its window.
class CRecordingHost final : public ILoopViewHost {
public:
    int ViewWidth() const override { return kViewWidth; }
    int ViewHeight() const override { return kViewHeight; }
    // Keeps the last bar set on each axis, as a real scroll bar would, while SetScrollPos below
    // keeps a history. The tests can so tell a whole bar being set from a thumb being moved.
    void SetScrollBar(LoopScrollAxis axis, const LoopScrollBar& bar) override {
        (axis == LoopScrollAxis::Horizontal ? m_h : m_v) = bar;
    }
    void SetScrollPos(LoopScrollAxis axis, int nPos) override {
        m_positions.push_back({axis, nPos});
    }
    void InvalidateNotes(const QRect& rc) override {
        ++m_nInvalidations;
        m_invalidated.push_back(rc);
    }
    void DrawKeyboardStrip(int nTopNote) override { m_strips.push_back(nTopNote); }

    // Called between preparing a view and acting on it, so that the positions, strips and repaint
    // count seen afterwards come from the action. m_h and m_v keep the last bars set.
    void Forget() {
        m_positions.clear();
        m_strips.clear();
        m_nInvalidations = 0;
    }

    struct Pos {
        LoopScrollAxis axis;
        int nPos;
    };
    LoopScrollBar m_h;
    LoopScrollBar m_v;
    std::vector<Pos> m_positions;
    std::vector<int> m_strips;
    int m_nInvalidations = 0;
    std::vector<QRect> m_invalidated;
};

struct ScrollCase {
    const char* name;
    LoopScrollAxis axis;
    int nBars;
    // In the bar's units, as is the expected position: beats across, rows from note 127 down.
    int nStartPos; // scroll position before the action
    EScrollAction action;
    // Matters for Track; the cases with other actions pass 0.
    int nThumb;
    int expected; // the new position
};

class LoopScroll : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(LoopScroll, MovesTheViewAndTheThumbTogether) {
    const ScrollCase& c = GetParam();
    CRecordingHost host;
    CLoop loop;
    CLoopView view(loop, &host);
    // The bars are added after the view is made and no UpdateScrollBars follows, so the scroll has
    // to work with the loop's length at that moment.
    while (loop.Bars() < c.nBars)
        loop.AddBar();
    const bool bHorizontal = c.axis == LoopScrollAxis::Horizontal;
    // Sets the view's fields directly, past the host. Position 5 across is step 40; position 63
    // down is top note 127 - 63 = 64, so a higher position means a lower note.
    if (bHorizontal)
        view.m_nLeftStep = c.nStartPos * kStepsPerScrollUnit;
    else
        view.m_nTopNote = kNotes - 1 - c.nStartPos;
    host.Forget();

    if (bHorizontal)
        view.OnHScroll(c.action, c.nThumb);
    else
        view.OnVScroll(c.action, c.nThumb);

    // These two lines also check that the other axis stayed put: step 0 or a new loop's top note.
    EXPECT_EQ(view.m_nLeftStep, bHorizontal ? c.expected * kStepsPerScrollUnit : 0);
    EXPECT_EQ(view.m_nTopNote, bHorizontal ? kNewLoopTopNote : kNotes - 1 - c.expected);
    // One thumb position and one repaint are due even where the view can't move, as in
    // LineLeftAtTheStartStays.
    ASSERT_EQ(host.m_positions.size(), 1u);
    EXPECT_EQ(host.m_positions[0].axis, c.axis);
    EXPECT_EQ(host.m_positions[0].nPos, c.expected);
    ASSERT_EQ(host.m_nInvalidations, 1);
    EXPECT_EQ(host.m_invalidated[0], QRect(0, 0, kViewWidth, kViewHeight)) << "the whole window";
    // The keyboard strip follows the vertical view only.
    EXPECT_EQ(host.m_strips, bHorizontal ? std::vector<int>{} : std::vector<int>{view.m_nTopNote});
}

// Short names that keep the table of cases readable.
constexpr auto H = LoopScrollAxis::Horizontal;
constexpr auto V = LoopScrollAxis::Vertical;

// Four bars: horizontal positions 0 to 15 with a page of 7, so the thumb reaches 9. Vertical
// positions 0 to 127 with a page of 16, so the thumb reaches 112 (top note 15).
INSTANTIATE_TEST_SUITE_P(
    Codes, LoopScroll,
    ::testing::Values(
        ScrollCase{"LineRightIsOneBeat", H, 4, 0, EScrollAction::LineOn, 0, 1},
        ScrollCase{"LineLeftAtTheStartStays", H, 4, 0, EScrollAction::LineBack, 0, 0},
        ScrollCase{"PageRightIsOneBar", H, 4, 2, EScrollAction::PageOn, 0, 6},
        ScrollCase{"PageRightStopsAtTheLastPage", H, 4, 8, EScrollAction::PageOn, 0, 9},
        ScrollCase{"PageLeft", H, 4, 5, EScrollAction::PageBack, 0, 1},
        ScrollCase{"ThumbTrackMovesTheViewLive", H, 4, 0, EScrollAction::Track, 6, 6},
        ScrollCase{"ThumbTrackBeyondTheEndIsClamped", H, 4, 0, EScrollAction::Track, 50, 9},
        ScrollCase{"LeftGoesToTheStart", H, 4, 7, EScrollAction::ToStart, 0, 0},
        ScrollCase{"RightGoesToTheLastPage", H, 4, 0, EScrollAction::ToEnd, 0, 9},
        ScrollCase{"OneBarFitsInAPageAndStaysAtTheStart", H, 1, 0, EScrollAction::ToEnd, 0, 0},
        ScrollCase{"LineDownIsOneNote", V, 1, 63, EScrollAction::LineOn, 0, 64},
        ScrollCase{"LineUpAtTheTopStays", V, 1, 0, EScrollAction::LineBack, 0, 0},
        ScrollCase{"PageDownIsOneOctave", V, 1, 63, EScrollAction::PageOn, 0, 75},
        ScrollCase{"PageUpStopsAtNote127", V, 1, 7, EScrollAction::PageBack, 0, 0},
        ScrollCase{"PageDownStopsWithNote0InTheBottomRow", V, 1, 105, EScrollAction::PageOn, 0,
                   112},
        ScrollCase{"TopShowsNote127", V, 1, 63, EScrollAction::ToStart, 0, 0},
        ScrollCase{"BottomShowsNote0InTheBottomRow", V, 1, 63, EScrollAction::ToEnd, 0, 112},
        ScrollCase{"ThumbTrackVertical", V, 1, 63, EScrollAction::Track, 100, 100},
        ScrollCase{"ThumbTrackBelowTheEndIsClamped", V, 1, 63, EScrollAction::Track, 200, 112}),
    [](const auto& testInfo) { return testInfo.param.name; });

TEST(LoopScrollBars, ANewLoopShowsNotes64DownWithTheVerticalThumbAt63) {
    CRecordingHost host;
    CLoop loop;
    CLoopView view(loop, &host);
    EXPECT_EQ(view.m_nLeftStep, 0);
    EXPECT_EQ(view.m_nCursorStep, -1);
    view.UpdateScrollBars();
    EXPECT_EQ(host.m_v.nMin, 0);
    EXPECT_EQ(host.m_v.nMax, 127);
    EXPECT_EQ(host.m_v.nPage, 16);
    // The top note is 64, and 127 - 64 is 63.
    EXPECT_EQ(host.m_v.nPos, 63);
    // One bar is four beats, positions 0 to 3. That is less than the page of 7, so there is
    // nowhere to scroll to.
    EXPECT_EQ(host.m_h.nMax, 3);
    EXPECT_EQ(host.m_h.nPage, 7);
    EXPECT_EQ(host.m_h.nPos, 0);
    // Making the view drew no strip; the single entry is from UpdateScrollBars.
    EXPECT_EQ(host.m_strips, std::vector<int>{kNewLoopTopNote});
}

TEST(LoopScrollBars, AfterALengthChangeTheThumbFollowsTheViewKeptInTheNewRange) {
    CRecordingHost host;
    CLoop loop;
    CLoopView view(loop, &host);
    for (int i = 0; i < 3; ++i)
        loop.AddBar();
    view.UpdateScrollBars();
    view.OnHScroll(EScrollAction::ToEnd, 0);
    // Four bars are 16 beats, and with a page of 7 the last position is 16 - 7 = 9, which is step
    // 72.
    ASSERT_EQ(view.m_nLeftStep, 72);
    // Set by hand, to see the update below forget it.
    view.m_nCursorStep = 80;

    // Four bars to three: the last page now starts at position 5.
    loop.RemoveBar();
    view.UpdateScrollBars();
    // 12 beats are positions 0 to 11. The last page starts at 12 - 7 = 5, so the view is pulled
    // back from step 72 to 40.
    EXPECT_EQ(host.m_h.nMax, 11);
    EXPECT_EQ(host.m_h.nPos, 5);
    EXPECT_EQ(view.m_nLeftStep, 40);
    EXPECT_EQ(view.m_nCursorStep, -1);

    // Lengthening keeps the view where it is.
    loop.AddBar();
    view.UpdateScrollBars();
    // Position 9 could be reached again, but the view doesn't jump back to where it was before the
    // loop was shortened.
    EXPECT_EQ(host.m_h.nMax, 15);
    EXPECT_EQ(host.m_h.nPos, 5);
    EXPECT_EQ(view.m_nLeftStep, 40);
}

TEST(LoopScrollBars, ALoopMadeCurrentAgainIsShownWhereItWasLeft) {
    CRecordingHost host;
    CLoop shown;
    CLoopView shownView(shown, &host);
    shown.AddBar();
    shownView.UpdateScrollBars();
    // Two bars are 8 beats, so the end is position 8 - 7 = 1, step 8. Track to 90 makes the top
    // note 127 - 90 = 37.
    shownView.OnHScroll(EScrollAction::ToEnd, 0);
    shownView.OnVScroll(EScrollAction::Track, 90);
    CLoop other;
    // A second view on the same host overwrites the bars, as when another loop is shown. The first
    // view's place now survives in its own fields alone, and the update below has to set the bars
    // from there.
    CLoopView(other, &host).UpdateScrollBars();
    EXPECT_EQ(host.m_h.nPos, 0);

    host.Forget();
    shownView.UpdateScrollBars();
    EXPECT_EQ(host.m_h.nPos, 1);
    EXPECT_EQ(shownView.m_nLeftStep, 8);
    EXPECT_EQ(host.m_v.nPos, 90);
    EXPECT_EQ(host.m_strips, std::vector<int>{37});
}

// The centre of a cell's box on screen, for the view as it is scrolled.
int X(const CLoopView& view, int nStep) {
    // Step 7 with the view at step 0 gives 7 * 8 + 3 = 59, inside the box from 56 to 63. The
    // offset keeps the point clear of the box's edges.
    return (nStep - view.m_nLeftStep) * kStepWidth + 3;
}
int Y(const CLoopView& view, int nRow) {
    // Rows count downwards from the top note: row 60 under top note 70 gives 10 * 12 + 5 = 125.
    return (view.m_nTopNote - nRow) * kRowHeight + 5;
}

TEST(LoopViewHitTests, PointToCellTruncatesTowardZeroAndTellsWhatLiesOutside) {
    CLoop loop;
    // No host is passed: finding the cell under a point needs no window.
    CLoopView view(loop);
    view.m_nLeftStep = 8;
    int nStep = 0, nRow = 0;
    // -5 / 8 and -3 / 12 are both 0 in C++, so a point just outside the top left corner lands in
    // the first visible cell. Rounding down would give step 7 and row 65.
    EXPECT_TRUE(view.PointToCell(-5, -3, nStep, nRow));
    EXPECT_EQ(nStep, 8);
    EXPECT_EQ(nRow, 64);
    // 240 pixels are 30 steps on from step 8. The step is filled in even though the answer is
    // false, so callers must look at the result before they use it as a cell.
    EXPECT_FALSE(view.PointToCell(8 * 30, 0, nStep, nRow)); // step 38 of a 32-step loop
    EXPECT_EQ(nStep, 38);
    // x is 0, step 8, so the row alone is at fault: 64 - 70 is -6.
    EXPECT_FALSE(view.PointToCell(0, kRowHeight * 70, nStep, nRow)); // below note 0
    EXPECT_EQ(nRow, -6);
}

TEST(LoopViewHitTests, TheNoteUnderAPointAndItsLastStep) {
    CLoop loop;
    CLoopView view(loop);
    view.m_nTopNote = 70;
    const int nRow = 60;
    // This note covers steps 0 to 9, and the next one lies over it on steps 4 and 5.
    loop.PutCell(0, nRow, MakeCell(10, 72));
    loop.PutCell(4, nRow, MakeCell(2, 72));
    int nStep = -1, nFoundRow = -1;
    // At step 7 the short note is already over, so the search has to go back past its start at 4
    // to the long note at 0.
    EXPECT_TRUE(view.FindNoteAt(X(view, 7), Y(view, nRow), nStep, nFoundRow));
    EXPECT_EQ(nStep, 0);
    EXPECT_EQ(nFoundRow, nRow);
    EXPECT_TRUE(view.IsOnNoteEnd(X(view, 9), Y(view, nRow)));
    // Step 5 ends the short note although the long one goes on under it. Step 4 is covered by the
    // short note too but isn't its last step.
    EXPECT_TRUE(view.IsOnNoteEnd(X(view, 5), Y(view, nRow)));
    EXPECT_FALSE(view.IsOnNoteEnd(X(view, 4), Y(view, nRow)));
    // Outside the loop there is no note, whatever the cells beyond its end hold.
    EXPECT_FALSE(view.FindNoteAt(X(view, 40), Y(view, nRow), nStep, nFoundRow));
    EXPECT_FALSE(view.IsOnNoteEnd(X(view, 40), Y(view, nRow)));
}

} // namespace

namespace {

TEST(LoopViewCursor, AMoveRepaintsWhereTheLineWasAndWhereItGoesAndARowRepaintForgetsIt) {
    CRecordingHost host;
    CLoop loop;
    CLoopView view(loop, &host);
    // No line was shown before, so there is one rectangle: step 3 at 8 pixels a step is x = 24, 2
    // pixels wide.
    view.ShowCursor(3);
    ASSERT_EQ(host.m_invalidated, std::vector<QRect>{QRect(24, 0, 2, kViewHeight)});
    host.m_invalidated.clear();
    view.ShowCursor(4);
    EXPECT_EQ(host.m_invalidated,
              (std::vector<QRect>{QRect(24, 0, 2, kViewHeight), QRect(32, 0, 2, kViewHeight)}));
    host.m_invalidated.clear();
    // Row 60 is the fourth below top note 64, so it starts at 4 * 12 = 48. The cursor's column is
    // invalidated as well, over its full height: with the position forgotten, the next ShowCursor
    // no longer knows of an old line to repaint.
    view.RepaintRow(60);
    EXPECT_EQ(view.m_nCursorStep, -1) << "the line goes until the next position";
    EXPECT_EQ(host.m_invalidated, (std::vector<QRect>{QRect(32, 0, 2, kViewHeight),
                                                      QRect(0, 48, kViewWidth, kRowHeight)}));
    // Gives the view a position again, so that the -1 below is the work of UpdateScrollBars and
    // not left over from RepaintRow.
    view.ShowCursor(5);
    view.UpdateScrollBars();
    EXPECT_EQ(view.m_nCursorStep, -1) << "another loop shown: forgotten, the caller repaints";
}

} // namespace
