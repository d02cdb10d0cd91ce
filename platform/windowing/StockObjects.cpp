/*
 * Hands out shared brushes and pens from one table, built whole on the first call to
 * GetStockObject; callers must not delete what they get.
 */
#include "platform/windowing/StockObjects.h"

#include "platform/windowing/Brush.h"
#include "platform/windowing/Pen.h"

namespace {
constexpr int kLightGrey = 192;
constexpr int kGrey = 128;
constexpr int kDarkGrey = 64;

CBrush* SolidBrush(COLORREF crColor) {
    auto* pBrush = new CBrush;
    pBrush->CreateSolidBrush(crColor);
    return pBrush;
}

CPen* SolidPen(COLORREF crColor) {
    auto* pPen = new CPen;
    pPen->CreatePen(PS_SOLID, 1, crColor);
    return pPen;
}
} // namespace

// An entry's place in the table is its index, so the order must match the stock constants: 0 is
// the white brush, 5 the null brush and 8 the null pen.
CGdiObject* GetStockObject(int nIndex) {
    // Made once and kept for the life of the process, like the system's own.
    static CGdiObject* const s_apStock[] = {
        SolidBrush(RGB(255, 255, 255)),
        SolidBrush(RGB(kLightGrey, kLightGrey, kLightGrey)),
        SolidBrush(RGB(kGrey, kGrey, kGrey)),
        SolidBrush(RGB(kDarkGrey, kDarkGrey, kDarkGrey)),
        SolidBrush(RGB(0, 0, 0)),
        [] {
            auto* pBrush = new CBrush;
            pBrush->CreateNullBrush();
            return pBrush;
        }(),
        SolidPen(RGB(255, 255, 255)),
        SolidPen(RGB(0, 0, 0)),
        new CPen(PS_NULL, 0, RGB(0, 0, 0)),
    };
    constexpr int kCount = static_cast<int>(sizeof s_apStock / sizeof s_apStock[0]);
    // There are nine entries, so 9 and -1 both give null.
    return nIndex >= 0 && nIndex < kCount ? s_apStock[nIndex] : nullptr;
}
