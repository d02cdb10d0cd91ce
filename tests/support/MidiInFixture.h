// What a test of MIDI input needs: the virtual backend with three input devices and a window that
// receives, for the ports to deliver to. Posts left over from an earlier test are dispatched
// first, so none of them reaches this one.
#pragma once

#include "platform/system/PostQueue.h"
#include "support/InputWindow.h"
#include "support/VirtualMidi.h"

#include <gtest/gtest.h>

class MidiInFixture : public ::testing::Test {
protected:
    MidiInFixture() { DispatchPostedMessages(); }

    // How many of the backend's input devices are open now.
    static int OpenDevices(CVirtualMidiBackend& backend) {
        int n = 0;
        for (int i = 0; i < backend.InputCount(); ++i)
            n += backend.IsOpen(i, false) ? 1 : 0;
        return n;
    }

    CVirtualMidi m_midi{0, 3};
    CInputWindow m_window;
};
