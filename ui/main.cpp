// Until the window exists: plays a demo loop to the first MIDI output device (or to None, in
// silence) for a few seconds, printing what it does.
#include "core/Loop.h"
#include "midi/MidiOut.h"
#include "platform/MMSystem.h"
#include "ui/MainWnd.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {
constexpr int kDemoTempo = 120;
constexpr int kDemoBars = 2;
constexpr auto kDemoLength = std::chrono::seconds(4);

void FillDemo(CLoop& loop) {
    constexpr int kKick = 36, kSnare = 38, kHat = 42, kBass = 40;
    for (int bar = 0; bar < kDemoBars; ++bar) {
        const int s = bar * kStepsPerBar;
        loop.PutCell(s, kKick, MakeCell(4, 110));
        loop.PutCell(s + 16, kKick, MakeCell(4, 100));
        loop.PutCell(s + 8, kSnare, MakeCell(4, 96));
        loop.PutCell(s + 24, kSnare, MakeCell(4, 96));
        for (int h = 0; h < kStepsPerBar; h += 4)
            loop.PutCell(s + h, kHat, MakeCell(2, h % 8 ? 60 : 84));
        loop.PutCell(s, kBass, MakeCell(6, 90));
        loop.PutCell(s + 12, kBass + 3, MakeCell(4, 80));
        loop.PutCell(s + 20, kBass + 5, MakeCell(8, 84));
    }
}
} // namespace

int main() {
    CMainWnd wnd;
    const UINT nDevices = midiOutGetNumDevs();
    std::string name = "None";
    if (nDevices > 0) {
        MIDIOUTCAPSA caps;
        if (midiOutGetDevCapsA(0, &caps, sizeof caps) == MMSYSERR_NOERROR)
            name = caps.szPname;
    }
    std::printf("Vortiplex demo: %u MIDI output device(s); playing to %s\n", nDevices,
                name.c_str());
    wnd.m_pMidiOut = new CMidiOut(nDevices > 0 ? 0 : static_cast<int>(nDevices));

    CLoop loop(nullptr, nullptr, nullptr);
    while (loop.m_nBars < kDemoBars)
        loop.AddBar();
    FillDemo(loop);
    loop.Play(wnd.m_pMidiOut, kDemoTempo);
    std::printf("Playing %d bars at %d BPM (%u ms a step) for %lld s\n", kDemoBars, kDemoTempo,
                CLoop::StepPeriod(kDemoTempo), static_cast<long long>(kDemoLength.count()));
    std::this_thread::sleep_for(kDemoLength);
    loop.Stop();
    std::printf("Stopped.\n");
    return 0;
}
