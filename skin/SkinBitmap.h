// One skin picture from the program's resources, decoded once into top-down rows of palette
// indices and, from them, into a ready image in the picture's own colours, so that a draw is a
// single blit. Complete when constructed; never changes.
//
// User-interface thread only.
#pragma once

#include <QImage>

#include <cstdint>
#include <memory>
#include <string>

class CSkinBitmap {
public:
    // Loads the "VeskBitmap" resource of that name. The shipped skins are trusted as they are;
    // a resource that is missing or too damaged to have a picture gives an empty skin (0 x 0)
    // that draws nothing, rather than a crash.
    explicit CSkinBitmap(const std::string& strName);
    ~CSkinBitmap();
    CSkinBitmap(const CSkinBitmap&) = delete;
    CSkinBitmap& operator=(const CSkinBitmap&) = delete;

    // The picture in its colours (the resource's colour table), opaque; null when empty.
    const QImage& Image() const { return m_image; }
    // The colour of a pixel, as the resource's colour table gives it.
    QRgb ColourAt(int x, int y) const;

    // Height rows of SkinStride(width) bytes, top row first: one palette index per pixel.
    std::unique_ptr<std::uint8_t[]> m_pBits;
    int m_nWidth = 0;
    int m_nHeight = 0;
    // The resource's colour table, one opaque colour per index.
    QList<QRgb> m_colours;

private:
    QImage m_image;
};
