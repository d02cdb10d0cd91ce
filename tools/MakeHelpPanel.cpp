// Draws the picture of the control panel for the help document: the panel at rest with a
// numbered marker on each control, the numbers the help's table of controls refers to.
// Usage: vx_make_help_panel <output.png>
#include "tools/SkinArtist.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

constexpr int kScale = 2; // the picture is drawn at twice the window's size, to be read easily
constexpr int kMarkerRadius = 9; // pixels of the picture
constexpr int kFirstVelocityButton = 11;
constexpr int kLastVelocityButton = 20;

// The hot-spots a marker is put on: every control but the nine velocity buttons after the first,
// which the help describes as one row.
bool IsMarked(int nHot) {
    return nHot <= kFirstVelocityButton || nHot > kLastVelocityButton;
}

QImage ToImage(const CRgbCanvas& canvas) {
    QImage image(canvas.Width(), canvas.Height(), QImage::Format_RGB32);
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x) {
            const Rgb c = canvas.At(x, y);
            image.setPixel(x, y, qRgb(c.r, c.g, c.b));
        }
    return image;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    const CSkinArtist artist;
    const QImage panel = ToImage(artist.MainScreen())
                             .scaled(kScreenWidth * kScale, kScreenHeight * kScale,
                                     Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QImage picture = panel.convertToFormat(QImage::Format_RGB32);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = p.font();
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    int nLabel = 1;
    for (int i = 0; i < kHotSpotCount; ++i) {
        if (!IsMarked(i))
            continue;
        const SkinRect& rc = kHotSpotRects[i];
        const QPointF centre(rc.r * kScale - kMarkerRadius / 2.0,
                             rc.t * kScale + kMarkerRadius / 2.0);
        p.setPen(QPen(QColor(40, 20, 0), 1.5));
        p.setBrush(QColor(255, 196, 40));
        p.drawEllipse(centre, kMarkerRadius, kMarkerRadius);
        p.setPen(QColor(20, 10, 0));
        p.drawText(QRectF(centre.x() - kMarkerRadius, centre.y() - kMarkerRadius, 2 * kMarkerRadius,
                          2 * kMarkerRadius),
                   Qt::AlignCenter, QString::number(nLabel++));
    }
    p.end();
    return picture.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
