#include "core/InputRules.h"

#include "platform/system/MidiStatus.h"

namespace {

// A note-on in the control range: the first control note and the loops' count above it cue the
// loops, the one after them stops playback. A note-on of velocity 0 is how most instruments
// release a key; it is passed over like the note-off it stands for, so that letting go of a
// control key neither cues its loop again nor stops twice.
bool IsControlNote(const InputRules& rules, const MidiMessage& message, int nLoops) {
    if (!message.IsNoteOn() || message.data2 == 0)
        return false;
    return message.data1 >= rules.nStartNote && message.data1 <= rules.nStartNote + nLoops;
}

// A note-on in the layer range: one note for each loop, from the first layer note up.
bool IsLayerNote(const InputRules& rules, const MidiMessage& message, int nLoops) {
    if (rules.nLayerNote == InputRules::kNoLayerNote || !message.IsNoteOn() || message.data2 == 0)
        return false;
    return message.data1 >= rules.nLayerNote && message.data1 < rules.nLayerNote + nLoops;
}

// The learner takes every message: a note-on (a velocity of 0 counts as a note-on here) or a
// controller goes to it with its channel, which the learner judges, and nothing of the rest.
InputVerdict Learned(const MidiMessage& message) {
    const bool bController = !message.IsSystem() && message.Kind() == MidiStatus::kControlChange;
    if (!message.IsNoteOn() && !bController)
        return {};
    return {.kind = InputVerdict::Kind::Learn,
            .nNote = message.data1,
            .nChannel = message.Channel(),
            .bController = bController};
}

bool IsNote(const MidiMessage& message) {
    return message.IsNoteOn() || message.IsNoteOff();
}

// Any message of the record control; only a note-on, or a controller value of 64 or more (a
// pedal pressed), toggles.
bool IsRecordControl(const InputRules& rules, const MidiMessage& message) {
    if (IsNote(message))
        return message.data1 == rules.nRecordNote;
    return message.Kind() == MidiStatus::kControlChange && message.data1 == rules.nRecordCC;
}

bool TogglesRecording(const MidiMessage& message) {
    constexpr int kPressed = 64;
    if (IsNote(message))
        return message.IsNoteOn() && message.data2 != 0;
    return message.data2 >= kPressed;
}

} // namespace

InputVerdict JudgeInput(const InputRules& rules, const MidiMessage& message, int nLoops,
                        int nOutChannel) {
    if (rules.bLearning)
        return Learned(message);
    // System messages carry no channel: their low bits are part of what they are, so none of them
    // is taken for a message on the input channel (a clock echoed with its low bits replaced
    // would be another message).
    if (message.IsSystem() || message.Channel() != rules.nInChannel)
        return {};
    if (IsRecordControl(rules, message))
        return {.kind = TogglesRecording(message) ? InputVerdict::Kind::ToggleRecord
                                                  : InputVerdict::Kind::Nothing};
    if (IsControlNote(rules, message, nLoops)) {
        const int nLoop = message.data1 - rules.nStartNote;
        if (nLoop == nLoops)
            return {.kind = InputVerdict::Kind::Stop};
        return {.kind = InputVerdict::Kind::Cue, .nLoop = nLoop};
    }
    if (IsLayerNote(rules, message, nLoops))
        return {.kind = InputVerdict::Kind::Layer, .nLoop = message.data1 - rules.nLayerNote};
    InputVerdict verdict{.bRecordable = IsNote(message)};
    if (rules.bEcho) {
        // The message moved to the output channel, all else as it came and of the same length.
        verdict.kind = InputVerdict::Kind::Echo;
        verdict.out = message.Trimmed().MovedToChannel(nOutChannel);
    }
    return verdict;
}
