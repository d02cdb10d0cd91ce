// Painting the main window: the skins, and the keyboard strip beside the note window.
#include "ui/MainWnd.h"

#include "skin/PalettePaintDC.h"
#include "skin/SkinBitmap.h"

void CMainWnd::OnPaint() {
    CPalettePaintDC dc(this);
    m_pMainScreen->Draw(&dc, 0, 0);
}

void CMainWnd::DrawKeyboardStrip(int nTopNote) {
    m_nStripTopNote = nTopNote;
}
