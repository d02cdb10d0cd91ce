/*
 * Sounds clicks on the beats of a step grid, one note at a time: count-in steps and loop steps
 * both go through Click, which remembers the note and channel it sounded so that SwitchOff can end
 * exactly that one.
 */
#include "core/Metronome.h"

#include "core/Loop.h"
#include "midi/MidiOut.h"

void CMetronome::SetSettings(const RecordSettings& settings) {
    m_mode = settings.metronome;
    m_nChannel = settings.nMetronomeChannel;
    m_nClickNote = settings.nClickNote;
    m_nAccentNote = settings.nAccentNote;
}

void CMetronome::StartCountIn(int nBars) {
    m_nCountInSteps = nBars * kStepsPerBar;
    m_nCountInLeft = m_nCountInSteps;
}

void CMetronome::CountInStep(CMidiOut* pOut) {
    if (!IsCountingIn())
        return;
    // The step is worked out before the count falls, so it runs from 0: in one bar, 32 left gives
    // step 0, the accent, and 24 left gives step 8, a plain click.
    Click(pOut, m_nCountInSteps - m_nCountInLeft, true);
    --m_nCountInLeft;
}

void CMetronome::LoopStep(CMidiOut* pOut, int nPos, bool bArmed) {
    const bool bClicks =
        m_mode == MetronomeMode::Always || (m_mode == MetronomeMode::WhileArmed && bArmed);
    Click(pOut, nPos, bClicks);
}

void CMetronome::Stop(CMidiOut* pOut) {
    SwitchOff(pOut);
    m_nCountInLeft = 0;
}

void CMetronome::Click(CMidiOut* pOut, int nStep, bool bClick) {
    // A click lasts one step: the one before goes off first.
    SwitchOff(pOut);
    if (!bClick || !pOut || nStep % kStepsPerBeat != 0)
        return;
    const bool bAccent = nStep % kStepsPerBar == 0;
    m_nSoundingNote = bAccent ? m_nAccentNote : m_nClickNote;
    m_nSoundingChannel = m_nChannel;
    pOut->NoteOn(m_nSoundingChannel, m_nSoundingNote, bAccent ? kAccentVelocity : kClickVelocity);
}

void CMetronome::SwitchOff(CMidiOut* pOut) {
    if (m_nSoundingNote == kNone)
        return;
    if (pOut)
        pOut->NoteOff(m_nSoundingChannel, m_nSoundingNote);
    // Forgotten even without a port, so that a later port gets no note-off for it.
    m_nSoundingNote = kNone;
}
