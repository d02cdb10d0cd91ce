// Revisions of what a song file keeps: every change to a loop's cells or length, to the bank's
// loops, or to the tempo, program or output channel takes a new number from one counter, so the
// latest number anywhere in the bank changes with every such change and never goes back, even
// when the loop that changed last is deleted (the deletion takes a newer number). Whoever shows
// the bank remembers the number it saw at a save and compares, instead of being told of each edit.
//
// Any thread (loops are made and edited on tests' threads too); the program changes them on the
// user-interface thread only, never on the engine's.
#pragma once

#include <cstdint>

using Revision = std::uint64_t;

// A number greater than every one given before.
Revision NextRevision();
