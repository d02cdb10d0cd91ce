// Posting to the user-interface thread, as the thread that posts pays for it: bursts of messages
// from one producer while a consumer thread plays the user-interface thread's part, dispatching and
// sleeping on the wake-up in between. A burst of 1 is a step's play position with the window asleep
// between steps; a burst of 64 is a stream while the window is awake. Beside it, the reference: the
// same ring with an eventfd write for every message.
//
// Reported: posts per second of the producer's own time (manual time: only the posting is timed,
// not the wait for the consumer between bursts) and eventfd writes per post.
#include "platform/system/BoundedRing.h"
#include "platform/system/PostQueue.h"
#include "platform/system/WindowRegistry.h"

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

// Counts what it is sent; the producer reads the count from its own thread.
class CCountingWindow : public IMessageTarget {
public:
    std::atomic<std::size_t> m_nTaken{0};
    LRESULT OnWindowMessage(UINT, WPARAM, LPARAM) override {
        m_nTaken.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
};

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

// Posts state.range(0) messages per iteration, timing only the posts; between bursts waits until
// the consumer has taken them all and sleeps again, so each burst meets a sleeping consumer.
template <class PostOne>
void RunBursts(benchmark::State& state, const std::atomic<std::size_t>& nTaken,
               const CConsumerThread& consumer, PostOne post) {
    const auto nBurst = static_cast<std::size_t>(state.range(0));
    std::size_t nPosted = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < nBurst; ++i)
            post(nPosted++);
        const auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        while (nTaken.load(std::memory_order_relaxed) != nPosted || !consumer.Asleep())
            std::this_thread::yield();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(nPosted));
}

void BM_PostWakingOnlyASleepingConsumer(benchmark::State& state) {
    CPostQueue& queue = CPostQueue::Instance();
    CCountingWindow window;
    const HWND hWnd = CWindowRegistry::Instance().Register(&window);
    const std::size_t nWritesBefore = queue.WakeupsWritten();
    const std::size_t nDroppedBefore = queue.DroppedCount();
    {
        CConsumerThread consumer(queue.WakeFd(), [] { DispatchPostedMessages(); });
        RunBursts(state, window.m_nTaken, consumer,
                  [hWnd](std::size_t n) { PostMessage(hWnd, WM_USER, static_cast<WPARAM>(n), 0); });
    }
    const auto nPosts = static_cast<double>(state.items_processed());
    state.counters["writes_per_post"] =
        static_cast<double>(queue.WakeupsWritten() - nWritesBefore) / nPosts;
    state.counters["dropped"] = static_cast<double>(queue.DroppedCount() - nDroppedBefore);
    CWindowRegistry::Instance().Unregister(hWnd);
}
BENCHMARK(BM_PostWakingOnlyASleepingConsumer)
    ->Arg(1)
    ->Arg(64)
    ->ArgNames({"burst"})
    ->UseManualTime();

void BM_ReferenceWriteForEveryPost(benchmark::State& state) {
    static CBoundedRing<PostedMessage, CPostQueue::kCapacity> s_ring;
    const int nWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    std::atomic<std::size_t> nTaken{0};
    std::size_t nWrites = 0;
    {
        CConsumerThread consumer(nWakeFd, [&] {
            std::uint64_t nCount = 0;
            [[maybe_unused]] ssize_t nRead = read(nWakeFd, &nCount, sizeof nCount);
            PostedMessage msg;
            while (s_ring.Pop(msg))
                nTaken.fetch_add(1, std::memory_order_relaxed);
        });
        RunBursts(state, nTaken, consumer, [&](std::size_t n) {
            s_ring.Push({nullptr, WM_USER, static_cast<WPARAM>(n), 0});
            const std::uint64_t one = 1;
            [[maybe_unused]] ssize_t nWritten = write(nWakeFd, &one, sizeof one);
            ++nWrites;
        });
    }
    state.counters["writes_per_post"] =
        static_cast<double>(nWrites) / static_cast<double>(state.items_processed());
    close(nWakeFd);
}
BENCHMARK(BM_ReferenceWriteForEveryPost)->Arg(1)->Arg(64)->ArgNames({"burst"})->UseManualTime();

} // namespace

BENCHMARK_MAIN();
