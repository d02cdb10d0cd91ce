// What a receiver makes of the notes it was sent: which sound, and every note-off that found its
// note silent. A note struck again while it sounds is one note to the receiver, which the next
// note-off of its pitch ends.
#pragma once

#include "platform/system/MidiMessage.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

class CNoteBalance {
public:
    static constexpr int kMidiNotes = 128;

    void Hear(const MidiMessage& message) {
        if (message.IsNoteOn() && message.data2 != 0) {
            m_sounding[message.data1] = true;
        } else if (message.IsNoteOff()) {
            if (!m_sounding[message.data1])
                m_faults.push_back("a note-off for silent note " + std::to_string(message.data1));
            m_sounding[message.data1] = false;
        } else if (message.IsNoteOn()) {
            m_sounding[message.data1] = false; // velocity 0: a release
        }
    }
    void Hear(const std::vector<MidiMessage>& messages) {
        for (const MidiMessage& message : messages)
            Hear(message);
    }
    bool AllReleased() const {
        return std::none_of(m_sounding.begin(), m_sounding.end(), [](bool b) { return b; });
    }
    // What went wrong, one line each; empty when nothing did.
    const std::vector<std::string>& Faults() const { return m_faults; }

private:
    std::array<bool, kMidiNotes> m_sounding{};
    std::vector<std::string> m_faults;
};

inline bool EveryNoteIsReleased(const std::vector<MidiMessage>& messages) {
    CNoteBalance balance;
    balance.Hear(messages);
    return balance.AllReleased();
}
