/*
 * Starts Xvfb and then openbox on it as child programs, and drives windows there by running
 * xdotool to its end with DISPLAY set for that one call. The constructor goes in order through
 * output file, server, display number and window manager; when one of the first three fails it
 * returns with m_why set. m_display is filled only once the server has given its number, which is
 * what makes IsRunning true, and FindWindow and Click need it.
 */
#include "e2e/XSession.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {
constexpr auto kPoll = std::chrono::milliseconds(100);
// With kPoll, 100 tries of 100 ms: about 10 seconds of sleeping at most for the display number or
// for a window.
constexpr int kTries = 100;
constexpr auto kWindowManagerStart = std::chrono::milliseconds(500);
} // namespace

CXSession::CXSession() {
    m_output = CPeerProgram::NewOutputFile("vx-xvfb");
    if (m_output.empty()) {
        m_why = "no file for the display number";
        return;
    }
    // Xvfb writes the number of the display it took, once it is ready, on its standard output.
    CPeerProgram::Options server;
    server.args = {"Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"};
    server.outputPath = m_output;
    m_pServer = std::make_unique<CPeerProgram>(server);
    if (!m_pServer->IsRunning()) {
        m_why = m_pServer->Why();
        return;
    }
    std::string number;
    for (int i = 0; i < kTries && number.empty() && !m_pServer->HasEnded(); ++i) {
        // Opened anew on each try, since the server writes the file while this loop polls it.
        std::ifstream in(m_output);
        std::getline(in, number);
        if (number.empty())
            std::this_thread::sleep_for(kPoll);
    }
    if (number.empty()) {
        m_why = "Xvfb did not start";
        return;
    }
    m_display = ":" + number;
    CPeerProgram::Options manager;
    manager.args = {"openbox"};
    manager.environment = {"DISPLAY=" + m_display};
    m_pWindowManager = std::make_unique<CPeerProgram>(manager);
    std::this_thread::sleep_for(kWindowManagerStart);
}

CXSession::~CXSession() {
    // The window manager is a client of the server, so it is ended first.
    m_pWindowManager.reset();
    m_pServer.reset();
    if (!m_output.empty())
        std::remove(m_output.c_str());
}

std::string CXSession::FindWindow(const std::string& namePattern) const {
    for (int i = 0; i < kTries; ++i) {
        std::string found;
        CPeerProgram::Run({"env", "DISPLAY=" + m_display, "xdotool", "search", "--onlyvisible",
                           "--name", namePattern},
                          &found);
        // xdotool prints one window id a line; only the first line is taken, and only once it is
        // complete.
        const std::size_t nEnd = found.find('\n');
        if (nEnd != std::string::npos && nEnd > 0)
            return found.substr(0, nEnd);
        std::this_thread::sleep_for(kPoll);
    }
    return {};
}

bool CXSession::Click(const std::string& window, int x, int y) const {
    return CPeerProgram::Run({"env", "DISPLAY=" + m_display, "xdotool", "mousemove", "--window",
                              window, std::to_string(x), std::to_string(y), "click", "1"}) == 0;
}
