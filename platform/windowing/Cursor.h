// Pointer cursors: the system's shapes and the program's own cursor resources, and the shape the
// pointer shows. User-interface thread only.
//
// A cursor is set on the window that the pointer's input goes to: the window holding the mouse
// capture, or else the window that the latest mouse message went to. So a handler of a mouse
// message sets the cursor of its own window, as the system's SetCursor does.
#pragma once

#include "platform/system/WinTypes.h"

struct HCURSOR__;
using HCURSOR = HCURSOR__*;

// The system cursors.
constexpr UINT IDC_ARROW = 32512;
constexpr UINT IDC_SIZEWE = 32644; // a double arrow, left and right
constexpr UINT IDC_SIZENS = 32645; // a double arrow, up and down

// A system cursor (IDC_...), kept for the life of the process; null for an unknown one.
HCURSOR AfxLoadStandardCursor(UINT nIDCursor);
// The cursor resource with this number (:/cursor/<id>: a picture whose text keys "HotSpotX" and
// "HotSpotY" give its hot spot in pixels), kept for the life of the process; null when there is
// none.
HCURSOR AfxLoadCursor(UINT nIDResource);
// Shows hCursor over the pointer's window (above) and returns the cursor set before, null at
// first. A null cursor hides the pointer.
HCURSOR SetCursor(HCURSOR hCursor);
// The cursor set last.
HCURSOR GetCursor();
