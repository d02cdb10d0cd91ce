// The program's main window playing to a recorder of the test's own, for the JACK tests that hear
// what the window plays: an answered native backend made the program's, the window on it and its
// output the recorder's port, connected. Call it inside ASSERT_NO_FATAL_FAILURE: whatever cannot
// be had ends it with a fatal failure. The test's own thread.
#pragma once

#include "core/Cell.h"
#include "core/Loop.h"
#include "e2e/JackBackend.h"
#include "e2e/JackDevices.h"
#include "e2e/JackMidiRecorder.h"
#include "platform/system/JackMidiBackend.h"
#include "ui/MainWnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

inline void OpenWindowOnRecorder(CJackMidiRecorder& recorder,
                                 std::shared_ptr<CJackMidiBackend>& pBackend,
                                 std::unique_ptr<CMainWnd>& pWnd) {
    // Loose, for a loaded machine.
    constexpr auto kConnectTimeout = std::chrono::seconds(5);
    pBackend = OpenAnsweredJackBackend();
    ASSERT_TRUE(pBackend->IsConnected());
    SetMidiBackend(pBackend);
    pWnd = std::make_unique<CMainWnd>();
    const int nOut = FindOutput(recorder.PortName());
    ASSERT_GE(nOut, 0) << "the recorder is not listed as an output device";
    ASSERT_TRUE(pWnd->SelectMidiOut(nOut));
    ASSERT_TRUE(recorder.WaitForConnection(true, kConnectTimeout));
}

// A note on every step of the loop's first bar, its row the step: a note-on's key says its step.
inline void PutANoteOnEveryStep(CLoop& loop) {
    for (int s = 0; s < kStepsPerBar; ++s)
        loop.PutCell(s, s, MakeCell(1, 100));
}
