// Installs a virtual MIDI backend for the life of the object; afterwards an empty one, so no test
// ever reaches the machine's real MIDI system by accident.
#pragma once

#include "support/system/VirtualMidiBackend.h"

#include <memory>
#include <string>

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

    // Just the packed messages sent to an output, in order.
    std::vector<DWORD> Messages(int nOut = 0) const {
        std::vector<DWORD> out;
        for (const auto& m : m_pBackend->Sent(nOut))
            out.push_back(m.dwMsg);
        return out;
    }

private:
    std::shared_ptr<CVirtualMidiBackend> m_pBackend;
};
