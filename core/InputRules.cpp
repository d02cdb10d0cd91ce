#include "core/InputRules.h"

#include "midi/ShortMessage.h"

using namespace ShortMessage;

namespace {

// Program change and channel pressure carry one data byte: whatever lies in the second byte's
// place is not theirs and must not go out with them.
bool HasOneDataByte(DWORD dwMsg) {
    return Kind(dwMsg) == kProgramChange || Kind(dwMsg) == kChannelPressure;
}

// A note-on in the control range: the first control note and the loops' count above it cue the
// loops, the one after them stops playback. A note-on of velocity 0 is how most instruments
// release a key; it is passed over like the note-off it stands for, so that letting go of a
// control key neither cues its loop again nor stops twice.
bool IsControlNote(const InputRules& rules, DWORD dwMsg, int nLoops) {
    if (Kind(dwMsg) != kNoteOn || DataByte2(dwMsg) == 0)
        return false;
    const int nNote = DataByte1(dwMsg);
    return nNote >= rules.nStartNote && nNote <= rules.nStartNote + nLoops;
}

} // namespace

InputVerdict JudgeInput(const InputRules& rules, DWORD dwMsg, int nLoops, int nOutChannel) {
    if (rules.bLearning)
        return {};
    dwMsg &= kMessageMask;
    // System messages carry no channel: their low bits are part of what they are, so none of them
    // is taken for a message on the input channel (a clock echoed with its low bits replaced
    // would be another message).
    if (IsSystem(dwMsg) || Channel(dwMsg) != rules.nInChannel)
        return {};
    if (IsControlNote(rules, dwMsg, nLoops)) {
        const int nLoop = DataByte1(dwMsg) - rules.nStartNote;
        if (nLoop == nLoops)
            return {InputVerdict::Kind::Stop};
        return {InputVerdict::Kind::Cue, nLoop};
    }
    if (!rules.bEcho)
        return {};
    // The message moved to the output channel, all else as it came and of the same length.
    DWORD dwOut = (dwMsg & ~kChannelMask) | static_cast<DWORD>(nOutChannel - 1);
    if (HasOneDataByte(dwMsg))
        dwOut &= ~kSecondDataByteMask;
    return {InputVerdict::Kind::Echo, 0, dwOut};
}
