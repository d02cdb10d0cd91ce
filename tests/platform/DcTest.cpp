// Device contexts on a window's surface, checked pixel by pixel: the edge rules of Rectangle and
// Ellipse, inverting, clip regions, paints limited to the update region, drawing outside a paint,
// DIB blits in both row orders and both colour uses, text placement, and the palette seam.
#include "platform/windowing/Brush.h"
#include "platform/windowing/ClientDC.h"
#include "platform/windowing/PaintDC.h"
#include "platform/windowing/Palette.h"
#include "platform/windowing/Pen.h"
#include "platform/windowing/Rgn.h"
#include "platform/windowing/StockObjects.h"
#include "platform/windowing/UiThread.h"
#include "platform/windowing/Wnd.h"
#include "support/CanvasWnd.h"
#include "support/SimulatedPaletteDisplay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
// The fixture's window has this size and the pixel scans run over it, 64 x 48 = 3072 pixels.
// Shapes must fit inside, or the pixel counts and boxes in the tests stop matching.
constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kGrey = RGB(128, 128, 128);
// Three different channel values, so a swap of red and blue or a partial inversion gives another
// colour.
constexpr COLORREF kRed = RGB(200, 30, 40);

class DcTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureQtApplication(); }

    // A new fixture is built for each test, so a test starts with its own window and a white
    // surface. A fatal failure here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(m_wnd.Create(nullptr, "Canvas", 0, RECT{0, 0, kWidth, kHeight}, nullptr, 0));
        m_wnd.UpdateWindow(); // the window's first paint, before the test draws
        Clear(kWhite);
    }

    // Fills through a client DC, outside any paint. The brush is passed to FillRect and not
    // selected, so nothing has to be put back before it is destroyed.
    void Clear(COLORREF crColor) {
        CClientDC dc(&m_wnd);
        CBrush brush(crColor);
        const RECT rc{0, 0, kWidth, kHeight};
        dc.FillRect(&rc, &brush);
    }

    // Opens its own DC for the call, so it reads what has reached the window's surface, whatever
    // clip or objects another open DC holds.
    COLORREF Pixel(int x, int y) {
        CClientDC dc(&m_wnd);
        return dc.GetPixel(x, y);
    }

    // Every pixel of the surface, row by row.
    std::vector<COLORREF> Pixels() {
        // One DC serves the whole scan. Pixel (x, y) ends up at index y * 64 + x, so two snapshots
        // can be compared directly as vectors.
        CClientDC dc(&m_wnd);
        std::vector<COLORREF> pixels;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                pixels.push_back(dc.GetPixel(x, y));
        return pixels;
    }

    // The pixels of the given colour.
    std::vector<POINT> PixelsOf(COLORREF crColor) {
        // The match is exact: a pixel blended from two colours counts for neither. Tests that
        // count pixels rely on this to notice smoothed edges.
        CClientDC dc(&m_wnd);
        std::vector<POINT> points;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (dc.GetPixel(x, y) == crColor)
                    points.push_back(POINT{x, y});
        return points;
    }

    // The bounding box of the pixels of a colour, right and bottom exclusive.
    RECT BoxOf(COLORREF crColor) {
        // Starts inside out, so the first point sets all four sides. With no pixel of the colour
        // the box stays {64, 48, -1, -1}, which callers can recognise by left not being less than
        // right.
        RECT box{kWidth, kHeight, -1, -1};
        for (const POINT& pt : PixelsOf(crColor)) {
            box.left = std::min(box.left, pt.x);
            box.top = std::min(box.top, pt.y);
            // The added 1 makes the edge exclusive: a single pixel at (10, 5) gives {10, 5, 11,
            // 6}.
            box.right = std::max(box.right, pt.x + 1);
            box.bottom = std::max(box.bottom, pt.y + 1);
        }
        return box;
    }

    // The handler a test stores in m_paint runs with the paint DC when the window paints, not when
    // it is assigned.
    CCanvasWnd<CPaintDC> m_wnd;
};

// RECT is a plain struct without an equality operator, so the sides are compared one by one.
bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(DcTest, RectangleExcludesRightAndBottomAndTheNullPenFillsOnePixelLess) {
    struct Case {
        const char* name;
        int nPen;
        RECT expectedRed; // where the brush colour lands
        RECT expectedAny; // everything the call touched
    };
    // Both cases draw Rectangle(10, 5, 20, 14). The black pen takes the border, columns 10 to 19
    // and rows 5 to 13, which leaves the brush 8 x 7 = 56 pixels. The null pen draws no border,
    // and the fill ends one pixel earlier on the right and at the bottom: 9 x 8 = 72 pixels from
    // (10, 5).
    const Case cases[] = {
        {"black pen", BLACK_PEN, RECT{11, 6, 19, 13}, RECT{10, 5, 20, 14}},
        {"null pen", NULL_PEN, RECT{10, 5, 19, 13}, RECT{10, 5, 19, 13}},
    };
    for (const Case& c : cases) {
        // The second case covers less than the first, so a leftover black outline would be counted
        // as touched by it.
        Clear(kWhite);
        {
            CClientDC dc(&m_wnd);
            CBrush brush(kRed);
            dc.SelectStockObject(c.nPen);
            dc.SelectObject(&brush);
            dc.Rectangle(10, 5, 20, 14);
            // The brush is declared after the DC and so is destroyed before it. Selecting a stock
            // brush first keeps the DC from holding a deleted one.
            dc.SelectStockObject(WHITE_BRUSH);
        }
        EXPECT_TRUE(SameRect(BoxOf(kRed), c.expectedRed)) << c.name;
        const std::vector<POINT> red = PixelsOf(kRed);
        const RECT& e = c.expectedRed;
        // A box alone would also fit a hollow or speckled shape. Box and count together prove that
        // the area is filled.
        EXPECT_EQ(red.size(), static_cast<std::size_t>((e.right - e.left) * (e.bottom - e.top)))
            << c.name << ": the brush covers its rectangle solidly";
        // Collects whatever is not white, so a stray pixel in an unexpected colour widens the box
        // and fails the case.
        std::vector<POINT> touched;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (Pixel(x, y) != kWhite)
                    touched.push_back(POINT{x, y});
        RECT box{kWidth, kHeight, -1, -1};
        for (const POINT& pt : touched) {
            box.left = std::min(box.left, pt.x);
            box.top = std::min(box.top, pt.y);
            box.right = std::max(box.right, pt.x + 1);
            box.bottom = std::max(box.bottom, pt.y + 1);
        }
        EXPECT_TRUE(SameRect(box, c.expectedAny)) << c.name;
        if (c.nPen == BLACK_PEN) {
            EXPECT_EQ(Pixel(10, 5), kBlack) << "outline at the top-left corner";
            EXPECT_EQ(Pixel(19, 13), kBlack) << "outline at the bottom-right corner";
        }
    }
}

TEST_F(DcTest, InvertRectTwiceRestoresEveryPixel) {
    {
        CClientDC dc(&m_wnd);
        CBrush red(kRed);
        dc.SelectObject(&red);
        dc.Rectangle(3, 3, 40, 30);
        dc.SelectStockObject(GRAY_BRUSH);
        dc.Ellipse(20, 10, 60, 44);
        dc.SelectStockObject(WHITE_BRUSH);
    }
    const std::vector<COLORREF> before = Pixels();
    // Columns 5 and 6 over the full height. The strip crosses white ground, the black outline and
    // the red fill, while the ellipse starts at column 20 and must come through both calls
    // unchanged.
    const RECT rc{5, 0, 7, kHeight};
    {
        CClientDC dc(&m_wnd);
        dc.InvertRect(&rc);
    }
    // Inverting takes each channel from 255, so red (200, 30, 40) becomes (55, 225, 215). Doing it
    // again gives 255 - 55 = 200, which is why the second call restores the picture.
    EXPECT_EQ(Pixel(5, 4), RGB(255 - 200, 255 - 30, 255 - 40));
    EXPECT_EQ(Pixel(4, 4), kRed) << "right and bottom edges are exclusive, the left is not";
    EXPECT_EQ(Pixel(7, 4), kRed);
    {
        CClientDC dc(&m_wnd);
        dc.InvertRect(&rc);
    }
    EXPECT_EQ(Pixels(), before);
}

TEST_F(DcTest, EllipseCoversExactlyItsEllipticRegion) {
    // The same bounds go to the region and to the drawing call, so the two shapes must agree pixel
    // for pixel, in both directions.
    CRgn rgn;
    rgn.CreateEllipticRgn(8, 2, 16, 10);
    {
        CClientDC dc(&m_wnd);
        dc.SelectStockObject(GRAY_BRUSH);
        dc.Ellipse(8, 2, 16, 10);
        dc.SelectStockObject(WHITE_BRUSH);
    }
    int nInside = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const bool bDrawn = Pixel(x, y) != kWhite;
            EXPECT_EQ(bDrawn, rgn.PtInRegion(x, y) == TRUE) << x << "," << y;
            nInside += bDrawn;
        }
    }
    // A circle 8 pixels across has an area of about 50, out of 64 for its square. The lower bound
    // matters because a region and a drawing that were both empty would also agree with each
    // other.
    EXPECT_GT(nInside, 40) << "an 8-pixel circle, not a dot";
    EXPECT_EQ(Pixel(12, 2), kBlack) << "outline at the top centre";
    EXPECT_EQ(Pixel(12, 6), kGrey) << "brush inside";
    EXPECT_EQ(Pixel(8, 2), kWhite) << "corners stay out";
}

TEST_F(DcTest, ClipRegionsCombineAndLimitDrawing) {
    CRgn left, right, hole;
    left.CreateRectRgn(0, 0, 10, 10);
    right.CreateRectRgn(30, 0, 40, 10);
    hole.CreateRectRgn(2, 2, 4, 4);
    CRgn both;
    // Two rectangles with a gap between them cannot be described by one rectangle, hence the
    // complex result.
    EXPECT_EQ(both.CombineRgn(&left, &right, RGN_OR), COMPLEXREGION);
    {
        CClientDC dc(&m_wnd);
        dc.SelectClipRgn(&both);
        // RGN_DIFF takes the hole out of the clip selected on the line before, so the order of the
        // two calls matters.
        dc.SelectClipRgn(&hole, RGN_DIFF);
        CBrush red(kRed);
        const RECT rc{0, 0, kWidth, kHeight};
        dc.FillRect(&rc, &red);
    }
    // Two areas of 10 x 10 minus a hole of 2 x 2 leave 196 pixels, although the fill asks for the
    // whole surface.
    EXPECT_EQ(PixelsOf(kRed).size(), 100u + 100u - 4u);
    EXPECT_EQ(Pixel(0, 0), kRed);
    EXPECT_EQ(Pixel(2, 2), kWhite) << "the hole";
    EXPECT_EQ(Pixel(3, 3), kWhite);
    EXPECT_EQ(Pixel(4, 4), kRed);
    EXPECT_EQ(Pixel(20, 5), kWhite) << "between the two";
    EXPECT_EQ(Pixel(39, 9), kRed);
    EXPECT_EQ(Pixel(40, 9), kWhite);

    // Removing the clip lets a drawing reach everywhere again.
    CClientDC dc(&m_wnd);
    dc.SelectClipRgn(nullptr);
    const RECT rcAll{0, 0, kWidth, kHeight};
    CBrush grey(kGrey);
    dc.FillRect(&rcAll, &grey);
    EXPECT_EQ(PixelsOf(kGrey).size(), static_cast<std::size_t>(kWidth * kHeight));
}

TEST_F(DcTest, DiffWithoutAClipStartsFromTheWholeSurface) {
    CRgn hole;
    hole.CreateRectRgn(10, 10, 20, 20);
    {
        CClientDC dc(&m_wnd);
        // No clip has been selected here. Were the starting point an empty region, subtracting
        // from it would leave nothing and the fill would draw no red at all.
        dc.SelectClipRgn(&hole, RGN_DIFF);
        CBrush red(kRed);
        const RECT rc{0, 0, kWidth, kHeight};
        dc.FillRect(&rc, &red);
    }
    EXPECT_EQ(Pixel(9, 9), kRed);
    EXPECT_EQ(Pixel(10, 10), kWhite);
    EXPECT_EQ(Pixel(19, 19), kWhite);
    EXPECT_EQ(Pixel(20, 20), kRed);
    EXPECT_EQ(PixelsOf(kWhite).size(), 100u);
}

TEST_F(DcTest, PaintDrawsOnlyInsideTheUpdateRegionAndClientDrawingStays) {
    {
        CClientDC dc(&m_wnd);
        dc.SelectStockObject(BLACK_BRUSH);
        dc.SelectStockObject(NULL_PEN);
        // With the null pen the fill stops one pixel short, so 40 to 51 and 30 to 41 give a 10 x
        // 10 square, the 100 black pixels counted at the end.
        dc.Rectangle(40, 30, 51, 41); // drawn outside any paint
    }
    // Stored for later: this runs inside UpdateWindow below, once the invalidated rectangle has
    // made a paint necessary.
    m_wnd.m_paint = [](CPaintDC& dc) {
        CBrush red(kRed);
        const RECT all{0, 0, kWidth, kHeight};
        dc.SelectClipRgn(nullptr); // removing the clip does not widen a paint
        dc.FillRect(&all, &red);
    };
    // 10 x 5 = 50 pixels, well away from the black square, so a fill that escaped the update
    // region would show both in the red count and in the black one.
    const RECT rcInvalid{5, 5, 15, 10};
    m_wnd.InvalidateRect(&rcInvalid, FALSE);
    m_wnd.UpdateWindow();
    const RECT box = BoxOf(kRed);
    EXPECT_TRUE(SameRect(box, rcInvalid));
    EXPECT_EQ(PixelsOf(kRed).size(), 50u);
    EXPECT_EQ(PixelsOf(kBlack).size(), 100u) << "the client DC's square is still there";
}

TEST_F(DcTest, EraseRunsOnlyWhenAnInvalidationAskedForIt) {
    struct CEraseCounter : CWnd {
        int m_nErases = 0;
        // Returning TRUE reports the background as erased, so the counter is the sole effect.
        BOOL OnEraseBkgnd(CDC*) override {
            ++m_nErases;
            return TRUE;
        }
    } wnd;
    ASSERT_TRUE(wnd.Create(nullptr, "Erase", 0, RECT{0, 0, 20, 20}, nullptr, 0));
    wnd.UpdateWindow();
    // The first paint may already have erased, so the checks compare against this count and not
    // against zero.
    const int nFirst = wnd.m_nErases;
    wnd.InvalidateRect(nullptr, FALSE);
    wnd.UpdateWindow();
    EXPECT_EQ(wnd.m_nErases, nFirst);
    wnd.InvalidateRect(nullptr, TRUE);
    wnd.UpdateWindow();
    EXPECT_EQ(wnd.m_nErases, nFirst + 1);
}

TEST_F(DcTest, DibBlitsHonourRowOrderAndColourUse) {
    // A 3 x 2 picture (stride 4): top row 1 2 3, bottom row 4 5 6.
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = 40;
    bmi.bmiHeader.biWidth = 3;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 8;
    bmi.bmiHeader.biCompression = BI_RGB;
    // RGBQUAD stores blue first, so slot i has blue i and red 10 * (i % 25), at most 240. Blue
    // tells the slots apart and red shows whether the channels were swapped.
    for (int i = 0; i < kDibColours; ++i)
        bmi.bmiColors[i] = RGBQUAD{static_cast<BYTE>(i), 0, static_cast<BYTE>(10 * (i % 25)), 0};
    // DIB rows are padded to a multiple of four bytes, so three pixels take four bytes and the
    // last one is not part of the picture.
    const BYTE topDown[] = {1, 2, 3, 0, 4, 5, 6, 0};
    const BYTE bottomUp[] = {4, 5, 6, 0, 1, 2, 3, 0};
    // RGB takes red first, the reverse of the RGBQUAD order above. Slot 3 is expected as RGB(30,
    // 0, 3).
    const auto Colour = [](int i) { return RGB(10 * (i % 25), 0, i); };

    for (const bool bTopDown : {true, false}) {
        Clear(kWhite);
        // A negative height marks the first row in memory as the top one, a positive height as the
        // bottom one. The two arrays hold their rows in opposite order, so both passes must give
        // the same picture.
        bmi.bmiHeader.biHeight = bTopDown ? -2 : 2;
        CClientDC dc(&m_wnd);
        // The result is the number of scan lines set, here both rows.
        EXPECT_EQ(SetDIBitsToDevice(dc.m_hDC, 5, 7, 3, 2, 0, 0, 0, 2, bTopDown ? topDown : bottomUp,
                                    &bmi, DIB_RGB_COLORS),
                  2);
        EXPECT_EQ(dc.GetPixel(5, 7), Colour(1));
        EXPECT_EQ(dc.GetPixel(7, 7), Colour(3));
        EXPECT_EQ(dc.GetPixel(5, 8), Colour(4));
        EXPECT_EQ(dc.GetPixel(7, 8), Colour(6));
        EXPECT_EQ(dc.GetPixel(8, 7), kWhite) << "the pad byte is not drawn";
    }

    // With DIB_PAL_COLORS the slots are 16-bit indices into the DC's palette.
    LOGPALETTE logPalette{0x300, 8, {}};
    for (int i = 0; i < 8; ++i)
        logPalette.palPalEntry[i] = PALETTEENTRY{static_cast<BYTE>(30 * i), 7, 9, 0};
    // Declared before the DC that selects it, so the palette outlives that DC.
    CPalette palette;
    ASSERT_TRUE(palette.CreatePalette(&logPalette));
    BITMAPINFO bmiIndexed = bmi;
    // The loop above ends with the positive height, while the blit below uses the top-down array
    // again.
    bmiIndexed.bmiHeader.biHeight = -2;
    for (WORD i = 0; i < kDibColours; ++i) {
        // The indices run backwards, so slot 1 holds 6 and slot 6 holds 1. A blit that used the
        // pixel value directly as a palette index would show red 30 for pixel 1 instead of 180.
        const WORD nIndex = static_cast<WORD>(7 - i % 8);
        // The indices lie two bytes apart while the array is declared with four-byte RGBQUAD
        // entries, so they are copied to byte offsets.
        std::memcpy(reinterpret_cast<BYTE*>(bmiIndexed.bmiColors) + 2 * i, &nIndex, 2);
    }
    Clear(kWhite);
    CClientDC dc(&m_wnd);
    // Has to come before the blit, because the slots are looked up in the palette the DC has at
    // that moment.
    dc.SelectPalette(&palette, FALSE);
    SetDIBitsToDevice(dc.m_hDC, 0, 0, 3, 2, 0, 0, 0, 2, topDown, &bmiIndexed, DIB_PAL_COLORS);
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(30 * 6, 7, 9)) << "pixel 1 uses slot 1, palette entry 6";
    EXPECT_EQ(dc.GetPixel(2, 1), RGB(30 * 1, 7, 9)) << "pixel 6 uses slot 6, palette entry 1";
}

TEST_F(DcTest, DrawTextCentresAcrossTheRectangleFromItsTop) {
    const RECT rc{10, 12, 40, 32};
    {
        CClientDC dc(&m_wnd);
        dc.SetBkMode(TRANSPARENT);
        // DrawText takes a rectangle it may write to, so it gets a copy and the checks below keep
        // the original.
        RECT rcText = rc;
        dc.DrawText("88", -1, &rcText, DT_CENTER);
    }
    const RECT box = BoxOf(kBlack);
    // With no black pixel BoxOf gives left 64 and right -1, so this stops the test before the
    // margins are worked out from a meaningless box.
    ASSERT_LT(box.left, box.right) << "the text was drawn";
    const int nLeftMargin = box.left - rc.left;
    const int nRightMargin = rc.right - box.right;
    // An odd number of spare pixels cannot be split evenly, so the margins may differ by one.
    EXPECT_LE(std::abs(nLeftMargin - nRightMargin), 1);
    EXPECT_GE(box.top, rc.top);
    EXPECT_LT(box.top, rc.top + 6) << "starts at the top, not centred vertically";
    EXPECT_LE(box.bottom, rc.bottom);
    // White and black must add up to 3072 pixels, which also rules out grey ones from smoothed
    // glyph edges.
    EXPECT_TRUE(PixelsOf(kWhite).size() + PixelsOf(kBlack).size() ==
                static_cast<std::size_t>(kWidth * kHeight))
        << "a transparent background leaves the rest alone";
}

TEST_F(DcTest, DeviceCapsReportAPaletteOnlyWhileATestSaysSo) {
    CDC display;
    ASSERT_TRUE(display.CreateDC("DISPLAY", nullptr, nullptr, nullptr));
    EXPECT_EQ(GetDeviceCaps(display.m_hAttribDC, RASTERCAPS) & RC_PALETTE, 0);
    {
        // The display counts as a palette device as long as this object lives. The end of the
        // block takes the capability away again, as the last check shows.
        CSimulatedPaletteDisplay palette;
        // This DC was created before the simulation began, so the capability has to be worked out
        // on request and not kept from creation.
        EXPECT_NE(GetDeviceCaps(display.m_hAttribDC, RASTERCAPS) & RC_PALETTE, 0);
        CClientDC dc(&m_wnd);
        EXPECT_NE(dc.GetDeviceCaps(RASTERCAPS) & RC_PALETTE, 0);
    }
    EXPECT_EQ(display.GetDeviceCaps(RASTERCAPS) & RC_PALETTE, 0);
}

TEST_F(DcTest, AnObjectThatWasNeverCreatedIsNotSelected) {
    CBrush unmade;
    CClientDC dc(&m_wnd);
    CBrush red(kRed);
    dc.SelectObject(&red);
    EXPECT_EQ(dc.SelectObject(&unmade), nullptr);
    dc.SelectStockObject(NULL_PEN);
    // With the null pen this fills columns and rows 0 to 3, so (1, 1) shows which brush the DC
    // still holds.
    dc.Rectangle(0, 0, 5, 5);
    EXPECT_EQ(dc.GetPixel(1, 1), kRed) << "the red brush stayed in use";
    // The red brush is destroyed before the DC, so it must be out of the DC by then.
    dc.SelectStockObject(WHITE_BRUSH);
}

} // namespace
