/*
 * Paints the control panel at rest, the panel with its buttons pressed, and the piano-key strip,
 * each on a fresh canvas returned by value. The artist keeps no state, so the order of calls
 * inside each public method is what matters: the panel repaints the whole canvas and must come
 * first, and later shapes cover earlier ones. Depth comes from that same order, with a shadow or
 * highlight laid down first and the face over it, slightly shifted. The two panel screens share
 * the panel, frame and button code, and differ in the pressed flag and in the title, labels,
 * grilles and displays that the resting screen adds. Button positions come from the hot-spot
 * table, whose index also selects the symbol.
 */
#include "tools/SkinArtist.h"

#include "tools/PixelFont.h"
#include "tools/SkinColours.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

using namespace colours;

namespace {
// Hot-spot indices with a meaning of their own here.
constexpr int kFirstVelocity = 11;
constexpr int kVelocityButtons = 10;

constexpr int kCapShades = 25; // steps of the cap ramp used below
constexpr double kCapRadius = 4.0;
constexpr double kWellRadius = 5.0;

// Brushed-metal streaks: a fixed sequence, so every build draws the same panel.
constexpr std::uint32_t kStreakSeed = 0x5EED1234u;
constexpr int kStreakRange = 5; // brightness steps -2 .. +2

// nShade counts in kCapShades steps from the dark end (0) to the light end (25), so callers stay
// within 0 to 25.
Rgb Cap(int nShade) {
    return Mix(kCapDark, kCapLight, nShade, kCapShades);
}

// The sum is clamped as an int before it is narrowed to a byte. A channel of 254 raised by 2 stays
// at 255 instead of wrapping to 0, and a negative nAmount darkens down to 0 at the lowest.
Rgb Brighter(Rgb c, int nAmount) {
    auto up = [nAmount](int v) {
        return static_cast<std::uint8_t>(std::clamp(v + nAmount, 0, 255));
    };
    return Rgb{up(c.r), up(c.g), up(c.b)};
}

void Text(CRgbCanvas& canvas, const CPixelFont& font, int x, int y, std::string_view text,
          Rgb colour, int nScale = 1) {
    font.ForEachPixel(text, [&](int px, int py) {
        // Each font pixel becomes a square of nScale by nScale, so font pixel (3, 1) at scale 2
        // covers columns x + 6 to x + 7 and rows y + 2 to y + 3.
        canvas.FillRect(x + px * nScale, y + py * nScale, nScale, nScale, colour);
    });
}

// Centred on cx; returns the left edge used.
int TextCentred(CRgbCanvas& canvas, const CPixelFont& font, int cx, int y, std::string_view text,
                Rgb colour, int nScale = 1) {
    // The width is scaled before it is halved: a text 13 wide at scale 2 moves left by 13, where
    // halving first would give 12.
    const int x = cx - font.TextWidth(text) * nScale / 2;
    Text(canvas, font, x, y, text, colour, nScale);
    return x;
}

// Silk-screen lettering: light ink with a faint dark edge below, as printed on metal.
void Label(CRgbCanvas& canvas, int cx, int y, std::string_view text) {
    const CPixelFont& font = CPixelFont::Small();
    const int x = cx - font.TextWidth(text) / 2;
    // The dark edge goes down before the ink, so where the lowered copy of one pixel meets another
    // pixel of the text, the ink wins. At 110 of 256 the metal's streaks still show through it.
    font.ForEachPixel(text,
                      [&](int px, int py) { canvas.Blend(x + px, y + py + 1, kWellDark, 110); });
    Text(canvas, font, x, y, text, kInkLight);
}

// A label between two rules: ---- TEXT ----.
void RuledLabel(CRgbCanvas& canvas, int l, int r, int y, std::string_view text) {
    // With l = 100, r = 200 and a text 40 wide, the left rule covers 100 to 125, the text starts
    // at 130 and the right rule covers 175 to 199. The span must be wider than the text plus both
    // gaps, or the rule lengths drop to zero or below.
    const int cx = (l + r) / 2;
    const int nHalf = CPixelFont::Small().TextWidth(text) / 2;
    constexpr int kGap = 4;
    const int ruleY = y + 2;
    canvas.FillRect(l, ruleY, cx - nHalf - kGap - l, 1, kInkDark);
    canvas.FillRect(cx + nHalf + kGap + 1, ruleY, r - (cx + nHalf + kGap + 1), 1, kInkDark);
    Label(canvas, cx, y, text);
}
} // namespace

// The panel and frame form the ground for everything else. The title, labels, grilles and displays
// follow, and the buttons come last, so they lie over anything that reaches into their rectangles.
CRgbCanvas CSkinArtist::MainScreen() const {
    CRgbCanvas canvas(kScreenWidth, kScreenHeight, kPanelBottom);
    Panel(canvas);
    NoteEditorFrame(canvas);
    Title(canvas);
    Labels(canvas);
    // Speaker-style grilles fill the panel between the button groups of the second row.
    Grille(canvas, SkinRect{kHot[6].r + 10, 64, kHot[24].l - 10, 89});
    Grille(canvas, SkinRect{kHot[23].r + 10, 64, kHot[9].l - 10, 89});
    NumberDisplay(canvas, kProgramNumber, "PROG");
    NumberDisplay(canvas, kTempoNumber, "BPM");
    Buttons(canvas, false);
    return canvas;
}

// The panel is drawn by the same code and seed as in MainScreen. A button's rounded corners leave
// some panel visible inside its rectangle, and those pixels have to match between the two screens
// when one rectangle replaces the other.
CRgbCanvas CSkinArtist::PressedScreen() const {
    CRgbCanvas canvas(kScreenWidth, kScreenHeight, kPanelBottom);
    Panel(canvas);
    NoteEditorFrame(canvas);
    Buttons(canvas, true);
    return canvas;
}

// The streaks are added to the gradient already on the canvas, so the gradient must be drawn
// first. One brightness step is chosen per row and applied across it, which gives horizontal
// brushing.
void CSkinArtist::Panel(CRgbCanvas& canvas) const {
    canvas.GradientRect(0, 0, kScreenWidth, kScreenHeight, kPanelTop, kPanelBottom);
    std::uint32_t seed = kStreakSeed;
    for (int y = 1; y < kScreenHeight - 1; ++y) {
        // A linear congruential step; unsigned arithmetic wraps modulo 2^32, so the sequence is
        // the same on each platform. Changing the seed, the constants or the number of rows drawn
        // before a given row changes the streaks there.
        seed = seed * 1664525u + 1013904223u;
        // The step is taken from the top byte because the low bits of such a generator repeat
        // after very short cycles. A top byte of 143 gives 143 % 5 = 3, less 2, so a step of +1.
        const int nStep = static_cast<int>((seed >> 24) % kStreakRange) - kStreakRange / 2;
        for (int x = 1; x < kScreenWidth - 1; ++x)
            canvas.Set(x, y, Brighter(canvas.At(x, y), nStep));
    }
    // A bevelled edge around the faceplate.
    canvas.FillRect(0, 0, kScreenWidth, 1, kPanelLight);
    canvas.FillRect(0, 0, 1, kScreenHeight, kPanelLight);
    // The dark edges are drawn after the light ones and so own the top-right and bottom-left
    // corner pixels.
    canvas.FillRect(0, kScreenHeight - 1, kScreenWidth, 1, kWellDark);
    canvas.FillRect(kScreenWidth - 1, 0, 1, kScreenHeight, kWellDark);
    constexpr int kInset = 5;
    Screw(canvas, kInset, kInset);
    Screw(canvas, kScreenWidth - 1 - kInset, kInset);
    Screw(canvas, kInset, kScreenHeight - 1 - kInset);
    Screw(canvas, kScreenWidth - 1 - kInset, kScreenHeight - 1 - kInset);
}

void CSkinArtist::Screw(CRgbCanvas& canvas, int cx, int cy) const {
    // Half a pixel is added to reach the middle of pixel (cx, cy), since a pixel spans x to x + 1.
    // This keeps the discs symmetrical about that pixel.
    const double x = cx + 0.5;
    const double y = cy + 0.5;
    canvas.FillCircle(x, y + 0.5, 3.2, kWellDark);
    canvas.FillCircle(x, y, 3.0, Cap(12));
    canvas.FillCircle(x - 0.4, y - 0.4, 2.2, Cap(17));
    canvas.Line(x - 2.0, y + 1.2, x + 2.0, y - 1.2, 1.0, Cap(4));
}

void CSkinArtist::Grille(CRgbCanvas& canvas, const SkinRect& area) const {
    constexpr int kPitch = 5; // pixels between holes
    const int nColumns = (area.r - area.l) / kPitch;
    const int nRows = (area.b - area.t) / kPitch;
    // Only nColumns - 1 pitches lie between the first and last hole, and the space left over is
    // split between the two sides. Down an area from 64 to 89 there are 5 rows spanning 20 pixels,
    // so the first lies at 64 + 5 / 2 = 66 and the last at 86.
    const int x0 = area.l + (area.r - area.l - (nColumns - 1) * kPitch) / 2;
    const int y0 = area.t + (area.b - area.t - (nRows - 1) * kPitch) / 2;
    for (int row = 0; row < nRows; ++row) {
        // Every other row is set off by half a pitch, as a perforated plate is.
        const int nOffset = row % 2 ? kPitch / 2 : 0;
        // A shifted row has one hole fewer, so it stays between the ends of the unshifted rows. An
        // area smaller than one pitch gives zero rows or columns and draws nothing.
        for (int col = 0; col < nColumns - (row % 2); ++col) {
            const double x = x0 + col * kPitch + nOffset + 0.5;
            const double y = y0 + row * kPitch + 0.5;
            // The light disc sits 0.6 pixel lower and is then mostly covered by the dark one,
            // leaving a thin lit rim under the hole.
            canvas.FillCircle(x, y + 0.6, 1.4, Mix(kPanelLight, kPanelTop, 1, 2));
            canvas.FillCircle(x, y, 1.4, kWellDark);
        }
    }
}

void CSkinArtist::NoteEditorFrame(CRgbCanvas& canvas) const {
    // A recess 3 pixels deep around the grid area: shadow above and left, light below and right.
    constexpr int kDepth = 3;
    const int l = kGridArea.l - kDepth;
    const int t = kGridArea.t - kDepth;
    const int r = kGridArea.r + 1 + kDepth; // the scroll bars reach one pixel past the area
    const int b = kGridArea.b + 2 + kDepth;
    // Each pass draws a ring one pixel further in, and its colours fade from the outer edge
    // towards the panel tones. The right side starts one row lower so that the top-right corner
    // keeps its shadow, while the bottom row, drawn after the left side, takes the bottom-left
    // corner.
    for (int i = 0; i < kDepth; ++i) {
        const Rgb shadow = Mix(kWellDark, kPanelDark, i, kDepth);
        const Rgb light = Mix(kPanelLight, kPanelTop, i, kDepth);
        canvas.FillRect(l + i, t + i, r - l - 2 * i, 1, shadow);
        canvas.FillRect(l + i, t + i, 1, b - t - 2 * i, shadow);
        canvas.FillRect(l + i, b - 1 - i, r - l - 2 * i, 1, light);
        canvas.FillRect(r - 1 - i, t + i + 1, 1, b - t - 2 * i - 1, light);
    }
    // The fill takes in the extra column on the right and the two extra rows at the bottom, so the
    // well meets the inner ring with no panel showing between: columns 9 to 502 and rows 98 to
    // 304.
    canvas.FillRect(kGridArea.l, kGridArea.t, r - kDepth - kGridArea.l, b - kDepth - kGridArea.t,
                    kWellLight);
}

void CSkinArtist::NumberDisplay(CRgbCanvas& canvas, const SkinRect& number,
                                std::string_view label) const {
    // The glass spans the number rectangle, its bezel on the rectangle's outer columns (the right
    // one shared with the button beside it, whose well is as dark), from above the rectangle to
    // its bottom; the number is written on it from the rectangle's top, the label sits above.
    constexpr int kGlassTop = 62;
    const int l = number.l;
    const int r = number.r;
    const int b = number.b;
    // The dark rectangle is one pixel larger than the glass on each side. It starts at row 61 and
    // ends on row b itself, while the glass fills rows 62 to b - 1.
    canvas.FillRect(l, kGlassTop - 1, r - l, b - kGlassTop + 2, kWellDark);
    canvas.FillRect(l + 1, kGlassTop, r - l - 2, b - kGlassTop, kLcdGlass);
    // A touch of light along the glass's top edge.
    canvas.FillRect(l + 1, kGlassTop, r - l - 2, 1, Mix(kLcdGlass, kLcdLight, 1, 2));
    TextCentred(canvas, CPixelFont::Small(), (l + r) / 2, kGlassTop + 2, label,
                Mix(kLcdDark, kLcdGlass, 1, 3));
}

namespace {
// The title's letters as strokes on a 10 x 20 box (x right, y down), drawn with round ends.
struct Stroke {
    double x0, y0, x1, y1;
};
struct Letter {
    char ch;
    double width;
    std::vector<Stroke> strokes;
};

// The entries stand in drawing order, and Title advances by each width in turn. Strokes that share
// an end point join without a notch because their ends are round. A width of 0 suits a single
// upright, which still gets its stroke thickness and the letter spacing.
std::vector<Letter> TitleLetters() {
    const std::vector<Stroke> bowl = {{0, 20, 0, 0},  {0, 0, 7, 0},   {7, 0, 10, 3},
                                      {10, 3, 10, 7}, {10, 7, 7, 10}, {7, 10, 0, 10}};
    // The bowl is copied so that the leg can be added without changing the letter that uses the
    // bowl alone.
    std::vector<Stroke> r = bowl;
    r.push_back({5, 10, 10, 20});
    return {
        {'V', 10, {{0, 0, 5, 20}, {5, 20, 10, 0}}},
        {'O',
         10,
         {{0, 3, 0, 17},
          {10, 3, 10, 17},
          {3, 0, 7, 0},
          {3, 20, 7, 20},
          {0, 3, 3, 0},
          {7, 0, 10, 3},
          {10, 17, 7, 20},
          {3, 20, 0, 17}}},
        {'R', 10, r},
        {'T', 10, {{0, 0, 10, 0}, {5, 0, 5, 20}}},
        {'I', 0, {{0, 0, 0, 20}}},
        {'P', 10, bowl},
        {'L', 9, {{0, 0, 0, 20}, {0, 20, 9, 20}}},
        {'E', 9, {{9, 0, 0, 0}, {0, 0, 0, 20}, {0, 20, 9, 20}, {0, 10, 7, 10}}},
        {'X', 10, {{0, 0, 10, 20}, {10, 0, 0, 20}}},
    };
}

// Gives the squared distance from a point to a stroke, so callers compare it with a squared radius
// and need no root. The nearest point is found by projecting onto the line and clamping to its
// ends, which is what rounds them. For a stroke from (0, 0) to (10, 0) and the point (13, 4), u is
// 1.3 clamped to 1, and the result is 9 + 16 = 25. A stroke of no length counts as a point.
double SegmentDistance2(double x, double y, const Stroke& s) {
    const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    const double len2 = dx * dx + dy * dy;
    const double u =
        len2 > 0 ? std::clamp(((x - s.x0) * dx + (y - s.y0) * dy) / len2, 0.0, 1.0) : 0.0;
    const double px = s.x0 + u * dx - x, py = s.y0 + u * dy - y;
    return px * px + py * py;
}
} // namespace

void CSkinArtist::Title(CRgbCanvas& canvas) const {
    constexpr double kScale = 1.1;   // pixels a unit of the letters' box
    constexpr double kStroke = 3.6;  // pixels
    constexpr double kSlant = 0.2;   // pixels right for every pixel up
    constexpr double kSpacing = 6.5; // pixels between letters
    constexpr int kEmblemSize = 32;
    constexpr int kGap = 12;
    constexpr int kTitleLeft = 128, kTitleRight = 424;
    constexpr int kLetterTop = 24;
    constexpr double kLetterHeight = 20 * kScale;

    // Lay the strokes out in pixels, slanted.
    const std::vector<Letter> letters = TitleLetters();
    double nTextWidth = 0;
    for (const Letter& letter : letters)
        nTextWidth += letter.width * kScale + kSpacing;
    // The loop adds a spacing after every letter, so the last one is taken off again. The slant
    // shifts the top by up to 0.2 x 22 = 4.4 pixels, and half a stroke sticks out at either end.
    // Together that makes 145.8 pixels, or 189.8 with emblem and gap, which puts x0 at 181.
    nTextWidth += kSlant * kLetterHeight - kSpacing + kStroke;
    const double nTotal = kEmblemSize + kGap + nTextWidth;
    const int x0 = kTitleLeft + static_cast<int>((kTitleRight - kTitleLeft - nTotal) / 2);
    const double tx = x0 + kEmblemSize + kGap + kStroke / 2;
    std::vector<Stroke> strokes;
    double x = tx;
    auto place = [&](double px, double py) {
        // The centre lines are squeezed to the letter height less one stroke, so that the ink,
        // half a stroke wider on each side, fills it exactly. Box rows 0 and 20 map to 25.8 and
        // 44.2, and the ink then spans 24 to 46.
        const double yy =
            kLetterTop + kStroke / 2 + py * (kLetterHeight - kStroke) / kLetterHeight * kScale;
        // x is captured by reference, so the same lambda places each letter at the current pen
        // position. The slant is measured from the baseline, so higher points move further right.
        return PointF{x + px * kScale + kSlant * (kLetterTop + kLetterHeight - yy), yy};
    };
    for (const Letter& letter : letters) {
        for (const Stroke& s : letter.strokes) {
            const PointF a = place(s.x0, s.y0), b = place(s.x1, s.y1);
            strokes.push_back({a.x, a.y, b.x, b.y});
        }
        x += letter.width * kScale + kSpacing;
    }
    const double half2 = kStroke * kStroke / 4;
    // Shifting the sample back by (dx, dy) moves the lettering forward by the same amount. One
    // test therefore serves both the shadow, 1 right and 2 down, and the face.
    auto inLetters = [&](double px, double py, double dx, double dy) {
        for (const Stroke& s : strokes)
            if (SegmentDistance2(px - dx, py - dy, s) <= half2)
                return true;
        return false;
    };
    // These bounds limit which pixels are sampled, so they must hold the slanted strokes, their
    // thickness and the shadow. A larger shadow offset, slant or stroke may need wider margins
    // here, or the edges get cut off.
    const int left = static_cast<int>(tx) - 4;
    const int right = static_cast<int>(tx + nTextWidth) + 4;
    const int top = kLetterTop - 2;
    const int bottom = kLetterTop + static_cast<int>(kLetterHeight) + 4;
    canvas.FillShape(
        left, top, right, bottom, [&](double px, double py) { return inLetters(px, py, 1, 2); },
        Mix(kWellDark, kPanelDark, 1, 2));
    const int nRows = static_cast<int>(kLetterHeight);
    canvas.FillShape(
        left, top, right, bottom, [&](double px, double py) { return inLetters(px, py, 0, 0); },
        [&](int, int py) {
            // The box reaches above and below the letters, so the row is clamped to keep the
            // mixing fraction between 0 and 1. The two halves meet at the middle amber: with 22
            // rows, k = 11 begins the second ramp at step 0.
            const int k = std::clamp(py - kLetterTop, 0, nRows);
            return k < nRows / 2 ? Mix(kAmberLight, kAmberMid, k, nRows / 2)
                                 : Mix(kAmberMid, Mix(kAmberMid, kAmberDark, 1, 3), k - nRows / 2,
                                       nRows - nRows / 2);
        });

    // The emblem: a disc with a three-armed vortex.
    const double cx = x0 + kEmblemSize / 2.0;
    const double cy = kLetterTop + kLetterHeight / 2.0;
    const double radius = kEmblemSize / 2.0;
    canvas.FillCircle(cx + 0.5, cy + 1.0, radius, kWellDark);
    canvas.FillCircle(cx, cy, radius, Cap(6));
    canvas.FillShape(
        static_cast<int>(cx - radius), static_cast<int>(cy - radius),
        static_cast<int>(cx + radius) + 1, static_cast<int>(cy + radius) + 1,
        [&](double px, double py) {
            const double dx = px - cx, dy = py - cy;
            const double r = std::sqrt(dx * dx + dy * dy);
            if (r > radius - 2.0)
                return false;
            constexpr int kArms = 3;
            // The angle is measured in arms and r / 9 twists it, so going out 9 pixels turns the
            // pattern by one arm, a third of a circle. Where atan2 jumps from pi to -pi the value
            // changes by kArms, and as that is a whole number the fractional part shows no seam.
            const double turn = std::atan2(dy, dx) / (2 * std::numbers::pi) * kArms + r / 9.0;
            // Subtracting the floor gives a fraction from 0 up to 1 for negative turns too. An arm
            // fills the first 0.52 of each third, and within 3 pixels of the centre the arms merge
            // into a solid hub.
            return turn - std::floor(turn) < 0.52 || r < 3.0;
        },
        [&](int, int py) {
            return Mix(kAmberLight, kAmberMid,
                       std::clamp(py - static_cast<int>(cy - radius), 0, kEmblemSize), kEmblemSize);
        });

    TextCentred(canvas, CPixelFont::Small(), static_cast<int>(tx + nTextWidth / 2) - 2,
                kLetterTop + nRows + 5, "LIVE MIDI LOOP SEQUENCER", kInkDark);
}

void CSkinArtist::Labels(CRgbCanvas& canvas) const {
    constexpr int kUnderTopRow = 55;
    // The captions follow hot spots 0 to 4, so a change in the order of the hot-spot table has to
    // be repeated here and in SymbolOf.
    const char* const kTopRow[] = {"NEW", "OPEN", "SAVE", "MIDI", "HELP"};
    for (int i = 0; i < 5; ++i)
        Label(canvas, (kHot[i].l + kHot[i].r) / 2, kUnderTopRow, kTopRow[i]);
    // BAR between its minus and plus, level with their symbols.
    Label(canvas, (kHot[9].r + kHot[10].l) / 2, 74, "BAR");
    constexpr int kUnderBottomRow = 344;
    RuledLabel(canvas, kHot[kFirstVelocity].l + 2,
               kHot[kFirstVelocity + kVelocityButtons - 1].r - 2, kUnderBottomRow, "VELOCITY");
    RuledLabel(canvas, kHot[21].l + 2, kHot[22].r - 2, kUnderBottomRow, "LOOP");
}

void CSkinArtist::Buttons(CRgbCanvas& canvas, bool bPressed) const {
    for (int i = 0; i < kHotSpotCount; ++i)
        Button(canvas, i, bPressed);
}

// The table runs parallel to kHot and nHot is not checked, so it must lie between 0 and
// kHotSpotCount - 1. If kHotSpotCount grows without a new entry here, the code still compiles and
// the extra buttons get NewPage, the enumerator with value 0.
CSkinArtist::Symbol CSkinArtist::SymbolOf(int nHot) {
    constexpr Symbol kSymbols[kHotSpotCount] = {
        Symbol::NewPage, Symbol::OpenFolder,   Symbol::Floppy,   Symbol::MidiInOut, Symbol::Help,
        Symbol::Left,    Symbol::Right,        Symbol::Left,     Symbol::Right,     Symbol::Minus,
        Symbol::Plus,    Symbol::Digit,        Symbol::Digit,    Symbol::Digit,     Symbol::Digit,
        Symbol::Digit,   Symbol::Digit,        Symbol::Digit,    Symbol::Digit,     Symbol::Digit,
        Symbol::Digit,   Symbol::LoopPrevious, Symbol::LoopNext, Symbol::Play,      Symbol::Stop};
    return kSymbols[nHot];
}

void CSkinArtist::Button(CRgbCanvas& canvas, int nHot, bool bPressed) const {
    const SkinRect& hot = kHot[nHot];
    const double l = hot.l, t = hot.t, r = hot.r, b = hot.b;
    // The key's well in the panel, then the cap standing in it (or pushed down into it).
    canvas.FillRoundRect(l, t, r, b, kWellRadius, kWellDark);
    // At rest the face stops 3 pixels above the bottom of the cap, and the darker cap below it
    // shows as the key's front.
    double faceTop = t + 1, faceBottom = b - 4;
    if (!bPressed) {
        canvas.FillRoundRect(l + 1, t + 1, r - 1, b - 1, kCapRadius, Cap(9), Cap(5));
        canvas.FillRoundRect(l + 1, faceTop, r - 1, faceBottom, kCapRadius, Cap(22), Cap(13));
        // The highlight along the cap's top edge.
        canvas.FillRoundRect(l + 3, faceTop, r - 3, faceTop + 1, 0.5, Cap(25));
    } else {
        // The face moves down 2 pixels and keeps its height. For t = 20 and b = 44 it runs from 21
        // to 40 at rest and from 23 to 42 pressed, so the centre worked out below, and the symbol
        // with it, also drops by 2.
        faceTop = t + 3;
        faceBottom = b - 2;
        canvas.FillRoundRect(l + 1, t + 2, r - 1, b - 1, kCapRadius, Cap(6), Cap(4));
        // A pressed cap is lit from inside: a warm face, darker at the top where it went in.
        const Rgb glowTop = Mix(Cap(10), kAmberMid, 1, 6);
        const Rgb glowBottom = Mix(Cap(15), kAmberMid, 1, 5);
        canvas.FillRoundRect(l + 1, faceTop, r - 1, faceBottom, kCapRadius, glowTop, glowBottom);
    }
    const double cx = (l + r) / 2;
    const double cy = (faceTop + faceBottom) / 2;
    DrawSymbol(canvas, SymbolOf(nHot), nHot, cx, cy, bPressed);
}

// Draws one symbol around (cx, cy) with the lambdas below, which add the shadow themselves; direct
// FillPolygon and FillRect calls add none. nHot matters for Digit alone, where it selects the
// numeral and the swatch colour.
void CSkinArtist::DrawSymbol(CRgbCanvas& canvas, Symbol symbol, int nHot, double cx, double cy,
                             bool bPressed) const {
    const Rgb ink = bPressed ? Mix(kAmberMid, kAmberLight, 2, 3) : kInkLight;
    const Rgb shadow = Cap(3);
    // Draws a shape twice: its shadow one pixel lower, then the shape.
    auto polygon = [&](std::vector<PointF> points, Rgb colour) {
        std::vector<PointF> lowered = points;
        for (PointF& p : lowered)
            p.y += 1;
        canvas.FillPolygon(lowered, shadow);
        canvas.FillPolygon(points, colour);
    };
    auto bar = [&](double x0, double y0, double x1, double y1, Rgb colour) {
        polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, colour);
    };
    auto triangleLeft = [&](double x, double y, double w, double h, Rgb colour) {
        polygon({{x - w / 2, y}, {x + w / 2, y - h / 2}, {x + w / 2, y + h / 2}}, colour);
    };
    auto triangleRight = [&](double x, double y, double w, double h, Rgb colour) {
        polygon({{x + w / 2, y}, {x - w / 2, y - h / 2}, {x - w / 2, y + h / 2}}, colour);
    };
    // Bars three pixels thick on whole pixels, centred on (x + 0.5, y + 0.5); w is even.
    auto minus = [&](double x, double y, double w, Rgb colour) {
        // With w = 12 the bar covers x - 6 to x + 7, 13 pixels across, so it has a middle pixel.
        // An odd w would put its ends on half pixels and blur them.
        bar(x - w / 2, y - 1, x + w / 2 + 1, y + 2, colour);
    };
    auto plus = [&](double x, double y, double w, Rgb colour) {
        bar(x - w / 2, y - 1, x + w / 2 + 1, y + 2, colour);
        // The upright has to come second. Drawn first, it would be crossed by the level bar's
        // shadow on the row below that bar.
        bar(x - 1, y - w / 2, x + 2, y + w / 2 + 1, colour);
    };
    // Button centres can fall on half pixels. Rounding puts whole-number offsets on pixel edges,
    // which keeps straight sides sharp, and makes the integer casts below exact.
    const double x = std::round(cx);
    const double y = std::round(cy);

    switch (symbol) {
    case Symbol::NewPage: {
        const Rgb paper = bPressed ? kPaperLight : Mix(kPaperDark, kPaperLight, 3, 4);
        polygon({{x - 6, y - 8}, {x + 2, y - 8}, {x + 6, y - 4}, {x + 6, y + 8}, {x - 6, y + 8}},
                Mix(kPaperDark, kBlack, 1, 3));
        // The sheet is drawn one pixel inside the darker shape, which leaves that shape visible as
        // an outline. Its shadow is already there, so the plain fill is used.
        canvas.FillPolygon(
            {{x - 5, y - 7}, {x + 1.5, y - 7}, {x + 5, y - 3.5}, {x + 5, y + 7}, {x - 5, y + 7}},
            paper);
        canvas.FillPolygon({{x + 1.5, y - 7}, {x + 1.5, y - 3.5}, {x + 5, y - 3.5}}, kPaperDark);
        break;
    }
    case Symbol::OpenFolder: {
        const Rgb back = Mix(kManilaDark, kManilaLight, 1, 2);
        const Rgb front = bPressed ? kManilaLight : Mix(kManilaDark, kManilaLight, 5, 6);
        polygon({{x - 8, y - 6},
                 {x - 3, y - 6},
                 {x - 1, y - 4},
                 {x + 6, y - 4},
                 {x + 6, y + 7},
                 {x - 8, y + 7}},
                back);
        canvas.FillPolygon({{x - 5, y - 1}, {x + 9, y - 1}, {x + 6, y + 7}, {x - 8, y + 7}},
                           kManilaDark);
        canvas.FillPolygon({{x - 4.5, y}, {x + 8, y}, {x + 5.4, y + 6.5}, {x - 7, y + 6.5}}, front);
        break;
    }
    case Symbol::Floppy: {
        const Rgb body =
            bPressed ? Mix(kFloppyDark, kFloppyLight, 3, 4) : Mix(kFloppyDark, kFloppyLight, 1, 2);
        polygon({{x - 8, y - 8}, {x + 6, y - 8}, {x + 8, y - 6}, {x + 8, y + 8}, {x - 8, y + 8}},
                body);
        canvas.FillRect(static_cast<int>(x) - 4, static_cast<int>(y) - 8, 9, 6,
                        Mix(kPaperDark, kPaperLight, 1, 2));
        canvas.FillRect(static_cast<int>(x) + 1, static_cast<int>(y) - 7, 2, 4, kFloppyDark);
        canvas.FillRect(static_cast<int>(x) - 5, static_cast<int>(y) + 1, 11, 7, kPaperLight);
        canvas.FillRect(static_cast<int>(x) - 4, static_cast<int>(y) + 3, 9, 1, kPaperDark);
        canvas.FillRect(static_cast<int>(x) - 4, static_cast<int>(y) + 5, 9, 1, kPaperDark);
        break;
    }
    case Symbol::MidiInOut: {
        const Rgb cyan = bPressed ? kCyanLight : Mix(kCyanDark, kCyanLight, 3, 4);
        // In above, pointing right into the port; out below, pointing left.
        bar(x - 8, y - 5.5, x + 2, y - 2.5, cyan);
        // The arrowhead begins at x + 1 while its shaft ends at x + 2, and this overlap leaves no
        // gap between them. The lower arrow mirrors it.
        triangleRight(x + 4.5, y - 4, 7, 9, cyan);
        bar(x - 2, y + 2.5, x + 8, y + 5.5, cyan);
        triangleLeft(x - 4.5, y + 4, 7, 9, cyan);
        break;
    }
    case Symbol::Help: {
        const CPixelFont& font = CPixelFont::Large();
        constexpr int kScale = 2;
        // The question mark is drawn as strokes on the large face's grid.
        const int gx = static_cast<int>(x) - 5, gy = static_cast<int>(y) - 7;
        const char* kMark[] = {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."};
        // The shadow pass is finished before the ink pass, because each cell's shadow reaches one
        // pixel into the cell below. Both passes take their limits from the large face, so kMark
        // needs at least as many rows and columns as its glyphs.
        for (int row = 0; row < font.GlyphHeight(); ++row)
            for (int col = 0; col < font.GlyphWidth(); ++col)
                if (kMark[row][col] == '#') {
                    canvas.FillRect(gx + col * kScale, gy + row * kScale + 1, kScale, kScale,
                                    shadow);
                }
        for (int row = 0; row < font.GlyphHeight(); ++row)
            for (int col = 0; col < font.GlyphWidth(); ++col)
                if (kMark[row][col] == '#')
                    canvas.FillRect(gx + col * kScale, gy + row * kScale, kScale, kScale, ink);
        break;
    }
    case Symbol::Left:
        triangleLeft(x, y, 9, 12, ink);
        break;
    case Symbol::Right:
        triangleRight(x, y, 9, 12, ink);
        break;
    case Symbol::Minus:
        minus(x, y, 12, ink);
        break;
    case Symbol::Plus:
        plus(x, y, 12, ink);
        break;
    case Symbol::LoopPrevious:
        triangleLeft(x - 4, y, 9, 12, ink);
        minus(x + 7, y, 6, ink);
        break;
    case Symbol::LoopNext:
        plus(x - 7, y, 8, ink);
        triangleRight(x + 5, y, 9, 12, ink);
        break;
    case Symbol::Play: {
        const Rgb green = bPressed ? Mix(kGreenMid, kGreenLight, 1, 2) : kGreenMid;
        triangleRight(x + 1, y, 11, 13, green);
        break;
    }
    case Symbol::Stop: {
        const Rgb red = bPressed ? Mix(kRedMid, kRedLight, 1, 2) : kRedMid;
        bar(x - 5.5, y - 5.5, x + 5.5, y + 5.5, red);
        break;
    }
    case Symbol::Digit: {
        const int k = nHot - kFirstVelocity;
        // The keys run 1 to 9 and then 0: hot spot 11 gives k = 0 and '1', while hot spot 20 gives
        // k = 9 and '0'.
        const char digit = k < kVelocityButtons - 1 ? static_cast<char>('1' + k) : '0';
        const std::string text(1, digit);
        constexpr int kScale = 2;
        const CPixelFont& font = CPixelFont::Large();
        const int gx = static_cast<int>(x) - font.GlyphWidth() * kScale / 2;
        const int gy = static_cast<int>(y) - 10;
        Text(canvas, font, gx, gy + 1, text, shadow, kScale);
        Text(canvas, font, gx, gy, text, ink, kScale);
        // The colour new notes get from this key, as the note editor shows them.
        constexpr int kShadeStep = 25;
        // Red and green fall together while blue stays full, so the swatch goes from white at k =
        // 0 to a deep blue of (30, 30, 255) at k = 9. A larger step or more keys must keep the
        // value from going below 0, where the cast would wrap.
        const auto v = static_cast<std::uint8_t>(255 - kShadeStep * k);
        const int sx = static_cast<int>(x) - 7, sy = static_cast<int>(y) + 6;
        canvas.FillRect(sx - 1, sy - 1, 16, 5, kWellDark);
        canvas.FillRect(sx, sy, 14, 3, Rgb{v, v, 255});
        break;
    }
    }
}

CRgbCanvas CSkinArtist::Keyboard() const {
    CRgbCanvas canvas(kKeyboardWidth, kKeyboardHeight, kIvoryLight);
    // Each band paints only its own 12 rows, so the bands could be drawn in any order.
    for (int n = 0; n < kNotes; ++n)
        KeyBand(canvas, n);
    return canvas;
}

void CSkinArtist::KeyBand(CRgbCanvas& canvas, int nNote) const {
    constexpr int kOctave = 12;
    constexpr bool kBlackKey[kOctave] = {false, true,  false, true,  false, false,
                                         true,  false, true,  false, true,  false};
    constexpr int kBlackLength = 15; // pixels of a black key from the strip's left (back) edge
    // High notes are at the top: note 127 starts at row 0, note 60 at row 804 and note 0 at row
    // 1524, the last band of the 1536 rows.
    const int y0 = (kNotes - 1 - nNote) * kBandHeight;
    const int nClass = nNote % kOctave;
    const Rgb ivory = kIvoryLight;
    const Rgb ivoryShade = Mix(kIvoryDark, kIvoryLight, 2, 3);
    const Rgb separator = Mix(kIvoryDark, kEbonyLight, 1, 2);

    // The white key surface: a little shaded toward the back, under the black keys.
    for (int x = 0; x < kKeyboardWidth; ++x) {
        // The shade fades out over the first 8 columns; from column 8 on, the minimum holds the
        // colour at plain ivory.
        const Rgb c = Mix(ivoryShade, ivory, std::min(x, 8), 8);
        canvas.FillRect(x, y0, 1, kBandHeight, c);
    }
    if (kBlackKey[nClass]) {
        // The black key, with a gloss along its top and a lighter front end; the white keys'
        // fronts meet in the middle of its band.
        canvas.FillRect(0, y0 + 1, kBlackLength, kBandHeight - 2, kEbonyDark);
        canvas.GradientRect(0, y0 + 2, kBlackLength - 2, 3, Mix(kEbonyDark, kEbonyLight, 3, 4),
                            Mix(kEbonyDark, kEbonyLight, 1, 4));
        canvas.FillRect(kBlackLength - 2, y0 + 1, 2, kBandHeight - 2,
                        Mix(kEbonyDark, kEbonyLight, 2, 3));
        canvas.FillRect(kBlackLength, y0 + 1, 1, kBandHeight - 2,
                        Mix(kIvoryDark, kEbonyDark, 1, 3));
        canvas.FillRect(kBlackLength + 1, y0 + kBandHeight / 2 - 1,
                        kKeyboardWidth - kBlackLength - 1, 1, separator);
    } else if (nClass == 0 || nClass == 5) {
        // C and F sit directly on B and E: a line between the two white keys.
        canvas.FillRect(0, y0 + kBandHeight - 1, kKeyboardWidth, 1, separator);
    }
    // The right edge, where the keys meet the grid.
    canvas.FillRect(kKeyboardWidth - 1, y0, 1, kBandHeight, Mix(kIvoryDark, kEbonyLight, 1, 3));

    if (nClass == 0) {
        // Every C carries its octave: C-1 at note 0, C4 at note 60.
        const std::string name = "C" + std::to_string(nNote / kOctave - 1);
        const CPixelFont& font = CPixelFont::Small();
        // The name is set against the right, with one free column before the edge line, so a
        // longer name such as C-1 grows to the left.
        const int x = kKeyboardWidth - 2 - font.TextWidth(name);
        const int y = y0 + (kBandHeight - font.GlyphHeight()) / 2 - 1;
        Text(canvas, font, x, y, name,
             nNote == 60 ? Mix(kAmberDark, kAmberMid, 1, 2) : Mix(kEbonyLight, kEbonyDark, 1, 2));
        // The amber mark stops one row short of the band's end so that the separator drawn above
        // stays whole.
        canvas.FillRect(0, y0, 3, kBandHeight - 1, kAmberMid);
    }
}
