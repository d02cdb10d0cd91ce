// How long each command of the window keeps the window's thread: the sequencer's play, cue,
// tempo, loop and stop commands, given while the engine plays in the cycles of a private JACK
// server (dummy driver, 48 kHz) to a recorder's port, each at a random moment of the cycle. For
// each command and period: the median, the 99th percentile and the largest, in microseconds.
//
//     command_time [--rounds N] [--period FRAMES]... [--reference PROGRAM] [--raw]
//
// By default 100 rounds at periods of 256 and 1024 frames. With --reference, PROGRAM (this
// benchmark built from an earlier version of the program) is run with the same rounds and
// periods right after, and each figure is printed beside its own; --raw prints the figures as
// tab-separated lines, as the reference's are read.
//
// The source builds against the sequencer with engine events and without them, so that an
// earlier version's figure can be measured in the same run.
#include "bench/Spread.h"
#include "core/Sequencer.h"
#include "e2e/JackBackend.h"
#include "e2e/JackDevices.h"
#include "e2e/JackMidiRecorder.h"
#include "e2e/JackServer.h"
#include "platform/system/JackMidiBackend.h"
#include "platform/system/UiThreadWake.h"

#if __has_include("core/EngineEvents.h")
#define VX_ENGINE_EVENTS 1
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kTempo = 240;
constexpr int kNote = 60;

// The commands in the order a round gives them, so that each finds the bank and playback as a
// user's would leave them: a loop more, played, another cued, re-timed, a bar more, stopped, the
// bar taken back, the loop deleted.
const char* const kCommands[] = {"insert loop", "play", "cue",     "tempo",
                                 "lengthen",    "stop", "shorten", "delete loop"};

struct Figures {
    std::map<std::string, std::vector<double>> us; // by command
};

// The sequencer's own way to let the engine's news reach the window's thread, outside the time
// of any command.
void Drain(CSequencer& sequencer) {
#ifdef VX_ENGINE_EVENTS
    EngineEvent event;
    while (sequencer.TakeEvent(event)) {
    }
#else
    (void)sequencer;
    CUiThreadWake::Instance().RunWoken();
#endif
}

void Round(CSequencer& sequencer, std::chrono::microseconds period, std::mt19937& random,
           Figures& figures) {
    CLoopBank& bank = sequencer.Bank();
    const std::function<void()> commands[] = {
        [&] { bank.InsertLoop(); },
        [&] { sequencer.PlayCurrentLoop(); },
        [&] { sequencer.CueLoop(1); },
        [&] {
            sequencer.StepTempo(1);
            sequencer.ApplyTempo();
        },
        [&] { bank.LengthenLoop(); },
        [&] { sequencer.StopPlaying(); },
        [&] { bank.ShortenLoop(); },
        [&] { bank.DeleteCurrentLoop(); },
    };
    std::uniform_int_distribution<long> phase(0, period.count());
    for (std::size_t i = 0; i < std::size(commands); ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(phase(random)));
        const auto start = Clock::now();
        commands[i]();
        figures.us[kCommands[i]].push_back(
            std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        Drain(sequencer);
    }
    bank.CurrentLoop().PutCell(0, kNote, MakeCell(4, 100));
}

bool MeasureAt(int nPeriod, int nRounds, Figures& figures) {
    CJackServer server(nPeriod);
    if (!server.IsRunning()) {
        std::fprintf(stderr, "period %d: no JACK server: %s\n", nPeriod, server.Why().c_str());
        return false;
    }
    CJackMidiRecorder recorder(server.Name());
    bool bMeasured = false;
    {
        auto pBackend = OpenAnsweredJackBackend();
        SetMidiBackend(pBackend);
#ifdef VX_ENGINE_EVENTS
        CSequencer sequencer;
#else
        CSequencer sequencer(nullptr, nullptr);
#endif
        const int nOut = FindOutput(recorder.PortName());
        if (nOut >= 0 && sequencer.SelectMidiOut(nOut) && recorder.WaitForConnection(true, 5s)) {
            sequencer.SetTempo(kTempo);
            sequencer.CurrentLoop().PutCell(0, kNote, MakeCell(4, 100));
            std::mt19937 random(static_cast<unsigned>(nPeriod));
            const std::chrono::microseconds period(1'000'000LL * nPeriod /
                                                   CJackServer::kSampleRate);
            for (int i = 0; i < nRounds; ++i)
                Round(sequencer, period, random, figures);
            bMeasured = true;
        } else {
            std::fprintf(stderr, "period %d: the recorder's port could not be had\n", nPeriod);
        }
        sequencer.Close();
        SetMidiBackend(nullptr);
    }
    return bMeasured;
}

using Table = std::map<std::pair<int, std::string>, Spread>; // by period and command

Table Measure(const std::vector<int>& periods, int nRounds) {
    Table table;
    for (int nPeriod : periods) {
        Figures figures;
        if (!MeasureAt(nPeriod, nRounds, figures))
            continue;
        for (const auto& [command, us] : figures.us)
            table[{nPeriod, command}] = SpreadOf(us);
    }
    return table;
}

void PrintRaw(const Table& table) {
    for (const auto& [key, spread] : table)
        std::printf("%d\t%s\t%zu\t%.3f\t%.3f\t%.3f\n", key.first, key.second.c_str(), spread.nCount,
                    spread.dMedian, spread.dP99, spread.dMax);
}

// The reference's figures, from its raw lines; empty when it could not be run.
Table RunReference(const std::string& program, const std::vector<int>& periods, int nRounds) {
    std::string command = program + " --raw --rounds " + std::to_string(nRounds);
    for (int nPeriod : periods)
        command += " --period " + std::to_string(nPeriod);
    Table table;
    FILE* pPipe = popen(command.c_str(), "r");
    if (!pPipe)
        return table;
    char szLine[256];
    while (std::fgets(szLine, sizeof szLine, pPipe)) {
        std::istringstream line(szLine);
        int nPeriod = 0;
        std::string name;
        Spread spread;
        if (!(line >> nPeriod) || !line.ignore() || !std::getline(line, name, '\t'))
            continue;
        if (line >> spread.nCount >> spread.dMedian >> spread.dP99 >> spread.dMax)
            table[{nPeriod, name}] = spread;
    }
    pclose(pPipe);
    return table;
}

void PrintTable(const Table& ours, const Table& reference, const std::vector<int>& periods) {
    for (int nPeriod : periods) {
        std::printf("period %d frames (%.1f ms): microseconds on the window's thread\n", nPeriod,
                    1000.0 * nPeriod / CJackServer::kSampleRate);
        for (const char* pszCommand : kCommands) {
            const auto it = ours.find({nPeriod, pszCommand});
            if (it == ours.end())
                continue;
            const Spread& s = it->second;
            std::printf("  %-12s median %9.1f  p99 %9.1f  max %9.1f", pszCommand, s.dMedian, s.dP99,
                        s.dMax);
            const auto ref = reference.find({nPeriod, pszCommand});
            if (ref != reference.end())
                std::printf("   reference median %9.1f  p99 %9.1f  (p99 %.3g x)",
                            ref->second.dMedian, ref->second.dP99,
                            ref->second.dP99 > 0 ? s.dP99 / ref->second.dP99 : 0.0);
            std::printf("\n");
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    int nRounds = 100;
    std::vector<int> periods;
    std::string reference;
    bool bRaw = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--raw") == 0)
            bRaw = true;
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            nRounds = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--period") == 0 && i + 1 < argc)
            periods.push_back(std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--reference") == 0 && i + 1 < argc)
            reference = argv[++i];
    }
    if (periods.empty())
        periods = {256, 1024};
    const Table ours = Measure(periods, nRounds);
    if (bRaw) {
        PrintRaw(ours);
        return 0;
    }
    const Table theirs = reference.empty() ? Table{} : RunReference(reference, periods, nRounds);
    if (!reference.empty() && theirs.empty())
        std::printf("the reference %s gave no figures\n", reference.c_str());
    PrintTable(ours, theirs, periods);
    return 0;
}
