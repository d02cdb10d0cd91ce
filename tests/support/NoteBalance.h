// What a receiver makes of the notes it was sent: which sound on each channel, and every note-off
// that found its note silent. A note struck again while it sounds is one note to the receiver,
// which the next note-off of its pitch on its channel ends.
#pragma once

#include "platform/system/MidiMessage.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

class CNoteBalance {
public:
    static constexpr int kMidiNotes = 128;
    static constexpr int kChannels = 16;

    void Hear(const MidiMessage& message) {
        if (!message.IsNoteOn() && !message.IsNoteOff())
            return;
        bool& bSounding = m_sounding[static_cast<std::size_t>(message.Channel() - 1) * kMidiNotes +
                                     message.data1];
        if (message.IsNoteOn() && message.data2 != 0) {
            bSounding = true;
        } else if (message.IsNoteOff()) {
            if (!bSounding)
                m_faults.push_back("a note-off for silent note " + std::to_string(message.data1) +
                                   " on channel " + std::to_string(message.Channel()));
            bSounding = false;
        } else {
            bSounding = false; // velocity 0: a release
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
    std::array<bool, kChannels * kMidiNotes> m_sounding{};
    std::vector<std::string> m_faults;
};

inline bool EveryNoteIsReleased(const std::vector<MidiMessage>& messages) {
    CNoteBalance balance;
    balance.Hear(messages);
    return balance.AllReleased();
}
