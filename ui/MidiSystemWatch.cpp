/*
 * Publishes a registered handle as the destination of the lost-system message from construction to
 * destruction, and answers that message by calling the main window.
 */
#include "ui/MidiSystemWatch.h"

#include "platform/system/MidiBackend.h"
#include "platform/system/WindowRegistry.h"
#include "ui/MainWnd.h"

CMidiSystemWatch::CMidiSystemWatch(CMainWnd& wnd)
    : m_wnd(wnd), m_hWnd(CWindowRegistry::Instance().Register(this)) {
    SetMidiSystemLostWindow(m_hWnd);
}

CMidiSystemWatch::~CMidiSystemWatch() {
    // Another watch may have put its own handle here since; that one stays.
    if (MidiSystemLostWindow() == m_hWnd)
        SetMidiSystemLostWindow(nullptr);
    CWindowRegistry::Instance().Unregister(m_hWnd);
}

LRESULT CMidiSystemWatch::OnWindowMessage(UINT message, WPARAM, LPARAM) {
    if (message == MM_MIDI_SYSTEM_LOST)
        m_wnd.OnMidiSystemLost();
    return 0;
}
