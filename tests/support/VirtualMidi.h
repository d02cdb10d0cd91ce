// Installs a virtual MIDI backend for the life of the object; afterwards an empty one, so no test
// ever reaches the machine's real MIDI system by accident.
#pragma once

#include "support/system/MidiMessageText.h"
#include "support/system/VirtualMidiBackend.h"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CVirtualMidi {
public:
    explicit CVirtualMidi(int nOutputs = 1, int nInputs = 0)
        : m_pBackend(std::make_shared<CVirtualMidiBackend>()) {
        for (int i = 0; i < nOutputs; ++i)
            m_pBackend->AddOutput("Virtual Out " + std::to_string(i + 1));
        for (int i = 0; i < nInputs; ++i)
            m_pBackend->AddInput("Virtual In " + std::to_string(i + 1));
        SetMidiBackend(m_pBackend);
    }
    ~CVirtualMidi() { SetMidiBackend(std::make_shared<CVirtualMidiBackend>()); }
    CVirtualMidi(const CVirtualMidi&) = delete;
    CVirtualMidi& operator=(const CVirtualMidi&) = delete;

    CVirtualMidiBackend& operator*() const { return *m_pBackend; }
    CVirtualMidiBackend* operator->() const { return m_pBackend.get(); }

    // Just the messages sent to an output, in order.
    std::vector<MidiMessage> Messages(int nOut = 0) const {
        std::vector<MidiMessage> out;
        for (const auto& m : m_pBackend->Sent(nOut))
            out.push_back(m.message);
        return out;
    }
    // The messages sent to an output from the nFirst'th on, each with the time of the engine's
    // slice it went out in (its frame on an audio clock).
    std::vector<std::pair<MidiMessage, ClockTime>> TimedMessages(int nOut = 0,
                                                                 std::size_t nFirst = 0) const {
        std::vector<std::pair<MidiMessage, ClockTime>> out;
        const auto sent = m_pBackend->Sent(nOut);
        for (std::size_t i = nFirst; i < sent.size(); ++i)
            out.emplace_back(sent[i].message, sent[i].nClockTime);
        return out;
    }

private:
    std::shared_ptr<CVirtualMidiBackend> m_pBackend;
};
