/*
 * Paints flat, graded and smooth-edged shapes into one array of colours, stored row by row.
 * Rectangles set whole pixels directly, while round rectangles, circles, polygons and lines each
 * hand a bounding box and an inside test to one shared filler, which blends a pixel by the share
 * of it that is covered. Shapes go over what is already there, so the order of calls decides what
 * ends on top. Writes are clipped to the canvas; reads are not.
 */
#include "tools/RgbCanvas.h"

#include <algorithm>
#include <cmath>

namespace {
// Each pixel is tested at 4 x 4 = 16 points, so an edge has 16 steps of cover above none.
constexpr int kSamples = 4; // per pixel side
constexpr int kFullAlpha = 256;
} // namespace

CRgbCanvas::CRgbCanvas(int nWidth, int nHeight, Rgb fill)
    : m_nWidth(nWidth), m_nHeight(nHeight),
      m_pixels(static_cast<std::size_t>(nWidth) * nHeight, fill) {}

// Needs x and y inside the canvas, as nothing is checked here: an x equal to the width would land
// in the next row.
Rgb CRgbCanvas::At(int x, int y) const {
    return m_pixels[static_cast<std::size_t>(y) * m_nWidth + x];
}

void CRgbCanvas::Set(int x, int y, Rgb colour) {
    if (x >= 0 && y >= 0 && x < m_nWidth && y < m_nHeight)
        m_pixels[static_cast<std::size_t>(y) * m_nWidth + x] = colour;
}

void CRgbCanvas::Blend(int x, int y, Rgb colour, int nAlpha) {
    if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight || nAlpha <= 0)
        return;
    Rgb& pixel = m_pixels[static_cast<std::size_t>(y) * m_nWidth + x];
    // At 256 the mix gives exactly the new colour, and a larger alpha is held there so that it
    // cannot overshoot.
    pixel = Mix(pixel, colour, std::min(nAlpha, kFullAlpha), kFullAlpha);
}

void CRgbCanvas::FillRect(int x, int y, int w, int h, Rgb colour) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            Set(i, j, colour);
}

void CRgbCanvas::GradientRect(int x, int y, int w, int h, Rgb top, Rgb bottom) {
    for (int j = 0; j < h; ++j) {
        // Dividing by h - 1 makes the last row exactly the bottom colour: with h = 5 the steps are
        // 0/4 to 4/4. A single row would divide by zero, so it takes the top colour.
        const Rgb c = h > 1 ? Mix(top, bottom, j, h - 1) : top;
        for (int i = x; i < x + w; ++i)
            Set(i, y + j, c);
    }
}

// The box runs from x0, y0 up to but not including x1, y1, and must enclose the shape, since
// points outside it are never tested. It is cut to the canvas first, so shapes may hang over the
// edge.
void CRgbCanvas::FillShape(int x0, int y0, int x1, int y1, const Inside& inside,
                           const ColourAt& colourAt) {
    for (int y = std::max(0, y0); y < std::min(m_nHeight, y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(m_nWidth, x1); ++x) {
            int nCovered = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx)
                    nCovered += inside(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples);
            // Four of the 16 points covered give 4 x 256 / 16 = 64, a quarter of the new colour;
            // all 16 give 256 and replace the old one.
            if (nCovered)
                Blend(x, y, colourAt(x, y), nCovered * kFullAlpha / (kSamples * kSamples));
        }
    }
}

void CRgbCanvas::FillShape(int x0, int y0, int x1, int y1, const Inside& inside, Rgb colour) {
    FillShape(x0, y0, x1, y1, inside, [colour](int, int) { return colour; });
}

bool CRgbCanvas::InRoundRect(double x, double y, double l, double t, double r, double b,
                             double radius) {
    if (x < l || x >= r || y < t || y >= b)
        return false;
    // The nearest point of the inner rectangle, drawn in by the radius, serves as the corner's
    // centre. With a box from 0 to 10 and radius 3, point (1, 1) is measured from (3, 3): 4 + 4 =
    // 8 is within 9, so it is inside, while (0.5, 0.5) gives 12.5 and is out. The radius may be at
    // most half of either side, or the clamp's limits would cross.
    const double cx = std::clamp(x, l + radius, r - radius);
    const double cy = std::clamp(y, t + radius, b - radius);
    const double dx = x - cx;
    const double dy = y - cy;
    return dx * dx + dy * dy <= radius * radius;
}

// Counts the edges crossed by a ray going right from the point; an odd count means inside. The
// last point joins the first, so callers need not repeat it.
bool CRgbCanvas::InPolygon(double x, double y, const std::vector<PointF>& points) {
    bool bInside = false;
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const PointF& a = points[i];
        const PointF& b = points[j];
        // The first test passes only if the edge's ends lie on different sides of y, so a level
        // edge is skipped and the division cannot be by zero.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            bInside = !bInside;
    }
    return bInside;
}

void CRgbCanvas::FillRoundRect(double l, double t, double r, double b, double radius, Rgb colour) {
    FillRoundRect(l, t, r, b, radius, colour, colour);
}

void CRgbCanvas::FillRoundRect(double l, double t, double r, double b, double radius, Rgb top,
                               Rgb bottom) {
    const int y0 = static_cast<int>(std::floor(t));
    const int y1 = static_cast<int>(std::ceil(b));
    // The number of steps between first and last row: t = 2 and b = 10 cover rows 2 to 9, giving
    // 7. At least 1, since Mix divides by it.
    const int nRows = std::max(1, y1 - y0 - 1);
    FillShape(
        static_cast<int>(std::floor(l)), y0, static_cast<int>(std::ceil(r)), y1,
        [=](double x, double y) { return InRoundRect(x, y, l, t, r, b, radius); },
        [=](int, int y) { return Mix(top, bottom, std::clamp(y - y0, 0, nRows), nRows); });
}

void CRgbCanvas::FillCircle(double cx, double cy, double radius, Rgb colour) {
    FillShape(
        static_cast<int>(std::floor(cx - radius)), static_cast<int>(std::floor(cy - radius)),
        static_cast<int>(std::ceil(cx + radius)), static_cast<int>(std::ceil(cy + radius)),
        [=](double x, double y) {
            return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
        },
        colour);
}

// Needs at least one point, because the box starts from the first.
void CRgbCanvas::FillPolygon(const std::vector<PointF>& points, Rgb colour) {
    double l = points[0].x, r = l, t = points[0].y, b = t;
    for (const PointF& p : points) {
        l = std::min(l, p.x);
        r = std::max(r, p.x);
        t = std::min(t, p.y);
        b = std::max(b, p.y);
    }
    FillShape(
        static_cast<int>(std::floor(l)), static_cast<int>(std::floor(t)),
        static_cast<int>(std::ceil(r)), static_cast<int>(std::ceil(b)),
        [&points](double x, double y) { return InPolygon(x, y, points); }, colour);
}

void CRgbCanvas::Line(double x0, double y0, double x1, double y1, double width, Rgb colour) {
    const double half = width / 2;
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double len2 = dx * dx + dy * dy;
    FillShape(
        static_cast<int>(std::floor(std::min(x0, x1) - half)),
        static_cast<int>(std::floor(std::min(y0, y1) - half)),
        static_cast<int>(std::ceil(std::max(x0, x1) + half)),
        static_cast<int>(std::ceil(std::max(y0, y1) + half)),
        [=](double x, double y) {
            // How far along the line the nearest point lies, from 0 to 1. Holding it in that range
            // gives round ends, and a line of no length becomes a dot of the given width instead
            // of dividing by zero.
            const double u =
                len2 > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / len2, 0.0, 1.0) : 0.0;
            const double px = x0 + u * dx - x;
            const double py = y0 + u * dy - y;
            return px * px + py * py <= half * half;
        },
        colour);
}
