// Dialog units: a template's places and sizes scale with its font, so a dialog keeps its shape in
// any font and on any screen. A horizontal unit is a quarter of the font's average character
// width, a vertical unit an eighth of its height; both are whole pixels (logical pixels, which Qt
// scales on a high-density screen).
//
// User-interface thread only (it measures a font).
#pragma once

#include <QFont>
#include <QRect>

#include <string>

class CDialogUnits {
public:
    explicit CDialogUnits(const QFont& font);

    // The font a template names. A face the system lacks is stood in for by its sans-serif face,
    // as the template faces are all plain sans-serif ones.
    static QFont TemplateFont(const std::string& strFace, int nPointSize);

    // Pixels of the average character width and of the character height.
    int BaseX() const { return m_nBaseX; }
    int BaseY() const { return m_nBaseY; }

    // Dialog units to pixels, rounded to the nearest.
    int X(int nUnits) const;
    int Y(int nUnits) const;
    QRect Rect(int x, int y, int cx, int cy) const;

private:
    int m_nBaseX;
    int m_nBaseY;
};
