// A test's wait for an engine on a clock of its own thread: until it has taken every command
// given so far, so that what it did shows in the player's queries. The program never waits for
// its engine; a test that checks the engine's answer does, polling what the engine publishes.
//
// Threads: the thread that gives the player its commands.
#pragma once

#include "core/LoopPlayer.h"

#include <chrono>
#include <thread>

// False when the engine has not caught up within the time (a loose bound, for a shared machine,
// waited out only when the clock does not run).
inline bool WaitForEngine(const CLoopPlayer& player,
                          std::chrono::steady_clock::duration timeout = std::chrono::seconds(5)) {
    constexpr auto kPoll = std::chrono::microseconds(50);
    const auto giveUp = std::chrono::steady_clock::now() + timeout;
    while (!player.IsCaughtUp()) {
        if (std::chrono::steady_clock::now() >= giveUp)
            return false;
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}
