// Whether the display draws through a palette: 8 bits a pixel, every colour drawn through a
// selected palette coming out as that palette's nearest entry, and GetDeviceCaps reporting
// RC_PALETTE. The displays the program meets are true colour and have none, which is the
// default; a display that has one is said to here.
//
// User-interface thread only.
#pragma once

bool DisplayHasPalette();
// Returns the setting until now, so that it can be put back.
bool SetDisplayHasPalette(bool bPalette);
