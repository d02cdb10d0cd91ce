// The help viewer: a window of the program that shows our help document, a resource.
// User-interface thread only.
#pragma once

#include "platform/system/WinTypes.h"

constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_CONTENTS = 0x0003;

// HELP_CONTENTS shows the contents page of the file (bringing the viewer forward if it is open);
// HELP_QUIT closes the viewer. The file is named as the program knows it and is looked up in
// the resources under its base name.
BOOL WinHelp(HWND hWndMain, const char* lpszHelp, UINT uCommand, DWORD_PTR dwData);
// Whether the viewer is on screen, for tests.
bool IsHelpShowing();
