#include "tools/NoMidiDevices.h"

namespace {
constexpr int kNoDevice = -1;
} // namespace

bool CNoMidiDevices::OutputName(int /*nIndex*/, std::string& /*name*/) {
    return false;
}

int CNoMidiDevices::OpenOutput(int /*nIndex*/) {
    return kNoDevice;
}

void CNoMidiDevices::Send(int /*nHandle*/, const MidiMessage& /*message*/) {}

void CNoMidiDevices::CloseOutput(int /*nHandle*/) {}

bool CNoMidiDevices::InputName(int /*nIndex*/, std::string& /*name*/) {
    return false;
}

int CNoMidiDevices::OpenInput(int /*nIndex*/, IMidiInputSink* /*pSink*/) {
    return kNoDevice;
}

bool CNoMidiDevices::StartInput(int /*nHandle*/) {
    return false;
}

void CNoMidiDevices::CloseInput(int /*nHandle*/) {}
