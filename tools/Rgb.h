// A colour of the skin artwork, red, green and blue 0 to 255.
#pragma once

#include <cstdint>

struct Rgb {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;

    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// a + (b - a) x nNum / nDen, channel by channel, rounded to nearest.
constexpr Rgb Mix(Rgb a, Rgb b, int nNum, int nDen) {
    auto channel = [&](int x, int y) {
        return static_cast<std::uint8_t>(x + ((y - x) * 2 * nNum + (y >= x ? nDen : -nDen)) /
                                                 (2 * nDen));
    };
    return Rgb{channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}
