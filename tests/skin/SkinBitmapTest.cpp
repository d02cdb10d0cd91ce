// Skins loaded and drawn into windows: the prepared header and colour slots on both kinds of
// display, the keyboard strip's bands landing where the note grid expects them, and a clip
// region limiting a draw to one hot-spot.
#include "skin/SkinBitmap.h"
#include "platform/system/CString.h"
#include "platform/windowing/Brush.h"
#include "platform/windowing/ClientDC.h"
#include "platform/windowing/Rgn.h"
#include "platform/windowing/UiThread.h"
#include "skin/GlobalPalette.h"
#include "skin/PalettePaintDC.h"
#include "skin/SkinFormat.h"
#include "skin/SkinLayout.h"
#include "support/CanvasWnd.h"
#include "support/SimulatedPaletteDisplay.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
constexpr COLORREF kBackground = RGB(1, 2, 3); // no skin colour

// The tests share one palette, while gtest builds a new fixture, and so a new window, for each
// test. A pixel that still reads kBackground was not drawn on, so every test starts from a window
// filled with it.
class SkinBitmapTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureQtApplication();
        s_pPalette = new CGlobalPalette;
    }
    static void TearDownTestSuite() {
        delete s_pPalette;
        s_pPalette = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(
            m_wnd.Create(nullptr, "Skin", 0, RECT{0, 0, kScreenWidth, kScreenHeight}, nullptr, 0));
        // Runs any pending paint now, so that it cannot come later and cover the background that
        // Clear lays down.
        m_wnd.UpdateWindow();
        Clear();
    }

    void Clear() {
        CClientDC dc(&m_wnd);
        CBrush brush(kBackground);
        const RECT rc{0, 0, kScreenWidth, kScreenHeight};
        dc.FillRect(&rc, &brush);
    }

    // The colour of a skin's pixel: its palette entry, which is also its colour-table entry.
    static COLORREF SkinColour(const CSkinBitmap& skin, int x, int y) {
        // The bits are read as top-down rows of SkinStride bytes: in the 24-pixel-wide keyboard, x
        // 3, y 2 is byte 2 * 24 + 3 = 51.
        const std::size_t nAt = static_cast<std::size_t>(y * SkinStride(skin.m_nWidth) + x);
        return s_pPalette->EntryColor(skin.m_pBits[nAt]);
    }

    static CGlobalPalette* s_pPalette;
    CCanvasWnd<CPalettePaintDC> m_wnd;
};
CGlobalPalette* SkinBitmapTest::s_pPalette = nullptr;

TEST_F(SkinBitmapTest, LoadPreparesATopDownHeaderAndTheResourcesColourTable) {
    const CSkinBitmap skin("MainScreen");
    EXPECT_EQ(skin.m_nWidth, kScreenWidth);
    EXPECT_EQ(skin.m_nHeight, kScreenHeight);
    const BITMAPINFOHEADER& h = skin.m_bmi.bmiHeader;
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, kScreenWidth);
    // In a DIB header a negative height marks the first row in memory as the top one, the order
    // SkinColour also relies on.
    EXPECT_EQ(h.biHeight, -kScreenHeight) << "top-down rows";
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 8);
    EXPECT_EQ(h.biCompression, BI_RGB);
    EXPECT_EQ(
        h.biSizeImage + h.biXPelsPerMeter + h.biYPelsPerMeter + h.biClrUsed + h.biClrImportant, 0u);
    PALETTEENTRY entries[kDibColours];
    ASSERT_EQ(s_pPalette->GetPaletteEntries(0, kDibColours, entries),
              static_cast<UINT>(kDibColours));
    // Compared through RGB() because the layouts differ: a PALETTEENTRY starts with red, an
    // RGBQUAD with blue.
    for (int i = 0; i < kDibColours; ++i) {
        const RGBQUAD& q = skin.m_bmi.bmiColors[i];
        ASSERT_EQ(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue),
                  RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue))
            << "slot " << i << " holds the colour table, which equals the palette";
    }
}

TEST_F(SkinBitmapTest, OnAPaletteDisplayTheSlotsHoldPaletteIndicesAndTheRestIsUntouched) {
    // Built before the simulated display exists, so its slots keep real colours. The order
    // matters: a skin takes its slot form from the display in force when it is constructed.
    const CSkinBitmap trueColour("Keyboard");
    const CSimulatedPaletteDisplay paletteDisplay;
    const CSkinBitmap indexed("Keyboard");
    const auto* pSlots = reinterpret_cast<const BYTE*>(indexed.m_bmi.bmiColors);
    for (int i = 0; i < kDibColours; ++i) {
        WORD nIndex = 0;
        // Each index is a 16-bit WORD, so index i sits at byte 2 * i and not at the start of the
        // 4-byte RGBQUAD i.
        std::memcpy(&nIndex, pSlots + 2 * i, sizeof nIndex);
        ASSERT_EQ(nIndex, i) << "the tables equal the palette entry for entry";
    }
    // An index takes two bytes where an RGBQUAD takes four, so the indices end halfway through the
    // slots. The bytes behind them must still match the true-colour skin.
    constexpr std::size_t kIndexBytes = 2 * kDibColours;
    EXPECT_EQ(std::memcmp(pSlots + kIndexBytes,
                          reinterpret_cast<const BYTE*>(trueColour.m_bmi.bmiColors) + kIndexBytes,
                          kSkinColourTableSize - kIndexBytes),
              0);
}

TEST_F(SkinBitmapTest, KeyboardAt98And1426AboveShowsNote127AndNote0OnRows98To109) {
    const CSkinBitmap keyboard("Keyboard");
    struct Case {
        int y;
        int nFirstSkinRow; // the skin row that must land on window row 98
    };
    // At y 98 skin row 0 lands on window row 98. At y -1426 it is skin row 1524, since -1426 +
    // 1524 = 98, and that is where the last band of the 1536 rows begins.
    for (const Case c : {Case{98, 0}, Case{-1426, 1524}}) {
        // Without this the strip left by the first case would still be there when the second one
        // is checked.
        Clear();
        // Holds c by reference, so the paint must run before this round ends; UpdateWindow below
        // makes it do so.
        m_wnd.m_paint = [&](CDC& dc) { keyboard.Draw(&dc, 9, c.y); };
        // FALSE asks for no erasing, so the background around the strip survives the repaint.
        m_wnd.InvalidateRect(nullptr, FALSE);
        m_wnd.UpdateWindow();
        CClientDC dc(&m_wnd);
        for (int row = 0; row < 12; ++row)
            for (int x = 0; x < keyboard.m_nWidth; ++x)
                ASSERT_EQ(dc.GetPixel(9 + x, 98 + row),
                          SkinColour(keyboard, x, c.nFirstSkinRow + row))
                    << "y " << c.y << ", row " << 98 + row << ", x " << 9 + x;
        // The 24-pixel strip drawn at x 9 covers columns 9 to 32, so 8 and 33 are its direct
        // neighbours.
        EXPECT_EQ(dc.GetPixel(8, 100), kBackground) << "nothing left of the strip";
        EXPECT_EQ(dc.GetPixel(33, 100), kBackground) << "nothing right of it";
        // Only one end of the strip is near the band in each case. At y 98 the top is row 98, so
        // 97 is free; at y -1426 the strip ends before row -1426 + 1536 = 110.
        if (c.y == 98)
            EXPECT_EQ(dc.GetPixel(10, 97), kBackground) << "nothing above its top";
        else
            EXPECT_EQ(dc.GetPixel(10, 110), kBackground) << "nothing below its bottom";
    }
}

TEST_F(SkinBitmapTest, AClipRegionLimitsASkinDrawToOneHotSpot) {
    const CSkinBitmap pressed("PressedScreen");
    const RECT rcPlay{316, 60, 348, 92};
    {
        CClientDC dc(&m_wnd);
        s_pPalette->SelectInto(&dc);
        CRgn rgn;
        rgn.CreateRectRgnIndirect(&rcPlay);
        dc.SelectClipRgn(&rgn);
        pressed.Draw(&dc, 0, 0);
        dc.SelectClipRgn(nullptr);
    }
    CClientDC dc(&m_wnd);
    int nInside = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            // Left and top belong to the rectangle, right and bottom do not: columns 316 to 347
            // and rows 60 to 91.
            const bool bInside =
                x >= rcPlay.left && x < rcPlay.right && y >= rcPlay.top && y < rcPlay.bottom;
            const COLORREF expected = bInside ? SkinColour(pressed, x, y) : kBackground;
            ASSERT_EQ(dc.GetPixel(x, y), expected) << x << "," << y;
            nInside += bInside;
        }
    }
    // Shows that the whole rectangle lay inside the scanned area, so the loop did compare all 1024
    // of its pixels with the skin.
    EXPECT_EQ(nInside, 32 * 32);
}

TEST_F(SkinBitmapTest, OnAPaletteDisplayASkinShowsItsOwnColoursThroughThePalette) {
    // Must come before the skin, which would otherwise be prepared with true-colour slots.
    const CSimulatedPaletteDisplay paletteDisplay;
    const CSkinBitmap skin("MainScreen");
    m_wnd.m_paint = [&](CDC& dc) { skin.Draw(&dc, 0, 0); };
    m_wnd.InvalidateRect(nullptr, FALSE);
    m_wnd.UpdateWindow();
    CClientDC dc(&m_wnd);
    // Proves the palette display is really in force; without it the colours below could match by
    // the true-colour path.
    EXPECT_NE(dc.GetDeviceCaps(RASTERCAPS) & RC_PALETTE, 0);
    // A sample is enough here: steps of 7 and 5 over 512 x 350 give 50 rows of 103 pixels.
    for (int y = 0; y < kScreenHeight; y += 7)
        for (int x = 0; x < kScreenWidth; x += 5)
            ASSERT_EQ(dc.GetPixel(x, y), SkinColour(skin, x, y)) << x << "," << y;
}

TEST_F(SkinBitmapTest, AMissingSkinIsEmptyAndDrawsNothing) {
    const CSkinBitmap missing("NoSuchSkin");
    EXPECT_EQ(missing.m_nWidth, 0);
    EXPECT_EQ(missing.m_nHeight, 0);
    CClientDC dc(&m_wnd);
    // Drawing an empty skin is a legal call, so a caller need not test the size first.
    missing.Draw(&dc, 0, 0);
    EXPECT_EQ(dc.GetPixel(0, 0), kBackground);
}

} // namespace
