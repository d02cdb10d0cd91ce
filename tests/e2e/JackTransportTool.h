// JACK's own command-line transport tool, `jack_transport` (package jackd2), run on the process's
// default server (the one CJackServer sets) as a user at a terminal works it: each command a line
// on its standard input ("play", "stop", "locate 172800", ...), carried out as the tool reads it.
// What it prints goes nowhere. The commands are the test's own; nothing from outside steers it.
//
// Threads: one test thread.
#pragma once

#include <string>
#include <sys/types.h>

class CJackTransportTool {
public:
    static constexpr const char* kProgram = "jack_transport";

    CJackTransportTool();
    // Tells it to exit and waits for it; a tool that does not go in time is killed.
    ~CJackTransportTool();
    CJackTransportTool(const CJackTransportTool&) = delete;
    CJackTransportTool& operator=(const CJackTransportTool&) = delete;

    // False when the tool could not be started; Why() says what failed.
    bool IsRunning() const { return m_pid > 0; }
    const std::string& Why() const { return m_why; }
    // One command, as a line; false when the tool no longer reads.
    bool Command(const std::string& line);

private:
    pid_t m_pid = -1;
    int m_fdCommands = -1;
    std::string m_why;
};
