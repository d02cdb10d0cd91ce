// A real X server (Xvfb, on a display it picks itself) with a window manager (openbox), for the
// real program's window and `xdotool`'s clicks on it, as tests/e2e/lib/x-session.sh makes for the
// scripts. Ended when the object goes.
//
// Threads: one test thread.
#pragma once

#include "e2e/PeerProgram.h"

#include <memory>
#include <string>

class CXSession {
public:
    CXSession();
    ~CXSession();
    CXSession(const CXSession&) = delete;
    CXSession& operator=(const CXSession&) = delete;

    bool IsRunning() const { return !m_display.empty(); }
    const std::string& Why() const { return m_why; }
    // ":N", for DISPLAY.
    const std::string& Display() const { return m_display; }
    // The first visible window whose name matches, waited for; empty when none came.
    std::string FindWindow(const std::string& namePattern) const;
    // A click of the first button at a point of the window's client area.
    bool Click(const std::string& window, int x, int y) const;

private:
    std::string m_output;
    std::string m_display;
    std::string m_why;
    std::unique_ptr<CPeerProgram> m_pServer;
    std::unique_ptr<CPeerProgram> m_pWindowManager;
};
