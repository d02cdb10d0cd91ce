#include "ui/DeviceList.h"

#include "platform/system/MMSystem.h"
#include "platform/windowing/ComboBox.h"

#include <string>

namespace {

// Stands in for a name that cannot be read; numbered from 1 as the user counts.
std::string UnnamedItem(const char* pszKind, UINT nDevice) {
    return std::string("Unnamed MIDI ") + pszKind + " " + std::to_string(nDevice + 1);
}

template <class Caps, class GetCaps>
void FillList(CComboBox& combo, UINT nDevices, GetCaps getCaps, const char* pszKind) {
    combo.ResetContent();
    for (UINT nDevice = 0; nDevice < nDevices; ++nDevice) {
        Caps caps;
        if (getCaps(nDevice, &caps, sizeof caps) == MMSYSERR_NOERROR && caps.szPname[0] != '\0')
            combo.AddString(caps.szPname);
        else
            combo.AddString(UnnamedItem(pszKind, nDevice).c_str());
    }
    combo.AddString(kNoMidiDeviceItem);
}

} // namespace

void FillMidiOutList(CComboBox& combo) {
    FillList<MIDIOUTCAPSA>(combo, midiOutGetNumDevs(), midiOutGetDevCapsA, "output");
}

void FillMidiInList(CComboBox& combo) {
    FillList<MIDIINCAPSA>(combo, midiInGetNumDevs(), midiInGetDevCapsA, "input");
}
