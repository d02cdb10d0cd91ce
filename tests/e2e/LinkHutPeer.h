// LinkHut (package ableton-link-utils), Ableton Link's own example program, run beside the program
// as a user runs it at a terminal: keys on its standard input (a: Link on, s: start and stop
// shared, space: start or stop, w and e: a beat a minute slower or faster), its status line read
// from what it prints (peers, start and stop, tempo), its metronome's click on every beat on its
// JACK audio ports. Run with a prefix (in a network namespace) and on the process's default JACK
// server.
//
// Threads: one test thread.
#pragma once

#include "e2e/PeerProgram.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class CLinkHutPeer {
public:
    static constexpr const char* kProgram = "LinkHut";
    static constexpr const char* kClientName = "LinkHut";

    // What its status line says.
    struct Status {
        bool bValid = false;
        bool bEnabled = false;
        int nPeers = 0;
        bool bStartStopSync = false;
        bool bPlaying = false;
        double dTempo = 0;
    };

    explicit CLinkHutPeer(std::vector<std::string> prefix);
    ~CLinkHutPeer();
    CLinkHutPeer(const CLinkHutPeer&) = delete;
    CLinkHutPeer& operator=(const CLinkHutPeer&) = delete;

    bool IsRunning() const { return m_pProgram && m_pProgram->IsRunning(); }
    const std::string& Why() const { return m_why; }
    bool Key(char c) { return m_pProgram->Command(std::string(1, c)); }
    Status Now() const;

private:
    std::string m_output;
    std::string m_why;
    std::unique_ptr<CPeerProgram> m_pProgram;
};
