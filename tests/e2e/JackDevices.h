// The device number of a JACK port in the program's device lists, for tests and benchmarks that
// play to or from clients of their own. A list entry holds the port's name cut to 31 characters,
// so the entry is the one the full name starts with; -1 when none is.
#pragma once

#include "platform/system/MMSystem.h"

#include <string>

inline int FindOutput(const std::string& portName) {
    const UINT n = midiOutGetNumDevs();
    for (UINT i = 0; i < n; ++i) {
        MIDIOUTCAPSA caps;
        if (midiOutGetDevCapsA(i, &caps, sizeof caps) == MMSYSERR_NOERROR && caps.szPname[0] &&
            portName.starts_with(caps.szPname))
            return static_cast<int>(i);
    }
    return -1;
}

inline int FindInput(const std::string& portName) {
    const UINT n = midiInGetNumDevs();
    for (UINT i = 0; i < n; ++i) {
        MIDIINCAPSA caps;
        if (midiInGetDevCapsA(i, &caps, sizeof caps) == MMSYSERR_NOERROR && caps.szPname[0] &&
            portName.starts_with(caps.szPname))
            return static_cast<int>(i);
    }
    return -1;
}
