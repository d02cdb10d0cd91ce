#include "skin/SkinPainter.h"

#include "skin/SkinBitmap.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstdint>

namespace {

constexpr QRgb kColourBits = 0x00FFFFFF;

// Qt's raster engine hands a blended fill of 96 rows or more to its thread pool. An inverted
// cursor column or focus frame is far too little work for that, and the pool's hand-over is
// done in code ThreadSanitizer cannot see into, so an inversion goes in bands of fewer rows.
constexpr int kInvertBandRows = 64;

// The number displays' face: bold and monospaced, so that numbers of equal length take equal
// room and never jump about as they change.
constexpr const char* kNumberFontFamily = "DejaVu Sans Mono";
constexpr int kNumberFontPixels = 12;

QRect NormalRect(int x1, int y1, int x2, int y2) {
    const int l = std::min(x1, x2);
    const int t = std::min(y1, y2);
    return QRect(l, t, std::max(x1, x2) - l, std::max(y1, y2) - t);
}

// The pixels an outline covers: the shape less its inside, where the inside is every shape
// pixel whose four neighbours are all in the shape.
QRegion InsideOf(const QRegion& shape) {
    return shape.intersected(shape.translated(1, 0))
        .intersected(shape.translated(-1, 0))
        .intersected(shape.translated(0, 1))
        .intersected(shape.translated(0, -1));
}

const QFont& NumberFont() {
    static const QFont s_font = [] {
        QFont font(QString::fromLatin1(kNumberFontFamily));
        font.setPixelSize(kNumberFontPixels);
        font.setBold(true);
        font.setStyleStrategy(QFont::NoAntialias);
        return font;
    }();
    return s_font;
}

} // namespace

QRect EdgeRect(int l, int t, int r, int b) {
    return NormalRect(l, t, r, b);
}

QRect EdgeRect(const SkinRect& rc) {
    return NormalRect(rc.l, rc.t, rc.r, rc.b);
}

void CSkinPainter::SetClip(const QRegion& region) {
    m_clip = region;
}

void CSkinPainter::ClearClip() {
    m_clip.reset();
}

void CSkinPainter::ExcludeClip(const QRegion& region, const QRect& rcEverything) {
    m_clip = (m_clip ? *m_clip : QRegion(rcEverything)).subtracted(region);
}

QRegion CSkinPainter::Allowed(const QRegion& region) const {
    return m_clip ? region.intersected(*m_clip) : region;
}

void CSkinPainter::Fill(const QRegion& region, QRgb colour) {
    const QColor c = QColor::fromRgb(colour);
    for (const QRect& rc : Allowed(region))
        m_painter.fillRect(rc, c);
}

void CSkinPainter::Fill(const QRect& rc, QRgb colour) {
    if (m_clip) {
        Fill(QRegion(rc), colour);
        return;
    }
    if (!rc.isEmpty())
        m_painter.fillRect(rc, QColor::fromRgb(colour));
}

void CSkinPainter::Rectangle(int l, int t, int r, int b, std::optional<QRgb> pen,
                             std::optional<QRgb> brush) {
    const QRect box = NormalRect(l, t, r, b);
    if (!pen) {
        if (brush)
            Fill(QRect(box.left(), box.top(), box.width() - 1, box.height() - 1), *brush);
        return;
    }
    // The outline is the box less its inside, the pixels whose four neighbours are all in it: the
    // box in the pen's colour, then the inside in the brush's.
    const QRect inside = box.adjusted(1, 1, -1, -1);
    if (!brush) {
        Fill(QRegion(box).subtracted(QRegion(inside)), *pen);
        return;
    }
    Fill(box, *pen);
    Fill(inside, *brush);
}

void CSkinPainter::Ellipse(int l, int t, int r, int b, std::optional<QRgb> pen,
                           std::optional<QRgb> brush) {
    const QRect box = NormalRect(l, t, r, b);
    if (!pen) {
        if (brush)
            Fill(EllipsePixels(box.left(), box.top(), box.right(), box.bottom()), *brush);
        return;
    }
    const QRegion shape =
        EllipsePixels(box.left(), box.top(), box.left() + box.width(), box.top() + box.height());
    const QRegion inside = InsideOf(shape);
    if (brush)
        Fill(inside, *brush);
    Fill(shape.subtracted(inside), *pen);
}

void CSkinPainter::Invert(const QRect& rc) {
    // An exclusive or of the colour bits leaves the alpha of the surface alone.
    m_painter.save();
    m_painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const QColor c = QColor::fromRgb(kColourBits);
    for (const QRect& part : Allowed(QRegion(rc))) {
        for (int y = part.top(); y <= part.bottom(); y += kInvertBandRows) {
            const int nRows = std::min(kInvertBandRows, part.bottom() + 1 - y);
            m_painter.fillRect(QRect(part.left(), y, part.width(), nRows), c);
        }
    }
    m_painter.restore();
}

void CSkinPainter::DrawSkin(const CSkinBitmap& skin, int x, int y) {
    if (skin.Image().isNull())
        return;
    const QRegion target = Allowed(QRegion(x, y, skin.m_nWidth, skin.m_nHeight));
    for (const QRect& rc : target)
        m_painter.drawImage(rc.topLeft(), skin.Image(), rc.translated(-x, -y));
}

void CSkinPainter::DrawNumber(const QString& strText, const QRect& rc, QRgb colour) {
    m_painter.save();
    m_painter.setFont(NumberFont());
    m_painter.setPen(QColor::fromRgb(colour));
    m_painter.setClipRegion(Allowed(QRegion(rc)), Qt::IntersectClip);
    m_painter.drawText(rc, Qt::TextDontClip | Qt::AlignHCenter | Qt::AlignTop, strText);
    m_painter.restore();
}

int CSkinPainter::NumberWidth(const QString& strText) {
    return QFontMetrics(NumberFont()).horizontalAdvance(strText);
}

QRegion CSkinPainter::EllipsePixels(int l, int t, int r, int b) {
    const QRect box = NormalRect(l, t, r, b);
    const std::int64_t w = box.width();
    const std::int64_t h = box.height();
    QRegion region;
    if (w == 0 || h == 0)
        return region;
    // Pixel (x, y) is inside when its centre satisfies (dx / (w/2))^2 + (dy / (h/2))^2 <= 1;
    // in doubled integer coordinates that is (2x+1-w)^2 h^2 + (2y+1-h)^2 w^2 <= w^2 h^2.
    const std::int64_t limit = w * w * h * h;
    for (std::int64_t y = 0; y < h; ++y) {
        const std::int64_t dy = 2 * y + 1 - h;
        const std::int64_t rowTerm = dy * dy * w * w;
        std::int64_t first = -1;
        for (std::int64_t x = 0; x < w; ++x) {
            const std::int64_t dx = 2 * x + 1 - w;
            if (dx * dx * h * h + rowTerm <= limit) {
                first = x;
                break;
            }
        }
        if (first < 0)
            continue;
        // The row is symmetric about the centre.
        const std::int64_t span = w - 2 * first;
        region += QRect(box.left() + static_cast<int>(first), box.top() + static_cast<int>(y),
                        static_cast<int>(span), 1);
    }
    return region;
}
