// The ring of short MIDI messages in front of a device whose own thread plays them (the built-in
// synthesizer's audio thread): the playback step and the user-interface thread send without
// waiting, and a full ring refuses the message; the sender counts the drop.
//
// Threads: Push from any thread; Pop from one thread at a time (the device's reader).
#pragma once

#include "platform/system/BoundedRing.h"
#include "platform/system/WinTypes.h"

#include <cstddef>

inline constexpr std::size_t kShortMessageRingCapacity = 1024; // messages

using CShortMessageRing = CBoundedRing<DWORD, kShortMessageRingCapacity>;
