#include "ui/UiJobQueue.h"

#include "ui/UiThreadWakeNotifier.h"

#include <utility>

CUiJobQueue::CUiJobQueue() {
    EnsureUiThreadWakeNotifier();
}

void CUiJobQueue::Post(Job job) {
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_task.Wake();
}

// Each job may run an event loop of its own (a box) in which this is called again: the jobs are
// taken from the queue before any runs.
void CUiJobQueue::RunWaiting() {
    std::deque<Job> jobs;
    {
        const std::lock_guard lock(m_mutex);
        jobs.swap(m_jobs);
    }
    for (Job& job : jobs)
        job();
}
