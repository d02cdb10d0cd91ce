// An audio client of the test suite's own beside the program, as a synthesizer or a Link peer is
// on a musician's server: one output port connected to the system's playback, silence written in
// every cycle, and a latency callback that reads its port's latency. Beside such a client the
// server answers a connection or an activation only between its cycles, so that at a period of
// 1024 or 2048 frames each takes tens of milliseconds.
//
// Threads: JACK's for the callbacks; the rest on the test's.
#pragma once

#include <jack/jack.h>

#include <string>

class CJackAudioClient {
public:
    explicit CJackAudioClient(const std::string& serverName);
    ~CJackAudioClient();
    CJackAudioClient(const CJackAudioClient&) = delete;
    CJackAudioClient& operator=(const CJackAudioClient&) = delete;

    bool IsOpen() const { return m_pClient != nullptr; }

private:
    static int OnProcess(jack_nframes_t nFrames, void* pArg);
    static void OnLatency(jack_latency_callback_mode_t mode, void* pArg);

    jack_client_t* m_pClient = nullptr;
    jack_port_t* m_pPort = nullptr;
};
