#include "core/Sequencer.h"

#include "midi/DeviceNames.h"
#include "midi/MidiIn.h"
#include "midi/MidiOut.h"
#include "midi/ShortMessage.h"
#include "platform/system/MMSystem.h"
#include "platform/system/MidiBackend.h"
#include "platform/system/WindowRegistry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxProgram = 127;
// Posted by the engine to the inbox once it has taken commands while something retired waits.
constexpr UINT WM_ENGINE_CAUGHT_UP = 0x2420;

// Wraps a value stepped one past either end of min..max to the other end.
int Wrapped(int nValue, int nMin, int nMax) {
    if (nValue < nMin)
        return nMax;
    if (nValue > nMax)
        return nMin;
    return nValue;
}

bool IsDevice(const std::string& name) {
    return !name.empty() && name != kNoMidiDeviceItem;
}

} // namespace

CSequencer::CSequencer(ILoopPositionSink* pPositions, ISequencerView* pView)
    : m_pView(pView), m_hInbox(CWindowRegistry::Instance().Register(this)),
      m_player(&TimerClock(), pPositions), m_pMidiOut(std::make_unique<CMidiOut>()) {
    SetMidiSystemLostWindow(m_hInbox);
    m_player.SetCaughtUpPost(m_hInbox, WM_ENGINE_CAUGHT_UP);
    m_player.SetOutput(m_pMidiOut.get());
    ShowRulesToEngine();
}

CSequencer::~CSequencer() {
    Close();
}

LRESULT CSequencer::OnWindowMessage(UINT message, WPARAM, LPARAM lParam) {
    if (message == MM_MIM_DATA)
        OnMidiInData(static_cast<DWORD>(lParam));
    else if (message == MM_MIDI_SYSTEM_LOST)
        OnMidiSystemLost();
    else if (message == WM_ENGINE_CAUGHT_UP)
        m_player.FreeRetired();
    return 0;
}

void CSequencer::PlayCurrentLoop() {
    m_player.Play(CurrentLoop(), m_nTempo);
    m_player.Sync();
}

void CSequencer::StopPlaying() {
    m_player.Stop();
    m_player.Sync();
}

void CSequencer::StopCurrentLoop() {
    m_player.Stop(CurrentLoop());
    m_player.Sync();
}

void CSequencer::CueLoop(int i) {
    if (i < m_bank.Count())
        m_player.Cue(m_bank.Loop(i), m_nTempo);
    else
        m_player.Stop();
    m_player.Sync();
}

void CSequencer::ApplyTempo() {
    if (m_bLink)
        m_player.SetLinkTempo(m_nTempo);
    m_player.SetTempo(CurrentLoop(), m_nTempo);
    m_player.Sync();
}

void CSequencer::SendProgram() {
    m_pMidiOut->ProgramChange(OutChannel(), m_nProgram);
}

void CSequencer::StepTempo(int d) {
    TakeLinkTempo();
    SetTempo(Wrapped(m_nTempo + d, kMinTempo, kMaxTempo));
}

void CSequencer::StepProgram(int d) {
    SetProgram(Wrapped(m_nProgram + d, 0, kMaxProgram));
}

void CSequencer::SetTempo(int nTempo) {
    const int nOld = m_nTempo;
    m_nTempo = CLoopPlayer::ClampTempo(nTempo);
    NoteSongSettingChanged(nOld, m_nTempo);
    ShowRulesToEngine();
}

void CSequencer::SetProgram(int nProgram) {
    NoteSongSettingChanged(m_nProgram, nProgram);
    m_nProgram = nProgram;
}

void CSequencer::SetOutChannel(int nChannel) {
    NoteSongSettingChanged(OutChannel(), nChannel);
    m_player.SetOutChannel(nChannel);
}

void CSequencer::NoteSongSettingChanged(int nOld, int nNew) {
    if (nNew != nOld)
        m_nLastChange = NextRevision();
}

Revision CSequencer::LastChange() const {
    return std::max(m_nLastChange, m_bank.LastChange());
}

void CSequencer::SetInChannel(int nChannel) {
    m_rules.nInChannel = nChannel;
    ShowRulesToEngine();
}

void CSequencer::SetStartNote(int nNote) {
    m_rules.nStartNote = nNote;
    ShowRulesToEngine();
}

void CSequencer::SetEcho(bool bEcho) {
    m_rules.bEcho = bEcho;
    ShowRulesToEngine();
}

void CSequencer::SetSendClock(bool bOn) {
    m_bSendClock = bOn;
    m_player.SetClockOut(bOn);
}

void CSequencer::SetFollowClock(bool bOn) {
    m_bFollowClock = bOn;
    m_player.SetFollowClock(bOn);
    ShowInputTheClock();
}

// An audio clock's cycles bring the clock of their own backend's input; on deadlines the engine
// hears it only if the input hands it to the deadline clock as it comes, not through this thread.
void CSequencer::ShowInputTheClock() {
    if (m_pMidiIn)
        m_pMidiIn->SetRealTimeInput(m_bFollowClock ? ClockOfOutput().RealTimeInput() : nullptr);
}

void CSequencer::SetJackTransport(TransportMode mode) {
    m_transportMode = mode;
    m_player.SetTransportMode(mode);
    ShowTransportTheLead(nullptr);
}

void CSequencer::SetLink(bool bOn) {
    m_bLink = bOn;
    if (bOn && !m_pLink) {
        m_pLink = MakeLinkSession(m_nTempo);
        m_player.SetLink(m_pLink.get());
    }
    if (m_pLink)
        m_pLink->Enable(bOn);
    m_dLinkTempoSeen = 0;
}

std::size_t CSequencer::LinkPeers() const {
    return m_pLink && m_pLink->IsEnabled() ? m_pLink->PeerCount() : 0;
}

bool CSequencer::TakeLinkTempo() {
    const double dTempo = m_bLink ? m_player.LinkTempo() : 0;
    if (dTempo == m_dLinkTempoSeen)
        return false;
    m_dLinkTempoSeen = dTempo;
    if (dTempo <= 0)
        return false;
    m_nTempo = CLoopPlayer::ClampTempo(static_cast<int>(std::lround(dTempo)));
    ShowRulesToEngine();
    return true;
}

TransportLead CSequencer::TransportLeadState() {
    ITransport* pTransport = ClockOfOutput().Transport();
    return pTransport ? pTransport->Lead() : TransportLead::Off;
}

void CSequencer::ShowTransportTheLead(ITransport* pGivenUp) {
    ITransport* pTransport = ClockOfOutput().Transport();
    if (pGivenUp && pGivenUp != pTransport)
        pGivenUp->SetLead(false);
    if (pTransport)
        pTransport->SetLead(m_transportMode == TransportMode::Lead);
}

void CSequencer::SetStartNoteLearner(IStartNoteLearner* pLearner) {
    m_pLearner = pLearner;
    ShowRulesToEngine();
    m_player.Sync();
}

void CSequencer::ShowRulesToEngine() {
    m_rules.bLearning = m_pLearner != nullptr;
    m_rules.nTempo = m_nTempo;
    m_player.SetInputRules(m_rules);
}

void CSequencer::ReplaceSong(int nTempo, int nOutChannel, int nProgram,
                             std::vector<std::unique_ptr<CLoop>> loops) {
    SetTempo(nTempo);
    SetOutChannel(nOutChannel);
    SetProgram(nProgram);
    // Stops the loop that still plays and clears any cue.
    m_bank.ReplaceLoops(std::move(loops));
}

IEngineClock& CSequencer::TimerClock() {
    IEngineClock* pInstalled = InstalledTimerClock();
    return pInstalled ? *pInstalled : m_deadlineClock;
}

IEngineClock& CSequencer::ClockOfOutput() {
    IEngineClock* pClock = m_pMidiOut->Clock();
    return pClock ? *pClock : TimerClock();
}

bool CSequencer::SelectMidiOut(int nDevice) {
    m_nOutDevice = nDevice;
    // The playing loop sends through the port that is about to close, and a device is had by one
    // port at a time: the engine lets go of the old port before the new one opens. An engine
    // that does not answer (its clock stopped) lets go whenever it runs again, and the old port is
    // closed then.
    m_player.Stop();
    ITransport* pOldTransport = ClockOfOutput().Transport();
    m_player.SetOutput(nullptr);
    m_player.Retire(std::move(m_pMidiOut));
    m_player.Sync();
    m_pMidiOut = std::make_unique<CMidiOut>(nDevice);
    m_player.SetOutput(m_pMidiOut.get());
    m_player.SetClock(&ClockOfOutput());
    m_player.Sync();
    ShowTransportTheLead(pOldTransport);
    ShowInputTheClock();
    if (m_pMidiOut->IsUsable()) {
        m_strOutDeviceName = OutputDeviceName(nDevice);
        return true;
    }
    m_nOutDevice = static_cast<int>(midiOutGetNumDevs());
    m_strOutDeviceName = kNoMidiDeviceItem;
    return false;
}

int CSequencer::OutDevice() const {
    return m_strOutDeviceName == kNoMidiDeviceItem ? static_cast<int>(midiOutGetNumDevs())
                                                   : m_nOutDevice;
}

int CSequencer::InDevice() const {
    return m_strInDeviceName == kNoMidiDeviceItem ? static_cast<int>(midiInGetNumDevs())
                                                  : m_nInDevice;
}

bool CSequencer::SelectMidiIn(int nDevice) {
    m_nInDevice = nDevice;
    m_pMidiIn.reset();
    m_pMidiIn = std::make_unique<CMidiIn>(nDevice, m_hInbox);
    ShowInputTheClock();
    if (m_pMidiIn->IsUsable()) {
        m_strInDeviceName = InputDeviceName(nDevice);
        return true;
    }
    m_nInDevice = static_cast<int>(midiInGetNumDevs());
    m_strInDeviceName = kNoMidiDeviceItem;
    return false;
}

void CSequencer::Close() {
    if (!m_hInbox)
        return;
    m_player.Stop();
    if (ITransport* pTransport = ClockOfOutput().Transport())
        pTransport->SetLead(false);
    // The stop's note-offs go out through the port the engine still has, on this thread.
    m_player.Close();
    m_pMidiIn.reset();
    m_pMidiOut = std::make_unique<CMidiOut>();
    if (MidiSystemLostWindow() == m_hInbox)
        SetMidiSystemLostWindow(nullptr);
    CWindowRegistry::Instance().Unregister(m_hInbox);
    m_hInbox = nullptr;
}

MMRESULT CSequencer::OutOpenResult() const {
    return m_pMidiOut->OpenResult();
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
    // The learner takes every message: no cue, no echo, no activity shown (and the engine, told
    // of the learner, judges nothing in its cycle). A velocity of 0 counts as a note-on here.
    if (m_pLearner) {
        if (ShortMessage::IsNoteOnOn(dwMsg, m_pLearner->LearningChannel()))
            m_pLearner->OnStartNoteLearned(ShortMessage::DataByte1(dwMsg));
        return;
    }
    if (m_pView)
        m_pView->OnMidiActivity();
    // On an audio clock the engine has judged it in the cycle it came in.
    if (!ClockOfOutput().IsAudioClock()) {
        m_player.Input(dwMsg);
        m_player.Sync();
    }
}
