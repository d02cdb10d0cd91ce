/*
 * Keeps at most one help window, held by a QPointer that turns null when the window is deleted, so
 * the next ShowHelpContents after a close makes a new one.
 */
#include "ui/HelpViewer.h"

#include "ui/StringTable.h"

#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

namespace {

constexpr int kViewerWidth = 560;  // pixels
constexpr int kViewerHeight = 520; // pixels
constexpr const char* kHelpDocument = "qrc:/help/Vortiplex.html";

QPointer<QTextBrowser> g_pViewer;

} // namespace

bool ShowHelpContents() {
    if (!g_pViewer) {
        g_pViewer = new QTextBrowser;
        g_pViewer->setAttribute(Qt::WA_DeleteOnClose);
        g_pViewer->setOpenExternalLinks(false);
        g_pViewer->resize(kViewerWidth, kViewerHeight);
        g_pViewer->setAccessibleName(QStringLiteral("Help"));
    }
    g_pViewer->setSource(QUrl(QString::fromLatin1(kHelpDocument)));
    // Empty when the source gave no text; a window just made then stays hidden, kept for the next
    // call.
    if (g_pViewer->document()->isEmpty())
        return false;
    g_pViewer->setWindowTitle(QString::fromStdString(AppTitle()) + QStringLiteral(" Help"));
    g_pViewer->show();
    g_pViewer->raise();
    g_pViewer->activateWindow();
    return true;
}

void CloseHelp() {
    if (g_pViewer)
        g_pViewer->close();
    // WA_DeleteOnClose only schedules the deletion; this makes it happen now.
    delete g_pViewer.data();
}

bool IsHelpShowing() {
    return g_pViewer && g_pViewer->isVisible();
}
