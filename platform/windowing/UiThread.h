// Setting up the user-interface thread's side of Qt. User-interface thread only.
#pragma once

class QApplication;

// Call before the QApplication is constructed: a high-density screen then gets a whole scale
// factor, so the skins stay sharp.
void PrepareQtApplication();
// The running QApplication; makes one (prepared as above) when there is none, for tests and
// tools that have no application object of their own.
QApplication* EnsureQtApplication();
// Watches the posted-message queue's wake-up so that DispatchPostedMessages runs from Qt's event
// loop whenever something was posted. Idempotent; the first window created calls it.
void InstallPostedMessageWakeup();
// A modal dialog or message box runs its own event loop now.
bool IsModalLoopRunning();
// Ends every event loop running, the modal ones and the application's, which then returns
// nExitCode; loops started afterwards return at once.
void EndAllEventLoops(int nExitCode = 0);
