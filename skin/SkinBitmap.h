// One skin picture from the program's resources, decoded once into top-down rows with a ready
// bitmap header, so that a draw is a single blit. Complete when constructed; never changes.
// User-interface thread only.
#pragma once

#include "platform/windowing/GdiTypes.h"

#include <memory>

class CDC;
class CString;

class CSkinBitmap {
public:
    // Loads the "VeskBitmap" resource of that name. The shipped skins are trusted as they are;
    // a resource that is missing or too damaged to have a picture gives an empty skin (0 x 0)
    // that draws nothing, rather than a crash.
    explicit CSkinBitmap(const CString& strName);
    ~CSkinBitmap();
    CSkinBitmap(const CSkinBitmap&) = delete;
    CSkinBitmap& operator=(const CSkinBitmap&) = delete;

    // Draws the whole picture with its top-left pixel at (x, y); what shows is trimmed only by
    // the DC's clip region and the window's edges.
    void Draw(CDC* pDC, int x, int y) const;

    // Height rows of SkinStride(width) bytes, top row first: one palette index per pixel.
    std::unique_ptr<BYTE[]> m_pBits;
    int m_nWidth = 0;
    int m_nHeight = 0;
    // Top-down header (negative height) and the resource's colour table; on a palette display
    // the table's first 512 bytes are 256 16-bit global-palette indices instead.
    BITMAPINFO m_bmi{};
};
