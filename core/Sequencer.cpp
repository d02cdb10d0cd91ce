#include "core/Sequencer.h"

#include "midi/DeviceNames.h"
#include "midi/MidiIn.h"
#include "midi/MidiOut.h"
#include "platform/system/MidiBackend.h"

#include <algorithm>
#include <cmath>

namespace {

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

// A device index kept in the settings: one past the devices there are now (or negative) is the
// first device, the default, which is None when there are no devices.
int DeviceInRange(int nDevice, int nDevices) {
    return nDevice < 0 || nDevice > nDevices ? 0 : nDevice;
}

bool IsBackendReady() {
    return MidiBackend()->IsReady();
}

} // namespace

CSequencer::CSequencer(IEngineWake* pWake)
    : m_events(pWake), m_player(&TimerClock(), &m_events),
      m_pMidiOut(std::make_unique<CMidiOut>()) {
    SetMidiSystemListener(this);
    m_player.SetOutput(m_pMidiOut.get());
    m_player.SetRecordSettings(m_recording);
    ShowRulesToEngine();
}

CSequencer::~CSequencer() {
    Close();
}

bool CSequencer::TakeEvent(EngineEvent& event) {
    // What the engine recorded is written before anything it told after it is given.
    if (const CLoop* pLoop = m_takeWriter.WriteRecorded()) {
        event = {.kind = EngineEvent::Kind::TakeWritten, .pLoop = pLoop};
        return true;
    }
    while (m_events.Take(event)) {
        switch (event.kind) {
        case EngineEvent::Kind::EngineRan:
            m_player.FreeRetired();
            break;
        case EngineEvent::Kind::TakeRecorded:
            if (const CLoop* pLoop = m_takeWriter.WriteRecorded()) {
                event = {.kind = EngineEvent::Kind::TakeWritten, .pLoop = pLoop};
                return true;
            }
            break;
        case EngineEvent::Kind::StartNoteLearned:
            if (m_pLearner && event.nChannel == m_pLearner->LearningChannel())
                m_pLearner->OnStartNoteLearned(event.nValue);
            break;
        case EngineEvent::Kind::ControllerLearned:
            if (m_pLearner && event.nChannel == m_pLearner->LearningChannel())
                m_pLearner->OnControllerLearned(event.nValue);
            break;
        case EngineEvent::Kind::MidiSystemLost:
            LoseMidiSystem(event);
            return true;
        case EngineEvent::Kind::OutputOpenDone:
            if (TakeOpenDone(event, true))
                return true;
            break;
        case EngineEvent::Kind::InputOpenDone:
            if (TakeOpenDone(event, false))
                return true;
            break;
        case EngineEvent::Kind::DevicesChanged:
            ChooseHeldDevices();
            return true;
        default:
            return true;
        }
    }
    return false;
}

void CSequencer::OnMidiSystemLost() {
    m_events.PostSystemLost();
}

void CSequencer::OnMidiDevicesChanged() {
    m_events.PostDevicesChanged();
}

// The output side's ports have even numbers, the input side's odd ones.
void CSequencer::OnPortOpenDone(std::uint32_t nRequest, OutputOpen result) {
    m_events.PostOpenDone(nRequest % 2 == 0, nRequest, static_cast<std::uint8_t>(result));
}

bool CSequencer::TakeOpenDone(EngineEvent& event, bool bOutput) {
    using Kind = EngineEvent::Kind;
    DeviceChoice& choice = bOutput ? m_outChoice : m_inChoice;
    if (event.nRequest != choice.nRequest || choice.bHeld || m_bClosed)
        return false;
    const auto result = static_cast<OutputOpen>(event.nValue);
    choice.bOpening = false;
    if (result == OutputOpen::Opened) {
        event.kind = bOutput ? Kind::OutputOpened : Kind::InputOpened;
        event.nValue = bOutput ? OutDevice() : InDevice();
        return true;
    }
    // Refused after all: None from now on. A refusal at once made the side None already.
    if (bOutput ? IsDevice(m_strOutDeviceName) : IsDevice(m_strInDeviceName)) {
        if (bOutput)
            OpenOut(OutputDeviceCount());
        else
            OpenIn(InputDeviceCount());
        // The None port's own outcome is no news.
        choice.nRequest = 0;
    }
    choice.refusal = result;
    event.kind = bOutput ? Kind::OutputRefused : Kind::InputRefused;
    return true;
}

void CSequencer::PlayCurrentLoop() {
    m_player.Play(CurrentLoop(), m_nTempo);
}

void CSequencer::StopPlaying() {
    m_player.Stop();
}

void CSequencer::StopCurrentLoop() {
    m_player.Stop(CurrentLoop());
}

void CSequencer::CueLoop(int i) {
    if (i < m_bank.Count())
        m_player.Cue(m_bank.Loop(i), m_nTempo);
    else
        m_player.Stop();
}

void CSequencer::ToggleLayer(int i) {
    if (i < m_bank.Count())
        m_player.ToggleLayer(m_bank.Loop(i), m_nTempo);
}

CSequencer::LoopPlay CSequencer::PlayOf(int i) const {
    const CLoop& loop = m_bank.Loop(i);
    return {.bMain = m_player.PlayingLoop() == &loop,
            .bCued = m_player.CuedLoop() == &loop,
            .layer = m_player.LayerStateOf(loop)};
}

bool CSequencer::AnythingPlays() const {
    if (m_player.PlayingLoop())
        return true;
    for (const CLoopPlayer::LayerSeen& layer : m_player.Layers()) {
        if (layer.state == LayerState::Playing || layer.state == LayerState::Leaving)
            return true;
    }
    return false;
}

void CSequencer::SetLoopChannelAndProgram(int i, int nChannel, int nProgram) {
    m_bank.Loop(i).SetChannelAndProgram(nChannel, nProgram);
}

void CSequencer::ApplyTempo() {
    if (m_bLink)
        m_player.SetLinkTempo(m_nTempo);
    m_player.SetTempo(CurrentLoop(), m_nTempo);
}

void CSequencer::SendProgram() {
    m_pMidiOut->ProgramChange(OutChannel(), m_nProgram);
    m_player.NoteProgramSent(OutChannel(), m_nProgram);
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

void CSequencer::SetLayerNote(int nNote) {
    m_rules.nLayerNote = nNote;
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
    ShowInputTheEngine();
}

// An audio clock's cycles bring the input of their own backend; on deadlines the engine hears it
// through the deadline clock, to which the input hands it as it comes (the clock's real-time
// bytes only while they are followed).
void CSequencer::ShowInputTheEngine() {
    if (m_pMidiIn)
        m_pMidiIn->SetEngineInput(ClockOfOutput().RealTimeInput(), m_bFollowClock);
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

void CSequencer::SetRecordArmed(bool bArmed) {
    m_player.SetRecordArmed(bArmed);
}

void CSequencer::ToggleRecordArmed() {
    m_player.ToggleRecordArmed();
}

void CSequencer::SetRecording(const RecordSettings& settings) {
    m_recording = settings;
    m_player.SetRecordSettings(settings);
    ShowRulesToEngine();
}

void CSequencer::SetStartNoteLearner(IStartNoteLearner* pLearner) {
    m_pLearner = pLearner;
    ShowRulesToEngine();
}

void CSequencer::ShowRulesToEngine() {
    m_rules.bLearning = m_pLearner != nullptr;
    m_rules.nTempo = m_nTempo;
    m_rules.nRecordNote = m_recording.nControlNote;
    m_rules.nRecordCC = m_recording.nControlCC;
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
    if (m_bClosed)
        return false;
    // None needs nothing of the MIDI system.
    if (!IsBackendReady() && nDevice != OutputDeviceCount()) {
        HoldOut(OutputDeviceName(nDevice), nDevice);
        return true;
    }
    return OpenOut(nDevice);
}

bool CSequencer::SelectMidiIn(int nDevice) {
    if (m_bClosed)
        return false;
    if (!IsBackendReady() && nDevice != InputDeviceCount()) {
        HoldIn(InputDeviceName(nDevice), nDevice);
        return true;
    }
    return OpenIn(nDevice);
}

void CSequencer::ChooseMidiOut(const std::string& name, int nDevice) {
    if (m_bClosed)
        return;
    if (!IsBackendReady()) {
        HoldOut(name, nDevice);
        return;
    }
    OpenOut(FindOutputDevice(name, DeviceInRange(nDevice, OutputDeviceCount())));
}

void CSequencer::ChooseMidiIn(const std::string& name, int nDevice) {
    if (m_bClosed)
        return;
    if (!IsBackendReady()) {
        HoldIn(name, nDevice);
        return;
    }
    OpenIn(FindInputDevice(name, DeviceInRange(nDevice, InputDeviceCount())));
}

// The choice stands meanwhile, as it would be kept in the settings; the port is None.
void CSequencer::HoldOut(const std::string& name, int nDevice) {
    OpenOut(OutputDeviceCount());
    m_outChoice = {
        .nRequest = 0, .bHeld = true, .bOpening = false, .heldName = name, .nHeldDevice = nDevice};
    m_nOutDevice = nDevice;
    m_strOutDeviceName = name;
}

void CSequencer::HoldIn(const std::string& name, int nDevice) {
    OpenIn(InputDeviceCount());
    m_inChoice = {
        .nRequest = 0, .bHeld = true, .bOpening = false, .heldName = name, .nHeldDevice = nDevice};
    m_nInDevice = nDevice;
    m_strInDeviceName = name;
}

void CSequencer::ChooseHeldDevices() {
    if (m_bClosed || !IsBackendReady())
        return;
    if (m_outChoice.bHeld)
        ChooseMidiOut(m_outChoice.heldName, m_outChoice.nHeldDevice);
    if (m_inChoice.bHeld)
        ChooseMidiIn(m_inChoice.heldName, m_inChoice.nHeldDevice);
}

bool CSequencer::IsOutputOpening() const {
    return m_outChoice.bHeld || m_outChoice.bOpening;
}

bool CSequencer::IsInputOpening() const {
    return m_inChoice.bHeld || m_inChoice.bOpening;
}

OutputOpen CSequencer::OutOpenResult() const {
    const OutputOpen result = m_pMidiOut->OpenResult();
    return result == OutputOpen::Opened && m_outChoice.refusal != OutputOpen::Opened
               ? m_outChoice.refusal
               : result;
}

bool CSequencer::OpenOut(int nDevice) {
    m_nOutDevice = nDevice;
    m_outChoice = DeviceChoice{};
    m_outChoice.nRequest = m_nRequests += 2;
    // The playing loop sends through the port that is about to close, and a device is had by one
    // port at a time: the engine lets go of its clock, and the stop's note-offs go out through
    // the old port on this thread, before the old port closes and the new one opens. An engine
    // whose clock does not run (a server that stopped answering) holds up none of this.
    m_player.Stop();
    m_player.SetOutput(nullptr);
    ITransport* pOldTransport = ClockOfOutput().Transport();
    m_player.LetGoOfClock();
    m_pMidiOut.reset();
    IPortOpenListener* pListener = this;
    m_pMidiOut = std::make_unique<CMidiOut>(nDevice, pListener, m_outChoice.nRequest);
    m_player.SetOutput(m_pMidiOut.get());
    m_player.SetClock(&ClockOfOutput());
    ShowTransportTheLead(pOldTransport);
    ShowInputTheEngine();
    if (m_pMidiOut->IsUsable()) {
        m_outChoice.bOpening = m_pMidiOut->OpenResult() == OutputOpen::Opening;
        m_strOutDeviceName = OutputDeviceName(nDevice);
        return true;
    }
    m_outChoice.refusal = m_pMidiOut->OpenResult();
    m_nOutDevice = OutputDeviceCount();
    m_strOutDeviceName = kNoMidiDeviceItem;
    return false;
}

int CSequencer::OutDevice() const {
    return m_strOutDeviceName == kNoMidiDeviceItem ? OutputDeviceCount() : m_nOutDevice;
}

int CSequencer::InDevice() const {
    return m_strInDeviceName == kNoMidiDeviceItem ? InputDeviceCount() : m_nInDevice;
}

bool CSequencer::OpenIn(int nDevice) {
    m_nInDevice = nDevice;
    m_inChoice = DeviceChoice{};
    m_inChoice.nRequest = (m_nRequests += 2) + 1;
    m_pMidiIn.reset();
    IPortOpenListener* pListener = this;
    m_pMidiIn = std::make_unique<CMidiIn>(nDevice, pListener, m_inChoice.nRequest);
    ShowInputTheEngine();
    if (m_pMidiIn->IsUsable()) {
        m_inChoice.bOpening = m_pMidiIn->OpenResult() == OutputOpen::Opening;
        m_strInDeviceName = InputDeviceName(nDevice);
        return true;
    }
    m_inChoice.refusal = m_pMidiIn->OpenResult();
    m_nInDevice = InputDeviceCount();
    m_strInDeviceName = kNoMidiDeviceItem;
    return false;
}

void CSequencer::Close() {
    if (m_bClosed)
        return;
    m_bClosed = true;
    // No backend's thread tells this sequencer of anything once this returns.
    RemoveMidiSystemListener(this);
    m_player.Stop();
    if (ITransport* pTransport = ClockOfOutput().Transport())
        pTransport->SetLead(false);
    // The stop's note-offs go out through the port the engine still has, on this thread.
    m_player.Close();
    m_pMidiIn.reset();
    m_pMidiOut = std::make_unique<CMidiOut>();
}

void CSequencer::SendOut(const MidiMessage& message) {
    m_pMidiOut->Send(message);
}

void CSequencer::LoseMidiSystem(EngineEvent& event) {
    event.bHadOutput = IsDevice(m_strOutDeviceName);
    event.bHadInput = IsDevice(m_strInDeviceName);
    // The lists are read again: what is left (nothing, or a server already back) decides None.
    // A device still asked for is given up with the rest.
    OpenOut(OutputDeviceCount());
    OpenIn(InputDeviceCount());
    // The None ports' outcomes are no news.
    m_outChoice.nRequest = 0;
    m_inChoice.nRequest = 0;
}
