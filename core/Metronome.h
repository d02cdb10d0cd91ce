// The metronome and the count-in, on the steps' grid: a click one step long on every beat (8
// steps), the first beat of each bar (32 steps) on the accent note, sent through the output port
// at the step's own time (to the frame on JACK), on the channel and notes the settings choose. A
// count-in is a bar or two of clicks before a loop's first step, which the engine plays instead of
// the loop's steps while it lasts. The clicks go to the output only: nothing records them.
//
// Threads: the engine's.
#pragma once

#include "core/RecordSettings.h"

class CMidiOut;

class CMetronome {
public:
    static constexpr int kClickVelocity = 100;
    static constexpr int kAccentVelocity = 127;

    void SetSettings(const RecordSettings& settings);

    // The next steps are nBars bars of count-in (none for 0).
    void StartCountIn(int nBars);
    bool IsCountingIn() const { return m_nCountInLeft > 0; }
    // One step of the count-in, with its click on a beat.
    void CountInStep(CMidiOut* pOut);
    // Step nPos of the loop: the last click goes off, and on a beat a click sounds if the
    // metronome clicks now (always, or while armed when bArmed).
    void LoopStep(CMidiOut* pOut, int nPos, bool bArmed);
    // The click that sounds goes off through pOut, and a count-in under way ends: playback
    // stopped.
    void Stop(CMidiOut* pOut);
    // The click that sounds goes off through pOut (a port about to change).
    void SwitchOff(CMidiOut* pOut);

private:
    static constexpr int kNone = -1;
    void Click(CMidiOut* pOut, int nStep, bool bClick);

    MetronomeMode m_mode = MetronomeMode::WhileArmed;
    int m_nChannel = RecordSettings::kDefaultMetronomeChannel;
    int m_nClickNote = RecordSettings::kDefaultClickNote;
    int m_nAccentNote = RecordSettings::kDefaultAccentNote;
    int m_nCountInSteps = 0;
    int m_nCountInLeft = 0;
    // The click that sounds, and its channel, so that its note-off reaches it when the settings
    // change meanwhile.
    int m_nSoundingNote = kNone;
    int m_nSoundingChannel = 0;
};
