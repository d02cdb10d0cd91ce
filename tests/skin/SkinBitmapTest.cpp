// Skins loaded from the resources and drawn: the colour table they carry, a draw at a position
// landing the right rows, a clip trimming a draw to one hot-spot, and a missing skin.
#include "skin/SkinBitmap.h"
#include "skin/ResourceBytes.h"
#include "skin/SkinFormat.h"
#include "skin/SkinLayout.h"
#include "skin/SkinPainter.h"
#include "support/SkinDrawing.h"
#include "ui/SequencerApp.h"

#include <QImage>
#include <gtest/gtest.h>

#include <functional>

namespace {
constexpr QRgb kBackground = qRgb(1, 2, 3); // no skin colour

class SkinBitmapTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test, so the application exists before any image is made
    // or drawn on.
    static void SetUpTestSuite() { EnsureQtApplication(); }

    // A window-sized surface of the background with the drawing on it.
    static QImage Drawn(const std::function<void(CSkinPainter&)>& draw) {
        return DrawnOn(QSize(kScreenWidth, kScreenHeight), kBackground, draw);
    }
};

TEST_F(SkinBitmapTest, ASkinCarriesItsResourcesColourTable) {
    const CSkinBitmap skin("MainScreen");
    EXPECT_EQ(skin.m_nWidth, kScreenWidth);
    EXPECT_EQ(skin.m_nHeight, kScreenHeight);
    const std::span<const std::uint8_t> res = ResourceBytes("VeskBitmap", "MainScreen");
    // The loop below reads the colour table straight from these bytes, so a missing or short
    // resource has to end the test here.
    ASSERT_GE(res.size(), kSkinPixelOffset);
    ASSERT_EQ(skin.m_colours.size(), 256);
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t* q = res.data() + kSkinColourTableOffset + 4 * i;
        // A table entry is stored blue, green, red, so the red that qRgb takes first is byte 2.
        ASSERT_EQ(skin.m_colours[i], qRgb(q[2], q[1], q[0])) << "entry " << i;
    }
    // A sample of every 7th row and 5th column: the image and the lookup through the colour table
    // must agree on each pixel tried.
    for (int y = 0; y < kScreenHeight; y += 7)
        for (int x = 0; x < kScreenWidth; x += 5)
            ASSERT_EQ(skin.Image().pixel(x, y), skin.ColourAt(x, y)) << x << "," << y;
}

TEST_F(SkinBitmapTest, KeyboardAt98And1426AboveShowsNote127AndNote0OnRows98To109) {
    const CSkinBitmap keyboard("Keyboard");
    struct Case {
        int y;
        int nFirstSkinRow; // the skin row that must land on window row 98
    };
    // The skin row at the top of the clip is 98 - y: 98 - 98 = 0, the start of note 127's band,
    // and 98 + 1426 = 1524, the start of note 0's.
    for (const Case c : {Case{98, 0}, Case{-1426, 1524}}) {
        const QImage shown = Drawn([&](CSkinPainter& p) {
            p.SetClip(QRegion(EdgeRect(9, 98, 33, 290)));
            p.DrawSkin(keyboard, 9, c.y);
        });
        for (int row = 0; row < 12; ++row)
            for (int x = 0; x < keyboard.m_nWidth; ++x)
                ASSERT_EQ(shown.pixel(9 + x, 98 + row), keyboard.ColourAt(x, c.nFirstSkinRow + row))
                    << "y " << c.y << ", row " << 98 + row << ", x " << 9 + x;
        EXPECT_EQ(shown.pixel(8, 100), kBackground) << "nothing left of the strip";
        EXPECT_EQ(shown.pixel(33, 100), kBackground) << "nothing right of it";
        // Each case looks past the edge where the skin itself ends inside the surface. At y 98 it
        // starts on row 98. At y -1426 its 1536 rows end before row 110, though the clip goes on
        // to 290. Past the other edge the skin has more rows, so there is no such end to look for.
        if (c.y == 98)
            EXPECT_EQ(shown.pixel(10, 97), kBackground) << "nothing above its top";
        else
            EXPECT_EQ(shown.pixel(10, 110), kBackground) << "nothing below its bottom";
    }
}

TEST_F(SkinBitmapTest, AClipLimitsASkinDrawToOneHotSpot) {
    const CSkinBitmap pressed("PressedScreen");
    const QRect rcPlay = EdgeRect(kHotSpotRects[23]);
    const QImage shown = Drawn([&](CSkinPainter& p) {
        p.SetClip(QRegion(rcPlay));
        p.DrawSkin(pressed, 0, 0);
    });
    int nInside = 0;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            const bool bInside = rcPlay.contains(x, y);
            // The skin is drawn at 0, 0, so a window position is also the skin position to compare
            // with.
            ASSERT_EQ(shown.pixel(x, y), bInside ? pressed.ColourAt(x, y) : kBackground)
                << x << "," << y;
            nInside += bInside;
        }
    // Shows that the clip was a real 32 x 32 button; with an empty rectangle the loop would only
    // have compared background.
    EXPECT_EQ(nInside, 32 * 32);
}

TEST_F(SkinBitmapTest, AMissingSkinIsEmptyAndDrawsNothing) {
    const CSkinBitmap missing("NoSuchSkin");
    EXPECT_EQ(missing.m_nWidth, 0);
    EXPECT_EQ(missing.m_nHeight, 0);
    EXPECT_TRUE(missing.Image().isNull());
    const QImage shown = Drawn([&](CSkinPainter& p) { p.DrawSkin(missing, 0, 0); });
    EXPECT_EQ(shown.pixel(0, 0), kBackground);
}

} // namespace
