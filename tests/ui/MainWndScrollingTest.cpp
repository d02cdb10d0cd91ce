// The main window's scroll bars and keyboard strip: the bars move the current loop's view, the
// note window follows, and the strip beside it shows the band of note n level with row n, grey
// below note 0, whatever the top note.
#include "core/Loop.h"
#include "platform/system/CString.h"
#include "platform/windowing/Brush.h"
#include "platform/windowing/ClientDC.h"
#include "platform/windowing/UiThread.h"
#include "skin/GlobalPalette.h"
#include "skin/SkinBitmap.h"
#include "skin/SkinFormat.h"
#include "support/MessageBoxScript.h"
#include "support/ProfileSandbox.h"
#include "support/VirtualMidi.h"
#include "ui/MainWnd.h"

#include <QScrollBar>
#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kStripLeft = 9;
constexpr int kStripRight = 33; // exclusive
constexpr int kStripTop = 98;
constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kUntouched = RGB(200, 30, 40);
constexpr int kKeyboardHeight = kNotes * kRowHeight; // pixels

class CStripMainWnd : public CMainWnd {
public:
    using CMainWnd::m_nStripTopNote;
};

class MainWndScrolling : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureQtApplication(); }

    void SetUp() override {
        ASSERT_TRUE(
            m_wnd.Create(nullptr, kMainTitle, WS_SYSMENU, RECT{0, 0, kScreenWidth, kScreenHeight}));
        RECT rc;
        m_wnd.m_wndNotes.GetWindowRect(&rc);
        m_wnd.ScreenToClient(&rc);
        m_nBottom = rc.bottom;
    }
    void TearDown() override { m_wnd.DestroyWindow(); }

    void Fill(COLORREF crColor) {
        CClientDC dc(&m_wnd);
        CBrush brush(crColor);
        const RECT rc{0, 0, kScreenWidth, kScreenHeight};
        dc.FillRect(&rc, &brush);
    }
    COLORREF Pixel(int x, int y) {
        CClientDC dc(&m_wnd);
        return dc.GetPixel(x, y);
    }
    // The colour of a pixel of the Keyboard skin, as a true-colour display shows it.
    COLORREF KeyboardPixel(int x, int y) const {
        const BYTE nIndex =
            m_keyboard.m_pBits[static_cast<std::size_t>(y) * SkinStride(m_keyboard.m_nWidth) + x];
        const RGBQUAD& q = m_keyboard.m_bmi.bmiColors[nIndex];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    // Every pixel of the main window after the strip is drawn for top note T on a surface of
    // kUntouched: keys where the skin reaches, the bottom 12 lines grey where it does not, and
    // nothing outside the strip.
    void ExpectStrip(int nTopNote) {
        const int yKeyboard = kStripTop + (nTopNote - (kNotes - 1)) * kRowHeight;
        int nWrong = 0;
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                const bool bInStrip =
                    x >= kStripLeft && x < kStripRight && y >= kStripTop && y < m_nBottom;
                const int yKey = y - yKeyboard;
                COLORREF expected = kUntouched;
                if (bInStrip && yKey >= 0 && yKey < kKeyboardHeight)
                    expected = KeyboardPixel(x - kStripLeft, yKey);
                else if (bInStrip && y >= m_nBottom - kRowHeight)
                    expected = kGrey;
                if (Pixel(x, y) != expected && nWrong++ == 0)
                    ADD_FAILURE() << "top note " << nTopNote << ": first wrong pixel " << x << ","
                                  << y;
            }
        }
        EXPECT_EQ(nWrong, 0) << "top note " << nTopNote;
    }

    CProfileSandbox m_settings;
    CVirtualMidi m_midi{1, 1};
    CMessageBoxScript m_boxes;
    CGlobalPalette m_palette;
    CSkinBitmap m_keyboard{CString("Keyboard")};
    CStripMainWnd m_wnd;
    int m_nBottom = 0;
};

TEST_F(MainWndScrolling, TheStripShowsEachNotesBandLevelWithItsRow) {
    ASSERT_EQ(m_keyboard.m_nHeight, kKeyboardHeight);
    // 127 at the top, a new loop's 64, and a top note below the lowest the scroll bar reaches,
    // where the grey block under note 0 shows.
    for (int nTopNote : {127, 64, 11}) {
        Fill(kUntouched);
        m_wnd.DrawKeyboardStrip(nTopNote);
        EXPECT_EQ(m_wnd.m_nStripTopNote, nTopNote);
        ExpectStrip(nTopNote);
    }
}

TEST_F(MainWndScrolling, TheVerticalBarMovesTheViewAndTheStripLiveAsTheThumbIsDragged) {
    const CLoopView& view = m_wnd.CurrentView();
    QScrollBar* pBar = m_wnd.m_wndVScroll.GetQScrollBar();
    EXPECT_EQ(m_wnd.m_wndVScroll.GetScrollPos(), 63);

    pBar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(view.m_nTopNote, 63);
    EXPECT_EQ(m_wnd.m_wndVScroll.GetScrollPos(), 64);
    EXPECT_EQ(m_wnd.m_nStripTopNote, 63);

    pBar->setSliderDown(true);
    Fill(kUntouched);
    pBar->setSliderPosition(100);
    EXPECT_EQ(view.m_nTopNote, 27) << "the view follows the thumb while it is dragged";
    ExpectStrip(27);
    pBar->setSliderDown(false); // the release changes nothing
    EXPECT_EQ(view.m_nTopNote, 27);
    EXPECT_EQ(m_wnd.m_wndVScroll.GetScrollPos(), 100);
}

TEST_F(MainWndScrolling, TheHorizontalBarPagesTheNoteWindowByABar) {
    CLoop& loop = m_wnd.Sequencer().CurrentLoop();
    const CLoopView& view = m_wnd.CurrentView();
    for (int i = 0; i < 3; ++i)
        m_wnd.OnLengthenLoop();
    loop.PutCell(32, 60, MakeCell(1, 120));
    m_wnd.m_wndHScroll.GetQScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(view.m_nLeftStep, 32);
    EXPECT_EQ(m_wnd.m_wndHScroll.GetScrollPos(), 4);
    m_wnd.m_wndNotes.UpdateWindow();
    CClientDC dc(&m_wnd.m_wndNotes);
    const int y = (view.m_nTopNote - 60) * kRowHeight;
    EXPECT_EQ(dc.GetPixel(3, y + 5), RGB(30, 30, 255)) << "step 32 now at the left edge";
}

} // namespace
