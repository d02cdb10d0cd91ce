// The MIDI ports as the user meets them: a device chosen is the sequencer's to open, and the user
// is told when it cannot be had or when the MIDI system goes away under the program.
#include "ui/MainWnd.h"

#include "platform/windowing/MessageBox.h"

namespace {
constexpr const char* kMidiOutFailure =
    "Vortiplex could not obtain the desired MIDI output device.\n\nThis is normally because some "
    "other program is using it. You should quit the other program and try again, or change MIDI "
    "device.";
// The built-in synthesizer's own causes, in place of the text above.
constexpr const char* kNoSoundFont =
    "Vortiplex could not obtain the desired MIDI output device.\n\nThe built-in synthesizer "
    "found no SoundFont to play with. Install a General MIDI SoundFont (the package "
    "timgm6mb-soundfont puts one in /usr/share/sounds/sf2), or change MIDI device.";
constexpr const char* kNoAudioOutput =
    "Vortiplex could not obtain the desired MIDI output device.\n\nThe built-in synthesizer "
    "found no audio output to play through (JACK, PipeWire, PulseAudio or ALSA). Start the sound "
    "server or connect an audio device and try again, or change MIDI device.";
constexpr const char* kMidiInFailure =
    "Vortiplex could not obtain the desired MIDI input device.\n\nThis is normally because some "
    "other program is using it. You should quit the other program and try again, or change MIDI "
    "device.";
} // namespace

bool CMainWnd::SelectMidiOut(int nDevice) {
    if (m_sequencer.SelectMidiOut(nDevice))
        return true;
    const OutputOpen why = m_sequencer.OutOpenResult();
    AfxMessageBox(why == OutputOpen::NoSoundFont     ? kNoSoundFont
                  : why == OutputOpen::NoAudioOutput ? kNoAudioOutput
                                                     : kMidiOutFailure,
                  MB_ICONERROR);
    return false;
}

bool CMainWnd::SelectMidiIn(int nDevice) {
    if (m_sequencer.SelectMidiIn(nDevice))
        return true;
    AfxMessageBox(kMidiInFailure, MB_ICONERROR);
    return false;
}

void CMainWnd::OnMidiSystemLost(bool bHadOutput, bool bHadInput) {
    if (bHadOutput)
        AfxMessageBox(kMidiOutFailure, MB_ICONERROR);
    else if (bHadInput)
        AfxMessageBox(kMidiInFailure, MB_ICONERROR);
}
