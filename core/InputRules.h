// What a message from the input device does: a note-on on the input channel in the control range
// cues a loop (the first control note loop 0, and so on up) or, on the note after the last loop's,
// stops playback; a note-on in the layer range, when there is one, adds a loop as a layer or takes
// it out (the first layer note loop 0, and so on up; the control range comes first where the two
// meet); the record control (a note, or a controller, on the input channel) arms and disarms
// recording, by its note-on or by a controller value of 64 or more, and its note-off and lower
// values do nothing; every other message on the input channel is echoed on the output channel
// when echo is on, and a note-on or note-off among them is there to be recorded; while a control
// is being learned (the MIDI settings dialog is open) a note-on or a controller is handed to the
// learner, whatever its channel, and nothing else happens. The rules are one function, so the
// engine applies them the same way whether it judges the message in a JACK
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
    // The record control: a note, or a controller, on the input channel; -1 for none.
    int nRecordNote = -1;
    int nRecordCC = -1;
    // The tempo a loop cued from the input starts at when nothing plays: the one shown.
    int nTempo = 120;
};

struct InputVerdict {
    enum class Kind { Nothing, Cue, Layer, Stop, Echo, Learn, ToggleRecord };
    Kind kind = Kind::Nothing;
    int nLoop = 0;            // for Cue and Layer
    MidiMessage out{};        // for Echo: the message as it goes out
    int nNote = 0;            // for Learn: the note, or the controller
    int nChannel = 0;         // for Learn: the message's, 1 to 16
    bool bController = false; // for Learn
    // A note-on or note-off of the input channel that no control takes: what recording records.
    bool bRecordable = false;
};

// The verdict on one message, with nLoops loops in the bank and the output on nOutChannel.
InputVerdict JudgeInput(const InputRules& rules, const MidiMessage& message, int nLoops,
                        int nOutChannel);
