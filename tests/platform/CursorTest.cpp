// Cursors: the system shapes, the program's cross-hair resource with its pixels and hot spot, and
// SetCursor showing a cursor over the window the pointer's input goes to.
#include "platform/windowing/Cursor.h"
#include "platform/windowing/UiThread.h"
#include "platform/windowing/Wnd.h"

#include <QCursor>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr int kCrossHair = 130;
constexpr int kHotSpot = 15;

class Cursors : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureQtApplication(); }
};

// What each pixel of the cross-hair is: transparent, or an arm pixel 2 to 10 pixels from the hot
// spot along its row or column, white at 7 and 9, black elsewhere.
QRgb ExpectedCrossHairPixel(int x, int y) {
    const int dx = std::abs(x - kHotSpot);
    const int dy = std::abs(y - kHotSpot);
    const int nDistance = dx == 0 ? dy : (dy == 0 ? dx : 0);
    if (nDistance < 2 || nDistance > 10)
        return qRgba(0, 0, 0, 0);
    return nDistance == 7 || nDistance == 9 ? qRgba(255, 255, 255, 255) : qRgba(0, 0, 0, 255);
}

TEST_F(Cursors, TheCrossHairResourceIsTwoColoursOnTransparencyWithItsHotSpotAt15) {
    const QImage image =
        QImage(QStringLiteral(":/cursor/130")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(32, 32));
    int nArmPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb expected = ExpectedCrossHairPixel(x, y);
            // Fully transparent pixels may carry any colour.
            const QRgb actual =
                qAlpha(image.pixel(x, y)) == 0 ? qRgba(0, 0, 0, 0) : image.pixel(x, y);
            ASSERT_EQ(actual, expected) << "pixel " << x << "," << y;
            nArmPixels += qAlpha(expected) != 0;
        }
    }
    EXPECT_EQ(nArmPixels, 4 * 9);
    const HCURSOR hCursor = AfxLoadCursor(kCrossHair);
    ASSERT_NE(hCursor, nullptr);
    const auto& cursor = *reinterpret_cast<const QCursor*>(hCursor);
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor.hotSpot(), QPoint(kHotSpot, kHotSpot));
    EXPECT_EQ(cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32), image);
    // Loaded once: the same handle every time.
    EXPECT_EQ(AfxLoadCursor(kCrossHair), hCursor);
    EXPECT_EQ(AfxLoadCursor(131), nullptr);
}

TEST_F(Cursors, TheSystemCursorsAreTheToolkitsShapes) {
    const struct {
        UINT nID;
        Qt::CursorShape shape;
    } cursors[] = {{IDC_ARROW, Qt::ArrowCursor},
                   {IDC_SIZEWE, Qt::SizeHorCursor},
                   {IDC_SIZENS, Qt::SizeVerCursor}};
    for (const auto& c : cursors) {
        const HCURSOR hCursor = AfxLoadStandardCursor(c.nID);
        ASSERT_NE(hCursor, nullptr) << c.nID;
        EXPECT_EQ(reinterpret_cast<const QCursor*>(hCursor)->shape(), c.shape) << c.nID;
        EXPECT_EQ(AfxLoadStandardCursor(c.nID), hCursor);
    }
    EXPECT_EQ(AfxLoadStandardCursor(1), nullptr);
}

TEST_F(Cursors, SetCursorShowsOverTheWindowOfTheLatestMouseMessageOrTheCapture) {
    CWnd parent;
    ASSERT_TRUE(parent.Create(nullptr, "Parent", WS_SYSMENU, RECT{0, 0, 200, 100}, nullptr, 0));
    CWnd a;
    CWnd b;
    ASSERT_TRUE(a.Create(nullptr, "A", WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, &parent, 1));
    ASSERT_TRUE(b.Create(nullptr, "B", WS_CHILD | WS_VISIBLE, RECT{60, 0, 110, 50}, &parent, 2));
    const HCURSOR hWE = AfxLoadStandardCursor(IDC_SIZEWE);
    const HCURSOR hNS = AfxLoadStandardCursor(IDC_SIZENS);

    a.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    const HCURSOR hBefore = GetCursor();
    EXPECT_EQ(SetCursor(hWE), hBefore);
    EXPECT_EQ(GetCursor(), hWE);
    EXPECT_EQ(a.GetQWidget()->cursor().shape(), Qt::SizeHorCursor);
    EXPECT_NE(b.GetQWidget()->cursor().shape(), Qt::SizeHorCursor);

    // The captured window has the pointer's input wherever the latest message went.
    b.SetCapture();
    a.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(SetCursor(hNS), hWE);
    EXPECT_EQ(b.GetQWidget()->cursor().shape(), Qt::SizeVerCursor);
    EXPECT_EQ(a.GetQWidget()->cursor().shape(), Qt::SizeHorCursor);
    ReleaseCapture();

    // A window that is gone is no longer the pointer's.
    b.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(CWnd::GetPointerWindow(), &b);
    b.DestroyWindow();
    EXPECT_EQ(CWnd::GetPointerWindow(), nullptr);
    SetCursor(hWE);
}

} // namespace
