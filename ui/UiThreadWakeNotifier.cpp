#include "ui/UiThreadWakeNotifier.h"

#include "platform/system/UiThreadWake.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

namespace {
QPointer<QSocketNotifier> g_pWakeNotifier;
} // namespace

void EnsureUiThreadWakeNotifier() {
    const int nFd = CUiThreadWake::Instance().WakeFd();
    if (g_pWakeNotifier || nFd < 0 || !QCoreApplication::instance())
        return;
    g_pWakeNotifier = new QSocketNotifier(nFd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(g_pWakeNotifier.data(), &QSocketNotifier::activated,
                     [] { CUiThreadWake::Instance().RunWoken(); });
    // A task woken before now left the eventfd readable, so the notifier fires for it at once.
}
