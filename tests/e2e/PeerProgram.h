// Another program on the machine that an end-to-end test or a benchmark runs beside the program
// under test, as a user would run it (`jack_transport`, `jack_midi_clock`, Hydrogen, LinkHut):
// started with the test's own arguments and environment, fed lines on its standard input when it
// reads commands there, and ended when the object goes. What it prints goes nowhere. Nothing from
// outside steers what it is given.
//
// Threads: one test thread.
#pragma once

#include <chrono>
#include <csignal>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

class CPeerProgram {
public:
    struct Options {
        // The program (looked for on PATH) and its arguments.
        std::vector<std::string> args;
        // NAME=VALUE, set or replaced in the environment the program is given.
        std::vector<std::string> environment;
        // Whether it reads its commands on its standard input (else that is /dev/null).
        bool bCommands = false;
        // How it is told to end; a program that has not ended within kEndTimeout is killed.
        int nEndSignal = SIGTERM;
        // Run through this one first (`ip netns exec NAME`, say): its words before the program's.
        std::vector<std::string> prefix;
        // Where its standard output goes (a file, made anew); empty: nowhere.
        std::string outputPath;
    };
    static constexpr auto kEndTimeout = std::chrono::seconds(5);

    explicit CPeerProgram(Options options);
    // A program with its arguments, its environment as the process's, nothing on its input.
    explicit CPeerProgram(std::vector<std::string> args, int nEndSignal = SIGTERM)
        : CPeerProgram(OptionsOf(std::move(args), nEndSignal)) {}
    ~CPeerProgram();
    CPeerProgram(const CPeerProgram&) = delete;
    CPeerProgram& operator=(const CPeerProgram&) = delete;

    // False when it could not be started; Why() says what failed.
    bool IsRunning() const { return m_pid > 0; }
    const std::string& Why() const { return m_why; }
    // Whether it has ended by itself by now.
    bool HasEnded();
    // One line on its standard input; false when it no longer reads.
    bool Command(const std::string& line);
    // Ends it now, as the destructor does.
    void End();
    // Waits at most the time for it to end by itself; its exit status, -1 when it did not end or
    // was killed.
    int WaitForEnd(std::chrono::milliseconds timeout);

    // A program run to its end (a tool: `ip`, `xdotool`): its exit status, -1 when it could not
    // be started or did not end within kEndTimeout; what it printed in *pOutput when asked.
    static int Run(std::vector<std::string> args, std::string* pOutput = nullptr);
    // A new empty file in the temporary folder, /tmp/<stem>-XXXXXX, for what a program prints;
    // empty when none could be made. The caller removes it.
    static std::string NewOutputFile(const std::string& stem);

private:
    static Options OptionsOf(std::vector<std::string> args, int nEndSignal) {
        Options options;
        options.args = std::move(args);
        options.nEndSignal = nEndSignal;
        return options;
    }

    pid_t m_pid = -1;
    int m_fdCommands = -1;
    int m_nEndSignal;
    bool m_bEnded = false;
    int m_nStatus = -1;
    std::string m_why;
};
