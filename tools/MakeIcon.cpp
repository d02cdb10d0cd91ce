// Draws the application icon: a dark panel with a ring of steps and a lit play head, in the
// colours of the skins. The build runs it and writes a PNG: resource 128 at the drawing's own
// size, and the installed icon at each size of the desktop's icon theme.
//
//     make_icon OUTPUT.png [SIZE]
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
constexpr int kSize = 64;      // pixels of the drawing, scaled to the size asked for
constexpr int kMaxSize = 1024; // pixels
constexpr int kSteps = 16;     // dots on the ring
constexpr double kRing = 20.0; // ring radius, pixels
constexpr double kPi = 3.14159265358979323846;
} // namespace

int main(int argc, char** argv) {
    const int nSize = argc == 3 ? std::atoi(argv[2]) : kSize;
    if ((argc != 2 && argc != 3) || nSize < 1 || nSize > kMaxSize) {
        std::fprintf(stderr, "usage: make_icon OUTPUT.png [SIZE]\n");
        return 2;
    }
    QImage image(nSize, nSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(static_cast<double>(nSize) / kSize, static_cast<double>(nSize) / kSize);

    // The panel: brushed dark metal with a light rim.
    QLinearGradient metal(0, 0, 0, kSize);
    metal.setColorAt(0, QColor(70, 74, 82));
    metal.setColorAt(1, QColor(28, 30, 35));
    p.setPen(QPen(QColor(150, 156, 168), 2));
    p.setBrush(metal);
    p.drawRoundedRect(QRectF(2, 2, kSize - 4, kSize - 4), 12, 12);

    // The ring of steps: each beat a little brighter, the play head lit amber.
    const QPointF centre(kSize / 2.0, kSize / 2.0);
    for (int i = 0; i < kSteps; ++i) {
        const double a = -kPi / 2 + 2 * kPi * i / kSteps;
        const QPointF dot(centre.x() + kRing * std::cos(a), centre.y() + kRing * std::sin(a));
        QColor colour = i % 4 == 0 ? QColor(120, 200, 230) : QColor(60, 110, 140);
        double r = i % 4 == 0 ? 3.6 : 2.6;
        if (i == 0) {
            colour = QColor(255, 176, 40);
            r = 4.6;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(dot, r, r);
    }
    // A play triangle in the middle.
    QPainterPath play;
    play.moveTo(centre.x() - 6, centre.y() - 8);
    play.lineTo(centre.x() + 9, centre.y());
    play.lineTo(centre.x() - 6, centre.y() + 8);
    play.closeSubpath();
    p.setBrush(QColor(235, 238, 242));
    p.drawPath(play);
    p.end();
    return image.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
