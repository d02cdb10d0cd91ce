/*
 * Turns the backend's device lists into display names, and finds an index again by comparing those
 * same names. Nothing is cached: each call asks the backend anew, so an index holds only while the
 * list stays unchanged. A negative count is treated as zero, which makes index 0 the None entry.
 */
#include "midi/DeviceNames.h"

#include "platform/system/MidiBackend.h"

#include <algorithm>

namespace {

// Names are UTF-8; one too long is cut before a character, never inside one.
std::string Shortened(std::string name) {
    constexpr unsigned char kContinuationMask = 0xC0;
    constexpr unsigned char kContinuationBits = 0x80;
    if (name.size() <= kMaxDeviceNameBytes)
        return name;
    std::size_t nLength = kMaxDeviceNameBytes;
    // Looks at the first byte to be dropped; a continuation byte there means the cut would split a
    // character. With a two-byte character at bytes 30 and 31, the length goes from 31 to 30.
    while (nLength > 0 &&
           (static_cast<unsigned char>(name[nLength]) & kContinuationMask) == kContinuationBits)
        --nLength;
    name.resize(nLength);
    return name;
}

template <class ReadName>
std::string DeviceName(int nDevice, int nDevices, const char* pszNone, ReadName readName) {
    if (nDevice == nDevices)
        return pszNone;
    std::string name;
    if (nDevice < 0 || !readName(nDevice, name))
        return {};
    return Shortened(std::move(name));
}

template <class NameOf>
int FindDevice(const std::string& name, int nDevices, NameOf nameOf, int nFallback) {
    if (name.empty())
        return nFallback;
    // Runs one past the last device to include None. Of devices with equal names the first wins,
    // and because listed names are shortened, a longer stored name matches nothing.
    for (int n = 0; n <= nDevices; ++n) {
        if (nameOf(n) == name)
            return n;
    }
    return nFallback;
}

} // namespace

int OutputDeviceCount() {
    return std::max(0, MidiBackend()->OutputCount());
}

int InputDeviceCount() {
    return std::max(0, MidiBackend()->InputCount());
}

std::string OutputDeviceName(int nDevice) {
    const auto pBackend = MidiBackend();
    return DeviceName(nDevice, std::max(0, pBackend->OutputCount()), kNoMidiDeviceItem,
                      [&](int n, std::string& name) { return pBackend->OutputName(n, name); });
}

std::string InputDeviceName(int nDevice) {
    const auto pBackend = MidiBackend();
    return DeviceName(nDevice, std::max(0, pBackend->InputCount()), kNoMidiDeviceItem,
                      [&](int n, std::string& name) { return pBackend->InputName(n, name); });
}

int FindOutputDevice(const std::string& name, int nFallback) {
    return FindDevice(name, OutputDeviceCount(), OutputDeviceName, nFallback);
}

int FindInputDevice(const std::string& name, int nFallback) {
    return FindDevice(name, InputDeviceCount(), InputDeviceName, nFallback);
}
