#include "midi/MidiOut.h"

#include "platform/system/MidiStatus.h"

#include <algorithm>

namespace {
// A song file may hold velocities up to 254, but a data byte above 127 reads as a status byte
// to the receiver and corrupts the stream; the loudest a note can be sent is 127.
constexpr int kMaxVelocity = 127;
// A packed message's bytes step by this: the status lowest, then the first and second data byte.
constexpr int kByteScale = 256;
} // namespace

CMidiOut::CMidiOut(int nDevice) : m_nDevice(nDevice) {
    if (nDevice == static_cast<int>(midiOutGetNumDevs()))
        return;
    m_nOpenResult = nDevice < 0
                        ? MMSYSERR_BADDEVICEID
                        : midiOutOpen(&m_hMidiOut, static_cast<UINT>(nDevice), 0, 0, CALLBACK_NULL);
    if (m_nOpenResult != MMSYSERR_NOERROR)
        m_hMidiOut = nullptr;
    if (m_hMidiOut) {
        TIMECAPS caps;
        timeGetDevCaps(&caps, sizeof caps);
        timeBeginPeriod(caps.wPeriodMin);
    }
}

CMidiOut::~CMidiOut() {
    if (!m_hMidiOut)
        return;
    midiOutClose(m_hMidiOut);
    TIMECAPS caps;
    timeGetDevCaps(&caps, sizeof caps);
    timeEndPeriod(caps.wPeriodMin);
}

DWORD CMidiOut::PackNoteOn(int nChannel, int nNote, int nVelocity) {
    const int nVel = std::min(nVelocity, kMaxVelocity);
    return static_cast<DWORD>((nVel * kByteScale + nNote) * kByteScale +
                              MidiStatus::OnChannel(MidiStatus::kNoteOn, nChannel));
}

DWORD CMidiOut::PackNoteOff(int nChannel, int nNote) {
    return static_cast<DWORD>(nNote * kByteScale +
                              MidiStatus::OnChannel(MidiStatus::kNoteOff, nChannel));
}

DWORD CMidiOut::PackProgramChange(int nChannel, int nProgram) {
    return static_cast<DWORD>(nProgram * kByteScale +
                              MidiStatus::OnChannel(MidiStatus::kProgramChange, nChannel));
}

void CMidiOut::NoteOn(int nChannel, int nNote, int nVelocity) {
    Send(PackNoteOn(nChannel, nNote, nVelocity));
}

void CMidiOut::NoteOff(int nChannel, int nNote) {
    Send(PackNoteOff(nChannel, nNote));
}

void CMidiOut::ProgramChange(int nChannel, int nProgram) {
    Send(PackProgramChange(nChannel, nProgram));
}

void CMidiOut::Send(DWORD dwMsg) {
    if (m_hMidiOut)
        midiOutShortMsg(m_hMidiOut, dwMsg);
}

bool CMidiOut::IsUsable() const {
    return m_hMidiOut != nullptr || m_nDevice == static_cast<int>(midiOutGetNumDevs());
}
