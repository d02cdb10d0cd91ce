// Input-to-engine latency: how long a note takes from its device to the engine that judges it
// on its deadline clock (the program's path wherever the output has no JACK cycle of its own,
// the ALSA sequencer's devices above all): through the input port, which hands it on the
// backend's input thread to the deadline clock, and the clock's wake-up, which runs the engine
// with it at once. On the virtual backend and through a private JACK server with the dummy
// driver. Beside each, the backend's raw delivery time of the same notes in the same run: from
// the device to the moment the backend hands the message over, before anything of ours runs.
//
// Notes go one at a time, the next only after the last was judged, so the figures are latency
// and not queueing.
//
//     midi_in_latency [notes]        (default 2000)
#include "e2e/JackBackend.h"
#include "midi/MidiIn.h"
#include "platform/system/DeadlineClock.h"
#include "support/system/VirtualMidiBackend.h"
#include "ui/SequencerApp.h"
#include "ui/UiThreadWakeNotifier.h"

#ifdef VX_BENCH_JACK
#include "e2e/JackMidiSource.h"
#include "e2e/JackServer.h"
#include "platform/system/JackMidiBackend.h"
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kPauseBetweenNotes = 1ms; // a fast player's notes are further apart than this
constexpr auto kRunTimeout = 120s;

// The moments of each note, by its number.
struct Timeline {
    explicit Timeline(std::size_t n) : sent(n), raw(n), handled(n) {}
    std::vector<Clock::time_point> sent, raw, handled;
    std::atomic<std::size_t> nRaw{0}, nHandled{0};
};

// Passes everything to the real backend, stamping each input message as the backend hands it
// over; then our sink (which posts) runs.
class CTimedBackend final : public IMidiBackend {
public:
    CTimedBackend(std::shared_ptr<IMidiBackend> pInner, Timeline& timeline)
        : m_pInner(std::move(pInner)), m_sink(timeline) {}

    int OutputCount() override { return m_pInner->OutputCount(); }
    bool OutputName(int n, std::string& name) override { return m_pInner->OutputName(n, name); }
    int OpenOutput(int n) override { return m_pInner->OpenOutput(n); }
    void Send(int h, const MidiMessage& message) override { m_pInner->Send(h, message); }
    void CloseOutput(int h) override { m_pInner->CloseOutput(h); }
    int InputCount() override { return m_pInner->InputCount(); }
    bool InputName(int n, std::string& name) override { return m_pInner->InputName(n, name); }
    // One input at a time in this program.
    int OpenInput(int n, IMidiInputSink* pSink) override {
        m_sink.pNext = pSink;
        return m_pInner->OpenInput(n, &m_sink);
    }
    bool StartInput(int h) override { return m_pInner->StartInput(h); }
    void CloseInput(int h) override { m_pInner->CloseInput(h); }

private:
    struct TimedSink final : IMidiInputSink {
        explicit TimedSink(Timeline& t) : timeline(t) {}
        void OnMidiIn(const MidiMessage& message) override {
            const std::size_t n = timeline.nRaw.load(std::memory_order_relaxed);
            if (n < timeline.raw.size())
                timeline.raw[n] = Clock::now();
            timeline.nRaw.store(n + 1, std::memory_order_release);
            pNext->OnMidiIn(message);
        }
        Timeline& timeline;
        IMidiInputSink* pNext = nullptr;
    };

    std::shared_ptr<IMidiBackend> m_pInner;
    TimedSink m_sink;
};

// The engine's part, on the deadline clock's thread: stamps each message a slice brings it.
class CJudgingEngine final : public IClockClient {
public:
    explicit CJudgingEngine(Timeline& timeline) : m_timeline(timeline) {}
    ClockTime OnSlice(CClockSlice& slice) override {
        for (std::size_t i = 0; i < slice.Input().size(); ++i) {
            const std::size_t n = m_timeline.nHandled.load(std::memory_order_relaxed);
            if (n < m_timeline.handled.size())
                m_timeline.handled[n] = Clock::now();
            m_timeline.nHandled.store(n + 1, std::memory_order_release);
        }
        return kNever;
    }

private:
    Timeline& m_timeline;
};

struct Percentiles {
    double p50, p99, max; // microseconds
};

Percentiles Summarise(std::vector<double> us) {
    std::sort(us.begin(), us.end());
    const auto at = [&](double q) {
        return us[static_cast<std::size_t>(q * static_cast<double>(us.size() - 1))];
    };
    return {at(0.5), at(0.99), us.back()};
}

double Micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// Opens input device nDevice of the backend through the real port, which hands what it hears to
// a deadline clock running an engine of its own, and plays the notes one by one with play(i)
// until the last is judged. False when not every note arrived.
bool Measure(std::shared_ptr<IMidiBackend> pBackend, int nDevice, Timeline& timeline,
             const std::function<void(std::size_t)>& play) {
    SetMidiBackend(std::make_shared<CTimedBackend>(std::move(pBackend), timeline));
    CJudgingEngine engine(timeline);
    CDeadlineClock clock;
    clock.Attach(&engine);
    bool bComplete = false;
    {
        CMidiIn port(nDevice);
        if (!port.IsUsable()) {
            std::printf("  the input device could not be opened\n");
        } else {
            port.SetEngineInput(clock.RealTimeInput(), false);
            const auto giveUp = Clock::now() + kRunTimeout;
            for (std::size_t i = 0; i < timeline.sent.size() && Clock::now() < giveUp; ++i) {
                play(i);
                while (timeline.nHandled.load(std::memory_order_acquire) <= i &&
                       Clock::now() < giveUp)
                    std::this_thread::sleep_for(50us);
                std::this_thread::sleep_for(kPauseBetweenNotes);
            }
            bComplete =
                timeline.nHandled == timeline.sent.size() && timeline.nRaw == timeline.sent.size();
        }
    }
    clock.Detach(&engine);
    SetMidiBackend(std::make_shared<CVirtualMidiBackend>());
    return bComplete;
}

void Report(const char* name, const Timeline& t) {
    std::vector<double> raw, full, ours;
    for (std::size_t i = 0; i < t.sent.size(); ++i) {
        raw.push_back(Micros(t.raw[i] - t.sent[i]));
        full.push_back(Micros(t.handled[i] - t.sent[i]));
        ours.push_back(Micros(t.handled[i] - t.raw[i]));
    }
    const auto print = [](const char* what, const Percentiles& p) {
        std::printf("  %-34s p50 %9.1f us   p99 %9.1f us   max %9.1f us\n", what, p.p50, p.p99,
                    p.max);
    };
    std::printf("%s, %zu notes\n", name, t.sent.size());
    print("input to the engine's judgment", Summarise(full));
    print("raw backend delivery (same notes)", Summarise(raw));
    print("our part: port and clock's wake-up", Summarise(ours));
}

MidiMessage NoteOn(std::size_t i) {
    return MidiMessage::NoteOn(1, static_cast<int>(i % 128), 64);
}

void RunVirtual(std::size_t nNotes) {
    auto pVirtual = std::make_shared<CVirtualMidiBackend>();
    pVirtual->AddInput("bench");
    Timeline t(nNotes);
    const bool bOk = Measure(pVirtual, 0, t, [&](std::size_t i) {
        t.sent[i] = Clock::now();
        pVirtual->Inject(0, NoteOn(i));
    });
    if (bOk)
        Report("virtual backend", t);
    else
        std::printf("virtual backend: not every note arrived\n");
}

#ifdef VX_BENCH_JACK
int FindInput(IMidiBackend& backend, const std::string& portName) {
    for (int i = 0; i < backend.InputCount(); ++i) {
        std::string name;
        if (backend.InputName(i, name) && name == portName)
            return i;
    }
    return -1;
}

void RunJack(std::size_t nNotes) {
    CJackServer server;
    if (!server.IsRunning()) {
        std::printf("JACK: not measured, %s\n", server.Why().c_str());
        return;
    }
    CJackMidiSource source(server.Name());
    auto pJack = OpenAnsweredJackBackend();
    const int nDevice =
        source.IsOpen() && pJack->IsConnected() ? FindInput(*pJack, source.PortName()) : -1;
    if (nDevice < 0) {
        std::printf("JACK: not measured, the source's port is not an input device\n");
        return;
    }
    Timeline t(nNotes);
    const bool bOk = Measure(pJack, nDevice, t, [&](std::size_t i) {
        const auto bytes = NoteOn(i).Bytes();
        source.Play({bytes[0], bytes[1], bytes[2]});
    });
    pJack.reset();
    if (!bOk) {
        std::printf("JACK: not every note arrived\n");
        return;
    }
    // Sent is when the source wrote the note into its port in its period.
    for (std::size_t i = 0; i < nNotes; ++i)
        t.sent[i] = source.WrittenAt(i);
    Report("JACK (dummy driver, 256 frames at 48 kHz)", t);
}
#endif

} // namespace

int main(int argc, char** argv) {
    const std::size_t nNotes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2000;
    if (nNotes == 0)
        return 1;
    RunVirtual(nNotes);
#ifdef VX_BENCH_JACK
    RunJack(nNotes);
#else
    std::printf("JACK: not measured, built without libjack\n");
#endif
    return 0;
}
