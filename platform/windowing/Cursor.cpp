/*
 * Hands out Qt cursors as HCURSOR handles and puts the chosen one on the widget that has the
 * pointer. A handle is the address of a QCursor held in a static map, so SetCursor can cast it
 * back without a lookup. The two loaders differ in the maker they pass to Cached and in the map
 * they fill, which keeps equal numbers from the two sources apart.
 */
#include "platform/windowing/Cursor.h"

#include "platform/windowing/UiThread.h"
#include "platform/windowing/Wnd.h"

#include <QCursor>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <map>
#include <optional>

namespace {

HCURSOR g_hCurrent = nullptr;

HCURSOR Handle(QCursor& cursor) {
    return reinterpret_cast<HCURSOR>(&cursor);
}

// The cursors handed out, one each, never freed: a handle stays valid like a shared resource.
template <typename Make> HCURSOR Cached(std::map<UINT, QCursor>& cursors, UINT nID, Make make) {
    auto it = cursors.find(nID);
    if (it == cursors.end()) {
        // A cursor is a picture of the toolkit's, which must be running first.
        EnsureQtApplication();
        std::optional<QCursor> cursor = make();
        // A failed load is not stored, so the next call with that number tries again.
        if (!cursor)
            return nullptr;
        // Map nodes stay put when others are added, so the address given out here remains good.
        it = cursors.emplace(nID, *cursor).first;
    }
    return Handle(it->second);
}

std::optional<QCursor> StandardCursor(UINT nIDCursor) {
    switch (nIDCursor) {
    case IDC_ARROW:
        return QCursor(Qt::ArrowCursor);
    case IDC_SIZEWE:
        return QCursor(Qt::SizeHorCursor);
    case IDC_SIZENS:
        return QCursor(Qt::SizeVerCursor);
    default:
        return std::nullopt;
    }
}

std::optional<QCursor> ResourceCursor(UINT nIDResource) {
    const QString path = QStringLiteral(":/cursor/%1").arg(nIDResource);
    if (!QFile::exists(path))
        return std::nullopt;
    const QImage image(path);
    if (image.isNull())
        return std::nullopt;
    // A missing or unreadable text key converts to 0, which puts the hot spot at the left or top
    // edge.
    const int xHot = image.text(QStringLiteral("HotSpotX")).toInt();
    const int yHot = image.text(QStringLiteral("HotSpotY")).toInt();
    return QCursor(QPixmap::fromImage(image), xHot, yHot);
}

QWidget* PointerWidget() {
    CWnd* pWnd = CWnd::GetCapture();
    if (!pWnd)
        pWnd = CWnd::GetPointerWindow();
    return pWnd ? pWnd->GetQWidget() : nullptr;
}

} // namespace

HCURSOR AfxLoadStandardCursor(UINT nIDCursor) {
    static std::map<UINT, QCursor> cursors;
    return Cached(cursors, nIDCursor, [nIDCursor] { return StandardCursor(nIDCursor); });
}

HCURSOR AfxLoadCursor(UINT nIDResource) {
    static std::map<UINT, QCursor> cursors;
    return Cached(cursors, nIDResource, [nIDResource] { return ResourceCursor(nIDResource); });
}

HCURSOR SetCursor(HCURSOR hCursor) {
    const HCURSOR hOld = g_hCurrent;
    // Recorded even when there is no widget to change, so GetCursor and the next call's return
    // value follow the calls made.
    g_hCurrent = hCursor;
    if (QWidget* pWidget = PointerWidget()) {
        if (hCursor)
            pWidget->setCursor(*reinterpret_cast<const QCursor*>(hCursor));
        else
            pWidget->setCursor(Qt::BlankCursor);
    }
    return hOld;
}

HCURSOR GetCursor() {
    return g_hCurrent;
}
