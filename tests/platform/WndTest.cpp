// Windows as the handlers see them: creation order, paints clipped to what was invalidated,
// messages posted from another thread, window timers and destruction.
#include "platform/windowing/Wnd.h"
#include "platform/system/PostQueue.h"
#include "platform/windowing/Brush.h"
#include "platform/windowing/ClientDC.h"
#include "platform/windowing/UiThread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {
// A message that CRecordingWnd handles itself, so the tests can follow its delivery without any
// other handler taking part.
constexpr UINT kPrivateMessage = 0x2400;
constexpr int kWidth = 120;
constexpr int kHeight = 80;

// Records what reaches its handlers.
class CRecordingWnd : public CWnd {
public:
    // Holds the handler calls in order, and tests compare it as a whole. Paints, timers and
    // private messages are recorded apart from it, so they can't upset that comparison.
    std::vector<std::string> m_log;
    std::vector<WPARAM> m_private;
    std::vector<UINT> m_timers;
    int m_nPaints = 0;
    // What OnCreate returns; a test sets it to -1 before Create to make creation fail.
    int m_nCreateResult = 0;
    UINT m_nLastChar = 0;
    UINT m_nLastRepeat = 0;
    POINT m_ptLast{-1, -1};

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Taken here and not passed on; every other message goes to the base class, which calls
        // the handlers below.
        if (message == kPrivateMessage) {
            m_private.push_back(wParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int OnCreate(LPCREATESTRUCT) override {
        m_log.push_back("create");
        return m_nCreateResult;
    }
    void OnSize(UINT, int cx, int cy) override {
        m_log.push_back("size " + std::to_string(cx) + "x" + std::to_string(cy));
    }
    void OnDestroy() override { m_log.push_back("destroy"); }
    void OnPaint() override {
        // Counts the paint, then leaves the painting itself to the base class.
        ++m_nPaints;
        CWnd::OnPaint();
    }
    void OnTimer(UINT nIDEvent) override { m_timers.push_back(nIDEvent); }
    void OnChar(UINT nChar, UINT nRepCnt, UINT) override {
        m_nLastChar = nChar;
        m_nLastRepeat = nRepCnt;
    }
    void OnLButtonDown(UINT, POINT point) override {
        m_ptLast = point;
        m_log.push_back("down");
    }
    void OnMouseMove(UINT, POINT point) override {
        m_ptLast = point;
        m_log.push_back("move");
    }
    void OnLButtonUp(UINT, POINT) override { m_log.push_back("up"); }
    void OnRButtonUp(UINT, POINT) override { m_log.push_back("rup"); }
    BOOL OnSetCursor(CWnd*, UINT nHitTest, UINT message) override {
        // A wrong hit test or message is logged as "cursor?", which makes the log comparison fail
        // and shows why.
        m_log.push_back(nHitTest == HTCLIENT && message == WM_MOUSEMOVE ? "cursor" : "cursor?");
        return TRUE;
    }
};

// Sends a Qt mouse event of the given type at a client point of the window.
void Mouse(CWnd& wnd, QEvent::Type type, Qt::MouseButton button, QPoint pt) {
    QWidget* pWidget = wnd.GetQWidget();
    // Qt gives the buttons still held after the event, so a release reports none. For a move the
    // button passed in stands for the one held down.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, QPointF(pt), pWidget->mapToGlobal(QPointF(pt)), button, buttons,
                      Qt::NoModifier);
    // sendEvent delivers before it returns, so a test can check the handlers' records at once
    // without pumping.
    QApplication::sendEvent(pWidget, &event);
}

class WndTest : public ::testing::Test {
protected:
    // Runs once before the first test here, since Qt needs its application object before any
    // widget is made.
    static void SetUpTestSuite() { EnsureQtApplication(); }

    // Lets Qt deliver what is pending, for up to nMs milliseconds or until bDone says stop.
    template <typename Done> static void Pump(int nMs, Done bDone) {
        QElapsedTimer timer;
        timer.start();
        // The condition is asked first, so one already met processes no events. Running out of
        // time isn't reported; callers check the result themselves.
        while (!bDone() && timer.elapsed() < nMs)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // Takes the four edges, not a width and height: Rect(10, 20, 50, 60) is 40 by 40.
    static RECT Rect(int l, int t, int r, int b) { return RECT{l, t, r, b}; }
};

TEST_F(WndTest, CreateRunsCreateThenSizeAndDestroyReleasesTheHandle) {
    CRecordingWnd wnd;
    ASSERT_TRUE(wnd.Create(nullptr, "Test", WS_SYSMENU, Rect(0, 0, kWidth, kHeight), nullptr, 0));
    // Kept in a local because the window forgets its handle on destruction, and the old value is
    // needed to check that the lookup no longer finds it.
    const HWND hWnd = wnd.GetSafeHwnd();
    ASSERT_NE(hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandle(hWnd), &wnd);
    RECT rc;
    wnd.GetClientRect(&rc);
    EXPECT_EQ(rc.right, kWidth);
    EXPECT_EQ(rc.bottom, kHeight);

    EXPECT_TRUE(wnd.DestroyWindow());
    EXPECT_EQ(wnd.GetSafeHwnd(), nullptr);
    EXPECT_EQ(CWnd::FromHandle(hWnd), nullptr);
    // Comparing the whole log also shows that no handler ran twice.
    const std::vector<std::string> expected{"create", "size 120x80", "destroy"};
    EXPECT_EQ(wnd.m_log, expected);
    // With no window left, a second destroy does nothing and returns false.
    EXPECT_FALSE(wnd.DestroyWindow());
}

TEST_F(WndTest, FailedCreateLeavesNoWindow) {
    CRecordingWnd wnd;
    wnd.m_nCreateResult = -1;
    EXPECT_FALSE(wnd.Create(nullptr, "Test", 0, Rect(0, 0, kWidth, kHeight), nullptr, 0));
    EXPECT_EQ(wnd.GetSafeHwnd(), nullptr);
    ASSERT_FALSE(wnd.m_log.empty());
    // A window whose OnCreate refuses still gets OnDestroy, so a handler there must cope with a
    // creation that was only partly done.
    EXPECT_EQ(wnd.m_log.back(), "destroy");
}

TEST_F(WndTest, ChildSitsInItsParentAndGoesWithIt) {
    CRecordingWnd parent;
    CRecordingWnd child;
    ASSERT_TRUE(parent.Create(nullptr, "Parent", 0, Rect(0, 0, kWidth, kHeight), nullptr, 0));
    ASSERT_TRUE(
        child.Create(nullptr, "Child", WS_CHILD | WS_VISIBLE, Rect(10, 20, 50, 60), &parent, 999));
    EXPECT_EQ(child.GetParent(), &parent);
    EXPECT_EQ(child.GetDlgCtrlID(), 999u);

    RECT rc;
    // GetWindowRect answers in screen coordinates; converting them through the parent gives the
    // child's place in it, wherever the parent is on the desktop.
    child.GetWindowRect(&rc);
    parent.ScreenToClient(&rc);
    EXPECT_EQ(rc.left, 10);
    EXPECT_EQ(rc.top, 20);
    EXPECT_EQ(rc.right, 50);
    EXPECT_EQ(rc.bottom, 60);

    // MoveWindow takes position and size, unlike Rect, so the child becomes 30 by 20 and OnSize
    // runs before the call returns.
    child.MoveWindow(5, 6, 30, 20);
    EXPECT_EQ(child.m_log.back(), "size 30x20");

    // Only the child's window goes with the parent. The C++ object remains, so its handle and log
    // can still be read.
    parent.DestroyWindow();
    EXPECT_EQ(child.GetSafeHwnd(), nullptr);
    EXPECT_EQ(child.m_log.back(), "destroy");
}

TEST_F(WndTest, MessagesPostedFromAnotherThreadReachWindowProcInOrder) {
    CRecordingWnd wnd;
    ASSERT_TRUE(wnd.Create(nullptr, "Test", 0, Rect(0, 0, kWidth, kHeight), nullptr, 0));
    const HWND hWnd = wnd.GetSafeHwnd();
    // The thread gets the handle by value and never touches the window object.
    std::thread poster([hWnd] {
        for (WPARAM i = 0; i < 5; ++i)
            PostMessage(hWnd, kPrivateMessage, i, 0);
    });
    // All five messages are posted before this thread dispatches any, so the order checked is that
    // of the queue. The wait below ends as soon as the fifth arrives.
    poster.join();
    Pump(5000, [&] { return wnd.m_private.size() >= 5; });
    const std::vector<WPARAM> expected{0, 1, 2, 3, 4};
    EXPECT_EQ(wnd.m_private, expected);

    // SendMessage runs the handler before returning, so no pumping is needed. The low word of
    // lParam, 3 here, is the repeat count.
    wnd.SendMessage(WM_CHAR, 'x', MAKELPARAM(3, 0));
    EXPECT_EQ(wnd.m_nLastChar, static_cast<UINT>('x'));
    EXPECT_EQ(wnd.m_nLastRepeat, 3u);
    // The x of -3 travels as the 16-bit word 0xFFFD and must be read back with its sign; read as
    // unsigned it would be 65533. Such points occur when the mouse is dragged outside a window.
    wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-3, 7));
    EXPECT_EQ(wnd.m_ptLast.x, -3);
    EXPECT_EQ(wnd.m_ptLast.y, 7);
}

TEST_F(WndTest, MessagesForADestroyedWindowAreDropped) {
    auto pWnd = std::make_unique<CRecordingWnd>();
    ASSERT_TRUE(pWnd->Create(nullptr, "Test", 0, Rect(0, 0, kWidth, kHeight), nullptr, 0));
    const HWND hWnd = pWnd->GetSafeHwnd();
    pWnd.reset();
    // Posting succeeds even though the window is gone, because the handle isn't checked until
    // dispatch.
    EXPECT_TRUE(PostMessage(hWnd, kPrivateMessage, 1, 0));
    // The message is taken off the queue and counted, though no window receives it. The exact
    // count relies on nothing else being queued.
    EXPECT_EQ(DispatchPostedMessages(), 1);
}

TEST_F(WndTest, InvalidateRectPaintsOnceAndUpdateWindowPaintsNow) {
    CRecordingWnd wnd;
    ASSERT_TRUE(wnd.Create(nullptr, "Test", 0, Rect(0, 0, kWidth, kHeight), nullptr, 0));
    wnd.UpdateWindow(); // the first paint of a new window
    const int nAfterFirst = wnd.m_nPaints;
    EXPECT_EQ(nAfterFirst, 1);
    wnd.UpdateWindow();
    EXPECT_EQ(wnd.m_nPaints, nAfterFirst) << "nothing invalid, nothing painted";

    // A small area and then the whole window are invalidated; both must be settled by the single
    // UpdateWindow that follows.
    const RECT rc = Rect(1, 1, 5, 5);
    wnd.InvalidateRect(&rc, FALSE);
    wnd.InvalidateRect(nullptr, FALSE);
    wnd.UpdateWindow();
    EXPECT_EQ(wnd.m_nPaints, nAfterFirst + 1) << "invalidations merge into one paint";
}

TEST_F(WndTest, WindowTimerRepeatsUntilKilled) {
    CRecordingWnd wnd;
    ASSERT_TRUE(wnd.Create(nullptr, "Test", 0, Rect(0, 0, kWidth, kHeight), nullptr, 0));
    constexpr UINT kTimer = 1;
    constexpr UINT kPeriodMs = 10;
    EXPECT_EQ(wnd.SetTimer(kTimer, kPeriodMs, nullptr), kTimer);
    // Window timers arrive through the event loop, unlike those of timeSetEvent, so events must be
    // pumped for any tick to be seen. The limit of 5 s only matters when ticks fail to come.
    Pump(5000, [&] { return wnd.m_timers.size() >= 3; });
    ASSERT_GE(wnd.m_timers.size(), 3u);
    EXPECT_EQ(wnd.m_timers.front(), kTimer);
    EXPECT_TRUE(wnd.KillTimer(kTimer));
    const std::size_t nSeen = wnd.m_timers.size();
    // Pumps for five whole periods, 50 ms, with a condition that never holds; a timer still alive
    // would have added ticks by then.
    Pump(5 * kPeriodMs, [] { return false; });
    EXPECT_EQ(wnd.m_timers.size(), nSeen);
    // The timer is already gone, so killing it again returns false.
    EXPECT_FALSE(wnd.KillTimer(kTimer));
}

TEST_F(WndTest, QtInputArrivesAsTheHandlersWithClientPoints) {
    CRecordingWnd wnd;
    ASSERT_TRUE(wnd.Create(nullptr, "Test", 0, Rect(0, 0, kWidth, kHeight), nullptr, 0));
    // Drops the entries made by creation, so that the log holds mouse input alone.
    wnd.m_log.clear();
    Mouse(wnd, QEvent::MouseMove, Qt::NoButton, QPoint(7, 9));
    Mouse(wnd, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(10, 11));
    EXPECT_EQ(wnd.m_ptLast.x, 10);
    EXPECT_EQ(wnd.m_ptLast.y, 11);
    // From here until ReleaseCapture a move logs only "move"; the one before it logged "cursor"
    // and then "move".
    wnd.SetCapture();
    EXPECT_EQ(CWnd::GetCapture(), &wnd);
    Mouse(wnd, QEvent::MouseMove, Qt::LeftButton, QPoint(12, 13));
    Mouse(wnd, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(12, 13));
    ReleaseCapture();
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    Mouse(wnd, QEvent::MouseButtonRelease, Qt::RightButton, QPoint(1, 1));
    const std::vector<std::string> expected{"cursor", "move", "down", "move", "up", "rup"};
    EXPECT_EQ(wnd.m_log, expected) << "no cursor query while the mouse is captured";

    // Ctrl with a letter types its control character (Ctrl+C is 3), whatever the text says.
    QKeyEvent ctrlC(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QString());
    QApplication::sendEvent(wnd.GetQWidget(), &ctrlC);
    EXPECT_EQ(wnd.m_nLastChar, 3u);
    // Without Ctrl the character comes from the event's text: Key_X is 88, the capital, while the
    // handler must get 'x', which is 120.
    QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(wnd.GetQWidget(), &x);
    EXPECT_EQ(wnd.m_nLastChar, static_cast<UINT>('x'));
    EXPECT_EQ(wnd.m_nLastRepeat, 1u);
}

TEST_F(WndTest, InvalidatingAParentWithoutClipChildrenRepaintsTheChildUnderIt) {
    // Runs once without the style, when the child must paint once more, and once with it, when the
    // parent's invalidation must leave the child alone.
    for (const DWORD dwClip : {DWORD{0}, WS_CLIPCHILDREN}) {
        CRecordingWnd parent;
        CRecordingWnd child;
        ASSERT_TRUE(
            parent.Create(nullptr, "Parent", dwClip, Rect(0, 0, kWidth, kHeight), nullptr, 0));
        ASSERT_TRUE(child.Create(nullptr, "Child", WS_CHILD | WS_VISIBLE, Rect(10, 10, 40, 40),
                                 &parent, 1));
        // Settles the child's first paint, so that the count taken next isn't raised by it.
        child.UpdateWindow();
        const int nBefore = child.m_nPaints;
        parent.InvalidateRect(nullptr, FALSE);
        child.UpdateWindow();
        EXPECT_EQ(child.m_nPaints, nBefore + (dwClip ? 0 : 1)) << "style " << dwClip;
    }
}

TEST_F(WndTest, AHighDensityScreenShowsEverySurfacePixelAsAWholeBlock) {
    CWnd wnd;
    ASSERT_TRUE(wnd.Create(nullptr, "Test", 0, Rect(0, 0, kWidth, kHeight), nullptr, 0));
    // Takes the first paint now, so that it isn't still pending when the pattern is drawn.
    wnd.UpdateWindow();
    {
        // A one-pixel checkerboard, the hardest case for any smoothing.
        CClientDC dc(&wnd);
        CBrush black(0);
        // Even rows fill x = 0, 2, 4 and odd rows x = 1, 3, 5, so each filled pixel touches
        // unfilled ones on its sides.
        for (int y = 0; y < kHeight; ++y)
            for (int x = y % 2; x < kWidth; x += 2) {
                // The right and bottom edges are not part of the rectangle, so this covers exactly
                // one pixel.
                const RECT rc{x, y, x + 1, y + 1};
                dc.FillRect(&rc, &black);
            }
    }
    constexpr int kFactor = 2;
    // The image is 240 by 160 pixels, but with a ratio of 2 Qt treats it as 120 by 80, the size of
    // the window.
    QImage screen(kWidth * kFactor, kHeight * kFactor, QImage::Format_RGB32);
    screen.setDevicePixelRatio(kFactor);
    // Red marks any pixel that render fails to cover.
    screen.fill(Qt::red);
    wnd.GetQWidget()->render(&screen);
    CClientDC dc(&wnd);
    for (int y = 0; y < kHeight * kFactor; ++y)
        for (int x = 0; x < kWidth * kFactor; ++x) {
            // Integer division maps each 2 by 2 block to one surface pixel: x = 0 and 1 give 0, x
            // = 2 and 3 give 1.
            const COLORREF c = dc.GetPixel(x / kFactor, y / kFactor);
            // The two formats order their colours differently: COLORREF has red in its lowest
            // byte, QRgb in bits 16 to 23. Pure red is 0x0000FF in the first and 0xFF0000 in the
            // second, so the value is rebuilt, and the mask removes alpha.
            ASSERT_EQ(screen.pixel(x, y) & 0xFFFFFF,
                      static_cast<QRgb>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c)))
                << x << "," << y;
        }
}

} // namespace
