// A surface of one colour with a drawing of the skin painter on it, to look at pixel by pixel.
// User-interface thread only (the application must exist).
#pragma once

#include "skin/SkinPainter.h"

#include <QImage>
#include <QPainter>

#include <functional>

inline QImage DrawnOn(QSize size, QRgb background, const std::function<void(CSkinPainter&)>& draw) {
    QImage surface(size, QImage::Format_RGB32);
    surface.fill(background);
    QPainter qp(&surface);
    CSkinPainter painter(qp);
    draw(painter);
    return surface;
}
