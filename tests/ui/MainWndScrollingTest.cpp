// The main window's scroll bars and keyboard strip: the bars show the current loop's range and
// move its view, the note window follows, and the strip beside it shows the band of note n level
// with row n, grey below note 0, whatever the top note.
#include "core/Loop.h"
#include "skin/SkinBitmap.h"
#include "support/MessageBoxScript.h"
#include "support/ProfileSandbox.h"
#include "support/VirtualMidi.h"
#include "ui/MainWnd.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

constexpr int kStripLeft = 9;
constexpr int kStripRight = 33; // exclusive
constexpr int kStripTop = 98;
constexpr QRgb kGrey = 0x808080;
constexpr int kKeyboardHeight = kNotes * kRowHeight; // pixels

class CStripMainWnd : public CMainWnd {
public:
    using CMainWnd::m_nStripTopNote;
};

class MainWndScrolling : public ::testing::Test {
protected:
    void SetUp() override {
        m_wnd.show();
        m_nBottom = m_wnd.m_wndNotes.geometry().bottom() + 1;
    }

    QImage Shown() { return m_wnd.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // The strip for top note T: keys where the skin reaches, the bottom 12 lines grey where it
    // does not.
    void ExpectStrip(int nTopNote) {
        const QImage shown = Shown();
        const int yKeyboard = kStripTop + (nTopNote - (kNotes - 1)) * kRowHeight;
        int nWrong = 0;
        for (int y = kStripTop; y < m_nBottom; ++y) {
            for (int x = kStripLeft; x < kStripRight; ++x) {
                const int yKey = y - yKeyboard;
                QRgb expected = 0;
                if (yKey >= 0 && yKey < kKeyboardHeight)
                    expected = m_keyboard.ColourAt(x - kStripLeft, yKey) & 0xFFFFFF;
                else if (y >= m_nBottom - kRowHeight)
                    expected = kGrey;
                else
                    continue;
                if ((shown.pixel(x, y) & 0xFFFFFF) != expected && nWrong++ == 0)
                    ADD_FAILURE() << "top note " << nTopNote << ": first wrong pixel " << x << ","
                                  << y;
            }
        }
        EXPECT_EQ(nWrong, 0) << "top note " << nTopNote;
    }
    // The positions a bar stands for, the last page's included, and its page.
    static std::pair<int, int> Range(const QScrollBar& bar) {
        return {bar.minimum(), bar.maximum() + bar.pageStep() - 1};
    }

    CProfileSandbox m_settings;
    CVirtualMidi m_midi{1, 1};
    CMessageBoxScript m_boxes;
    CSkinBitmap m_keyboard{"Keyboard"};
    CStripMainWnd m_wnd;
    int m_nBottom = 0;
};

TEST_F(MainWndScrolling, TheStripShowsEachNotesBandLevelWithItsRow) {
    ASSERT_EQ(m_keyboard.m_nHeight, kKeyboardHeight);
    // 127 at the top, a new loop's 64, and a top note below the lowest the scroll bar reaches,
    // where the grey block under note 0 shows.
    for (int nTopNote : {127, 64, 11}) {
        m_wnd.DrawKeyboardStrip(nTopNote);
        EXPECT_EQ(m_wnd.m_nStripTopNote, nTopNote);
        ExpectStrip(nTopNote);
    }
}

TEST_F(MainWndScrolling, TheBarsShowTheLoopsRangeAndPageAndADisabledBarWhenItAllFits) {
    const QScrollBar& h = m_wnd.m_wndHScroll;
    const QScrollBar& v = m_wnd.m_wndVScroll;
    EXPECT_EQ(Range(v), std::make_pair(0, 127));
    EXPECT_EQ(v.pageStep(), 16);
    EXPECT_EQ(v.value(), 63);
    EXPECT_TRUE(v.isEnabled());
    EXPECT_EQ(Range(h).first, 0);
    EXPECT_EQ(h.pageStep(), 7);
    EXPECT_FALSE(h.isEnabled()) << "a one-bar loop fits in the window";
    m_wnd.OnLengthenLoop();
    EXPECT_EQ(Range(h), std::make_pair(0, 7));
    EXPECT_TRUE(h.isEnabled());
}

TEST_F(MainWndScrolling, TheVerticalBarMovesTheViewAndTheStripLiveAsTheThumbIsDragged) {
    const CLoopView& view = m_wnd.CurrentView();
    QScrollBar& bar = m_wnd.m_wndVScroll;

    bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(view.m_nTopNote, 63);
    EXPECT_EQ(bar.value(), 64);
    EXPECT_EQ(m_wnd.m_nStripTopNote, 63);

    bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(bar.value(), 76) << "a page is an octave, not what the window shows";
    EXPECT_EQ(view.m_nTopNote, 51);

    bar.setSliderDown(true);
    bar.setSliderPosition(100);
    EXPECT_EQ(view.m_nTopNote, 27) << "the view follows the thumb while it is dragged";
    ExpectStrip(27);
    bar.setSliderDown(false); // the release changes nothing
    EXPECT_EQ(view.m_nTopNote, 27);
    EXPECT_EQ(bar.value(), 100);

    bar.triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(view.m_nTopNote, 15) << "at the bottom note 0 is in the lowest row";
    ExpectStrip(15);
}

TEST_F(MainWndScrolling, TheHorizontalBarPagesTheNoteWindowByABar) {
    CLoop& loop = m_wnd.Sequencer().CurrentLoop();
    const CLoopView& view = m_wnd.CurrentView();
    for (int i = 0; i < 3; ++i)
        m_wnd.OnLengthenLoop();
    loop.PutCell(32, 60, MakeCell(1, 120));
    m_wnd.m_wndHScroll.triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(view.m_nLeftStep, 32);
    EXPECT_EQ(m_wnd.m_wndHScroll.value(), 4);
    const QImage notes = m_wnd.m_wndNotes.grab().toImage();
    const int y = (view.m_nTopNote - 60) * kRowHeight;
    EXPECT_EQ(notes.pixel(3, y + 5) & 0xFFFFFF, 0x1E1EFFu) << "step 32 now at the left edge";
}

} // namespace
