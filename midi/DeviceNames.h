// The MIDI devices as the device lists show them: how many there are, and their names, by which a
// device chosen once is found again when the lists have changed (a program that starts or quits on
// a sound server moves the others' indexes). The index equal to the device count is None.
//
// User-interface thread only.
#pragma once

#include <cstddef>
#include <string>

// The None entry of both lists, and the name kept for it in the settings.
inline constexpr const char* kNoMidiDeviceItem = "None (release MIDI devices)";
// A name is known by its first 31 bytes (cut before a character, never inside one), as the lists
// and the settings have always shown it.
inline constexpr std::size_t kMaxDeviceNameBytes = 31;

// The devices the backend lists now; the index of None.
int OutputDeviceCount();
int InputDeviceCount();
// A device's name as the lists show it now, the None entry's text for None, empty for an index
// with no device or a name that cannot be read.
std::string OutputDeviceName(int nDevice);
std::string InputDeviceName(int nDevice);
// The index in the list as it is now (None included) of the device of that name, or nFallback
// when none has it or the name is empty.
int FindOutputDevice(const std::string& name, int nFallback);
int FindInputDevice(const std::string& name, int nFallback);
