/*
 * Fills the palette once, in the constructor, and then answers which entry is closest to a colour.
 * Entries are handed out in rising order through m_nUsed, and Add drops a colour that is already
 * held, which keeps all entries different. The order of the calls in the constructor therefore
 * decides every index: moving or resizing a ramp renumbers what follows it. Nearest searches the
 * finished table and remembers its answers.
 */
#include "tools/SkinPalette.h"

#include "tools/SkinColours.h"

#include <stdexcept>

namespace {
constexpr int kGreyLow = 8;
constexpr int kGreyHigh = 247;

// The exact colours other drawing asks for: the stock greys and the ten velocity shades of the
// note boxes, so they show true on a palette display as well.
constexpr int kStockGreys[] = {64, 128, 192};
constexpr int kVelocityShades = 10;
constexpr int kVelocityStep = 25;

std::uint32_t Key(Rgb c) {
    return (static_cast<std::uint32_t>(c.r) << 16) | (static_cast<std::uint32_t>(c.g) << 8) | c.b;
}
} // namespace

CSkinPalette::CSkinPalette() {
    using namespace colours;
    m_colours[m_nUsed++] = kWhite;
    for (int i = kGreyFirst; i <= kGreyLast; ++i) {
        // Rounds to the nearest level by adding half the divisor: entry 2 is 8 + (478 + 27) / 54 =
        // 17, and entry 28 comes to exactly 247.
        const int v =
            kGreyLow + ((kGreyHigh - kGreyLow) * (i - kGreyFirst) * 2 + (kGreyLast - kGreyFirst)) /
                           (2 * (kGreyLast - kGreyFirst));
        const auto u = static_cast<std::uint8_t>(v);
        m_colours[m_nUsed++] = Rgb{u, u, u};
    }
    for (const int g : kStockGreys)
        Add(Rgb{static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(g),
                static_cast<std::uint8_t>(g)});
    // Shade 0 would be white, which entry 0 already holds, so the loop starts at 1 with (230, 230,
    // 255) and ends at (30, 30, 255).
    for (int k = 1; k < kVelocityShades; ++k) {
        const auto v = static_cast<std::uint8_t>(255 - kVelocityStep * k);
        Add(Rgb{v, v, 255});
    }
    AddRamp(kPanelDark, kPanelLight, 24);
    AddRamp(kWellDark, kWellLight, 8);
    AddRamp(kCapDark, kCapLight, 26);
    AddRamp(kInkDark, kInkLight, 8);
    AddRamp(kAmberDark, kAmberMid, 14);
    AddRamp(kAmberMid, kAmberLight, 10);
    AddRamp(kLcdDark, kLcdLight, 14);
    Add(kLcdGlass);
    AddRamp(kGreenDark, kGreenMid, 8);
    AddRamp(kGreenMid, kGreenLight, 7);
    AddRamp(kRedDark, kRedMid, 8);
    AddRamp(kRedMid, kRedLight, 7);
    AddRamp(kCyanDark, kCyanLight, 10);
    AddRamp(kManilaDark, kManilaLight, 10);
    AddRamp(kFloppyDark, kFloppyLight, 10);
    AddRamp(kPaperDark, kPaperLight, 8);
    AddRamp(kIvoryDark, kIvoryLight, 14);
    AddRamp(kEbonyDark, kEbonyLight, 12);
    // Amber light falling on the panel and the caps: the glow of lit keys.
    AddRamp(Mix(kPanelTop, kAmberMid, 1, 4), Mix(kCapLight, kAmberLight, 1, 2), 10);
    // The rest: blends between the caps and the accent, for the edges of lit symbols.
    int nBlend = 1;
    // Blends that repeat a held colour take no entry, so nBlend can run ahead of m_nUsed. The loop
    // ends with entries 0 to 254 filled.
    while (m_nUsed < kBlackIndex) {
        if (nBlend >= kBlackIndex)
            throw std::logic_error("the skin palette ran out of blends to fill it");
        Add(Mix(kCapDark, kAmberMid, nBlend, kBlackIndex));
        ++nBlend;
    }
    m_colours[kBlackIndex] = kBlack;
}

// Both end colours are included, since i runs from 0 to nSteps - 1 over nSteps - 1. A ramp needs
// at least two steps, or that divisor would be 0.
void CSkinPalette::AddRamp(Rgb from, Rgb to, int nSteps) {
    for (int i = 0; i < nSteps; ++i)
        Add(Mix(from, to, i, nSteps - 1));
}

bool CSkinPalette::Holds(Rgb colour) const {
    for (int i = 0; i < m_nUsed; ++i)
        if (m_colours[i] == colour)
            return true;
    // Black counts as held before it is stored, so no ramp can place it below its fixed entry,
    // 255.
    return colour == colours::kBlack;
}

void CSkinPalette::Add(Rgb colour) {
    if (Holds(colour))
        return; // a ramp that meets another shares its end colour
    if (m_nUsed >= kBlackIndex)
        throw std::logic_error("the skin palette has more colours than entries");
    m_colours[m_nUsed++] = colour;
}

std::uint8_t CSkinPalette::Nearest(Rgb colour) {
    // Remembered answers stay right because the colours do not change after the constructor.
    const std::uint32_t key = Key(colour);
    if (const auto it = m_nearest.find(key); it != m_nearest.end())
        return it->second;
    int nBest = 0;
    int nBestDistance = -1;
    for (int i = 0; i < kEntries; ++i) {
        const int dr = m_colours[i].r - colour.r;
        const int dg = m_colours[i].g - colour.g;
        const int db = m_colours[i].b - colour.b;
        const int d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lower index on a tie; -1 marks that nothing has been
        // compared yet.
        if (nBestDistance < 0 || d < nBestDistance) {
            nBest = i;
            nBestDistance = d;
        }
    }
    const auto nIndex = static_cast<std::uint8_t>(nBest);
    m_nearest.emplace(key, nIndex);
    return nIndex;
}
