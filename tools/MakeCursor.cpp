// Draws cursor resource 130, the note editor's cross-hair over empty cells: 32 x 32 pixels in two
// colours on transparency, with four one-pixel arms along the row and the column through the hot
// spot (15, 15), each from 2 to 10 pixels away from it, so the hot spot and its neighbours stay
// clear and the cell under it shows. The arm pixels 7 and 9 pixels out are white, the rest black,
// so the cross shows on the white grid and on the blue notes alike. The build runs it and writes
// a PNG whose text keys "HotSpotX" and "HotSpotY" carry the hot spot.
//
//     make_cursor OUTPUT.png
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

namespace {
constexpr int kSize = 32;     // pixels
constexpr int kHotSpot = 15;  // pixels, both axes
constexpr int kArmFrom = 2;   // pixels from the hot spot
constexpr int kArmTo = 10;    // pixels from the hot spot, inclusive
constexpr int kWhiteNear = 7; // pixels from the hot spot
constexpr int kWhiteFar = 9;  // pixels from the hot spot

QRgb ArmColour(int nDistance) {
    const bool bWhite = nDistance == kWhiteNear || nDistance == kWhiteFar;
    return bWhite ? qRgba(255, 255, 255, 255) : qRgba(0, 0, 0, 255);
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_cursor OUTPUT.png\n");
        return 2;
    }
    QImage image(kSize, kSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int d = kArmFrom; d <= kArmTo; ++d) {
        const QRgb colour = ArmColour(d);
        image.setPixel(kHotSpot - d, kHotSpot, colour);
        image.setPixel(kHotSpot + d, kHotSpot, colour);
        image.setPixel(kHotSpot, kHotSpot - d, colour);
        image.setPixel(kHotSpot, kHotSpot + d, colour);
    }
    image.setText(QStringLiteral("HotSpotX"), QString::number(kHotSpot));
    image.setText(QStringLiteral("HotSpotY"), QString::number(kHotSpot));
    return image.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
