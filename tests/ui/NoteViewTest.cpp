// The note window showing a loop, checked pixel by pixel as it paints: the rows with their notes,
// markers, loop end, beat lines and separators, and the play cursor line as the positions the
// engine reports move it, across the wrap, partial repaints and changes of the shown loop. The
// window is 455 x 192, the size it has in the main window.
#include "core/Loop.h"
#include "core/LoopPlayer.h"
#include "midi/MidiOut.h"
#include "support/ManualTimers.h"
#include "support/VirtualMidi.h"
#include "ui/LoopView.h"
#include "ui/LoopViewHost.h"
#include "ui/NoteWindow.h"

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kW = 455;
constexpr int kH = 192;
constexpr QRgb kWhite = 0xFFFFFF;
constexpr QRgb kGrey = 0x808080;
constexpr QRgb kBlack = 0x000000;
// What shows where no row paints: the last pixel column, the lines a grey band leaves.
constexpr QRgb kUntouched = kWhite;
constexpr QRgb kInvertBits = 0xFFFFFF;
constexpr int kLoopEndOneBar = 256;                    // pixels, unscrolled
constexpr int kBeatWidth = kStepsPerBeat * kStepWidth; // pixels

QRgb Shade(int k) {
    return qRgb(255 - 25 * k, 255 - 25 * k, 255) & 0xFFFFFF;
}

// Shows loops through the note window under test.
class CNotesHost final : public ILoopViewHost {
public:
    explicit CNotesHost(QWidget& wnd) : m_wnd(wnd) {}
    int ViewWidth() const override { return m_wnd.width(); }
    int ViewHeight() const override { return m_wnd.height(); }
    void InvalidateNotes(const QRect& rc) override { m_wnd.update(rc); }

private:
    QWidget& m_wnd;
};

class NoteView : public ::testing::Test {
protected:
    void SetUp() override {
        m_notes.setGeometry(0, 0, kW, kH);
        m_notes.SetShownLoop([this] { return m_pShown; },
                             [this] { return m_player.PlayingLoop(); });
        m_player.SetOutput(&m_out);
        m_view.UpdateScrollBars();
        m_otherView.UpdateScrollBars();
    }
    void TearDown() override { m_player.Stop(); }

    // A repaint of the whole window, as the view asks for one (it forgets the play cursor).
    void Repaint() { m_pShown->RepaintAll(); }
    // The window as it paints now.
    QImage Shown() { return m_notes.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QRgb Pixel(int x, int y) { return Shown().pixel(x, y) & 0xFFFFFF; }
    std::vector<QRgb> Pixels() {
        const QImage shown = Shown();
        std::vector<QRgb> pixels;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                pixels.push_back(shown.pixel(x, y) & 0xFFFFFF);
        return pixels;
    }
    // The pixels that differ from a snapshot, as "x,y" for readable failures.
    std::vector<std::string> Changed(const std::vector<QRgb>& before) {
        const std::vector<QRgb> now = Pixels();
        std::vector<std::string> changed;
        for (int i = 0; i < kW * kH; ++i)
            if (now[i] != before[i])
                changed.push_back(std::to_string(i % kW) + "," + std::to_string(i / kW));
        return changed;
    }
    // The columns of the snapshot, inverted over the full height, and nothing else changed.
    void ExpectLineAt(const std::vector<QRgb>& before, int x) {
        const std::vector<QRgb> now = Pixels();
        int nWrong = 0;
        for (int i = 0; i < kW * kH; ++i) {
            const int px = i % kW;
            const bool bOnLine = px == x || px == x + 1;
            const QRgb expected = bOnLine ? before[i] ^ kInvertBits : before[i];
            if (now[i] != expected && nWrong++ == 0)
                ADD_FAILURE() << "line at x " << x << ": pixel " << px << "," << i / kW
                              << " is wrong";
        }
        EXPECT_EQ(nWrong, 0);
    }
    // A note's box: black outline over x .. x + 8 length - 1 and lines y + 2 .. y + 9 of its
    // row, the inside in the brush's colour.
    void ExpectBox(int x, int nLength, int y, QRgb crInside, const char* pszWhat) {
        const QImage shown = Shown();
        const int xRight = x + kStepWidth * nLength - 1;
        for (int py = y + 2; py <= y + 9; ++py) {
            for (int px = std::max(x, 0); px <= xRight; ++px) {
                const bool bEdge = px == x || px == xRight || py == y + 2 || py == y + 9;
                ASSERT_EQ(shown.pixel(px, py) & 0xFFFFFF, bEdge ? kBlack : crInside)
                    << pszWhat << " at " << px << "," << py;
            }
        }
    }
    void Position(int nStep) { m_notes.OnLoopPosition(nStep); }
    // Bars added as the main window adds them: the view kept in the new range, and repainted.
    void Lengthen(CLoopView& view, int nBars) {
        while (view.Loop().Bars() < nBars) {
            view.Loop().AddBar();
            view.UpdateScrollBars();
            view.RepaintAll();
        }
    }

    CVirtualMidi m_midi{1};
    CManualTimers m_timers;
    CMidiOut m_out{0};
    CNoteWindow m_notes;
    CNotesHost m_host{m_notes};
    CLoop m_loop;
    CLoop m_other;
    CLoopView m_view{m_loop, &m_host};
    CLoopView m_otherView{m_other, &m_host};
    CLoopView* m_pShown = &m_view;
    // After the loops it plays, so that it stops first; on the manual clock, so a command has
    // taken effect when it returns.
    CLoopPlayer m_player{&m_timers.Clock()};
};

struct EmptyCase {
    const char* name;
    int nBars;
    int nScroll; // horizontal thumb position
    int xEnd;    // where the loop ends in the window, pixels
};

class EmptyRows : public NoteView, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(EmptyRows, AreWhiteToTheLoopEndGreyBeyondWithBeatLinesAndASeparator) {
    const EmptyCase& c = GetParam();
    Lengthen(m_view, c.nBars);
    m_view.OnHScroll(EScrollAction::Track, c.nScroll);
    const QImage shown = Shown();
    // Sixteen rows fill the window.
    int nWrong = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            // A white fill reaches one pixel short of the loop's end, a grey one one pixel
            // short of the window's edge; beat lines are one pixel wide.
            const bool bSeparator = y % kRowHeight == kRowHeight - 1;
            QRgb expected = kUntouched;
            if (bSeparator)
                expected = x < kW - 1 ? kGrey : kUntouched;
            else if (x % kBeatWidth == 0)
                expected = kGrey;
            else if (x < c.xEnd)
                expected = kWhite;
            else if (x < kW - 1)
                expected = kGrey;
            if ((shown.pixel(x, y) & 0xFFFFFF) != expected && nWrong++ == 0)
                ADD_FAILURE() << "first wrong pixel " << x << "," << y;
        }
    }
    EXPECT_EQ(nWrong, 0);
}

INSTANTIATE_TEST_SUITE_P(LoopEnd, EmptyRows,
                         ::testing::Values(EmptyCase{"OneBar", 1, 0, kLoopEndOneBar},
                                           EmptyCase{"ThreeBars", 3, 0, 3 * kLoopEndOneBar},
                                           EmptyCase{"ThreeBarsAtTheEnd", 3, 5, 448}),
                         [](const auto& testInfo) { return testInfo.param.name; });

class NoteViewRows : public NoteView {};

TEST_F(NoteViewRows, NotesAreOutlinedBoxesShadedByVelocityAndMarkersAreCircles) {
    Lengthen(m_view, 3); // white across the whole window
    constexpr int kRow = 60;
    const int y = (m_view.m_nTopNote - kRow) * kRowHeight;
    // One note of each velocity band, two steps long.
    for (int k = 0; k < 10; ++k)
        m_loop.PutCell(3 * k + 1, kRow, MakeCell(2, 12 * (k + 1) + k));
    // Velocities the editor never makes take the nearest brush.
    struct Odd {
        int nStep;
        int nLength;
        int nVelocity;
        QRgb crInside;
    };
    const Odd odd[] = {{31, 2, 0, Shade(0)},
                       {34, 1, 11, Shade(0)},
                       {36, 1, 131, Shade(9)},
                       {38, 1, 132, Shade(9)},
                       {40, 2, 254, Shade(9)}};
    for (const Odd& o : odd)
        m_loop.PutCell(o.nStep, kRow, MakeCell(o.nLength, o.nVelocity));
    // Markers: a note-off is white, the others take their velocity's brush.
    struct Marker {
        int nStep;
        int nVelocity;
        QRgb crInside;
    };
    const Marker markers[] = {
        {43, 255, kWhite}, {45, 60, Shade(4)}, {47, 7, Shade(0)}, {49, 254, Shade(9)}};
    for (const Marker& m : markers)
        m_loop.PutCell(m.nStep, kRow, MakeCell(0, m.nVelocity));
    Repaint();

    for (int k = 0; k < 10; ++k)
        ExpectBox((3 * k + 1) * kStepWidth, 2, y, Shade(k), "velocity band");
    for (const Odd& o : odd)
        ExpectBox(o.nStep * kStepWidth, o.nLength, y, o.crInside, "odd velocity");
    for (int x = 0; x < kW - 1; ++x) {
        const QRgb background = x % kBeatWidth == 0 ? kGrey : kWhite;
        EXPECT_EQ(Pixel(x, y + 1), background) << "above the notes at " << x;
        EXPECT_EQ(Pixel(x, y + 10), background) << "below the notes at " << x;
    }
    for (const Marker& m : markers) {
        const int x = m.nStep * kStepWidth;
        EXPECT_EQ(Pixel(x + 3, y + 5), m.crInside) << "marker at step " << m.nStep;
        EXPECT_EQ(Pixel(x + 4, y + 6), m.crInside) << "marker at step " << m.nStep;
        EXPECT_EQ(Pixel(x, y + 5), kBlack) << "outline, widest line, step " << m.nStep;
        EXPECT_EQ(Pixel(x + 2, y + 2), kBlack) << "outline, top line, step " << m.nStep;
        EXPECT_EQ(Pixel(x, y + 2), kWhite) << "the corner is background, step " << m.nStep;
        EXPECT_EQ(Pixel(x + 7, y + 9), kWhite) << "the corner is background, step " << m.nStep;
    }
}

TEST_F(NoteViewRows, ANoteCoversTheBeatLineWhichStopsAboveAndBelowIt) {
    constexpr int kRow = 62;
    const int y = (m_view.m_nTopNote - kRow) * kRowHeight;
    m_loop.PutCell(6, kRow, MakeCell(4, 72));
    Repaint();
    ExpectBox(48, 4, y, 0x8282FF, "note over the beat at x 64");
    EXPECT_EQ(Pixel(64, y + 1), kGrey);
    EXPECT_EQ(Pixel(64, y + 10), kGrey);
    EXPECT_EQ(Pixel(64, y + 11), kGrey);
}

TEST_F(NoteViewRows, NotesReachingIntoTheViewShowTheirPartOverlapsShowTheLaterOne) {
    Lengthen(m_view, 4);
    m_view.OnHScroll(EScrollAction::LineOn, 0); // the view starts at step 8
    ASSERT_EQ(m_view.m_nLeftStep, 8);
    const int y = (m_view.m_nTopNote - 60) * kRowHeight;
    m_loop.PutCell(4, 60, MakeCell(6, 120));  // steps 4 to 9: its last two show
    m_loop.PutCell(0, 59, MakeCell(8, 120));  // ends where the view starts
    m_loop.PutCell(20, 60, MakeCell(6, 120)); // steps 20 to 25
    m_loop.PutCell(22, 60, MakeCell(2, 12));  // over its middle
    // Far left of the view, but long enough to reach into it.
    Lengthen(m_view, 12);
    m_view.OnHScroll(EScrollAction::Track, 40); // step 320
    m_loop.PutCell(70, 58, MakeCell(255, 36));
    m_loop.PutCell(64, 57, MakeCell(255, 36)); // ends at 319, just before the view
    m_view.OnHScroll(EScrollAction::Track, 1);
    Repaint();

    ExpectBox(-32, 6, y, Shade(9), "note from the left");
    EXPECT_EQ(Pixel(16, y + 5), kWhite);
    for (int x = 0; x < kW - 1; ++x)
        ASSERT_EQ(Pixel(x, y + kRowHeight + 5), x % kBeatWidth == 0 ? kGrey : kWhite)
            << "a note that ends at the view's start is not drawn: x " << x;
    // The earlier note spans x 96 to 143; the later one is drawn whole over its middle.
    EXPECT_EQ(Pixel(96, y + 5), kBlack);
    EXPECT_EQ(Pixel(104, y + 5), Shade(9));
    ExpectBox(112, 2, y, Shade(0), "later note over it");
    EXPECT_EQ(Pixel(135, y + 5), Shade(9));
    EXPECT_EQ(Pixel(143, y + 5), kBlack) << "the earlier note's end";

    m_view.OnHScroll(EScrollAction::Track, 40);
    Repaint();
    const int y58 = (m_view.m_nTopNote - 58) * kRowHeight;
    EXPECT_EQ(Pixel(0, y58 + 5), Shade(2)) << "a note 250 steps left still shows";
    EXPECT_EQ(Pixel(0, y58 + kRowHeight + 5), kGrey) << "beat line where the note ended";
    EXPECT_EQ(Pixel(1, y58 + kRowHeight + 5), kWhite);
}

TEST_F(NoteViewRows, RowsBelowNote0AreGreyBandsWithoutSeparatorOrBeatLines) {
    m_view.m_nTopNote = 5;
    Repaint();
    const int y = 6 * kRowHeight; // row -1
    for (int x = 0; x < kW; ++x) {
        for (int line = 0; line < kRowHeight - 1; ++line)
            ASSERT_EQ(Pixel(x, y + line), x == kW - 1 ? kUntouched : kGrey) << x << "," << line;
        ASSERT_EQ(Pixel(x, y + kRowHeight - 1), kUntouched) << "no separator at " << x;
    }
}

class NoteViewCursor : public NoteView {
protected:
    void SetUp() override {
        NoteView::SetUp();
        m_loop.PutCell(10, 60, MakeCell(4, 96));
        m_player.Play(m_loop, 120);
    }
};

TEST_F(NoteViewCursor, IsAnInvertedLineThatMovesAndWhoseRemovalRestoresEveryPixel) {
    Repaint();
    const std::vector<QRgb> clean = Pixels();
    Position(10); // through a note, the background and a separator
    EXPECT_EQ(m_view.m_nCursorStep, 10);
    ExpectLineAt(clean, 80);
    Position(10); // the same step again: the line stays
    ExpectLineAt(clean, 80);
    Position(11);
    ExpectLineAt(clean, 88);
    m_view.HideCursor();
    EXPECT_EQ(m_view.m_nCursorStep, -1);
    EXPECT_EQ(Changed(clean), std::vector<std::string>{});
}

TEST_F(NoteViewCursor, JumpsToStepZeroAtTheWrapOffScreenWhenTheViewIsScrolled) {
    Repaint();
    const std::vector<QRgb> clean = Pixels();
    Position(31);
    ExpectLineAt(clean, 248);
    Position(0);
    ExpectLineAt(clean, 0);

    Lengthen(m_view, 3);
    m_view.OnHScroll(EScrollAction::ToEnd, 0); // step 40 at the left edge
    Repaint();
    const std::vector<QRgb> scrolled = Pixels();
    Position(95);
    ExpectLineAt(scrolled, 440);
    Position(0);
    EXPECT_EQ(m_view.m_nCursorStep, 0);
    EXPECT_EQ(Changed(scrolled), std::vector<std::string>{}) << "the line stands at x -320";
}

TEST_F(NoteViewCursor, IsDrawnOnlyWhileTheShownLoopIsThePlayingLoop) {
    m_pShown = &m_otherView;
    Repaint();
    const std::vector<QRgb> other = Pixels();
    Position(5);
    EXPECT_EQ(Changed(other), std::vector<std::string>{});
    EXPECT_EQ(m_otherView.m_nCursorStep, -1);

    // The playing loop becomes the shown loop, as the bank makes it current.
    m_pShown = &m_view;
    m_view.UpdateScrollBars();
    Repaint();
    const std::vector<QRgb> clean = Pixels();
    Position(6);
    ExpectLineAt(clean, 48);

    // Another loop takes over: the shown loop's line stays until the next paint removes it.
    m_player.Play(m_other, 120);
    Position(7);
    ExpectLineAt(clean, 48);
    Repaint();
    EXPECT_EQ(Changed(clean), std::vector<std::string>{});

    // Back to the loop that now plays: the switch forgets the old line, the next draws anew.
    m_view.m_nCursorStep = 3;
    m_pShown = &m_otherView;
    m_otherView.UpdateScrollBars();
    EXPECT_EQ(m_otherView.m_nCursorStep, -1);
    Repaint();
    EXPECT_EQ(Changed(other), std::vector<std::string>{});
    Position(9);
    ExpectLineAt(other, 72);
}

// A paint the window system asks for (a window moved away from part of it) draws the line where
// it is, whole: no piece of it is left behind or lost.
TEST_F(NoteViewCursor, APaintOfPartOfTheWindowKeepsTheLineWhole) {
    Repaint();
    const std::vector<QRgb> clean = Pixels();
    Position(12);
    m_notes.repaint(QRect(0, 0, 200, 50)); // across the top of the line only
    EXPECT_EQ(m_view.m_nCursorStep, 12);
    ExpectLineAt(clean, 96);
    Position(13);
    ExpectLineAt(clean, 104);
}

TEST_F(NoteViewCursor, PaintingOneRowRemovesTheWholeLine) {
    Repaint();
    const std::vector<QRgb> clean = Pixels();
    Position(10);
    m_view.RepaintRow(60);
    EXPECT_EQ(Changed(clean), std::vector<std::string>{});
}

TEST_F(NoteViewCursor, AStopLeavesTheLastLineUntilTheNextPaint) {
    Repaint();
    const std::vector<QRgb> clean = Pixels();
    Position(20);
    m_player.Stop();
    Position(21); // posted before the stop, handled after it
    ExpectLineAt(clean, 160);
    Repaint();
    EXPECT_EQ(Changed(clean), std::vector<std::string>{});
}

} // namespace
