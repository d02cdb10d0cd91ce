// Drawing with the pixel rules the skinned look is made to, over a QPainter on a widget in its
// paint event (or on an image):
// - a rectangle (l, t, r, b) excludes its right and bottom edges;
// - an outlined shape has a one-pixel outline of the pen's colour around an inside of the
//   brush's; with no pen the brush covers one pixel less to the right and at the bottom;
// - an ellipse is the pixels whose centres lie inside the ellipse inscribed in its rectangle;
// - an inverted rectangle has every colour bit flipped, so inverting twice restores;
// - skins are drawn in their own colours, and numbers in one bold monospaced face, unsmoothed;
// - every fill and skin is trimmed by the clip, which only this helper keeps.
// Colours are given exactly as 0xRRGGBB; nothing is blended. Sharp on a high-density screen: the
// painter's whole-number scale draws each pixel as a block.
//
// User-interface thread only.
#pragma once

#include "skin/SkinLayout.h"

#include <QRegion>
#include <QRgb>

#include <optional>

class CSkinBitmap;
class QPainter;
class QString;

// The rectangle (l, t, r, b), right and bottom exclusive.
QRect EdgeRect(int l, int t, int r, int b);
QRect EdgeRect(const SkinRect& rc);

class CSkinPainter {
public:
    explicit CSkinPainter(QPainter& painter) : m_painter(painter) {}

    // The clip from now on; ClearClip: none.
    void SetClip(const QRegion& region);
    void ClearClip();
    // The clip (everything when there is none) less the region.
    void ExcludeClip(const QRegion& region, const QRect& rcEverything);

    void Fill(const QRegion& region, QRgb colour);
    void Fill(const QRect& rc, QRgb colour);
    // Outlined with the pen (none: no outline) and filled with the brush (none: not filled).
    void Rectangle(int l, int t, int r, int b, std::optional<QRgb> pen, std::optional<QRgb> brush);
    void Ellipse(int l, int t, int r, int b, std::optional<QRgb> pen, std::optional<QRgb> brush);
    void Invert(const QRect& rc);
    // The whole skin with its top-left pixel at (x, y).
    void DrawSkin(const CSkinBitmap& skin, int x, int y);
    // Black (or the colour given), centred across the rectangle from its top edge, on what is
    // there, trimmed by the rectangle.
    void DrawNumber(const QString& strText, const QRect& rc, QRgb colour = kNumberColour);
    // The pixels the text takes across in the numbers' face.
    static int NumberWidth(const QString& strText);
    static constexpr QRgb kNumberColour = 0x000000;

    // The pixels of the ellipse inscribed in (l, t, r, b).
    static QRegion EllipsePixels(int l, int t, int r, int b);

private:
    QRegion Allowed(const QRegion& region) const;

    QPainter& m_painter;
    std::optional<QRegion> m_clip;
};
