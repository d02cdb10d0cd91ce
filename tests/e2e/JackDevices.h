// The device number of a JACK port in the program's device lists, for tests and benchmarks that
// play to or from clients of their own. A list entry holds the port's name cut to 31 bytes, so the
// entry is the one the full name starts with; -1 when none is.
#pragma once

#include "midi/DeviceNames.h"

#include <string>

inline int FindOutput(const std::string& portName) {
    const int n = OutputDeviceCount();
    for (int i = 0; i < n; ++i) {
        const std::string name = OutputDeviceName(i);
        if (!name.empty() && portName.starts_with(name))
            return i;
    }
    return -1;
}

inline int FindInput(const std::string& portName) {
    const int n = InputDeviceCount();
    for (int i = 0; i < n; ++i) {
        const std::string name = InputDeviceName(i);
        if (!name.empty() && portName.starts_with(name))
            return i;
    }
    return -1;
}
