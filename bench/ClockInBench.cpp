// Following MIDI clock through JACK: a clock source of the suite's own writes a clock at 120 beats
// a minute, each at its exact frame, into the program's input (native JACK backend, the main
// window's sequencer following the clock) and into a reference follower beside it, a bare client
// that plays a note at the frame of every third clock after a Start; both play to recorders on the
// same private server (dummy driver, 48 kHz).
//
// Steps against their clocks, for each period, steady and jittered (a millisecond each way): each
// step's note at the receiver against the frame its first clock was written at (goal 0: in the
// cycle of its clock, at its offset), and how many landed in another cycle.
//
// Tempo after a change: the source plays a beat at 120, a beat at the new tempo (5 % up or down)
// and falls silent; half a second on, the engine plays on at the tempo it heard, on its own clock,
// so the spacing of those steps is the tempo it took from that one beat (FollowedTempo is rounded
// to whole beats a minute, too coarse for 0.1 %). Its error against the new tempo, beside the
// tempo the source's own clocks give over their last beat as written (the best a beat can tell).
//
//     clock_in [--seconds N] [--trials N] [--load off|on|both]   (10 s a run, 4 trials, no load)
#include "bench/BenchOptions.h"
#include "bench/BusyLoad.h"
#include "bench/Spread.h"
#include "core/Loop.h"
#include "e2e/JackBackend.h"
#include "e2e/JackClockSource.h"
#include "e2e/JackDevices.h"
#include "e2e/JackMidiRecorder.h"
#include "e2e/JackServer.h"
#include "midi/DeviceNames.h"
#include "platform/system/JackMidiBackend.h"
#include "platform/system/UiThreadWake.h"
#include "support/system/VirtualMidiBackend.h"
#include "ui/MainWnd.h"
#include "ui/SequencerApp.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Event = CJackClockSource::Event;

constexpr double kSampleRate = CJackServer::kSampleRate;
constexpr double kFramesPerMinute = kSampleRate * 60;
constexpr double kClocksPerBeat = 24;
constexpr std::size_t kClocksPerStep = 3;
constexpr std::uint8_t kClock = 0xF8;
constexpr std::uint8_t kStart = 0xFA;
constexpr std::uint8_t kStop = 0xFC;
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kNote = 60;
constexpr std::uint8_t kVelocity = 100;
constexpr double kSourceTempo = 120;
constexpr std::int64_t kFirstClock = 1000; // frames after the source's origin
constexpr std::int64_t kStartBefore = 500; // the Start, before the first clock
constexpr jack_nframes_t kSourceLead = 4096;
constexpr std::int64_t kHeardAfter = 2048; // frames past the plan's end: two of the longest periods
constexpr int kJitter = 48;                // frames: a millisecond
constexpr auto kConnectTimeout = 5s;
constexpr auto kPlanTimeout = 120s;
constexpr double kMsPerSecond = 1000;
constexpr double kPercent = 100;

// A bare client that follows the clock as closely as JACK lets one: after a Start, a note at the
// frame of every third clock (the first of each step's three), until a Stop.
class CReferenceFollower {
public:
    explicit CReferenceFollower(const std::string& serverName) {
        jack_status_t status;
        m_pClient = jack_client_open(
            "vxfollow", static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status,
            serverName.c_str());
        if (!m_pClient)
            return;
        m_pIn = jack_port_register(m_pClient, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        m_pOut = jack_port_register(m_pClient, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(m_pClient, Process, this);
        if (!m_pIn || !m_pOut || jack_activate(m_pClient) != 0) {
            jack_client_close(m_pClient);
            m_pClient = nullptr;
        }
    }
    ~CReferenceFollower() {
        if (!m_pClient)
            return;
        jack_deactivate(m_pClient);
        jack_client_close(m_pClient);
    }
    CReferenceFollower(const CReferenceFollower&) = delete;
    CReferenceFollower& operator=(const CReferenceFollower&) = delete;

    bool IsOpen() const { return m_pClient != nullptr; }
    bool Connect(const std::string& source, const std::string& target) const {
        return jack_connect(m_pClient, source.c_str(), jack_port_name(m_pIn)) == 0 &&
               jack_connect(m_pClient, jack_port_name(m_pOut), target.c_str()) == 0;
    }

private:
    static int Process(jack_nframes_t nFrames, void* pArg) {
        auto* self = static_cast<CReferenceFollower*>(pArg);
        void* pIn = jack_port_get_buffer(self->m_pIn, nFrames);
        void* pOut = jack_port_get_buffer(self->m_pOut, nFrames);
        jack_midi_clear_buffer(pOut);
        const jack_nframes_t nCount = jack_midi_get_event_count(pIn);
        for (jack_nframes_t i = 0; i < nCount; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, pIn, i) != 0 || event.size != 1)
                continue;
            if (event.buffer[0] == kStart) {
                self->m_bRunning = true;
                self->m_nClocks = 0;
            } else if (event.buffer[0] == kStop) {
                self->m_bRunning = false;
            } else if (event.buffer[0] == kClock && self->m_bRunning &&
                       self->m_nClocks++ % kClocksPerStep == 0) {
                const std::uint8_t note[] = {kNoteOn, kNote, kVelocity};
                jack_midi_event_write(pOut, event.time, note, sizeof note);
            }
        }
        return 0;
    }

    bool m_bRunning = false;   // process thread only
    std::size_t m_nClocks = 0; // process thread only
    jack_client_t* m_pClient = nullptr;
    jack_port_t* m_pIn = nullptr;
    jack_port_t* m_pOut = nullptr;
};

// The server, the source into the program and the reference, their recorders, and the sequencer
// following the clock with a note on every step.
struct Rig {
    explicit Rig(int nPeriod)
        : server(nPeriod), source(server.Name()), ours(server.Name()), reference(server.Name()),
          follower(server.Name()) {}

    bool Open() {
        if (!server.IsRunning()) {
            std::fprintf(stderr, "JACK server: %s\n", server.Why().c_str());
            return false;
        }
        pBackend = OpenAnsweredJackBackend();
        if (!source.IsOpen() || !ours.IsOpen() || !reference.IsOpen() || !follower.IsOpen() ||
            !pBackend->IsConnected()) {
            std::fprintf(stderr, "JACK clients could not be opened\n");
            return false;
        }
        SetMidiBackend(pBackend);
        pWnd = std::make_unique<CMainWnd>();
        CLoop& loop = pWnd->Sequencer().CurrentLoop();
        for (int s = 0; s < kStepsPerBar; ++s)
            loop.PutCell(s, kNote, MakeCell(1, kVelocity));
        pWnd->Sequencer().SetFollowClock(true);
        const int nOut = FindOutput(ours.PortName());
        const int nIn = FindInput(source.PortName());
        if (nOut < 0 || nIn < 0 || !pWnd->SelectMidiOut(nOut) || !pWnd->SelectMidiIn(nIn) ||
            !follower.Connect(source.PortName(), reference.PortName()) ||
            !ours.WaitForConnection(true, kConnectTimeout) ||
            !reference.WaitForConnection(true, kConnectTimeout)) {
            std::fprintf(stderr, "the ports could not be connected\n");
            return false;
        }
        return true;
    }
    ~Rig() {
        pWnd.reset();
        SetMidiBackend(std::make_shared<CVirtualMidiBackend>());
    }

    // Plays the plan whole and waits until the recorders have heard past its end.
    bool Play(std::vector<Event> plan) {
        const std::int64_t nLast = plan.back().nFrame;
        if (!source.Play(std::move(plan), kSourceLead))
            return false;
        const auto giveUp = std::chrono::steady_clock::now() + kPlanTimeout;
        const auto heard = [&] {
            return source.Done() && static_cast<std::int64_t>(jack_frame_time(ours.Client())) >
                                        source.Origin() + nLast + kHeardAfter;
        };
        while (!heard()) {
            if (std::chrono::steady_clock::now() >= giveUp)
                return false;
            CUiThreadWake::Instance().RunWoken();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    CJackServer server;
    CJackClockSource source;
    CJackMidiRecorder ours;
    CJackMidiRecorder reference;
    CReferenceFollower follower;
    std::shared_ptr<CJackMidiBackend> pBackend;
    std::unique_ptr<CMainWnd> pWnd;
};

std::vector<std::int64_t> NoteOnFrames(const CJackMidiRecorder& recorder, std::size_t nFrom = 0) {
    std::vector<std::int64_t> frames;
    const auto events = recorder.Events();
    for (std::size_t i = nFrom; i < events.size(); ++i)
        if ((events[i].nMsg & 0xF0) == kNoteOn && ((events[i].nMsg >> 16) & 0x7F) != 0)
            frames.push_back(std::llround(events[i].dSeconds * kSampleRate));
    return frames;
}

// Clocks at a tempo from a frame, nClocks of them, each moved by up to nJitter frames.
void AddClocks(std::vector<Event>& plan, std::vector<std::size_t>& clockIndex, double& dAt,
               int nClocks, double dTempo, int nJitter, std::mt19937& random) {
    std::uniform_int_distribution<int> jitter(-nJitter, nJitter);
    for (int n = 0; n < nClocks; ++n) {
        clockIndex.push_back(plan.size());
        plan.push_back(CJackClockSource::At(std::llround(dAt) + jitter(random), {kClock}));
        dAt += kFramesPerMinute / (dTempo * kClocksPerBeat);
    }
}

struct StepFigures {
    Spread error;       // |note frame - its first clock's frame|
    std::size_t nOther; // notes in another cycle than their clock's
    std::size_t nMissing;
};

StepFigures MeasureSteps(const std::vector<std::int64_t>& notes,
                         const std::vector<std::int64_t>& stepClocks, int nPeriod) {
    std::vector<double> errors;
    StepFigures f{};
    for (std::size_t s = 0; s < stepClocks.size(); ++s) {
        if (s >= notes.size()) {
            ++f.nMissing;
            continue;
        }
        errors.push_back(std::abs(static_cast<double>(notes[s] - stepClocks[s])));
        f.nOther += notes[s] / nPeriod != stepClocks[s] / nPeriod;
    }
    f.error = SpreadOf(errors);
    return f;
}

bool RunSteps(int nPeriod, int nJitter, std::chrono::seconds duration, const CBusyLoad* pLoad) {
    Rig rig(nPeriod);
    if (!rig.Open())
        return false;
    const auto nClocks = static_cast<int>(static_cast<double>(duration.count()) * kSourceTempo *
                                          kClocksPerBeat / 60);
    std::mt19937 random(static_cast<std::uint32_t>(nPeriod + nJitter));
    std::vector<Event> plan = {CJackClockSource::At(kFirstClock - kStartBefore, {kStart})};
    std::vector<std::size_t> clockIndex;
    double dAt = kFirstClock;
    AddClocks(plan, clockIndex, dAt, nClocks, kSourceTempo, nJitter, random);
    plan.push_back(CJackClockSource::At(std::llround(dAt), {kStop}));
    if (!rig.Play(plan)) {
        std::fprintf(stderr, "the source's clocks did not go out\n");
        return false;
    }
    std::vector<std::int64_t> stepClocks;
    for (std::size_t n = 0; n < clockIndex.size(); n += kClocksPerStep)
        stepClocks.push_back(rig.source.WrittenFrame(clockIndex[n]));
    const StepFigures o = MeasureSteps(NoteOnFrames(rig.ours), stepClocks, nPeriod);
    const StepFigures r = MeasureSteps(NoteOnFrames(rig.reference), stepClocks, nPeriod);
    std::printf("  period %4d frames (%.2f ms), clocks %s, %zu steps; %s\n", nPeriod,
                nPeriod / kSampleRate * kMsPerSecond, nJitter ? "jittered 1 ms each way" : "steady",
                stepClocks.size(), CBusyLoad::Describe(pLoad).c_str());
    PrintSpread("Vortiplex", o.error, "frames off the clock");
    PrintSpread("reference follower", r.error, "frames off the clock");
    std::printf("      in another cycle than the clock: Vortiplex %zu, reference %zu; missing %zu, "
                "%zu; cycles the server skipped %zu\n",
                o.nOther, r.nOther, o.nMissing, r.nMissing, rig.ours.XrunCount());
    return true;
}

// One trial: a beat at 120, a beat at the new tempo, silence; the tempo of the own clock's steps.
struct TempoTrial {
    double dEngine = 0; // from the steps' spacing on the own clock
    double dSource = 0; // the source's last beat, as written
    int nFollowed = 0;  // FollowedTempo, rounded
    std::size_t nSteps = 0;
};

std::optional<TempoTrial> RunTempoTrial(Rig& rig, double dNewTempo, int nJitter,
                                        std::uint32_t nSeed) {
    constexpr int kBeat = static_cast<int>(kClocksPerBeat);
    constexpr double kOwnClockSeconds = 1; // the half second of silence, then half of own steps
    std::mt19937 random(nSeed);
    std::vector<Event> plan = {CJackClockSource::At(kFirstClock - kStartBefore, {kStart})};
    std::vector<std::size_t> clockIndex;
    double dAt = kFirstClock;
    // A beat at 120 up to the clock where the tempo changes, then a beat's intervals at the new.
    AddClocks(plan, clockIndex, dAt, kBeat, kSourceTempo, nJitter, random);
    AddClocks(plan, clockIndex, dAt, kBeat + 1, dNewTempo, nJitter, random);
    const std::int64_t nLastPlanned = plan.back().nFrame;
    plan.push_back(CJackClockSource::At(
        nLastPlanned + static_cast<std::int64_t>(kOwnClockSeconds * kSampleRate), {kStop}));
    const std::size_t nBefore = rig.ours.Events().size();
    if (!rig.Play(plan))
        return std::nullopt;
    TempoTrial trial;
    trial.nFollowed = rig.pWnd->Sequencer().FollowedTempo();
    const std::int64_t nLast = rig.source.WrittenFrame(clockIndex.back());
    const std::int64_t nBeatBefore =
        rig.source.WrittenFrame(clockIndex[clockIndex.size() - 1 - kBeat]);
    trial.dSource = kFramesPerMinute / static_cast<double>(nLast - nBeatBefore);
    std::vector<std::int64_t> own;
    for (const std::int64_t nFrame : NoteOnFrames(rig.ours, nBefore))
        if (nFrame > nLast + static_cast<std::int64_t>(kSampleRate / 2))
            own.push_back(nFrame);
    trial.nSteps = own.size();
    if (own.size() < 2)
        return trial;
    const double dStep =
        static_cast<double>(own.back() - own.front()) / static_cast<double>(own.size() - 1);
    trial.dEngine = kFramesPerMinute / (dStep * kStepsPerBeat);
    return trial;
}

bool RunTempo(int nJitter, int nTrials, const CBusyLoad* pLoad) {
    constexpr int kPeriod = CJackServer::kDefaultPeriodFrames;
    constexpr double kChange = 0.05;
    Rig rig(kPeriod);
    if (!rig.Open())
        return false;
    std::vector<double> engine, source;
    std::vector<int> followed;
    std::size_t nFailed = 0;
    for (int t = 0; t < nTrials; ++t) {
        for (const double dNew : {kSourceTempo * (1 + kChange), kSourceTempo * (1 - kChange)}) {
            const auto trial = RunTempoTrial(
                rig, dNew, nJitter, static_cast<std::uint32_t>(t * 2 + (dNew > kSourceTempo)));
            if (!trial || trial->nSteps < 2) {
                ++nFailed;
                continue;
            }
            engine.push_back(std::abs(trial->dEngine - dNew) / dNew * kPercent);
            source.push_back(std::abs(trial->dSource - dNew) / dNew * kPercent);
            followed.push_back(trial->nFollowed);
        }
    }
    std::printf("  tempo one beat after a change of 5 %% up and down from 120, period %d, clocks "
                "%s; %s\n",
                kPeriod, nJitter ? "jittered 1 ms each way" : "steady",
                CBusyLoad::Describe(pLoad).c_str());
    PrintSpread("Vortiplex's own clock", SpreadOf(engine), "% off the new tempo (goal < 0.1)");
    PrintSpread("the source's last beat", SpreadOf(source), "% off the new tempo");
    std::printf("      FollowedTempo shown:");
    for (int n : followed)
        std::printf(" %d", n);
    std::printf(" (126 and 114 asked); trials lost %zu; cycles the server skipped %zu\n", nFailed,
                rig.ours.XrunCount());
    return nFailed == 0;
}

} // namespace

int main(int argc, char** argv) {
    BenchOptions options;
    if (!ParseBenchOptions(argc, argv, options, true, true)) {
        std::fprintf(stderr, "usage: clock_in [--seconds N] [--trials N] [--load off|on|both]\n");
        return 2;
    }
    // The window is never shown; the timing is of MIDI alone.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureQtApplication();
    std::printf("following MIDI clock through JACK: each step against its first clock, at 120 BPM, "
                "%lld s a run\n",
                static_cast<long long>(options.duration.count()));
    for (bool bLoaded : options.loads) {
        std::optional<CBusyLoad> load;
        if (bLoaded)
            load.emplace();
        const CBusyLoad* pLoad = load ? &*load : nullptr;
        for (int nJitter : {0, kJitter})
            for (int nPeriod : {64, 256, 1024})
                if (!RunSteps(nPeriod, nJitter, options.duration, pLoad))
                    return 1;
        for (int nJitter : {0, kJitter})
            if (!RunTempo(nJitter, options.nTrials, pLoad))
                return 1;
    }
    return 0;
}
