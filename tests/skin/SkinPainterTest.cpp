// The pixel rules of the skinned look, drawn on an image: a rectangle's right and bottom edges
// excluded, one pixel less with no outline, the outline and the inside, the ellipse's pixels, an
// inversion undone by a second, the clip trimming every fill, and the numbers' face.
#include "skin/SkinPainter.h"
#include "support/SkinDrawing.h"
#include "ui/SequencerApp.h"

#include <QImage>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace {

// These colours have no alpha byte, so they are compared with what At returns and not with a raw
// pixel. They differ from each other and from the inverted paper, 0xEFDFCF, so Picture can tell
// them apart.
constexpr QRgb kPaper = 0x102030;
constexpr QRgb kPen = 0x000000;
constexpr QRgb kBrush = 0x8080FF;

QImage Drawn(const std::function<void(CSkinPainter&)>& draw, int nSize = 20) {
    return DrawnOn(QSize(nSize, nSize), kPaper, draw);
}

// Drops the alpha byte, which is 255 on an opaque surface and would make each comparison with the
// constants fail.
QRgb At(const QImage& image, int x, int y) {
    return image.pixel(x, y) & 0xFFFFFF;
}

// The picture as rows of characters: '.' paper, 'o' pen, '#' brush, '?' anything else.
std::string Picture(const QImage& image, const QRect& rc) {
    std::string out;
    // QRect's bottom and right are the last row and column inside it, hence <=: a 10 x 10
    // rectangle gives ten lines of ten characters.
    for (int y = rc.top(); y <= rc.bottom(); ++y) {
        for (int x = rc.left(); x <= rc.right(); ++x) {
            const QRgb c = At(image, x, y);
            out += c == kPaper ? '.' : c == kPen ? 'o' : c == kBrush ? '#' : '?';
        }
        out += '\n';
    }
    return out;
}

struct ShapeCase {
    const char* name;
    bool bEllipse;
    std::optional<QRgb> pen;
    QRect box; // as (l, t, r, b) is drawn: right and bottom exclusive
    const char* expected;
};

class SkinPainterShapes : public ::testing::TestWithParam<ShapeCase> {
protected:
    static void SetUpTestSuite() { EnsureQtApplication(); }
};

TEST_P(SkinPainterShapes, CoverTheirPixelsExactly) {
    const ShapeCase& c = GetParam();
    const QImage shown = Drawn([&](CSkinPainter& p) {
        // Turns the box into exclusive edges, as QRect's right is left + width - 1. QRect(1, 1, 5,
        // 4) becomes 1, 1, 6, 5, and the outlined rectangle then covers columns 1 to 5 and rows 1
        // to 4.
        const int l = c.box.left(), t = c.box.top(), r = c.box.right() + 1, b = c.box.bottom() + 1;
        if (c.bEllipse)
            p.Ellipse(l, t, r, b, c.pen, kBrush);
        else
            p.Rectangle(l, t, r, b, c.pen, kBrush);
    });
    // The newline put before both texts makes a failure print the two pictures with their rows
    // lined up from the left margin.
    EXPECT_EQ("\n" + Picture(shown, QRect(0, 0, 10, 10)), std::string("\n") + c.expected);
}

// The first two cases share one box: with a pen it covers 5 x 4 pixels, without one 4 x 3, since
// the last column and row are left out. The narrow box is two columns wide, so each of its pixels
// lies on an edge and no brush shows. The case names become test names, so they must be unique and
// hold letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Cases, SkinPainterShapes,
    ::testing::Values(
        ShapeCase{"RectangleOutlinedExcludesRightAndBottom", false, kPen, QRect(1, 1, 5, 4),
                  "..........\n.ooooo....\n.o###o....\n.o###o....\n.ooooo....\n..........\n"
                  "..........\n..........\n..........\n..........\n"},
        ShapeCase{"RectangleWithoutPenFillsOneLess", false, std::nullopt, QRect(1, 1, 5, 4),
                  "..........\n.####.....\n.####.....\n.####.....\n..........\n..........\n"
                  "..........\n..........\n..........\n..........\n"},
        ShapeCase{"NarrowRectangleIsAllOutline", false, kPen, QRect(2, 2, 2, 3),
                  "..........\n..........\n..oo......\n..oo......\n..oo......\n..........\n"
                  "..........\n..........\n..........\n..........\n"},
        ShapeCase{"MarkerEllipseOfTheGrid", true, kPen, QRect(1, 1, 8, 8),
                  "..........\n...oooo...\n..o####o..\n.o######o.\n.o######o.\n.o######o.\n"
                  ".o######o.\n..o####o..\n...oooo...\n..........\n"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(SkinPainter, InvertingTwiceRestoresAndOnceFlipsEveryColourBit) {
    EnsureQtApplication();
    const QImage once = Drawn([](CSkinPainter& p) { p.Invert(QRect(2, 2, 2, 5)); });
    // The rectangle covers columns 2 to 3 and rows 2 to 6, so this and the next line look at
    // opposite corners. 0x102030 turns into 0xEFDFCF.
    EXPECT_EQ(At(once, 2, 2), kPaper ^ 0xFFFFFF);
    EXPECT_EQ(At(once, 3, 6), kPaper ^ 0xFFFFFF);
    EXPECT_EQ(At(once, 4, 2), kPaper) << "two pixels wide";
    // Read from the image itself, because At would hide a change of the alpha byte.
    EXPECT_EQ(qAlpha(once.pixel(2, 2)), 255) << "the surface stays opaque";
    const QImage twice = Drawn([](CSkinPainter& p) {
        p.Invert(QRect(2, 2, 2, 5));
        p.Invert(QRect(2, 2, 2, 5));
    });
    // Compared with a surface nothing was drawn on; a pixel not fully restored would show as '?'.
    EXPECT_EQ(Picture(twice, twice.rect()), Picture(Drawn([](CSkinPainter&) {}), twice.rect()));
}

// A tall inversion (a cursor column the note window's height) is filled in bands: every row of it
// flips once, none twice and none is left out.
TEST(SkinPainter, ATallInversionFlipsEveryRowOnce) {
    EnsureQtApplication();
    constexpr int kHeight = 350;
    // The surface keeps one row free above and below the inversion and one column on each side, so
    // a band that runs too far is seen as well.
    const QImage shown = DrawnOn(QSize(4, kHeight + 2), kPaper,
                                 [](CSkinPainter& p) { p.Invert(QRect(1, 1, 2, kHeight)); });
    for (int y = 0; y < shown.height(); ++y) {
        const bool bInside = y >= 1 && y <= kHeight;
        // A row flipped twice is paper again, just like a row left out, so this one comparison
        // catches both.
        ASSERT_EQ(At(shown, 1, y), bInside ? kPaper ^ 0xFFFFFF : kPaper) << "row " << y;
        ASSERT_EQ(At(shown, 3, y), kPaper) << "row " << y;
    }
}

TEST(SkinPainter, TheClipTrimsFillsAndAnExcludedPartStaysUntouched) {
    EnsureQtApplication();
    const QImage shown = Drawn([](CSkinPainter& p) {
        p.SetClip(QRegion(0, 0, 6, 6));
        // What is left to draw on is the 6 x 6 corner without the 2 x 2 hole at 2, 2. The
        // rectangle after it would fill 9 x 9 pixels by itself, so the clip alone stops it at
        // column and row 5.
        p.ExcludeClip(QRegion(2, 2, 2, 2), QRect(0, 0, 20, 20));
        p.Rectangle(0, 0, 10, 10, std::nullopt, kBrush);
        p.Invert(QRect(0, 0, 1, 1));
        p.ClearClip();
        p.Rectangle(8, 8, 11, 11, kPen, std::nullopt);
    });
    // The '?' is the brush colour inverted at 0, 0. The last rectangle lies outside the old clip
    // and shows only because ClearClip came first; having no brush, it leaves the paper in its
    // middle pixel.
    EXPECT_EQ("\n" + Picture(shown, QRect(0, 0, 11, 11)),
              "\n?#####.....\n######.....\n##..##.....\n##..##.....\n######.....\n"
              "######.....\n...........\n...........\n........ooo\n........o.o\n"
              "........ooo\n");
}

TEST(SkinPainter, NumbersAreBlackUnsmoothedAndCentredFromTheTopOfTheirRectangle) {
    EnsureQtApplication();
    const QRect rc(0, 0, 25, 20);
    // The 30 x 30 surface is larger than the rectangle, so digits drawn past its right or bottom
    // edge would be noticed.
    const QImage shown = Drawn([&](CSkinPainter& p) { p.DrawNumber(QStringLiteral("7"), rc); }, 30);
    // Each bound starts at the far side, so the first black pixel replaces it. Were nothing drawn,
    // nTop would stay at 19 and fail the last check, while the centring check would still pass
    // with 24 against 25.
    int nLeft = rc.right(), nRight = 0, nTop = rc.bottom();
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb c = At(shown, x, y);
            // Smoothing would mix paper and black into colours between them, so just these two
            // values are allowed.
            ASSERT_TRUE(c == kPaper || c == 0) << "no smoothed pixel at " << x << "," << y;
            if (c == 0) {
                EXPECT_TRUE(rc.contains(x, y)) << "trimmed by its rectangle";
                nLeft = std::min(nLeft, x);
                nRight = std::max(nRight, x);
                nTop = std::min(nTop, y);
            }
        }
    // The sum of the outer columns is twice the middle of the digit, which avoids halves. For a
    // width of 25 a sum from 23 to 27 passes, about one pixel off centre either way.
    EXPECT_LE(std::abs((nLeft + nRight) - rc.width()), 2) << "centred across";
    EXPECT_LT(nTop, 6) << "from the top edge";
}

} // namespace
