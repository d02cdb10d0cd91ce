#include "ui/UiJobQueue.h"

#include <QSocketNotifier>

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

CUiJobQueue::CUiJobQueue() : m_nWakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (m_nWakeFd < 0)
        return;
    m_pNotifier = std::make_unique<QSocketNotifier>(m_nWakeFd, QSocketNotifier::Read);
    QObject::connect(m_pNotifier.get(), &QSocketNotifier::activated, [this] { RunWaiting(); });
}

CUiJobQueue::~CUiJobQueue() {
    m_pNotifier.reset();
    if (m_nWakeFd >= 0)
        close(m_nWakeFd);
}

void CUiJobQueue::Post(Job job) {
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    const std::uint64_t nOne = 1;
    // A counter that is full already wakes the loop as well.
    [[maybe_unused]] const ssize_t n = write(m_nWakeFd, &nOne, sizeof nOne);
}

// Each job may run an event loop of its own (a box) in which this is called again: the jobs are
// taken from the queue before any runs.
void CUiJobQueue::RunWaiting() {
    std::uint64_t nCount = 0;
    [[maybe_unused]] const ssize_t n = read(m_nWakeFd, &nCount, sizeof nCount);
    std::deque<Job> jobs;
    {
        const std::lock_guard lock(m_mutex);
        jobs.swap(m_jobs);
    }
    for (Job& job : jobs)
        job();
}
