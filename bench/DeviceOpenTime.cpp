// How long a device takes to open through the native JACK backend beside an audio client, whose
// latency callback makes the server take a connection only between its cycles: the time the
// window's thread spends asking (RequestOutput), the time until the backend's worker tells the
// listener the device is open, and, for reference in the same run, a bare jack_connect from a
// client of the benchmark's own to the same port. Private servers with the dummy driver at 48 kHz;
// medians and largest, in milliseconds.
//
//     device_open_time [--rounds N] [--period FRAMES]...
//
// By default 20 rounds at periods of 256, 1024 and 2048 frames.
#include "bench/RoundsAndPeriods.h"
#include "bench/Spread.h"
#include "e2e/JackAudioClient.h"
#include "e2e/JackBackend.h"
#include "e2e/JackMidiClient.h"
#include "e2e/JackMidiRecorder.h"
#include "e2e/JackServer.h"

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class COpened final : public IDeviceOpenListener {
public:
    void OnDeviceOpenDone(int nResult) override {
        m_nResult = nResult;
        m_bTold.store(true, std::memory_order_release);
    }
    // The time from start until told, or -1 when it was not told within the bound.
    double WaitFrom(Clock::time_point start) {
        const auto giveUp = start + 5s;
        while (!m_bTold.load(std::memory_order_acquire) && Clock::now() < giveUp)
            std::this_thread::sleep_for(50us);
        return m_bTold.load() && m_nResult == 0 ? MsSince(start) : -1;
    }

private:
    std::atomic<bool> m_bTold{false};
    int m_nResult = 1;
};

// The backend's device number of a port, -1 when its lists lack it.
int OutputOf(CJackMidiBackend& backend, const std::string& portName) {
    for (int n = 0, nCount = backend.OutputCount(); n < nCount; ++n) {
        std::string name;
        if (backend.OutputName(n, name) && name == portName)
            return n;
    }
    return -1;
}

int Silent(jack_nframes_t, void*) {
    return 0;
}

void Print(const char* pszName, const std::vector<double>& ms) {
    const Spread spread = SpreadOf(ms);
    std::printf("    %-34s median %7.3f ms  max %7.3f ms  (%zu)\n", pszName, spread.dMedian,
                spread.dMax, spread.nCount);
}

void RunAt(int nPeriod, int nRounds) {
    CJackServer server(nPeriod);
    if (!server.IsRunning()) {
        std::printf("period %d: no JACK server: %s\n", nPeriod, server.Why().c_str());
        return;
    }
    CJackAudioClient peer(server.Name());
    CJackMidiRecorder recorder(server.Name());
    CJackMidiClient reference(server.Name(), "vortiplex-reference", "out", JackPortIsOutput, Silent,
                              nullptr);
    auto pBackend = OpenAnsweredJackBackend();
    std::vector<double> asked, opened, bare;
    int nRefused = 0;
    for (int i = 0; i < nRounds; ++i) {
        const int nDevice = OutputOf(*pBackend, recorder.PortName());
        COpened listener;
        const auto start = Clock::now();
        const int nHandle = pBackend->RequestOutput(nDevice, listener);
        asked.push_back(MsSince(start));
        const double dOpened = listener.WaitFrom(start);
        if (dOpened < 0)
            ++nRefused;
        else
            opened.push_back(dOpened);
        pBackend->CloseOutput(nHandle);
        recorder.WaitForConnection(false, 5s);

        const auto bareStart = Clock::now();
        jack_connect(reference.Client(), reference.PortName().c_str(), recorder.PortName().c_str());
        bare.push_back(MsSince(bareStart));
        jack_disconnect(reference.Client(), reference.PortName().c_str(),
                        recorder.PortName().c_str());
    }
    pBackend.reset();
    // As at the program's start: a client of its own opened, then the device asked for once the
    // lists are known.
    std::vector<double> fromStart;
    for (int i = 0; i < nRounds; ++i) {
        const auto start = Clock::now();
        auto pFresh = CJackMidiBackend::Open();
        while (!pFresh->IsReady() && MsSince(start) < 5000)
            std::this_thread::sleep_for(50us);
        const int nDevice = OutputOf(*pFresh, recorder.PortName());
        COpened listener;
        const int nHandle = pFresh->RequestOutput(nDevice, listener);
        const double dOpened = listener.WaitFrom(start);
        if (dOpened < 0)
            ++nRefused;
        else
            fromStart.push_back(dOpened);
        pFresh->CloseOutput(nHandle);
    }
    std::printf("period %d frames (%.1f ms), beside an audio client%s, %d rounds, %d refused\n",
                nPeriod, 1000.0 * nPeriod / CJackServer::kSampleRate,
                peer.IsOpen() ? "" : " (none could be had)", nRounds, nRefused);
    Print("RequestOutput on the caller's thread", asked);
    Print("request to the device open", opened);
    Print("bare jack_connect (reference)", bare);
    Print("a new client to the device open", fromStart);
}

} // namespace

int main(int argc, char** argv) {
    const RoundsAndPeriods options = ParseRoundsAndPeriods(argc, argv, {256, 1024, 2048});
    for (int nPeriod : options.periods)
        RunAt(nPeriod, options.nRounds);
    return 0;
}
