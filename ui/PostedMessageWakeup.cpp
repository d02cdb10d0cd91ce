#include "ui/PostedMessageWakeup.h"

#include "platform/system/PostQueue.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

namespace {
QPointer<QSocketNotifier> g_pWakeNotifier;
} // namespace

void EnsurePostedMessageWakeup() {
    const int nFd = CPostQueue::Instance().WakeFd();
    if (g_pWakeNotifier || nFd < 0 || !QCoreApplication::instance())
        return;
    g_pWakeNotifier = new QSocketNotifier(nFd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(g_pWakeNotifier.data(), &QSocketNotifier::activated,
                     [] { DispatchPostedMessages(); });
    // Anything posted before now left the eventfd readable, so the notifier fires for it at once.
}
