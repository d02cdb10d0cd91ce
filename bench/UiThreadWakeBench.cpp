// Waking a task of the user-interface thread, as the thread that wakes pays for it: bursts of
// wakes from one producer while a consumer thread plays the user-interface thread's part, running
// the woken tasks and sleeping on the wake-up in between. A burst of 1 is a step's play position
// with the window asleep between steps; a burst of 64 is a stream while the window is awake.
// Beside it, the reference: the same flag with an eventfd write for every wake.
//
// Reported: wakes per second of the producer's own time (manual time: only the waking is timed,
// not the wait for the consumer between bursts) and eventfd writes per wake.
#include "platform/system/UiThreadWake.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kPollMs = 10; // the consumer looks at its stop flag at least this often

// A thread that drains, then sleeps on a wake-up descriptor until it is readable.
class CConsumerThread {
public:
    CConsumerThread(int nWakeFd, std::function<void()> drain)
        : m_thread([this, nWakeFd, drain = std::move(drain)] {
              while (!m_bStop.load()) {
                  drain();
                  m_bAsleep.store(true);
                  pollfd fd{nWakeFd, POLLIN, 0};
                  poll(&fd, 1, kPollMs);
                  m_bAsleep.store(false);
              }
          }) {}
    ~CConsumerThread() {
        m_bStop.store(true);
        m_thread.join();
    }
    CConsumerThread(const CConsumerThread&) = delete;
    CConsumerThread& operator=(const CConsumerThread&) = delete;

    bool Asleep() const { return m_bAsleep.load(); }

private:
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bAsleep{false};
    std::thread m_thread;
};

// Makes state.range(0) wakes per iteration, timing only the wakes; between bursts waits until
// the consumer has run the job after the last of them and sleeps again, so each burst meets a
// sleeping consumer. nDone counts the producer's work, nSeen how far the job has seen it.
template <class WakeOne>
void RunBursts(benchmark::State& state, std::atomic<std::size_t>& nDone,
               const std::atomic<std::size_t>& nSeen, const CConsumerThread& consumer,
               WakeOne wake) {
    const auto nBurst = static_cast<std::size_t>(state.range(0));
    std::size_t nWakes = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < nBurst; ++i) {
            nDone.fetch_add(1, std::memory_order_relaxed);
            wake();
        }
        const auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        nWakes += nBurst;
        while (nSeen.load(std::memory_order_relaxed) != nWakes || !consumer.Asleep())
            std::this_thread::yield();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(nWakes));
}

void BM_WakeWritingOnlyForASleepingConsumer(benchmark::State& state) {
    CUiThreadWake& wake = CUiThreadWake::Instance();
    std::atomic<std::size_t> nDone{0};
    std::atomic<std::size_t> nSeen{0};
    CUiThreadWake::CTask task([&] { nSeen.store(nDone.load(), std::memory_order_relaxed); });
    const std::size_t nWritesBefore = wake.WakeupsWritten();
    {
        CConsumerThread consumer(wake.WakeFd(), [&wake] { wake.RunWoken(); });
        RunBursts(state, nDone, nSeen, consumer, [&task] { task.Wake(); });
    }
    state.counters["writes_per_wake"] = static_cast<double>(wake.WakeupsWritten() - nWritesBefore) /
                                        static_cast<double>(state.items_processed());
}
BENCHMARK(BM_WakeWritingOnlyForASleepingConsumer)
    ->Arg(1)
    ->Arg(64)
    ->ArgNames({"burst"})
    ->UseManualTime();

void BM_ReferenceWriteForEveryWake(benchmark::State& state) {
    const int nWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    std::atomic<bool> bWoken{false};
    std::atomic<std::size_t> nDone{0};
    std::atomic<std::size_t> nSeen{0};
    std::size_t nWrites = 0;
    {
        CConsumerThread consumer(nWakeFd, [&] {
            std::uint64_t nCount = 0;
            [[maybe_unused]] ssize_t nRead = read(nWakeFd, &nCount, sizeof nCount);
            if (bWoken.exchange(false))
                nSeen.store(nDone.load(), std::memory_order_relaxed);
        });
        RunBursts(state, nDone, nSeen, consumer, [&] {
            bWoken.store(true);
            const std::uint64_t one = 1;
            [[maybe_unused]] ssize_t nWritten = write(nWakeFd, &one, sizeof one);
            ++nWrites;
        });
    }
    state.counters["writes_per_wake"] =
        static_cast<double>(nWrites) / static_cast<double>(state.items_processed());
    close(nWakeFd);
}
BENCHMARK(BM_ReferenceWriteForEveryWake)->Arg(1)->Arg(64)->ArgNames({"burst"})->UseManualTime();

} // namespace

BENCHMARK_MAIN();
