/*
 * Shows help pages in one text browser, made on first use and kept for later calls. Closing the
 * window deletes it, and the QPointer then turns null, so the next call builds a new one.
 */
#include "platform/windowing/WinHelp.h"

#include "platform/windowing/AppTitle.h"

#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>

namespace {

constexpr int kViewerWidth = 560;  // pixels
constexpr int kViewerHeight = 520; // pixels

QPointer<QTextBrowser> g_pViewer;

// "Vortiplex.hlp" is the help of this program: its document is :/help/Vortiplex.html.
QString DocumentFor(const char* lpszHelp) {
    // baseName drops the folder and everything from the first dot: "docs/Tool.hlp" gives
    // "qrc:/help/Tool.html".
    return QStringLiteral("qrc:/help/") + QFileInfo(QString::fromLocal8Bit(lpszHelp)).baseName() +
           QStringLiteral(".html");
}

} // namespace

BOOL WinHelp(HWND, const char* lpszHelp, UINT uCommand, DWORD_PTR) {
    if (uCommand == HELP_QUIT) {
        if (g_pViewer)
            g_pViewer->close();
        // Closing only schedules the deletion, and a viewer never shown may remain; deleting here
        // empties g_pViewer before the call returns.
        delete g_pViewer.data();
        return TRUE;
    }
    if (uCommand != HELP_CONTENTS && uCommand != HELP_CONTEXT)
        return FALSE;
    if (!lpszHelp)
        return FALSE;
    if (!g_pViewer) {
        g_pViewer = new QTextBrowser;
        g_pViewer->setAttribute(Qt::WA_DeleteOnClose);
        g_pViewer->setOpenExternalLinks(false);
        g_pViewer->resize(kViewerWidth, kViewerHeight);
    }
    g_pViewer->setSource(QUrl(DocumentFor(lpszHelp)));
    // A page that was not found leaves the document empty, so a new viewer stays hidden.
    if (g_pViewer->document()->isEmpty())
        return FALSE;
    g_pViewer->setWindowTitle(QString::fromStdString(AfxGetAppTitle()) + QStringLiteral(" Help"));
    g_pViewer->show();
    g_pViewer->raise();
    g_pViewer->activateWindow();
    return TRUE;
}

bool IsHelpShowing() {
    return g_pViewer && g_pViewer->isVisible();
}
