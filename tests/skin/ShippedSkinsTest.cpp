// The skins and the palette built into the program: their headers, that each stream decodes
// exactly to its end and is packed by the packing rule, the palette's fixed entries shared with
// every skin's colour table, and the places of the artwork other code relies on.
#include "skin/ResourceBytes.h"
#include "skin/SkinFormat.h"
#include "skin/SkinRows.h"

#include "skin/SkinLayout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {
using Bytes = std::vector<std::uint8_t>;

struct Resource {
    const std::uint8_t* pData = nullptr;
    std::size_t nSize = 0;
};

Resource Find(const char* pszName, const char* pszType) {
    const std::span<const std::uint8_t> bytes = ResourceBytes(pszType, pszName);
    return Resource{bytes.empty() ? nullptr : bytes.data(), bytes.size()};
}

std::uint32_t Read32(const std::uint8_t* p) {
    std::uint32_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint16_t Read16(const std::uint8_t* p) {
    std::uint16_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

struct Skin {
    const char* name;
    int nWidth;
    int nHeight;
};
constexpr Skin kSkins[] = {
    {"MainScreen", 512, 350}, {"PressedScreen", 512, 350}, {"Keyboard", 24, 1536}};

// The decoded picture, top row first.
Bytes Decode(const Skin& skin) {
    const Resource res = Find(skin.name, "VeskBitmap");
    Bytes pixels(static_cast<std::size_t>(SkinStride(skin.nWidth) * skin.nHeight));
    DecodeSkinRows(pixels.data(), res.pData + kSkinPixelOffset, SkinStride(skin.nWidth),
                   skin.nHeight, kSkinRunLength, 0, skin.nHeight, res.nSize - kSkinPixelOffset);
    return pixels;
}

TEST(ShippedSkinsTest, EachSkinHasItsSizeAndDecodesExactlyToTheEndOfItsResource) {
    for (const Skin& skin : kSkins) {
        const Resource res = Find(skin.name, "VeskBitmap");
        ASSERT_NE(res.pData, nullptr) << skin.name;
        ASSERT_GT(res.nSize, kSkinPixelOffset) << skin.name;
        EXPECT_EQ(res.pData[0], 0x42) << skin.name;
        EXPECT_EQ(res.pData[1], 0x4D) << skin.name;
        EXPECT_EQ(Read32(res.pData + kSkinOffBitsOffset), kSkinPixelOffset) << skin.name;
        EXPECT_EQ(static_cast<int>(Read32(res.pData + kSkinWidthOffset)), skin.nWidth);
        EXPECT_EQ(static_cast<int>(Read32(res.pData + kSkinHeightOffset)), skin.nHeight);
        EXPECT_EQ(Read32(res.pData + kSkinCompressionOffset), kSkinRunLength) << skin.name;
        const int nStride = SkinStride(skin.nWidth);
        EXPECT_EQ(nStride, skin.nWidth) << "512 and 24 are whole multiples of 4";
        EXPECT_EQ(Read32(res.pData + 2), kSkinPixelOffset + nStride * skin.nHeight)
            << skin.name << ": bfSize is the unpacked file's size";

        Bytes pixels(static_cast<std::size_t>(nStride * skin.nHeight));
        const long nConsumed =
            DecodeSkinRows(pixels.data(), res.pData + kSkinPixelOffset, nStride, skin.nHeight,
                           kSkinRunLength, 0, skin.nHeight, res.nSize - kSkinPixelOffset);
        EXPECT_EQ(nConsumed, static_cast<long>(res.nSize - kSkinPixelOffset)) << skin.name;
    }
}

// Walks the stream's codes and checks the packing rule: a run only for two or more bytes or for
// the value 255, counts 1 to 255, and no two pieces of one stretch unless the first is 255 long.
TEST(ShippedSkinsTest, EachStreamFollowsThePackingRule) {
    for (const Skin& skin : kSkins) {
        const Resource res = Find(skin.name, "VeskBitmap");
        const std::uint8_t* p = res.pData + kSkinPixelOffset;
        const std::uint8_t* const pEnd = res.pData + res.nSize;
        int nPrevious = -1;      // value of the previous piece
        int nPreviousLength = 0; // its length
        int nViolations = 0;
        while (p < pEnd) {
            int nValue = *p;
            int nLength = 1;
            if (*p == kSkinRunCode) {
                ASSERT_LE(p + kSkinRunCodeLength, pEnd) << skin.name;
                nLength = p[1];
                nValue = p[2];
                p += kSkinRunCodeLength;
                nViolations += nLength == 0 || (nLength == 1 && nValue != 0xFF);
            } else {
                ++p;
            }
            nViolations += nValue == nPrevious && nPreviousLength != kSkinMaxRun;
            nPrevious = nValue;
            nPreviousLength = nLength;
        }
        EXPECT_EQ(nViolations, 0) << skin.name;
    }
}

TEST(ShippedSkinsTest, PaletteHasItsFixedEntriesAndEverySkinSharesIt) {
    const Resource pal = Find("GlobalPalette", "VeskPalette");
    ASSERT_NE(pal.pData, nullptr);
    ASSERT_EQ(pal.nSize, kPaletteResourceSize);
    EXPECT_EQ(Read16(pal.pData), kPaletteVersion);
    EXPECT_EQ(Read16(pal.pData + 2), kPaletteEntries);
    auto entry = [&](int i) { return pal.pData + 4 + 4 * i; };
    auto isGrey = [&](int i, int v) {
        return entry(i)[0] == v && entry(i)[1] == v && entry(i)[2] == v && entry(i)[3] == 0;
    };
    EXPECT_TRUE(isGrey(0, 255)) << "entry 0 is white";
    EXPECT_TRUE(isGrey(255, 0)) << "entry 255 is black";
    EXPECT_TRUE(isGrey(1, 8));
    EXPECT_TRUE(isGrey(28, 247));
    for (int i = 2; i <= 28; ++i) {
        EXPECT_EQ(entry(i)[0], entry(i)[1]) << i;
        EXPECT_EQ(entry(i)[0], entry(i)[2]) << i;
        EXPECT_GT(entry(i)[0], entry(i - 1)[0]) << "the grey ramp rises at " << i;
    }
    std::set<std::uint32_t> colours;
    for (int i = 0; i < kPaletteEntries; ++i)
        colours.insert(Read32(entry(i)));
    EXPECT_EQ(colours.size(), static_cast<std::size_t>(kPaletteEntries))
        << "every entry a different colour, so a colour has one index";

    for (const Skin& skin : kSkins) {
        const std::uint8_t* table = Find(skin.name, "VeskBitmap").pData + kSkinColourTableOffset;
        for (int i = 0; i < kPaletteEntries; ++i) {
            ASSERT_EQ(table[4 * i + 0], entry(i)[2]) << skin.name << " blue of " << i;
            ASSERT_EQ(table[4 * i + 1], entry(i)[1]) << skin.name << " green of " << i;
            ASSERT_EQ(table[4 * i + 2], entry(i)[0]) << skin.name << " red of " << i;
        }
    }
}

// The colour of a pixel of a decoded skin, as 0xRRGGBB.
std::uint32_t Colour(const Skin& skin, const Bytes& pixels, int x, int y) {
    const std::uint8_t* table = Find(skin.name, "VeskBitmap").pData + kSkinColourTableOffset;
    const std::uint8_t* q = table + 4 * pixels[static_cast<std::size_t>(y * skin.nWidth + x)];
    return (static_cast<std::uint32_t>(q[2]) << 16) | (q[1] << 8) | q[0];
}

int Luma(std::uint32_t rgb) {
    return (((rgb >> 16) & 0xFF) * 3 + ((rgb >> 8) & 0xFF) * 6 + (rgb & 0xFF)) / 10;
}

TEST(ShippedSkinsTest, KeyboardBandsRunFromNote127AtTheTopWithBlackKeysAndMarkedCs) {
    const Skin& skin = kSkins[2];
    const Bytes pixels = Decode(skin);
    constexpr int kBand = 12;
    constexpr bool kBlack[12] = {false, true,  false, true,  false, false,
                                 true,  false, true,  false, true,  false};
    constexpr int kBackX = 5; // where a black key covers the strip
    const std::uint32_t cMark = Colour(skin, pixels, 0, (127 - 60) * kBand + kBand / 2);
    for (int n = 0; n < 128; ++n) {
        const int y0 = (127 - n) * kBand;
        const bool bDark = Luma(Colour(skin, pixels, kBackX, y0 + kBand / 2)) < 64;
        EXPECT_EQ(bDark, kBlack[n % 12]) << "note " << n;
        const bool bMarked = Colour(skin, pixels, 0, y0 + kBand / 2) == cMark;
        EXPECT_EQ(bMarked, n % 12 == 0) << "note " << n << ": only the Cs are marked";
    }
    // Top band note 127 (G) and bottom band note 0 (C) are white keys in rows 0-11 and 1524-1535.
    EXPECT_GT(Luma(Colour(skin, pixels, kBackX, 5)), 128);
    EXPECT_GT(Luma(Colour(skin, pixels, kBackX, 1524 + 5)), 128);
}

TEST(ShippedSkinsTest, PanelLeavesTheNumberRectanglesClearAndDrawsEveryButtonPressed) {
    const Bytes mainScreen = Decode(kSkins[0]);
    const Bytes pressed = Decode(kSkins[1]);
    // Where the numbers are written the display's glass is one plain colour.
    struct Number {
        int l, t, r, b;
    };
    for (const Number& rc : {Number{34, 71, 59, 91}, Number{257, 71, 282, 91}}) {
        const std::uint32_t glass = Colour(kSkins[0], mainScreen, rc.l + 2, rc.t);
        std::set<std::uint32_t> seen;
        // Inside the display's bezel, which takes the rectangle's outer columns.
        for (int y = rc.t; y < rc.b; ++y)
            for (int x = rc.l + 1; x < rc.r - 1; ++x)
                seen.insert(Colour(kSkins[0], mainScreen, x, y));
        EXPECT_EQ(seen.size(), 1u) << "number rectangle at " << rc.l;
        EXPECT_GT(Luma(glass), 150) << "a light glass, for dark numbers";
    }
    // Every hot-spot's button looks different pressed, inside its own rectangle.
    for (int i = 0; i < kHotSpotCount; ++i) {
        int nDifferent = 0;
        for (int y = kHotSpotRects[i].t; y < kHotSpotRects[i].b; ++y)
            for (int x = kHotSpotRects[i].l; x < kHotSpotRects[i].r; ++x)
                nDifferent += mainScreen[y * 512 + x] != pressed[y * 512 + x];
        EXPECT_GT(nDifferent, 100) << "hot-spot " << i;
    }
}

TEST(ShippedSkinsTest, AMissingResourceIsNotFound) {
    EXPECT_EQ(Find("NoSuchSkin", "VeskBitmap").pData, nullptr);
    EXPECT_EQ(Find("MainScreen", "NoSuchType").nSize, 0u);
    // The bytes of a resource stay where they are: found again, it is the same memory.
    EXPECT_EQ(Find("Keyboard", "VeskBitmap").pData, Find("Keyboard", "VeskBitmap").pData);
}

} // namespace
