// The virtual MIDI devices as a sound server's ports: every output plays to one hand-driven audio
// clock (so the engine runs in its cycles, as on JACK), and the clock has a hand-driven transport.
// Installed for the life of the object in place of any backend installed before; afterwards an
// empty virtual backend. Make it before the program starts and let it go after the program ends.
//
// Threads: the test's.
#pragma once

#include "support/VirtualMidi.h"
#include "support/system/ManualClock.h"
#include "support/system/ManualTransport.h"

#include <memory>
#include <string>

class CAudioClockMidi {
public:
    explicit CAudioClockMidi(int nOutputs = 1, int nInputs = 0) : m_midi(nOutputs, nInputs) {
        m_clock.SetTransport(&m_transport);
        SetMidiBackend(std::make_shared<CClockedBackend>(*m_midi, m_clock));
    }
    ~CAudioClockMidi() { SetMidiBackend(std::make_shared<CVirtualMidiBackend>()); }
    CAudioClockMidi(const CAudioClockMidi&) = delete;
    CAudioClockMidi& operator=(const CAudioClockMidi&) = delete;

    CVirtualMidi& Midi() { return m_midi; }
    CManualClock& Clock() { return m_clock; }
    CManualTransport& Transport() { return m_transport; }

private:
    // The virtual devices, each output on the clock.
    class CClockedBackend final : public IMidiBackend {
    public:
        CClockedBackend(CVirtualMidiBackend& devices, CManualClock& clock)
            : m_devices(devices), m_clock(clock) {}

        int OutputCount() override { return m_devices.OutputCount(); }
        bool OutputName(int nIndex, std::string& name) override {
            return m_devices.OutputName(nIndex, name);
        }
        int OpenOutput(int nIndex) override { return m_devices.OpenOutput(nIndex); }
        void Send(int nHandle, const MidiMessage& message) override {
            m_devices.Send(nHandle, message);
        }
        void CloseOutput(int nHandle) override { m_devices.CloseOutput(nHandle); }
        int InputCount() override { return m_devices.InputCount(); }
        bool InputName(int nIndex, std::string& name) override {
            return m_devices.InputName(nIndex, name);
        }
        int OpenInput(int nIndex, IMidiInputSink* pSink) override {
            return m_devices.OpenInput(nIndex, pSink);
        }
        bool StartInput(int nHandle) override { return m_devices.StartInput(nHandle); }
        void CloseInput(int nHandle) override { m_devices.CloseInput(nHandle); }
        IEngineClock* OutputClock(int /*nHandle*/) override { return &m_clock; }

    private:
        CVirtualMidiBackend& m_devices;
        CManualClock& m_clock;
    };

    CVirtualMidi m_midi;
    CManualTransport m_transport{CManualClock::kSampleRate};
    CManualClock m_clock{CManualClock::Kind::Audio};
};
