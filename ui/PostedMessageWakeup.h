// Runs the posted messages (what the engine and the MIDI input post for the user-interface
// thread, platform/system/PostQueue.h) from Qt's event loop whenever something was posted: a
// notifier on the queue's wake-up. One for the program, made by its first window.
//
// User-interface thread only.
#pragma once

// Idempotent; needs a QCoreApplication.
void EnsurePostedMessageWakeup();
