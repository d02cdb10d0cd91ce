// The shared 256-colour palette of the skins: entry 0 white, 1 to 28 a rising grey ramp from
// (8, 8, 8) to (247, 247, 247), 255 black, and between them the ramps the artwork is drawn in.
// Every entry is a different colour, so a colour maps back to exactly one index.
#pragma once

#include "tools/Rgb.h"

#include <array>
#include <cstdint>
#include <unordered_map>

class CSkinPalette {
public:
    static constexpr int kEntries = 256;
    static constexpr int kGreyFirst = 1;
    static constexpr int kGreyLast = 28;
    static constexpr int kBlackIndex = 255;

    CSkinPalette();

    const std::array<Rgb, kEntries>& Colours() const { return m_colours; }
    // The entry nearest to the colour (squared distance), the lowest index on a tie.
    std::uint8_t Nearest(Rgb colour);

private:
    void AddRamp(Rgb from, Rgb to, int nSteps);
    void Add(Rgb colour);
    bool Holds(Rgb colour) const;

    std::array<Rgb, kEntries> m_colours{};
    int m_nUsed = 0;
    std::unordered_map<std::uint32_t, std::uint8_t> m_nearest;
};
