// Hydrogen (package hydrogen), the drum machine, run beside the program on the process's default
// JACK server as a musician runs it: with JACK's transport, its metronome on (a click on every
// beat, so that where it hears the beat can be heard on its audio ports), following the
// transport or as its timebase master, and worked through its OSC server on the loopback
// interface (play, stop, the timebase) as a controller would. It runs with a home folder of its
// own (its settings written there from its shipped defaults) and no display (Qt's offscreen
// platform).
//
// Threads: one test thread.
#pragma once

#include "e2e/PeerProgram.h"

#include <chrono>
#include <memory>
#include <string>

class CHydrogenPeer {
public:
    static constexpr const char* kProgram = "hydrogen";
    static constexpr const char* kClientName = "Hydrogen";
    static constexpr const char* kDefaultSettings =
        "/usr/share/hydrogen/data/hydrogen.default.conf";
    // How long it may take to start and show its ports.
    static constexpr auto kStartTimeout = std::chrono::seconds(20);

    enum class Role { Follow, Lead };

    explicit CHydrogenPeer(Role role);
    ~CHydrogenPeer();
    CHydrogenPeer(const CHydrogenPeer&) = delete;
    CHydrogenPeer& operator=(const CHydrogenPeer&) = delete;

    // Started, on the server with its ports, and listening for OSC; Why() says what failed.
    bool IsRunning() const { return m_bReady; }
    const std::string& Why() const { return m_why; }
    // Its audio output ports' full names.
    std::string LeftPort() const { return std::string(kClientName) + ":out_L"; }

    void Play() { Send("/Hydrogen/PLAY"); }
    void Stop() { Send("/Hydrogen/STOP"); }
    // Asks to be (1) or stop being (0) JACK's timebase master.
    void SetTimebaseMaster(bool bMaster) {
        Send("/Hydrogen/JACK_TIMEBASE_MASTER_ACTIVATION", bMaster ? 1.0f : 0.0f);
    }

private:
    bool WriteSettings(Role role);
    bool WaitForPorts();
    // One OSC message with no argument or one float.
    void Send(const std::string& address);
    void Send(const std::string& address, float fValue);
    void SendPacket(const std::string& packet);

    std::string m_home;
    int m_nOscPort = 0;
    int m_fdOsc = -1;
    bool m_bReady = false;
    std::string m_why;
    std::unique_ptr<CPeerProgram> m_pProgram;
};
