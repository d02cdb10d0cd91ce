// The notes the engine sounds on its output, for every channel and key: which playing loop struck
// it and the steps left until its note-off. Several loops play at once (the main loop and its
// layers), each on its own channel, and two of them may strike the same key on the same channel:
// the second strike ends the first one's note (a note-off before its note-on), and the note then
// belongs to the second loop alone, so that each note-off goes out once and no key is left stuck.
// A loop that strikes a key it already sounds on the same channel only replaces its countdown, as
// one loop always has (no note-off of its own); on another channel (the output channel changed
// while it sounded) its note there is ended first, since nothing would end it later.
//
// A loop is known here by a small number of the player's choosing (kMaxVoices of them). Notes
// struck without a length (a marker cell) are sent but not kept: nothing switches them off.
//
// Threads: the engine's only (no allocation, no lock).
#pragma once

#include "core/Loop.h"

#include <array>
#include <cstdint>

class CMidiOut;

class CSoundingNotes {
public:
    // The main loop and 16 layers.
    static constexpr int kMaxVoices = 17;

    // Voice nVoice strikes nKey on nChannel (1 to 16) for nLength steps (0: a note-on that
    // nothing ends).
    void Strike(CMidiOut* pOut, int nVoice, int nChannel, int nKey, int nVelocity, int nLength);
    // Voice nVoice's note-off cell: the note-off goes out; a note of another voice it ends counts
    // no more (its own counting note goes on counting, as one loop always has).
    void Release(CMidiOut* pOut, int nVoice, int nChannel, int nKey);
    // One step on for every counting note: those whose length runs out are switched off, in
    // ascending key order.
    void CountDown(CMidiOut* pOut);
    // The voice's counting notes switched off, in ascending key order, and forgotten.
    void SwitchOff(CMidiOut* pOut, int nVoice);
    void SwitchOffAll(CMidiOut* pOut);

private:
    static constexpr std::int8_t kNobody = -1;
    struct Note {
        std::uint8_t nLeft = 0; // steps; 0: not counting
        std::int8_t nVoice = kNobody;
    };
    Note& At(int nChannel, int nKey) { return m_notes[nKey][nChannel - 1]; }
    void End(CMidiOut* pOut, int nChannel, int nKey);

    // Key first, so that the note-offs of a step go out in key order whatever their channels.
    std::array<std::array<Note, kMidiChannels>, kNotes> m_notes{};
    // For each voice and key, the channel (1 to 16) its counting note is on; 0 for none. A voice
    // counts a key on one channel at most.
    std::array<std::array<std::int8_t, kNotes>, kMaxVoices> m_anChannelOf{};
};
