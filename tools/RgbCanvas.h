// A true-colour picture the skin artist draws on before it is put on the palette: solid and
// graded fills, and smooth-edged shapes whose edge pixels are covered in part (4 x 4 samples a
// pixel). Integer and exact binary-fraction arithmetic only, so the same program draws the same
// bytes on every machine.
#pragma once

#include "tools/Rgb.h"

#include <functional>
#include <vector>

struct PointF {
    double x;
    double y;
};

class CRgbCanvas {
public:
    CRgbCanvas(int nWidth, int nHeight, Rgb fill);

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    Rgb At(int x, int y) const;
    void Set(int x, int y, Rgb colour);
    // Mixes the colour in with nAlpha of 256 (pixels outside are ignored).
    void Blend(int x, int y, Rgb colour, int nAlpha);

    void FillRect(int x, int y, int w, int h, Rgb colour);
    void GradientRect(int x, int y, int w, int h, Rgb top, Rgb bottom);

    // Fills where inside(x, y) holds for the pixel's samples (coordinates in pixels, a pixel
    // spanning x to x + 1), in the colour that colourAt gives for the pixel.
    using Inside = std::function<bool(double, double)>;
    using ColourAt = std::function<Rgb(int, int)>;
    void FillShape(int x0, int y0, int x1, int y1, const Inside& inside, const ColourAt& colourAt);
    void FillShape(int x0, int y0, int x1, int y1, const Inside& inside, Rgb colour);

    // Shapes in pixel-edge coordinates: (l, t) to (r, b) covers pixels l .. r - 1.
    void FillRoundRect(double l, double t, double r, double b, double radius, Rgb colour);
    void FillRoundRect(double l, double t, double r, double b, double radius, Rgb top, Rgb bottom);
    void FillCircle(double cx, double cy, double radius, Rgb colour);
    void FillPolygon(const std::vector<PointF>& points, Rgb colour);
    void Line(double x0, double y0, double x1, double y1, double width, Rgb colour);

    static bool InRoundRect(double x, double y, double l, double t, double r, double b,
                            double radius);
    static bool InPolygon(double x, double y, const std::vector<PointF>& points);

private:
    int m_nWidth;
    int m_nHeight;
    std::vector<Rgb> m_pixels;
};
