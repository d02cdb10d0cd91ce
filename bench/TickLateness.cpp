// Plays a loop at 480 beats per minute (15 ms a step) for a number of ticks and prints how late
// the ticks came, beside a bare absolute-deadline sleep loop run in the same process.
//
//     tick_lateness [ticks]        (default 2000)
#include "core/Loop.h"
#include "core/LoopPlayer.h"
#include "midi/MidiOut.h"
#include "platform/system/DeadlineClock.h"
#include "support/system/VirtualMidiBackend.h"

#include <pthread.h>
#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kTempo = kMaxTempo;

// The quantiles and max come from the sorted lateness values, while drift is how late the last
// tick was in time order, so a steadily slipping loop shows in drift.
struct Figures {
    double p50, p99, max, drift; // milliseconds
};

// Tick k (from 0) is due at start + (k + 1) periods, so the first is due one period after start,
// not at it. Early ticks give negative values.
Figures Summarise(const std::vector<Clock::time_point>& times, Clock::time_point start,
                  std::chrono::microseconds period) {
    std::vector<double> late;
    for (std::size_t k = 0; k < times.size(); ++k) {
        const auto deadline = start + period * static_cast<long>(k + 1);
        late.push_back(std::chrono::duration<double, std::milli>(times[k] - deadline).count());
    }
    // Read before the sort, while the last element is still the last tick.
    const double drift = late.back();
    std::sort(late.begin(), late.end());
    // The index is truncated, not interpolated: for 2000 ticks, 0.99 * 1999 = 1979.01 picks
    // element 1979.
    const auto at = [&](double q) {
        return late[static_cast<std::size_t>(q * static_cast<double>(late.size() - 1))];
    };
    return {at(0.5), at(0.99), late.back(), drift};
}

// When each step's note-on reached the device: a note on every step, so one a tick.
std::vector<Clock::time_point> TickTimes(CVirtualMidiBackend& backend) {
    std::vector<Clock::time_point> times;
    for (const RecordedMessage& m : backend.Sent(0))
        if (m.message.IsNoteOn())
            times.push_back(m.time);
    return times;
}

Figures BareSleepLoop(std::size_t nTicks, std::chrono::microseconds period) {
    std::vector<Clock::time_point> times;
    times.reserve(nTicks);
    Clock::time_point start;
    std::thread worker([&] {
        // The same scheduling the timer thread asks for.
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
        const bool bRealTime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
        std::printf("real-time scheduling %s\n", bRealTime ? "granted" : "refused");
        prctl(PR_SET_TIMERSLACK, 1UL);
        // Taken on the worker after its scheduling is set, so thread start-up is not counted. The
        // join below makes it readable to the caller.
        start = Clock::now();
        for (std::size_t k = 1; k <= nTicks; ++k) {
            // Each deadline is computed from start, so one late wake-up does not push back the
            // next.
            std::this_thread::sleep_until(start + period * static_cast<long>(k));
            times.push_back(Clock::now());
        }
    });
    worker.join();
    return Summarise(times, start, period);
}

Figures PlayLoop(std::size_t nTicks, std::chrono::microseconds period) {
    auto pBackend = std::make_shared<CVirtualMidiBackend>();
    pBackend->AddOutput("bench");
    SetMidiBackend(pBackend);
    CMidiOut out(0);
    CLoop loop;
    // Made before the start, so that its thread's start-up is not counted as a late first step.
    CDeadlineClock clock;
    CLoopPlayer player(&clock);
    player.SetOutput(&out);
    while (!player.IsCaughtUp())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int s = 0; s < loop.StepCount(); ++s)
        loop.PutCell(s, 60, MakeCell(1, 64));
    const auto start = Clock::now();
    player.Play(loop, kTempo);
    while (TickTimes(*pBackend).size() < nTicks)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    player.Stop();
    std::vector<Clock::time_point> times = TickTimes(*pBackend);
    times.resize(nTicks);
    return Summarise(times, start, period);
}

void Print(const char* name, const Figures& f) {
    std::printf("%-18s p50 %7.3f ms   p99 %7.3f ms   max %7.3f ms   drift after last %7.3f ms\n",
                name, f.p50, f.p99, f.max, f.drift);
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t nTicks = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2000;
    // The step's timer runs at the tempo exactly (15.625 ms at 480), not at StepPeriod's whole ms.
    constexpr long kUsPerMinute = 60000000;
    // At 480 beats and 8 steps a beat, 60000000 / 3840 = 15625 us.
    const std::chrono::microseconds period(kUsPerMinute / (kTempo * kStepsPerBeat));
    std::printf("%zu ticks of %lld us\n", nTicks, static_cast<long long>(period.count()));
    const Figures bare = BareSleepLoop(nTicks, period);
    const Figures played = PlayLoop(nTicks, period);
    Print("bare sleep loop", bare);
    Print("playback ticks", played);
    std::printf("p99 ratio playback / bare: %.2f\n", bare.p99 > 0 ? played.p99 / bare.p99 : 0.0);
    return 0;
}
