// Renders the built-in skins to PNG files for looking at: each skin whole, the keyboard strip
// enlarged, and the control panel composed as the main window paints it (selected velocity key
// from the pressed skin, numbers written on the displays, the keyboard strip beside a sample
// grid). Usage: vx_skin_preview <output folder>
#include "platform/system/CString.h"
#include "platform/windowing/Brush.h"
#include "platform/windowing/ClientDC.h"
#include "platform/windowing/Pen.h"
#include "platform/windowing/Rgn.h"
#include "platform/windowing/StockObjects.h"
#include "platform/windowing/UiThread.h"
#include "platform/windowing/Wnd.h"
#include "skin/GlobalPalette.h"
#include "skin/SkinBitmap.h"
#include "skin/SkinLayout.h"

#include <QImage>

#include <cstdio>
#include <string>

namespace {
// Velocity key 5 is the sixth, at x 208 to 240. Its shade is 255 - 25 * 5 = 130 in red and green,
// the colour SampleGrid gives its notes.
constexpr int kSelectedVelocity = 5;
constexpr int kTopNote = 64;
constexpr int kStripBottom = 290; // the note editor's bottom with 16-pixel scroll bars
constexpr int kEnlarge = 3;

// Reads the window back pixel by pixel through a device context of its own. COLORREF keeps red in
// the low byte and QRgb keeps blue there, so each colour is taken apart and put together again.
QImage Capture(CWnd& wnd, int nWidth, int nHeight) {
    QImage image(nWidth, nHeight, QImage::Format_RGB32);
    CClientDC dc(&wnd);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) {
            const COLORREF c = dc.GetPixel(x, y);
            image.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
        }
    return image;
}

void DrawNumber(CDC& dc, const RECT& rc, int nValue) {
    CString text;
    text.Format("%i", nValue);
    // DrawText takes a pointer it may write through, so it gets a copy of the rectangle. The
    // transparent background leaves the display's glass visible around the digits, which are
    // centred across but start at the top.
    RECT r = rc;
    dc.SetBkMode(TRANSPARENT);
    dc.DrawText(text, &r, DT_CENTER);
}

// A stand-in for the note editor: white rows with grey separators and beat lines.
void SampleGrid(CDC& dc) {
    CBrush white(RGB(255, 255, 255));
    CBrush grey(RGB(128, 128, 128));
    CBrush note(RGB(130, 130, 255));
    const RECT rc{33, 98, 487, kStripBottom};
    dc.FillRect(&rc, &white);
    // Each row is 12 pixels high with its separator on the last one, so the first line is at y
    // 109.
    for (int y = rc.top + 11; y < rc.bottom; y += 12) {
        const RECT line{rc.left, y, rc.right, y + 1};
        dc.FillRect(&line, &grey);
    }
    for (int x = rc.left; x < rc.right; x += 64) {
        const RECT line{x, rc.top, x + 1, rc.bottom};
        dc.FillRect(&line, &grey);
    }
    dc.SelectObject(&note);
    dc.SelectStockObject(BLACK_PEN);
    // The first note lies in row 2, from x 81 to 113 and y 124 to 132, which leaves the row's top
    // two pixels and its separator free. The second, in row 5, is 64 pixels long, the distance
    // between two beat lines.
    dc.Rectangle(33 + 48, 98 + 2 * 12 + 2, 33 + 80, 98 + 2 * 12 + 10);
    dc.Rectangle(33 + 128, 98 + 5 * 12 + 2, 33 + 192, 98 + 5 * 12 + 10);
    // The note brush is destroyed when this function returns while the device context lives on, so
    // another brush has to be selected first.
    dc.SelectStockObject(WHITE_BRUSH);
    const RECT vbar{487, 98, 503, kStripBottom};
    const RECT hbar{33, kStripBottom - 1, 487, 305};
    CBrush bar(RGB(200, 200, 204));
    dc.FillRect(&vbar, &bar);
    dc.FillRect(&hbar, &bar);
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    // Qt needs its application object before any window is made.
    EnsureQtApplication();
    CGlobalPalette palette;
    const CSkinBitmap mainScreen("MainScreen");
    const CSkinBitmap pressedScreen("PressedScreen");
    const CSkinBitmap keyboard("Keyboard");

    CWnd wnd;
    wnd.Create(nullptr, "Preview", 0, RECT{0, 0, kScreenWidth, kScreenHeight}, nullptr, 0);
    {
        CClientDC dc(&wnd);
        palette.SelectInto(&dc);
        mainScreen.Draw(&dc, 0, 0);
    }
    Capture(wnd, kScreenWidth, kScreenHeight).save(QString::fromStdString(dir + "/MainScreen.png"));
    {
        CClientDC dc(&wnd);
        palette.SelectInto(&dc);
        pressedScreen.Draw(&dc, 0, 0);
    }
    Capture(wnd, kScreenWidth, kScreenHeight)
        .save(QString::fromStdString(dir + "/PressedScreen.png"));

    {
        CClientDC dc(&wnd);
        palette.SelectInto(&dc);
        CRgn selection;
        // The selected key's square, 32 pixels wide; neighbouring keys are 40 apart.
        selection.CreateRectRgn(8 + 40 * kSelectedVelocity, 310, 40 + 40 * kSelectedVelocity, 342);
        dc.SelectClipRgn(&selection);
        pressedScreen.Draw(&dc, 0, 0);
        // The clip has to be lifted here: taking the key's square away from a clip that is only
        // that square would leave nothing to draw in.
        dc.SelectClipRgn(nullptr);
        CRgn grid;
        grid.CreateRectRgn(9, 98, 502, 303);
        // With the square and the note area cut out, the main skin cannot paint over the pressed
        // key. The numbers come after the skin, which would otherwise cover them, and their boxes
        // end at y 91, above the note area.
        dc.SelectClipRgn(&selection, RGN_DIFF);
        dc.SelectClipRgn(&grid, RGN_DIFF);
        mainScreen.Draw(&dc, 0, 0);
        DrawNumber(dc, RECT{34, 71, 59, 91}, 127);
        DrawNumber(dc, RECT{257, 71, 282, 91}, 120);
        dc.SelectClipRgn(nullptr);
        SampleGrid(dc);
        CRgn strip;
        strip.CreateRectRgn(9, 98, 33, kStripBottom);
        dc.SelectClipRgn(&strip);
        // The strip is much taller than its place, so the clip holds it in. For top note 64 the
        // image starts at y -658, which puts its row 756 at y 98; 756 is 63 * 12, the row of note
        // 64 counted down from note 127.
        keyboard.Draw(&dc, 9, kTopNote * 12 - 1426);
    }
    Capture(wnd, kScreenWidth, kScreenHeight).save(QString::fromStdString(dir + "/Panel.png"));
    const QImage panel = Capture(wnd, kScreenWidth, kScreenHeight);
    // Scaling without smoothing is Qt's default, so each pixel becomes a sharp 2 by 2 block.
    panel.scaled(kScreenWidth * 2, kScreenHeight * 2)
        .save(QString::fromStdString(dir + "/Panel2x.png"));

    CWnd strip;
    strip.Create(nullptr, "Keyboard", 0, RECT{0, 0, keyboard.m_nWidth, keyboard.m_nHeight}, nullptr,
                 0);
    {
        CClientDC dc(&strip);
        palette.SelectInto(&dc);
        keyboard.Draw(&dc, 0, 0);
    }
    constexpr int kShownRows = 300;
    const QImage keys = Capture(strip, keyboard.m_nWidth, keyboard.m_nHeight);
    // 300 rows are 25 keys of 12 pixels, shown six times as large.
    keys.copy(0, 0, keyboard.m_nWidth, kShownRows)
        .scaled(keyboard.m_nWidth * kEnlarge * 2, kShownRows * kEnlarge * 2)
        .save(QString::fromStdString(dir + "/KeyboardTop.png"));
    keys.copy(0, keyboard.m_nHeight - kShownRows, keyboard.m_nWidth, kShownRows)
        .scaled(keyboard.m_nWidth * kEnlarge * 2, kShownRows * kEnlarge * 2)
        .save(QString::fromStdString(dir + "/KeyboardBottom.png"));
    return 0;
}
