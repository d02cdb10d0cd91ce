// Our own bitmap lettering for the skins: a small 3 x 5 face for the panel's labels and the
// piano keys, and a 5 x 7 face for the title and the velocity keys. Drawn pixel by pixel, so the
// artwork needs no system font and comes out the same everywhere.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class CPixelFont {
public:
    static const CPixelFont& Small(); // 3 x 5
    static const CPixelFont& Large(); // 5 x 7

    int GlyphWidth() const { return m_nWidth; }
    int GlyphHeight() const { return m_nHeight; }
    // In font pixels, with one column between letters.
    int TextWidth(std::string_view text) const;
    // Whether a font pixel of a letter is set (false for letters the face does not have).
    bool IsSet(char ch, int col, int row) const;
    // Calls back with every set font pixel of the text, in font pixels from its top-left.
    void ForEachPixel(std::string_view text, const std::function<void(int, int)>& visit) const;

private:
    CPixelFont(int nWidth, int nHeight, const char* const* pGlyphs);
    const char* Glyph(char ch) const;

    int m_nWidth;
    int m_nHeight;
    const char* const* m_pGlyphs; // "C" then the rows, one string a letter
};
