// The ring of short MIDI messages in front of a device whose own thread plays them (the built-in
// synthesizer's audio thread): the engine and the user-interface thread send without waiting,
// and a full ring refuses the message; the sender counts the drop. Each message carries the
// frame it is due at, so that the reader can play it there.
//
// Threads: Push from any thread; Pop from one thread at a time (the device's reader).
#pragma once

#include "platform/system/BoundedRing.h"
#include "platform/system/MidiMessage.h"

#include <cstddef>
#include <limits>

inline constexpr std::size_t kShortMessageRingCapacity = 1024; // messages

// Before every frame: due at once, at the start of the next buffer rendered.
inline constexpr ClockTime kDueAtOnce = std::numeric_limits<ClockTime>::min();

// Each message at the frame it is due at, of the clock the reader renders on.
using CShortMessageRing = CBoundedRing<TimedMidiMessage, kShortMessageRingCapacity>;
