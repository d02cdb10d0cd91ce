// The note window as a window: a child with control id 999 that passes typed characters to its
// parent and leaves the cursor to its own handlers.
#include "ui/NoteWindow.h"
#include "platform/windowing/Brush.h"
#include "platform/windowing/ClientDC.h"
#include "platform/windowing/UiThread.h"
#include "platform/windowing/Wnd.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr RECT kParentRect{0, 0, 200, 150};
// Right and bottom are edges, not sizes, so the notes are 147 wide and 100 high, placed in the
// parent's client coordinates.
constexpr RECT kNotesRect{33, 20, 180, 120};

// One recorded OnChar call. The defaulted comparison covers character, repeat count and flags
// together, so a mismatch in one of them fails the test.
struct Char {
    UINT nChar;
    UINT nRepCnt;
    UINT nFlags;
    bool operator==(const Char&) const = default;
};

// Stands in for the main window: records the characters that reach it.
class CParentWnd : public CWnd {
public:
    std::vector<Char> m_chars;

protected:
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override {
        m_chars.push_back({nChar, nRepCnt, nFlags});
    }
};

class NoteWindowTest : public ::testing::Test {
protected:
    // Runs before the first fixture object is built, because the fixture's members are windows and
    // their widgets need a Qt application to exist.
    static void SetUpTestSuite() { EnsureQtApplication(); }

    // The parent has to be created first, since the notes are made as its child. A failed
    // assertion here keeps the test body from running on windows that do not exist.
    void SetUp() override {
        ASSERT_TRUE(m_parent.Create(nullptr, "Parent", WS_SYSMENU, kParentRect, nullptr, 0));
        ASSERT_TRUE(m_notes.Create(kNotesRect, &m_parent));
    }

    // Declared ahead of the notes, so it is destroyed after them and the child does not outlive
    // its parent.
    CParentWnd m_parent;
    CNoteWindow m_notes;
};

TEST_F(NoteWindowTest, ItIsAVisibleChildWithControlId999AndTheDefaults) {
    EXPECT_EQ(m_notes.GetParent(), &m_parent);
    EXPECT_EQ(m_notes.GetDlgCtrlID(), 999u);
    EXPECT_EQ(m_notes.GetStyle() & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
    RECT rc;
    m_notes.GetWindowRect(&rc);
    // GetWindowRect answers in screen coordinates; converting to the parent's client area makes
    // the result comparable with the rectangle passed to Create, wherever the parent stands on the
    // screen.
    m_parent.ScreenToClient(&rc);
    EXPECT_EQ((std::vector<LONG>{rc.left, rc.top, rc.right, rc.bottom}),
              (std::vector<LONG>{33, 20, 180, 120}));
    EXPECT_EQ(m_notes.m_nNewVelocity, 72);
    EXPECT_EQ(m_notes.m_nDragMode, 0);
    EXPECT_EQ(m_notes.m_nLastRow, 0);
    // A second window on the same object is refused.
    EXPECT_FALSE(m_notes.Create(kNotesRect, &m_parent));
}

TEST_F(NoteWindowTest, TypedKeysReachTheParentWithTheirCharacterRepeatCountAndFlags) {
    struct Typed {
        int nKey;
        Qt::KeyboardModifiers modifiers;
        const char* pszText;
        quint32 nScanCode;
        bool bAutoRepeat;
        quint16 nCount;
        Char expected;
    };
    // The expected flags are the scan code, plus 0x4000 for a key that was already down: the
    // repeating z gives 0x2C | 0x4000 = 0x402C with repeat count 3. Ctrl+C arrives as the control
    // character 3, not as the letter.
    const Typed keys[] = {
        {Qt::Key_X, Qt::NoModifier, "x", 0x2D, false, 1, {'x', 1, 0x2D}},
        {Qt::Key_Z, Qt::NoModifier, "z", 0x2C, true, 3, {'z', 3, 0x2C | 0x4000}},
        {Qt::Key_5, Qt::NoModifier, "5", 0x06, false, 1, {'5', 1, 0x06}},
        {Qt::Key_C, Qt::ControlModifier, "\x03", 0x2E, false, 1, {3, 1, 0x2E}},
    };
    m_notes.SetFocus();
    for (const Typed& key : keys) {
        QKeyEvent event(QEvent::KeyPress, key.nKey, key.modifiers, key.nScanCode, 0, 0,
                        QString::fromLatin1(key.pszText), key.bAutoRepeat, key.nCount);
        QApplication::sendEvent(m_notes.GetQWidget(), &event);
    }
    // Fatal on purpose: the loop below indexes m_chars by key number and would run past its end if
    // a character were lost.
    ASSERT_EQ(m_parent.m_chars.size(), std::size(keys));
    for (std::size_t i = 0; i < std::size(keys); ++i)
        EXPECT_EQ(m_parent.m_chars[i], keys[i].expected) << "key " << i;
}

TEST_F(NoteWindowTest, ACharacterMessageIsPassedOnWordForWord) {
    // Repeat count in the low word and every bit of the flags in the high word, as sent.
    constexpr UINT kFlags = 0xC12E;
    // The packed value is 0xC12E0007: 7 becomes nRepCnt and 0xC12E becomes nFlags. The top bit of
    // the flags is set, so a sign-extended high word would come out as 0xFFFFC12E and fail the
    // comparison.
    m_notes.SendMessage(WM_CHAR, 'm', MAKELPARAM(7, static_cast<int>(kFlags)));
    ASSERT_EQ(m_parent.m_chars.size(), 1u);
    EXPECT_EQ(m_parent.m_chars[0], (Char{'m', 7, kFlags}));
}

TEST_F(NoteWindowTest, AMouseMoveLeavesTheCursorAsTheLastHandlerSetIt) {
    // A plain child beside it shows what the system would otherwise do.
    CWnd plain;
    ASSERT_TRUE(
        plain.Create(nullptr, "Plain", WS_CHILD | WS_VISIBLE, RECT{0, 0, 30, 30}, &m_parent, 1));
    for (CWnd* pWnd : {static_cast<CWnd*>(&m_notes), &plain}) {
        // Both windows start from the same cross cursor. After the move the plain one is back to
        // the arrow, which proves that the event does reach the cursor handling the notes must
        // leave alone.
        pWnd->GetQWidget()->setCursor(Qt::CrossCursor);
        const QPointF point(5, 5);
        QMouseEvent move(QEvent::MouseMove, point, pWnd->GetQWidget()->mapToGlobal(point),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(pWnd->GetQWidget(), &move);
    }
    EXPECT_EQ(m_notes.GetQWidget()->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(plain.GetQWidget()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(NoteWindowTest, AnInvalidationThatAsksForErasingNeverErasesTheNotes) {
    // A plain child beside it shows what erasing would do.
    CWnd plain;
    ASSERT_TRUE(
        plain.Create(nullptr, "Plain", WS_CHILD | WS_VISIBLE, RECT{0, 0, 30, 30}, &m_parent, 1));
    constexpr COLORREF kDrawn = RGB(10, 120, 200);
    constexpr RECT kPatch{2, 2, 12, 12};
    CBrush brush(kDrawn);
    for (CWnd* pWnd : {static_cast<CWnd*>(&m_notes), &plain}) {
        // Gets the painting still due from creation out of the way, so that it cannot come after
        // the patch is drawn and be mistaken for the effect of the invalidation.
        pWnd->UpdateWindow();
        CClientDC dc(pWnd);
        dc.FillRect(&kPatch, &brush);
        // A null rectangle means the whole client area and TRUE asks for the background to be
        // erased; UpdateWindow then has the repaint happen now and not at some later event.
        pWnd->InvalidateRect(nullptr, TRUE);
        pWnd->UpdateWindow();
    }
    // Pixel (5, 5) lies inside the patch, which spans 2 to 12 both ways. It must keep its colour
    // on the notes and lose it on the plain child.
    EXPECT_EQ(CClientDC(&m_notes).GetPixel(5, 5), kDrawn);
    EXPECT_NE(CClientDC(&plain).GetPixel(5, 5), kDrawn);
}

} // namespace
