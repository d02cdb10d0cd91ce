#include "platform/windowing/DialogUnits.h"

#include <QFontMetrics>
#include <QString>

#include <algorithm>

namespace {

// The average character width is measured over the letters of the alphabet in both cases.
constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kLettersPerCase = 26;
constexpr int kUnitsPerCharX = 4;
constexpr int kUnitsPerCharY = 8;

int Scale(int nUnits, int nBase, int nPerChar) {
    return (nUnits * nBase + nPerChar / 2) / nPerChar;
}

} // namespace

CDialogUnits::CDialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // Half of the width of 26 letters, rounded: the average over 52.
    const int nAlphabet = metrics.horizontalAdvance(QString::fromLatin1(kAlphabet));
    m_nBaseX = std::max(1, (nAlphabet / kLettersPerCase + 1) / 2);
    m_nBaseY = std::max(1, metrics.height());
}

QFont CDialogUnits::TemplateFont(const std::string& strFace, int nPointSize) {
    QFont font(QString::fromStdString(strFace));
    font.setPointSize(nPointSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

int CDialogUnits::X(int nUnits) const {
    return Scale(nUnits, m_nBaseX, kUnitsPerCharX);
}

int CDialogUnits::Y(int nUnits) const {
    return Scale(nUnits, m_nBaseY, kUnitsPerCharY);
}

QRect CDialogUnits::Rect(int x, int y, int cx, int cy) const {
    // Edges are scaled, not sizes, so that controls that meet in units meet in pixels.
    const int nLeft = X(x);
    const int nTop = Y(y);
    return QRect(nLeft, nTop, X(x + cx) - nLeft, Y(y + cy) - nTop);
}
