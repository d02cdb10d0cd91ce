// Keyboard state as the commands read it. User-interface thread only.
#pragma once

#include "platform/system/WinTypes.h"

// Negative (high bit set, above 4095 read as unsigned 16 bits) while the key is held.
short GetKeyState(int nVirtKey);
// Whether Ctrl is held as the commands read it: GetKeyState read as an unsigned 16-bit value is
// above 4095.
bool IsControlHeld();
bool IsShiftHeld();
// Ctrl (or Shift) counts as held whatever the keyboard does while this is set; the program never
// sets it. Returns the setting until now, so that it can be put back.
bool SetControlHeld(bool bHeld);
bool SetShiftHeld(bool bHeld);
