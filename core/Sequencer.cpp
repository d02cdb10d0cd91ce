#include "core/Sequencer.h"

#include "midi/DeviceNames.h"
#include "midi/MidiIn.h"
#include "midi/MidiOut.h"
#include "midi/ShortMessage.h"
#include "platform/system/MMSystem.h"
#include "platform/system/MidiBackend.h"
#include "platform/system/WindowRegistry.h"

#include <algorithm>

using namespace ShortMessage;

namespace {

constexpr int kMaxProgram = 127;

// Wraps a value stepped one past either end of min..max to the other end.
int Wrapped(int nValue, int nMin, int nMax) {
    if (nValue < nMin)
        return nMax;
    if (nValue > nMax)
        return nMin;
    return nValue;
}

// Program change and channel pressure carry one data byte: whatever lies in the second byte's
// place is not theirs and must not go out with them.
bool HasOneDataByte(DWORD dwMsg) {
    return Kind(dwMsg) == kProgramChange || Kind(dwMsg) == kChannelPressure;
}

bool IsDevice(const std::string& name) {
    return !name.empty() && name != kNoMidiDeviceItem;
}

} // namespace

CSequencer::CSequencer(ILoopPositionSink* pPositions, ISequencerView* pView)
    : m_pView(pView), m_hInbox(CWindowRegistry::Instance().Register(this)), m_player(pPositions),
      m_pMidiOut(std::make_unique<CMidiOut>()) {
    SetMidiSystemLostWindow(m_hInbox);
}

CSequencer::~CSequencer() {
    Close();
}

LRESULT CSequencer::OnWindowMessage(UINT message, WPARAM, LPARAM lParam) {
    if (message == MM_MIM_DATA)
        OnMidiInData(static_cast<DWORD>(lParam));
    else if (message == MM_MIDI_SYSTEM_LOST)
        OnMidiSystemLost();
    return 0;
}

void CSequencer::PlayCurrentLoop() {
    m_player.Play(CurrentLoop(), m_pMidiOut.get(), m_nTempo);
}

void CSequencer::StopPlaying() {
    m_player.Stop();
}

void CSequencer::StopCurrentLoop() {
    m_player.Stop(CurrentLoop());
}

void CSequencer::CueLoop(int i) {
    if (i < m_bank.Count())
        m_player.Cue(m_bank.Loop(i), m_pMidiOut.get(), m_nTempo);
    else
        m_player.Stop();
}

void CSequencer::ApplyTempo() {
    m_player.SetTempo(CurrentLoop(), m_nTempo);
}

void CSequencer::SendProgram() {
    m_pMidiOut->ProgramChange(OutChannel(), m_nProgram);
}

void CSequencer::StepTempo(int d) {
    m_nTempo = Wrapped(m_nTempo + d, kMinTempo, kMaxTempo);
}

void CSequencer::StepProgram(int d) {
    m_nProgram = Wrapped(m_nProgram + d, 0, kMaxProgram);
}

void CSequencer::SetTempo(int nTempo) {
    m_nTempo = CLoopPlayer::ClampTempo(nTempo);
}

void CSequencer::ReplaceSong(int nTempo, int nOutChannel, int nProgram,
                             std::vector<std::unique_ptr<CLoop>> loops) {
    m_nTempo = nTempo;
    SetOutChannel(nOutChannel);
    m_nProgram = nProgram;
    // Stops the loop that still plays and clears any cue, under the playback lock.
    m_bank.ReplaceLoops(std::move(loops));
}

bool CSequencer::SelectMidiOut(int nDevice) {
    m_nOutDevice = nDevice;
    // The playing loop sends through the port that is about to close.
    m_player.Stop();
    m_pMidiOut.reset();
    m_pMidiOut = std::make_unique<CMidiOut>(nDevice);
    if (m_pMidiOut->IsUsable()) {
        m_strOutDeviceName = OutputDeviceName(nDevice);
        return true;
    }
    m_nOutDevice = static_cast<int>(midiOutGetNumDevs());
    m_strOutDeviceName = kNoMidiDeviceItem;
    return false;
}

bool CSequencer::SelectMidiIn(int nDevice) {
    m_nInDevice = nDevice;
    m_pMidiIn.reset();
    m_pMidiIn = std::make_unique<CMidiIn>(nDevice, m_hInbox);
    if (m_pMidiIn->IsUsable()) {
        m_strInDeviceName = InputDeviceName(nDevice);
        return true;
    }
    m_nInDevice = static_cast<int>(midiInGetNumDevs());
    m_strInDeviceName = kNoMidiDeviceItem;
    return false;
}

void CSequencer::Close() {
    m_player.Stop();
    m_pMidiOut = std::make_unique<CMidiOut>();
    m_pMidiIn.reset();
    if (!m_hInbox)
        return;
    if (MidiSystemLostWindow() == m_hInbox)
        SetMidiSystemLostWindow(nullptr);
    CWindowRegistry::Instance().Unregister(m_hInbox);
    m_hInbox = nullptr;
}

void CSequencer::SendOut(DWORD dwMsg) {
    m_pMidiOut->Send(dwMsg);
}

void CSequencer::OnMidiSystemLost() {
    const bool bHadOutput = IsDevice(m_strOutDeviceName);
    const bool bHadInput = IsDevice(m_strInDeviceName);
    // The lists are read again: what is left (nothing, or a server already back) decides None.
    SelectMidiOut(static_cast<int>(midiOutGetNumDevs()));
    SelectMidiIn(static_cast<int>(midiInGetNumDevs()));
    if (m_pView)
        m_pView->OnMidiSystemLost(bHadOutput, bHadInput);
}

void CSequencer::OnMidiInData(DWORD dwMsg) {
    // The learner takes every message; nothing else happens to it then: no cue, no echo, no
    // activity shown. A velocity of 0 counts as a note-on here.
    if (m_pLearner) {
        if (IsNoteOnOn(dwMsg, m_pLearner->LearningChannel()))
            m_pLearner->OnStartNoteLearned(DataByte1(dwMsg));
        return;
    }
    if (m_pView)
        m_pView->OnMidiActivity();
    dwMsg &= kMessageMask;
    // System messages carry no channel: their low bits are part of what they are, so none of them
    // is taken for a message on the input channel (a clock echoed with its low bits replaced
    // would be another message).
    if (IsSystem(dwMsg) || Channel(dwMsg) != m_nInChannel)
        return;
    if (IsControlNote(dwMsg)) {
        CueLoop(DataByte1(dwMsg) - m_nStartNote);
        return;
    }
    if (m_bEcho)
        Echo(dwMsg);
}

// A note-on in the control range: the first control note and the loops' count above it cue the
// loops, the one after them stops playback. A note-on of velocity 0 is how most instruments
// release a key; it is passed over like the note-off it stands for, so that letting go of a
// control key neither cues its loop again nor stops twice.
bool CSequencer::IsControlNote(DWORD dwMsg) const {
    if (Kind(dwMsg) != kNoteOn || DataByte2(dwMsg) == 0)
        return false;
    const int nNote = DataByte1(dwMsg);
    return nNote >= m_nStartNote && nNote <= m_nStartNote + m_bank.Count();
}

// The message moved to the output channel, all else as it came and of the same length.
void CSequencer::Echo(DWORD dwMsg) {
    DWORD dwOut = (dwMsg & ~kChannelMask) | static_cast<DWORD>(OutChannel() - 1);
    if (HasOneDataByte(dwMsg))
        dwOut &= ~kSecondDataByteMask;
    m_pMidiOut->Send(dwOut);
}
