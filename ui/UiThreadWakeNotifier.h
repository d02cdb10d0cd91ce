// Runs the user-interface thread's woken tasks (what the engine and the MIDI input hand to that
// thread, platform/system/UiThreadWake.h) from Qt's event loop whenever one was woken: a notifier
// on the wake-up's eventfd. One for the program, made by its first window.
//
// User-interface thread only.
#pragma once

// Idempotent; needs a QCoreApplication.
void EnsureUiThreadWakeNotifier();
