// What a message from the input device does: a note-on on the input channel in the control range
// cues a loop (the first control note loop 0, and so on up) or, on the note after the last loop's,
// stops playback; a note-on in the layer range, when there is one, adds a loop as a layer or takes
// it out (the first layer note loop 0, and so on up; the control range comes first where the two
// meet); every other message on the input channel is echoed on the output channel when
// echo is on; while the first control note is being learned (the MIDI settings dialog is open) a
// note-on is handed to the learner, whatever its channel, and nothing else happens. The rules are
// one function, so the engine applies them the same way whether it judges the message in a JACK
// cycle or on its deadline clock.
//
// Any thread: plain values.
#pragma once

#include "platform/system/MidiMessage.h"

struct InputRules {
    int nInChannel = 1; // 1 to 16
    int nStartNote = 0;
    // The note that adds loop 0 as a layer; kNoLayerNote: no layer range.
    static constexpr int kNoLayerNote = -1;
    int nLayerNote = kNoLayerNote;
    bool bEcho = false;
    bool bLearning = false;
    // The tempo a loop cued from the input starts at when nothing plays: the one shown.
    int nTempo = 120;
};

struct InputVerdict {
    enum class Kind { Nothing, Cue, Layer, Stop, Echo, Learn };
    Kind kind = Kind::Nothing;
    int nLoop = 0;     // for Cue and Layer
    MidiMessage out{}; // for Echo: the message as it goes out
    int nNote = 0;     // for Learn
    int nChannel = 0;  // for Learn: the note-on's, 1 to 16
};

// The verdict on one message, with nLoops loops in the bank and the output on nOutChannel.
InputVerdict JudgeInput(const InputRules& rules, const MidiMessage& message, int nLoops,
                        int nOutChannel);
