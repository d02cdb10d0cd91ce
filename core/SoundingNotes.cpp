#include "core/SoundingNotes.h"

#include "midi/MidiOut.h"

void CSoundingNotes::End(CMidiOut* pOut, int nChannel, int nKey) {
    At(nChannel, nKey) = Note{};
    if (pOut)
        pOut->NoteOff(nChannel, nKey);
}

void CSoundingNotes::Strike(CMidiOut* pOut, int nVoice, int nChannel, int nKey, int nVelocity,
                            int nLength) {
    const Note held = At(nChannel, nKey);
    if (held.nLeft != 0 && held.nVoice != nVoice)
        End(pOut, nChannel, nKey);
    if (nLength != 0) {
        for (int nOther = 1; nOther <= kMidiChannels; ++nOther) {
            const Note& note = At(nOther, nKey);
            if (nOther != nChannel && note.nLeft != 0 && note.nVoice == nVoice)
                End(pOut, nOther, nKey);
        }
    }
    if (pOut)
        pOut->NoteOn(nChannel, nKey, nVelocity);
    if (nLength != 0)
        At(nChannel, nKey) = {static_cast<std::uint8_t>(nLength), static_cast<std::int8_t>(nVoice)};
}

void CSoundingNotes::Release(CMidiOut* pOut, int nVoice, int nChannel, int nKey) {
    if (At(nChannel, nKey).nVoice != nVoice)
        At(nChannel, nKey) = Note{};
    if (pOut)
        pOut->NoteOff(nChannel, nKey);
}

void CSoundingNotes::CountDown(CMidiOut* pOut) {
    for (int nKey = 0; nKey < kNotes; ++nKey) {
        for (int nChannel = 1; nChannel <= kMidiChannels; ++nChannel) {
            Note& note = At(nChannel, nKey);
            if (note.nLeft != 0 && --note.nLeft == 0)
                End(pOut, nChannel, nKey);
        }
    }
}

void CSoundingNotes::SwitchOff(CMidiOut* pOut, int nVoice) {
    for (int nKey = 0; nKey < kNotes; ++nKey) {
        for (int nChannel = 1; nChannel <= kMidiChannels; ++nChannel) {
            const Note& note = At(nChannel, nKey);
            if (note.nLeft != 0 && note.nVoice == nVoice)
                End(pOut, nChannel, nKey);
        }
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

bool CSoundingNotes::Sounds(int nVoice) const {
    for (const auto& channels : m_notes) {
        for (const Note& note : channels) {
            if (note.nLeft != 0 && note.nVoice == nVoice)
                return true;
        }
    }
    return false;
}
