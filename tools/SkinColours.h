// The colours of the skin artwork: the key colours of every ramp the palette holds, so that what
// the artist draws lands on palette entries close to it.
#pragma once

#include "tools/Rgb.h"

namespace colours {
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

// The faceplate: dark anodised metal.
constexpr Rgb kPanelDark{30, 33, 39};
constexpr Rgb kPanelLight{92, 98, 110};
constexpr Rgb kPanelTop{62, 67, 77};
constexpr Rgb kPanelBottom{42, 46, 54};
// Recesses: the note editor's well, key wells, display bezels.
constexpr Rgb kWellDark{10, 11, 14};
constexpr Rgb kWellLight{30, 32, 38};
// Key caps: satin grey plastic.
constexpr Rgb kCapDark{44, 47, 54};
constexpr Rgb kCapLight{170, 176, 186};
// Silk-screen lettering.
constexpr Rgb kInkDark{150, 158, 170};
constexpr Rgb kInkLight{232, 236, 242};
// Accent: amber, for the title and lit keys.
constexpr Rgb kAmberDark{58, 26, 4};
constexpr Rgb kAmberMid{246, 128, 22};
constexpr Rgb kAmberLight{255, 226, 150};
// Number displays: a backlit yellow-green glass with dark ink.
constexpr Rgb kLcdDark{52, 62, 30};
constexpr Rgb kLcdLight{206, 230, 150};
constexpr Rgb kLcdGlass{186, 212, 124};
// Transport.
constexpr Rgb kGreenDark{8, 54, 18};
constexpr Rgb kGreenMid{46, 196, 70};
constexpr Rgb kGreenLight{150, 255, 160};
constexpr Rgb kRedDark{70, 8, 8};
constexpr Rgb kRedMid{226, 44, 34};
constexpr Rgb kRedLight{255, 150, 140};
// Icons.
constexpr Rgb kCyanDark{8, 54, 72};
constexpr Rgb kCyanLight{150, 236, 255};
constexpr Rgb kManilaDark{96, 62, 12};
constexpr Rgb kManilaLight{255, 224, 128};
constexpr Rgb kFloppyDark{18, 36, 86};
constexpr Rgb kFloppyLight{126, 166, 236};
constexpr Rgb kPaperDark{140, 142, 152};
constexpr Rgb kPaperLight{250, 250, 255};
// Piano keys.
constexpr Rgb kIvoryDark{150, 144, 128};
constexpr Rgb kIvoryLight{255, 251, 238};
constexpr Rgb kEbonyDark{6, 6, 9};
constexpr Rgb kEbonyLight{96, 98, 108};
} // namespace colours
