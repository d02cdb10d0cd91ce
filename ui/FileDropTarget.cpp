#include "ui/FileDropTarget.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMetaObject>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

CFileDropTarget::CFileDropTarget(QWidget& window, Handler handler) : m_handler(std::move(handler)) {
    window.setAcceptDrops(true);
    window.installEventFilter(this);
}

bool CFileDropTarget::eventFilter(QObject* pWatched, QEvent* pEvent) {
    if (pEvent->type() == QEvent::DragEnter) {
        // Taken whatever it holds, so that a drop the window cannot open is told, not ignored.
        static_cast<QDragEnterEvent*>(pEvent)->acceptProposedAction();
        return true;
    }
    if (pEvent->type() != QEvent::Drop)
        return QObject::eventFilter(pWatched, pEvent);
    auto* pDrop = static_cast<QDropEvent*>(pEvent);
    pDrop->acceptProposedAction();
    std::vector<std::string> paths;
    bool bAllLocal = pDrop->mimeData()->hasUrls();
    for (const QUrl& url : pDrop->mimeData()->urls()) {
        if (url.isLocalFile())
            paths.emplace_back(QFile::encodeName(url.toLocalFile()).toStdString());
        else
            bAllLocal = false;
    }
    // After the drop has ended: the handler may ask a question, and the program the files come
    // from waits for the drop's end meanwhile.
    QMetaObject::invokeMethod(
        this, [this, paths, bAllLocal] { m_handler(paths, bAllLocal); }, Qt::QueuedConnection);
    return true;
}
