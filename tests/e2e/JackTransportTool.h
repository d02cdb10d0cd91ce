// JACK's own command-line transport tool, `jack_transport` (package jackd2), run on the process's
// default server (the one CJackServer sets) as a user at a terminal works it: each command a line
// on its standard input ("play", "stop", "locate 172800", "master", "release", ...), carried out
// as the tool reads it. The commands are the test's own; nothing from outside steers it.
//
// Threads: one test thread.
#pragma once

#include "e2e/PeerProgram.h"

#include <string>

class CJackTransportTool {
public:
    static constexpr const char* kProgram = "jack_transport";

    CJackTransportTool();
    // Tells it to exit; one that does not go in time is killed.
    ~CJackTransportTool();
    CJackTransportTool(const CJackTransportTool&) = delete;
    CJackTransportTool& operator=(const CJackTransportTool&) = delete;

    // False when the tool could not be started; Why() says what failed.
    bool IsRunning() const { return m_program.IsRunning(); }
    const std::string& Why() const { return m_program.Why(); }
    // One command, as a line; false when the tool no longer reads.
    bool Command(const std::string& line) { return m_program.Command(line); }

private:
    CPeerProgram m_program;
};
