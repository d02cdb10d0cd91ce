// A MIDI backend with no device at all, for a program that shows the window at build time: it
// must not open the sound card, a JACK server or the ALSA sequencer of the machine that builds.
// The program then offers None for input and output, as on a machine without any.
//
// User-interface thread only, like every backend's device list.
#pragma once

#include "platform/system/MidiBackend.h"

class CNoMidiDevices : public IMidiBackend {
public:
    int OutputCount() override { return 0; }
    bool OutputName(int nIndex, std::string& name) override;
    int OpenOutput(int nIndex) override;
    void Send(int nHandle, const MidiMessage& message) override;
    void CloseOutput(int nHandle) override;

    int InputCount() override { return 0; }
    bool InputName(int nIndex, std::string& name) override;
    int OpenInput(int nIndex, IMidiInputSink* pSink) override;
    bool StartInput(int nHandle) override;
    void CloseInput(int nHandle) override;
};
