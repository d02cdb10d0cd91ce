// Editing notes with the mouse in the note window, through the window's own mouse handlers: the
// drags of the left button and the cells they leave, the preview each pointer move shows without
// changing the grid, deletion with the right button and the cursor over the grid.
#include "support/NoteEditor.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kRow = 60;
constexpr CELL kNewNote = MakeCell(1, CNoteWindow::kDefaultVelocity);

// A pointer position: a cell's middle, or raw client pixels for points off the grid.
struct Spot {
    int nStep;
    int nRow;
    std::optional<QPoint> pixels = std::nullopt;
};

Spot Pixels(int x, int y) {
    return Spot{0, 0, QPoint(x, y)};
}

struct DragCase {
    const char* pszName;
    int nBars;
    std::vector<PlacedCell> before;
    Spot press;
    std::vector<Spot> moves;
    Spot release;
    bool bControl;
    std::vector<PlacedCell> after;
};

class MouseEditing : public ::testing::Test {
protected:
    QPoint At(const Spot& spot) const {
        return spot.pixels ? *spot.pixels : m_editor.At(spot.nStep, spot.nRow);
    }
    void Place(const std::vector<PlacedCell>& cells) {
        for (const PlacedCell& c : cells)
            m_editor.m_loop.PutCell(c.nStep, c.nRow, c.cell);
    }
    // What the window shows at a point, as the screen would show it now.
    QRgb Pixel(QPoint pt) { return m_editor.Shown().pixel(pt) & 0xFFFFFF; }

    CNoteEditor m_editor;
};

class MouseDrag : public MouseEditing, public ::testing::WithParamInterface<DragCase> {};

TEST_P(MouseDrag, LeavesTheCells) {
    const DragCase& c = GetParam();
    m_editor.Lengthen(c.nBars);
    Place(c.before);
    const Qt::KeyboardModifiers modifiers = c.bControl ? Qt::ControlModifier : Qt::NoModifier;
    m_editor.Press(At(c.press), modifiers);
    for (const Spot& move : c.moves)
        m_editor.Move(At(move), modifiers);
    m_editor.Release(At(c.release));
    EXPECT_EQ(m_editor.Cells(), c.after);
    EXPECT_EQ(m_editor.m_notes.m_nDragMode, CNoteWindow::kNoDrag);
}

const DragCase kDrags[] = {
    // Drawing on an empty cell: the note runs up to, not including, the pointer's step.
    {"AClickOnAnEmptyCellMakesAOneStepNote",
     1,
     {},
     {5, kRow},
     {},
     {5, kRow},
     false,
     {{5, kRow, kNewNote}}},
    {"DrawingToThreeStepsRightMakesThreeSteps",
     1,
     {},
     {5, kRow},
     {{7, kRow}},
     {8, kRow},
     false,
     {{5, kRow, MakeCell(3, 72)}}},
    {"DrawingEndsInThePressRowWhereverThePointerIs",
     1,
     {},
     {5, kRow},
     {{8, 40}},
     {8, 70},
     false,
     {{5, kRow, MakeCell(3, 72)}}},
    {"DrawingReleasedOneStepRightIsOneStep",
     1,
     {},
     {5, kRow},
     {},
     {6, kRow},
     false,
     {{5, kRow, kNewNote}}},
    {"DrawingReleasedLeftOfTheStartIsOneStep",
     1,
     {},
     {5, kRow},
     {{2, kRow}},
     {1, kRow},
     false,
     {{5, kRow, kNewNote}}},
    {"DrawingPastTheLoopsEndStopsOnItsLastStep",
     1,
     {},
     {28, kRow},
     {},
     {45, kRow},
     false,
     {{28, kRow, MakeCell(4, 72)}}},
    {"DrawingOnAMarkerReplacesIt",
     1,
     {{5, kRow, MakeCell(0, 255)}},
     {5, kRow},
     {},
     {7, kRow},
     false,
     {{5, kRow, MakeCell(2, 72)}}},
    {"DrawingWithCtrlOnAnEmptyCellDrawsToo",
     1,
     {},
     {5, kRow},
     {},
     {7, kRow},
     true,
     {{5, kRow, MakeCell(2, 72)}}},
    {"APointerJustLeftOfTheWindowIsInTheLeftColumn",
     1,
     {},
     Pixels(-5, 4 * kRowHeight + 6),
     {},
     Pixels(-5, 4 * kRowHeight + 6),
     false,
     {{0, kRow, kNewNote}}},
    // An 8-bar loop is 256 steps: a note from step 0 to the end would be 256 steps, one more than
    // a length byte holds.
    {"DrawingAcrossAnEightBarLoopStopsAt255Steps",
     8,
     {},
     {0, kRow},
     {{200, kRow}},
     {300, kRow},
     false,
     {{0, kRow, MakeCell(255, 72)}}},
    {"DrawingOnAnEightBarLoopTo255StepsIsExact",
     8,
     {},
     {0, kRow},
     {},
     {255, kRow},
     false,
     {{0, kRow, MakeCell(255, 72)}}},
    // Resizing by the last step.
    {"AClickOnTheLastStepShortensByOne",
     1,
     {{4, kRow, MakeCell(4, 96)}},
     {7, kRow},
     {},
     {7, kRow},
     false,
     {{4, kRow, MakeCell(3, 96)}}},
    {"ReleasedOneStepRightOfTheLastStepKeepsTheLength",
     1,
     {{4, kRow, MakeCell(4, 96)}},
     {7, kRow},
     {},
     {8, kRow},
     false,
     {{4, kRow, MakeCell(4, 96)}}},
    {"DraggingTheLastStepRightLengthens",
     1,
     {{4, kRow, MakeCell(4, 96)}},
     {7, kRow},
     {{9, kRow}},
     {11, 50},
     false,
     {{4, kRow, MakeCell(7, 96)}}},
    {"AOneStepNoteIsResizedNeverMoved",
     1,
     {{4, kRow, MakeCell(1, 24)}},
     {4, kRow},
     {},
     {9, 70},
     false,
     {{4, kRow, MakeCell(5, 24)}}},
    {"ResizingOnAnEightBarLoopStopsAt255Steps",
     8,
     {{0, kRow, MakeCell(5, 48)}},
     {4, kRow},
     {},
     {290, kRow},
     false,
     {{0, kRow, MakeCell(255, 48)}}},
    {"ResizingOnAnEightBarLoopStopsAtItsEnd",
     8,
     {{10, kRow, MakeCell(5, 48)}},
     {14, kRow},
     {},
     {290, kRow},
     false,
     {{10, kRow, MakeCell(246, 48)}}},
    // Moving, by any step but the last.
    {"AClickInsideANotePutsItBack",
     1,
     {{4, kRow, MakeCell(4, 96)}},
     {5, kRow},
     {},
     {5, kRow},
     false,
     {{4, kRow, MakeCell(4, 96)}}},
    {"MovingKeepsThePointersOffsetLengthAndVelocity",
     1,
     {{4, kRow, MakeCell(4, 96)}},
     {5, kRow},
     {{7, 61}},
     {10, 63},
     false,
     {{9, 63, MakeCell(4, 96)}}},
    {"MovingPastTheRightEndStopsOnTheLastStep",
     1,
     {{4, kRow, MakeCell(4, 96)}},
     {5, kRow},
     {},
     {45, kRow},
     false,
     {{28, kRow, MakeCell(4, 96)}}},
    {"MovingLeftOfStepZeroStopsAtStepZero",
     1,
     {{4, kRow, MakeCell(4, 96)}},
     {6, kRow},
     {},
     Pixels(-60, 4 * kRowHeight + 6),
     false,
     {{0, kRow, MakeCell(4, 96)}}},
    {"MovingAboveNote127StopsInRow127",
     1,
     {{4, kRow, MakeCell(4, 96)}},
     {5, kRow},
     {},
     Pixels(5 * kStepWidth + 3, -70 * kRowHeight),
     false,
     {{4, 127, MakeCell(4, 96)}}},
    {"MovingBelowNote0StopsInRow0",
     1,
     {{4, kRow, MakeCell(4, 96)}},
     {5, kRow},
     {},
     Pixels(5 * kStepWidth + 3, 70 * kRowHeight),
     false,
     {{4, 0, MakeCell(4, 96)}}},
    {"MovingOntoAnotherNotesStartReplacesIt",
     1,
     {{4, kRow, MakeCell(2, 72)}, {10, kRow, MakeCell(3, 24)}},
     {4, kRow},
     {},
     {10, kRow},
     false,
     {{10, kRow, MakeCell(2, 72)}}},
    {"MovingOverAnotherNoteOverlapsIt",
     1,
     {{4, kRow, MakeCell(3, 72)}, {10, kRow, MakeCell(6, 24)}},
     {4, kRow},
     {},
     {12, kRow},
     false,
     {{10, kRow, MakeCell(6, 24)}, {12, kRow, MakeCell(3, 72)}}},
    {"AMoveFindsALongNoteBehindAShortOne",
     1,
     {{0, kRow, MakeCell(10, 36)}, {4, kRow, MakeCell(2, 72)}},
     {7, kRow},
     {},
     {8, 62},
     false,
     {{4, kRow, MakeCell(2, 72)}, {1, 62, MakeCell(10, 36)}}},
    // Velocity, with Ctrl: 12 a row up or down, within 12 to 120.
    {"CtrlAndTwoRowsUpRaisesVelocity72To96",
     1,
     {{4, kRow, MakeCell(4, 72)}},
     {5, kRow},
     {{5, 61}},
     {3, kRow + 2},
     true,
     {{4, kRow, MakeCell(4, 96)}}},
    {"CtrlAndTenRowsDownLowersItTo12",
     1,
     {{4, kRow, MakeCell(4, 72)}},
     {5, kRow},
     {},
     {5, kRow - 10},
     true,
     {{4, kRow, MakeCell(4, 12)}}},
    {"CtrlAndFarUpStopsAt120",
     1,
     {{4, kRow, MakeCell(4, 72)}},
     {7, kRow},
     {},
     Pixels(5 * kStepWidth, -50 * kRowHeight),
     true,
     {{4, kRow, MakeCell(4, 120)}}},
    {"ACtrlClickBrings100DownTo96",
     1,
     {{4, kRow, MakeCell(4, 100)}},
     {4, kRow},
     {},
     {4, kRow},
     true,
     {{4, kRow, MakeCell(4, 96)}}},
    {"ACtrlClickBrings5UpTo12",
     1,
     {{4, kRow, MakeCell(4, 5)}},
     {4, kRow},
     {},
     {4, kRow},
     true,
     {{4, kRow, MakeCell(4, 12)}}},
    {"ACtrlClickBrings200DownTo120",
     1,
     {{4, kRow, MakeCell(4, 200)}},
     {4, kRow},
     {},
     {4, kRow},
     true,
     {{4, kRow, MakeCell(4, 120)}}},
    {"ACtrlClickLeavesAnEditorVelocityAlone",
     1,
     {{4, kRow, MakeCell(4, 60)}},
     {6, kRow},
     {},
     {6, kRow},
     true,
     {{4, kRow, MakeCell(4, 60)}}},
    // Presses that start nothing.
    {"APressBeyondTheLoopsEndStartsNothing",
     1,
     {},
     {40, kRow},
     {{20, kRow}},
     {10, kRow},
     false,
     {}},
};

INSTANTIATE_TEST_SUITE_P(Drags, MouseDrag, ::testing::ValuesIn(kDrags),
                         [](const auto& param) { return std::string(param.param.pszName); });

TEST_F(MouseEditing, APressOutsideTheLoopTakesTheFocusButStartsNothing) {
    m_editor.m_view.m_nTopNote = 5; // rows below note 0 show at the bottom
    const QPoint points[] = {m_editor.At(40, kRow), Pixels(10, 10 * kRowHeight).pixels.value()};
    for (const QPoint pt : points) {
        m_editor.Press(pt);
        EXPECT_EQ(m_editor.m_notes.m_nDragMode, CNoteWindow::kNoDrag);
        QWidget* pNotes = &m_editor.m_notes;
        EXPECT_EQ(pNotes->window()->focusWidget(), pNotes);
        pNotes->clearFocus();
        m_editor.Release(pt);
    }
    EXPECT_TRUE(m_editor.Cells().empty());
}

TEST_F(MouseEditing, EveryPreviewShowsTheEditAndLeavesTheGridAsItWas) {
    // One drag of each mode; after every pointer move the cells are those before it, and the
    // screen shows the note where a release would put it, in its velocity's shade.
    constexpr QRgb kShade96 = 0x5050FF;  // brush 7
    constexpr QRgb kShade120 = 0x1E1EFF; // brush 9
    constexpr QRgb kShade72 = 0x8282FF;  // brush 5
    struct Preview {
        const char* pszWhat;
        Spot press;
        bool bControl;
        Spot move;
        Spot shown; // a cell inside the previewed note
        QRgb crShown;
    };
    const Preview previews[] = {
        {"draw", {20, 50}, false, {24, 50}, {23, 50}, kShade72},
        {"move", {5, kRow}, false, {12, 62}, {14, 62}, kShade96},
        {"resize", {7, kRow}, false, {12, kRow}, {10, kRow}, kShade96},
        {"velocity", {5, kRow}, true, {5, kRow + 2}, {6, kRow}, kShade120},
    };
    for (const Preview& p : previews) {
        SCOPED_TRACE(p.pszWhat);
        m_editor.m_loop.PutCell(4, kRow, MakeCell(4, 96));
        m_editor.m_loop.PutCell(0, 55, MakeCell(6, 36));
        const Qt::KeyboardModifiers modifiers = p.bControl ? Qt::ControlModifier : Qt::NoModifier;
        m_editor.Press(At(p.press), modifiers);
        // After the press: what the grid holds while the drag carries its note. The screen shows
        // the edit whenever the window is painted, the grid put back each time.
        for (const Spot& move : {p.move, p.press, p.move}) {
            const std::vector<PlacedCell> before = m_editor.Cells();
            m_editor.Move(At(move), modifiers);
            QApplication::processEvents();
            EXPECT_EQ(m_editor.Cells(), before);
        }
        EXPECT_EQ(Pixel(At(p.shown)), p.crShown);
        m_editor.Release(At(p.move));
        EXPECT_EQ(Pixel(At(p.shown)), p.crShown);
        m_editor.m_loop.CopyFrom(CLoop());
    }
}

TEST_F(MouseEditing, ThePreviewOfTheLastMoveIsTakenOffTheRowItWasDrawnIn) {
    constexpr QRgb kWhite = 0xFFFFFF;
    m_editor.m_loop.PutCell(4, kRow, MakeCell(2, 96));
    m_editor.Press(m_editor.At(4, kRow));
    m_editor.Move(m_editor.At(20, 62));
    m_editor.Move(m_editor.At(20, 58));
    EXPECT_EQ(Pixel(m_editor.At(21, 62)), kWhite);
    EXPECT_NE(Pixel(m_editor.At(21, 58)), kWhite);
    EXPECT_EQ(m_editor.m_notes.m_nLastRow, 58);
    m_editor.Release(m_editor.At(20, 58));
    EXPECT_EQ(m_editor.Cells(), (std::vector<PlacedCell>{{20, 58, MakeCell(2, 96)}}));
}

TEST_F(MouseEditing, TheRightButtonDeletesTheNoteUnderItAndNothingElse) {
    // In the order Cells lists them: by row, then by step.
    const std::vector<PlacedCell> cells = {{6, kRow - 1, MakeCell(3, 60)},
                                           {0, kRow, MakeCell(10, 36)},
                                           {4, kRow, MakeCell(2, 72)},
                                           {12, kRow, MakeCell(0, 90)},
                                           {6, kRow + 1, MakeCell(3, 60)}};
    Place(cells);
    // Empty cells, a marker and the grey beyond the end delete nothing.
    for (const QPoint pt : {m_editor.At(20, kRow), m_editor.At(12, kRow), m_editor.At(40, kRow)})
        m_editor.RightClick(pt);
    EXPECT_EQ(m_editor.Cells(), cells);
    // Any step of a note deletes the whole note: step 8 lies in the long one behind the short.
    m_editor.RightClick(m_editor.At(8, kRow));
    EXPECT_EQ(m_editor.Cells(), (std::vector<PlacedCell>{{6, kRow - 1, MakeCell(3, 60)},
                                                         {4, kRow, MakeCell(2, 72)},
                                                         {12, kRow, MakeCell(0, 90)},
                                                         {6, kRow + 1, MakeCell(3, 60)}}));
    m_editor.RightClick(m_editor.At(5, kRow));
    EXPECT_EQ(m_editor.Cells(), (std::vector<PlacedCell>{{6, kRow - 1, MakeCell(3, 60)},
                                                         {12, kRow, MakeCell(0, 90)},
                                                         {6, kRow + 1, MakeCell(3, 60)}}));
    EXPECT_EQ(m_editor.m_notes.m_nDragMode, CNoteWindow::kNoDrag);
}

TEST_F(MouseEditing, ANoteDeletedUnderAVelocityDragStaysDeleted) {
    // Ctrl and the left button on a note, the right button deletes it, then the left button
    // comes up: nothing may be left behind, least of all a velocity with no length, which would
    // play as a note-on that nothing switches off.
    m_editor.m_loop.PutCell(4, kRow, MakeCell(4, 72));
    m_editor.Press(m_editor.At(5, kRow), Qt::ControlModifier);
    m_editor.RightClick(m_editor.At(5, kRow));
    m_editor.Move(m_editor.At(5, kRow + 3), Qt::ControlModifier);
    EXPECT_TRUE(m_editor.Cells().empty());
    m_editor.Release(m_editor.At(5, kRow + 3));
    EXPECT_TRUE(m_editor.Cells().empty());
}

TEST_F(MouseEditing, APasteOfAnotherLengthUnderADragEndsItWithNothingWritten) {
    // Ctrl+V may arrive while the button is held; the drag's cells may then lie beyond the loop.
    m_editor.Lengthen(2);
    m_editor.m_loop.PutCell(40, kRow, MakeCell(4, 72));
    CLoop oneBar;
    oneBar.PutCell(3, 30, MakeCell(2, 24));
    m_editor.Press(m_editor.At(41, kRow));
    m_editor.m_loop.CopyFrom(oneBar);
    m_editor.Move(m_editor.At(10, kRow));
    m_editor.Release(m_editor.At(10, kRow));
    EXPECT_EQ(m_editor.Cells(), (std::vector<PlacedCell>{{3, 30, MakeCell(2, 24)}}));
    EXPECT_EQ(m_editor.m_notes.m_nDragMode, CNoteWindow::kNoDrag);
}

TEST_F(MouseEditing, APressDuringADragIsIgnored) {
    m_editor.m_loop.PutCell(4, kRow, MakeCell(2, 96));
    m_editor.Press(m_editor.At(4, kRow));
    m_editor.Press(m_editor.At(20, 50));
    EXPECT_EQ(m_editor.m_notes.m_nDragMode, CNoteWindow::kMoveDrag);
    m_editor.Release(m_editor.At(10, kRow));
    EXPECT_EQ(m_editor.Cells(), (std::vector<PlacedCell>{{10, kRow, MakeCell(2, 96)}}));
}

// The cursor by what lies under the pointer, with no button held.
struct CursorCase {
    const char* pszName;
    Spot spot;
    bool bControl;
    Qt::CursorShape shape; // Qt::BitmapCursor: the cross-hair
};

class HoverCursor : public MouseEditing, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(HoverCursor, ShowsWhatAPressWouldDo) {
    const CursorCase& c = GetParam();
    m_editor.m_view.m_nTopNote = 10; // rows below note 0 at the bottom of the window
    m_editor.m_loop.PutCell(4, 5, MakeCell(4, 96));
    m_editor.m_loop.PutCell(12, 5, MakeCell(0, 60));
    m_editor.Hover(At(c.spot), c.bControl ? Qt::ControlModifier : Qt::NoModifier);
    const QCursor shown = m_editor.m_notes.cursor();
    EXPECT_EQ(shown.shape(), c.shape);
    if (c.shape == Qt::BitmapCursor) {
        EXPECT_EQ(shown.hotSpot(), QPoint(15, 15)) << "the cross-hair of the resources";
    }
}

const CursorCase kCursors[] = {
    {"InsideANoteIsTheArrow", {5, 5}, false, Qt::ArrowCursor},
    {"OnTheNotesFirstStepIsTheArrow", {4, 5}, false, Qt::ArrowCursor},
    {"OnTheNotesLastStepIsLeftRight", {7, 5}, false, Qt::SizeHorCursor},
    {"InsideANoteWithCtrlIsUpDown", {5, 5}, true, Qt::SizeVerCursor},
    {"OnTheLastStepWithCtrlIsUpDown", {7, 5}, true, Qt::SizeVerCursor},
    {"AnEmptyCellIsTheCrossHair", {8, 5}, false, Qt::BitmapCursor},
    {"AnEmptyCellWithCtrlIsTheCrossHair", {8, 5}, true, Qt::BitmapCursor},
    {"AMarkerIsTheCrossHair", {12, 5}, false, Qt::BitmapCursor},
    {"BeyondTheLoopsEndIsTheCrossHair", {40, 5}, false, Qt::BitmapCursor},
    {"BelowNote0IsTheCrossHair", {5, -2}, false, Qt::BitmapCursor},
};

INSTANTIATE_TEST_SUITE_P(Positions, HoverCursor, ::testing::ValuesIn(kCursors),
                         [](const auto& param) { return std::string(param.param.pszName); });

TEST_F(MouseEditing, TheCursorStaysPutDuringADrag) {
    m_editor.m_loop.PutCell(4, kRow, MakeCell(4, 96));
    m_editor.Hover(m_editor.At(20, kRow));
    ASSERT_EQ(m_editor.m_notes.cursor().shape(), Qt::BitmapCursor);
    m_editor.Press(m_editor.At(20, kRow));
    m_editor.Move(m_editor.At(7, kRow));
    m_editor.Move(m_editor.At(5, kRow));
    EXPECT_EQ(m_editor.m_notes.cursor().shape(), Qt::BitmapCursor);
    m_editor.Release(m_editor.At(5, kRow));
    m_editor.Hover(m_editor.At(7, kRow));
    EXPECT_EQ(m_editor.m_notes.cursor().shape(), Qt::SizeHorCursor);
}

} // namespace
