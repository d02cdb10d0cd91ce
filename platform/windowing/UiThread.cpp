#include "platform/windowing/UiThread.h"

#include "platform/system/PostQueue.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>

namespace {
QPointer<QSocketNotifier> g_pWakeNotifier;
} // namespace

void PrepareQtApplication() {
    if (!QCoreApplication::instance())
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
            Qt::HighDpiScaleFactorRoundingPolicy::Round);
}

QApplication* EnsureQtApplication() {
    if (auto* pApp = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return pApp;
    PrepareQtApplication();
    // QApplication keeps references to argc and argv for its whole life.
    static int s_nArgc = 1;
    static char s_szName[] = "vortiplex";
    static char* s_apArgv[] = {s_szName, nullptr};
    return new QApplication(s_nArgc, s_apArgv);
}

void InstallPostedMessageWakeup() {
    const int nFd = CPostQueue::Instance().WakeFd();
    if (g_pWakeNotifier || nFd < 0 || !QCoreApplication::instance())
        return;
    g_pWakeNotifier = new QSocketNotifier(nFd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(g_pWakeNotifier.data(), &QSocketNotifier::activated,
                     [] { DispatchPostedMessages(); });
    // Anything posted before now left the eventfd readable, so the notifier fires for it at once.
}

bool IsModalLoopRunning() {
    return QApplication::activeModalWidget() != nullptr;
}

void EndAllEventLoops(int nExitCode) {
    QCoreApplication::exit(nExitCode);
}
