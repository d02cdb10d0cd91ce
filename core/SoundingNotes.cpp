/*
 * Keeps two tables in agreement: the note counting on each key and channel, and the channel each
 * voice counts a key on. Strike with a length fills both, and End clears both. CountDown and
 * SwitchOffAll search the first, SwitchOff the second.
 */
#include "core/SoundingNotes.h"

#include "midi/MidiOut.h"

void CSoundingNotes::End(CMidiOut* pOut, int nChannel, int nKey) {
    Note& note = At(nChannel, nKey);
    // Tests the voice, not nLeft, which CountDown has already brought to 0.
    if (note.nVoice != kNobody)
        m_anChannelOf[note.nVoice][nKey] = 0;
    note = Note{};
    if (pOut)
        pOut->NoteOff(nChannel, nKey);
}

void CSoundingNotes::Strike(CMidiOut* pOut, int nVoice, int nChannel, int nKey, int nVelocity,
                            int nLength) {
    const Note held = At(nChannel, nKey);
    if (held.nLeft != 0 && held.nVoice != nVoice)
        End(pOut, nChannel, nKey);
    const int nCounting = m_anChannelOf[nVoice][nKey];
    // Must come before the write below, which replaces the voice's record of its old channel.
    if (nLength != 0 && nCounting != 0 && nCounting != nChannel)
        End(pOut, nCounting, nKey);
    if (pOut)
        pOut->NoteOn(nChannel, nKey, nVelocity);
    if (nLength != 0) {
        At(nChannel, nKey) = {static_cast<std::uint8_t>(nLength), static_cast<std::int8_t>(nVoice)};
        m_anChannelOf[nVoice][nKey] = static_cast<std::int8_t>(nChannel);
    }
}

void CSoundingNotes::Release(CMidiOut* pOut, int nVoice, int nChannel, int nKey) {
    Note& note = At(nChannel, nKey);
    // Clears both tables without End, which would send a second note-off besides the one below.
    if (note.nLeft != 0 && note.nVoice != nVoice) {
        m_anChannelOf[note.nVoice][nKey] = 0;
        note = Note{};
    }
    if (pOut)
        pOut->NoteOff(nChannel, nKey);
}

void CSoundingNotes::CountDown(CMidiOut* pOut) {
    for (int nKey = 0; nKey < kNotes; ++nKey) {
        for (int nChannel = 1; nChannel <= kMidiChannels; ++nChannel) {
            Note& note = At(nChannel, nKey);
            // The first test keeps an unsigned 0 from wrapping to 255; a length of 1 ends at the
            // next call.
            if (note.nLeft != 0 && --note.nLeft == 0)
                End(pOut, nChannel, nKey);
        }
    }
}

void CSoundingNotes::SwitchOff(CMidiOut* pOut, int nVoice) {
    for (int nKey = 0; nKey < kNotes; ++nKey) {
        if (const int nChannel = m_anChannelOf[nVoice][nKey]; nChannel != 0)
            End(pOut, nChannel, nKey);
    }
}

void CSoundingNotes::SwitchOffAll(CMidiOut* pOut) {
    for (int nKey = 0; nKey < kNotes; ++nKey) {
        for (int nChannel = 1; nChannel <= kMidiChannels; ++nChannel) {
            if (At(nChannel, nKey).nLeft != 0)
                End(pOut, nChannel, nKey);
        }
    }
}
