// The help: the program's own document (:/help/Vortiplex.html) in a window of its own, one for
// the whole program, opened at its contents and closed when the main window goes.
//
// User-interface thread only.
#pragma once

// Opens the help, or raises it when it is open; false when the document is missing.
bool ShowHelpContents();
// Closes the help window if it is open.
void CloseHelp();
bool IsHelpShowing();
