// A private JACK server with the dummy driver for one test program: started by the test that
// needs real MIDI and stopped when the object goes. It runs under a server name of its own (one
// of a few fixed names, held under a lock: see CJackServerSlot), set as the process's default
// server, so it never meets a user's JACK session or another test run's server.
#pragma once

#include "e2e/JackServerSlot.h"

#include <string>
#include <sys/types.h>

class CJackServer {
public:
    static constexpr int kDefaultPeriodFrames = 256;
    static constexpr int kSampleRate = 48000;

    explicit CJackServer(int nPeriodFrames = kDefaultPeriodFrames);
    ~CJackServer();
    CJackServer(const CJackServer&) = delete;
    CJackServer& operator=(const CJackServer&) = delete;

    // False when jackd could not be started or did not answer in time; Why() says what failed.
    bool IsRunning() const { return m_bRunning; }
    const std::string& Why() const { return m_why; }
    const std::string& Name() const { return m_name; }

    // Sends the signal (SIGTERM, SIGKILL) and waits for the server to end, as a user's server
    // that stops or crashes.
    void StopWith(int nSignal);
    // Stops the server in its tracks (SIGSTOP), as a server that hangs: its clients hear nothing,
    // and a client closed meanwhile waits for it. Thaw lets it run again (as do Restart and the
    // destructor).
    void Freeze();
    void Thaw();
    // Starts it again under the same name, as a user restarts a sound server.
    bool Restart();

private:
    void Start();
    bool WaitUntilReady();
    void Kill();

    CJackServerSlot m_slot;

    int m_nPeriodFrames;
    pid_t m_pid = -1;
    bool m_bRunning = false;
    std::string m_name;
    std::string m_why;
};
