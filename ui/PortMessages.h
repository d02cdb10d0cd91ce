// What the user is told when a MIDI device cannot be had. Any thread: constant texts.
#pragma once

inline constexpr const char* kMidiOutFailure =
    "Vortiplex could not obtain the desired MIDI output device.\n\nThis is normally because some "
    "other program is using it. You should quit the other program and try again, or change MIDI "
    "device.";
// The built-in synthesizer's own causes, in place of the text above.
inline constexpr const char* kNoSoundFont =
    "Vortiplex could not obtain the desired MIDI output device.\n\nThe built-in synthesizer "
    "found no SoundFont to play with. Install a General MIDI SoundFont (the package "
    "timgm6mb-soundfont puts one in /usr/share/sounds/sf2), or change MIDI device.";
inline constexpr const char* kNoAudioOutput =
    "Vortiplex could not obtain the desired MIDI output device.\n\nThe built-in synthesizer "
    "found no audio output to play through (JACK, PipeWire, PulseAudio or ALSA). Start the sound "
    "server or connect an audio device and try again, or change MIDI device.";
inline constexpr const char* kMidiInFailure =
    "Vortiplex could not obtain the desired MIDI input device.\n\nThis is normally because some "
    "other program is using it. You should quit the other program and try again, or change MIDI "
    "device.";
