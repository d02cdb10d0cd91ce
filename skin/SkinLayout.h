// The places of the 512 x 350 skins that the main window relies on, in client pixels (right and
// bottom exclusive): the 25 hot-spot buttons, by index, and the two number displays. The skin
// artwork is drawn to these rectangles and the main window's hot-spots are these rectangles, so
// there is one table for both.
#pragma once

struct SkinRect {
    int l;
    int t;
    int r;
    int b;
};

// The screen skins' size, which is the main window's client area (pixels).
constexpr int kScreenWidth = 512;
constexpr int kScreenHeight = 350;

constexpr int kHotSpotCount = 25;

// 0 new, 1 open, 2 save, 3 MIDI settings, 4 help, 5 and 6 program down and up, 7 and 8 tempo
// down and up, 9 and 10 bar shorter and longer, 11 to 20 velocity buttons 1 to 9 and 0,
// 21 and 22 previous and next loop, 23 play, 24 stop.
constexpr SkinRect kHotSpotRects[kHotSpotCount] = {
    {8, 21, 40, 53},      {48, 21, 80, 53},     {88, 21, 120, 53},    {432, 21, 464, 53},
    {472, 21, 504, 53},   {9, 60, 34, 92},      {58, 60, 87, 92},     {231, 60, 257, 92},
    {281, 60, 309, 92},   {425, 60, 452, 92},   {476, 60, 503, 92},   {8, 310, 40, 342},
    {48, 310, 80, 342},   {88, 310, 120, 342},  {128, 310, 160, 342}, {168, 310, 200, 342},
    {208, 310, 240, 342}, {248, 310, 280, 342}, {288, 310, 320, 342}, {328, 310, 360, 342},
    {368, 310, 400, 342}, {428, 310, 458, 342}, {459, 310, 490, 342}, {316, 60, 348, 92},
    {192, 60, 224, 92}};

constexpr SkinRect kProgramNumberRect{34, 71, 59, 91};
constexpr SkinRect kTempoNumberRect{257, 71, 282, 91};
