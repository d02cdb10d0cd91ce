// An engine's input for tests: records what an input port hands it, with the thread it came on,
// through a lock-free ring, so that a port may hand it over from inside a JACK cycle.
//
// Threads: OnRealTimeMessage on any thread (one at a time); the rest on the test's.
#pragma once

#include "platform/system/BoundedRing.h"
#include "platform/system/EngineClock.h"

#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

class CRecordingInput final : public IRealTimeInput {
public:
    struct Heard {
        MidiMessage message;
        std::thread::id thread;
    };
    static constexpr std::size_t kCapacity = 1 << 14; // messages; a power of two

    void OnRealTimeMessage(const MidiMessage& message) override {
        m_ring.Push({message, std::this_thread::get_id()});
    }

    // Everything heard so far, in order.
    const std::vector<Heard>& HeardSoFar() {
        for (Heard heard; m_ring.Pop(heard);)
            m_heard.push_back(heard);
        return m_heard;
    }
    std::vector<MidiMessage> Messages() {
        std::vector<MidiMessage> messages;
        for (const Heard& heard : HeardSoFar())
            messages.push_back(heard.message);
        return messages;
    }
    // Until n messages were heard, or the time is up (a loose bound for a shared machine).
    bool WaitFor(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        const auto giveUp = std::chrono::steady_clock::now() + timeout;
        while (HeardSoFar().size() < n) {
            if (std::chrono::steady_clock::now() >= giveUp)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

private:
    CBoundedRing<Heard, kCapacity> m_ring;
    std::vector<Heard> m_heard;
};
