// The application's main window as a window handle: what the multimedia input delivers to, the
// way the application thread's main window is found. The application sets it once its main
// window has a handle and clears it when that window goes.
//
// Set on the user-interface thread; readable from any thread.
#pragma once

#include "platform/system/WinTypes.h"

// The main window's handle, or null while there is none.
HWND AfxGetMainWndHandle();
void AfxSetMainWndHandle(HWND hWnd);
