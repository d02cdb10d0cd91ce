// The signals that ask a program to end: SIGTERM (the session ending, a service manager, kill),
// SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal gone). The handler only writes the
// signal's number into a pipe; the user-interface thread's event loop reads it and calls the
// callback there, where anything may be done. The first signal puts all three back to their
// default action (the handler was installed to reset itself), so a second one, while the program
// is still ending, ends it at once.
//
// User-interface thread only; one object at a time.
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

class CEndSignals {
public:
    explicit CEndSignals(std::function<void()> onEnd);
    // Puts the default actions back.
    ~CEndSignals();
    CEndSignals(const CEndSignals&) = delete;
    CEndSignals& operator=(const CEndSignals&) = delete;

private:
    void OnReadable();

    std::function<void()> m_onEnd;
    std::unique_ptr<QSocketNotifier> m_pNotifier;
};
