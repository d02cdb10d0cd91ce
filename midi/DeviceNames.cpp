/*
 * Maps list indexes to device names and names back to indexes. Both searches go through one
 * template, which asks the matching name function for each index, so a name is compared with what
 * the lists show at that moment.
 */
#include "midi/DeviceNames.h"

#include "platform/system/MMSystem.h"

std::string OutputDeviceName(int nDevice) {
    MIDIOUTCAPSA caps;
    if (nDevice == static_cast<int>(midiOutGetNumDevs()))
        return kNoMidiDeviceItem;
    if (nDevice < 0 || midiOutGetDevCapsA(static_cast<UINT>(nDevice), &caps, sizeof caps) != 0)
        return {};
    return caps.szPname;
}

std::string InputDeviceName(int nDevice) {
    MIDIINCAPSA caps;
    if (nDevice == static_cast<int>(midiInGetNumDevs()))
        return kNoMidiDeviceItem;
    if (nDevice < 0 || midiInGetDevCapsA(static_cast<UINT>(nDevice), &caps, sizeof caps) != 0)
        return {};
    return caps.szPname;
}

namespace {

template <class NameOf>
int FindDevice(const std::string& name, int nDevices, NameOf nameOf, int nFallback) {
    // An unreadable device also yields an empty name, so an empty search would match it.
    if (name.empty())
        return nFallback;
    // The bound is inclusive because None sits at index nDevices; of equal names the lowest index
    // wins.
    for (int n = 0; n <= nDevices; ++n) {
        if (nameOf(n) == name)
            return n;
    }
    return nFallback;
}

} // namespace

int FindOutputDevice(const std::string& name, int nFallback) {
    return FindDevice(name, static_cast<int>(midiOutGetNumDevs()), OutputDeviceName, nFallback);
}

int FindInputDevice(const std::string& name, int nFallback) {
    return FindDevice(name, static_cast<int>(midiInGetNumDevs()), InputDeviceName, nFallback);
}
