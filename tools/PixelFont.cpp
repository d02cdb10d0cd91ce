/*
 * Looks letters up in two tables of strings and reports which of their pixels are set, leaving the
 * drawing to the caller. A text is walked letter by letter through a callback; each pixel test
 * finds the letter's string again and reads one character of it. The two faces are shared objects
 * that point into constant tables, so they hold no changing state and the references handed out
 * stay good until the program ends.
 */
#include "tools/PixelFont.h"

#include <cstring>

namespace {
// Each entry: the letter, then its rows top to bottom, '#' for a set pixel.
const char* const kSmallGlyphs[] = {"A.#.#.#####.##.#",
                                    "B##.#.###.#.###.",
                                    "C.###..#..#...##",
                                    "D##.#.##.##.###.",
                                    "E####..##.#..###",
                                    "F####..##.#..#..",
                                    "G.###..#.##.#.##",
                                    "H#.##.#####.##.#",
                                    "I###.#..#..#.###",
                                    "J..#..#..##.#.#.",
                                    "K#.##.###.#.##.#",
                                    "L#..#..#..#..###",
                                    "M#.########.##.#",
                                    "N##.#.##.##.##.#",
                                    "O####.##.##.####",
                                    "P##.#.###.#..#..",
                                    "Q.#.#.##.###..##",
                                    "R##.#.###.#.##.#",
                                    "S.###...#...###.",
                                    "T###.#..#..#..#.",
                                    "U#.##.##.##.####",
                                    "V#.##.##.##.#.#.",
                                    "W#.##.########.#",
                                    "X#.##.#.#.#.##.#",
                                    "Y#.##.#.#..#..#.",
                                    "Z###..#.#.#..###",
                                    "0####.##.##.####",
                                    "1.#.##..#..#.###",
                                    "2##...#.#.#..###",
                                    "3##...#.#...###.",
                                    "4#.##.####..#..#",
                                    "5####..##...###.",
                                    "6.###..####.####",
                                    "7###..#.#..#..#.",
                                    "8####.#####.####",
                                    "9####.####..###.",
                                    "-......###......",
                                    "+....#.###.#....",
                                    "?##...#.#.....#.",
                                    " ...............",
                                    nullptr};

// Same layout as the small face, with rows of five, so each string is the letter and 35 pixels.
// The closing null ends the search in Glyph; without it a letter missing from the table would send
// the loop past the end.
const char* const kLargeGlyphs[] = {
    "V#...##...##...##...#.#.#..#.#...#..", "O.###.#...##...##...##...##...#.###.",
    "R####.#...##...#####.#.#..#..#.#...#", "T#####..#....#....#....#....#....#..",
    "I.###...#....#....#....#....#...###.", "P####.#...##...#####.#....#....#....",
    "L#....#....#....#....#....#....#####", "E######....#....####.#....#....#####",
    "X#...##...#.#.#...#...#.#.#...##...#", "0.###.#...##..###.#.###..##...#.###.",
    "1..#...##....#....#....#....#...###.", "2.###.#...#....#...#...#...#...#####",
    "3#####...#...#.....#.....##...#.###.", "4...#...##..#.#.#..#.#####...#....#.",
    "5######....####.....#....##...#.###.", "6..##..#...#....####.#...##...#.###.",
    "7#####....#...#...#...#....#....#...", "8.###.#...##...#.###.#...##...#.###.",
    "9.###.#...##...#.####....#...#..##..", nullptr};

// These must agree with the strings above: Glyph accepts only entries of width x height + 1
// characters, so a changed size makes the old entries count as missing.
constexpr int kSmallW = 3, kSmallH = 5, kLargeW = 5, kLargeH = 7;
} // namespace

// Keeps the table's address and copies nothing, so the table must outlive the font.
CPixelFont::CPixelFont(int nWidth, int nHeight, const char* const* pGlyphs)
    : m_nWidth(nWidth), m_nHeight(nHeight), m_pGlyphs(pGlyphs) {}

// Built at the first call and shared by later ones.
const CPixelFont& CPixelFont::Small() {
    static const CPixelFont font(kSmallW, kSmallH, kSmallGlyphs);
    return font;
}

const CPixelFont& CPixelFont::Large() {
    static const CPixelFont font(kLargeW, kLargeH, kLargeGlyphs);
    return font;
}

// Returns the pixels just past the letter, or null when the face lacks it. The search is linear
// and exact, so a lower-case letter does not match its capital.
const char* CPixelFont::Glyph(char ch) const {
    // The small face asks for 3 x 5 + 1 = 16 characters, the large for 5 x 7 + 1 = 36. An entry of
    // another length is passed over, which keeps the index in IsSet inside the string.
    const std::size_t nLength = static_cast<std::size_t>(m_nWidth * m_nHeight) + 1;
    for (const char* const* p = m_pGlyphs; *p; ++p)
        if ((*p)[0] == ch && std::strlen(*p) == nLength)
            return *p + 1;
    return nullptr;
}

bool CPixelFont::IsSet(char ch, int col, int row) const {
    const char* pGlyph = Glyph(ch);
    if (!pGlyph || col < 0 || row < 0 || col >= m_nWidth || row >= m_nHeight)
        return false;
    // For the small A, column 2 of row 1 is character 1 x 3 + 2 = 5 of the rows, a '#', so it is
    // set.
    return pGlyph[row * m_nWidth + col] == '#';
}

int CPixelFont::TextWidth(std::string_view text) const {
    if (text.empty())
        return 0;
    // The last letter has no gap after it, hence the - 1: three small letters take 3 x 4 - 1 = 11
    // columns. Empty text returns earlier, as it would give -1 here.
    return static_cast<int>(text.size()) * (m_nWidth + 1) - 1;
}

void CPixelFont::ForEachPixel(std::string_view text,
                              const std::function<void(int, int)>& visit) const {
    // Each letter starts width + 1 columns after the one before. A letter the face lacks gives no
    // callbacks but still takes its place, in step with TextWidth.
    for (std::size_t i = 0; i < text.size(); ++i)
        for (int row = 0; row < m_nHeight; ++row)
            for (int col = 0; col < m_nWidth; ++col)
                if (IsSet(text[i], col, row))
                    visit(static_cast<int>(i) * (m_nWidth + 1) + col, row);
}
