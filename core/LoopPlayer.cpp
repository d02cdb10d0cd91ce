#include "core/LoopPlayer.h"

#include "midi/MidiOut.h"
#include "platform/system/MidiStatus.h"
#include "platform/system/RealTimeScope.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMsPerMinute = 60000;

} // namespace

ClockTime CLoopPlayer::Grid::At(std::int64_t k) const {
    // k x units a minute / ticks a minute, split so that it cannot overflow for any run of a
    // program's life, in nanoseconds or frames.
    k -= nBase;
    const std::int64_t nWhole = k / nTicksPerMinute;
    const std::int64_t nRest = k % nTicksPerMinute;
    return nOrigin + nWhole * nUnitsPerMinute + nRest * nUnitsPerMinute / nTicksPerMinute;
}

std::int64_t CLoopPlayer::Grid::NextEvent(bool bClocks) const {
    // Without clocks only the steps' ticks matter: the next multiple of kTicksPerStep.
    return bClocks ? nTick : (nTick + kTicksPerStep - 1) / kTicksPerStep * kTicksPerStep;
}

CLoopPlayer::CLoopPlayer(IEngineClock* pClock, CEngineEvents* pEvents) : m_pEvents(pEvents) {
    m_anProgramSent.fill(kProgramUnknown);
    SetClock(pClock);
}

CLoopPlayer::~CLoopPlayer() {
    Close();
}

int CLoopPlayer::ClampTempo(int nTempo) {
    return std::clamp(nTempo, kMinTempo, kMaxTempo);
}

int CLoopPlayer::StepPeriod(int nTempo) {
    return kMsPerMinute / (ClampTempo(nTempo) * kStepsPerBeat);
}

// User-interface thread.

void CLoopPlayer::SetClock(IEngineClock* pClock) {
    if (m_bClosed || pClock == m_pClock)
        return;
    if (m_pClock)
        m_pClock->Detach(this);
    // Between the two nothing runs the engine; what is asked meanwhile waits in the queue.
    m_pClock = pClock;
    if (m_pClock)
        m_pClock->Attach(this);
}

void CLoopPlayer::LetGoOfClock() {
    if (m_bClosed)
        return;
    if (m_pClock)
        m_pClock->Detach(this);
    m_pClock = nullptr;
    CatchUpHere();
    FreeRetired();
}

// No clock runs the engine: this thread takes what waits, as a slice of no clock (which starts
// nothing), and publishes what it did. Every slice of a clock has ended, so nothing retired is
// reached from here but through what the commands name, which are taken here too.
void CLoopPlayer::CatchUpHere() {
    CClockSlice none(nullptr, CClockSlice::Kind::Moment, 0, 0, 0, {});
    m_pTable = m_table.Get();
    m_pSlice = &none;
    do {
        FlushPending();
        TakeCommands(none);
    } while (!m_pending.empty());
    Publish();
    m_pTable = nullptr;
    m_pSlice = nullptr;
}

void CLoopPlayer::SetOutput(CMidiOut* pOut) {
    Command command;
    command.op = Op::SetOutput;
    command.pOut = pOut;
    Send(command);
}

void CLoopPlayer::Play(CLoop& loop, int nTempo) {
    Command command;
    command.op = Op::Play;
    command.pLoop = &loop;
    command.nTempo = nTempo;
    Send(command);
}

void CLoopPlayer::Cue(CLoop& loop, int nTempo) {
    Command command;
    command.op = Op::Cue;
    command.pLoop = &loop;
    command.nTempo = nTempo;
    Send(command);
}

void CLoopPlayer::SetTempo(const CLoop& loop, int nTempo) {
    Command command;
    command.op = Op::SetTempo;
    command.pLoop = &loop;
    command.nTempo = nTempo;
    Send(command);
}

void CLoopPlayer::Stop() {
    Command command;
    command.op = Op::Stop;
    Send(command);
}

void CLoopPlayer::Stop(const CLoop& loop) {
    Command command;
    command.op = Op::StopLoop;
    command.pLoop = &loop;
    Send(command);
}

void CLoopPlayer::Release(const CLoop& loop) {
    Command command;
    command.op = Op::Release;
    command.pLoop = &loop;
    Send(command);
}

void CLoopPlayer::ToggleLayer(CLoop& loop, int nTempo) {
    Command command;
    command.op = Op::ToggleLayer;
    command.pLoop = &loop;
    command.nTempo = nTempo;
    Send(command);
}

void CLoopPlayer::NoteProgramSent(int nChannel, int nProgram) {
    Command command;
    command.op = Op::ProgramSent;
    command.nChannel = nChannel;
    command.nTempo = nProgram;
    Send(command);
}

void CLoopPlayer::Input(const MidiMessage& message) {
    Command command;
    command.op = Op::Input;
    command.message = message;
    Send(command);
}

void CLoopPlayer::SetClockOut(bool bOn) {
    Command command;
    command.op = Op::SetClockOut;
    command.bOn = bOn;
    Send(command);
}

void CLoopPlayer::SetFollowClock(bool bOn) {
    Command command;
    command.op = Op::SetFollowClock;
    command.bOn = bOn;
    Send(command);
}

void CLoopPlayer::SetTransportMode(TransportMode mode) {
    Command command;
    command.op = Op::SetTransport;
    command.transport = mode;
    Send(command);
}

void CLoopPlayer::SetRecordArmed(bool bArmed) {
    Command command;
    command.op = Op::SetRecordArmed;
    command.bOn = bArmed;
    Send(command);
}

void CLoopPlayer::ToggleRecordArmed() {
    Command command;
    command.op = Op::ToggleRecordArmed;
    Send(command);
}

void CLoopPlayer::SetRecordSettings(const RecordSettings& settings) {
    Command command;
    command.op = Op::SetRecordSettings;
    command.record = settings;
    Send(command);
}

void CLoopPlayer::SetInputRules(const InputRules& rules) {
    Command command;
    command.op = Op::SetRules;
    command.rules = rules;
    Send(command);
}

void CLoopPlayer::SetLoops(std::unique_ptr<LoopTable> pTable) {
    if (m_bClosed)
        return;
    // In order with the commands given before it: those that still wait outside the queue, and
    // so may be taken after the table is read, are judged by it anyway.
    m_table.Swap(std::move(pTable));
    AskForLetGo();
}

void CLoopPlayer::Send(const Command& command) {
    if (m_bClosed)
        return;
    Command sent = command;
    sent.nSeq = ++m_nSentSeq;
    // In order: behind whatever the queue could not take before.
    if (!m_pending.empty() || !m_queue.Push(sent))
        m_pending.push_back(sent);
    FlushPending();
    if (m_pClock)
        m_pClock->Wake();
    FreeRetired();
}

bool CLoopPlayer::FlushPending() {
    bool bMoved = false;
    while (!m_pending.empty() && m_queue.Push(m_pending.front())) {
        m_pending.pop_front();
        bMoved = true;
    }
    if (m_pending.empty() && !m_heldBack.empty()) {
        for (std::shared_ptr<void>& pHeld : m_heldBack)
            m_table.Retire(std::move(pHeld));
        m_heldBack.clear();
    }
    return bMoved;
}

void CLoopPlayer::AskForLetGo() {
    if (m_bClosed || (!m_table.HasDead() && m_pending.empty()))
        return;
    // Asked before the wake, so that the slice it runs, or a later one, answers.
    m_bWantLetGo.store(true, std::memory_order_seq_cst);
    if (m_pClock)
        m_pClock->Wake();
}

void CLoopPlayer::FreeRetired() {
    if (FlushPending() && m_pClock)
        m_pClock->Wake();
    if (!m_table.Collect() || !m_pending.empty())
        AskForLetGo();
}

bool CLoopPlayer::IsCaughtUp() const {
    return m_pending.empty() && m_nTakenSeq.load(std::memory_order_acquire) >= m_nSentSeq;
}

void CLoopPlayer::Close() {
    if (m_bClosed)
        return;
    LetGoOfClock();
    StopAllNow();
    Publish();
    m_bClosed = true;
    // No slice runs any more, nor will: everything retired is out of reach.
    m_table.FreeAll();
    m_heldBack.clear();
}

// The engine's thread.

ClockTime CLoopPlayer::OnSlice(CClockSlice& slice) {
    const CRealTimeScope realTime;
    RunSlice(slice);
    // Once the slice's read of the table has ended: what was retired before it is out of reach.
    if (m_bWantLetGo.load(std::memory_order_seq_cst) &&
        m_bWantLetGo.exchange(false, std::memory_order_seq_cst))
        PostEvent({.kind = EngineEvent::Kind::EngineRan});
    if (m_follow == Follow::Running)
        return MissingClockAt(slice);
    return IsRunning() ? m_grid.At(m_grid.NextEvent(m_bClockOut)) : kNever;
}

void CLoopPlayer::RunSlice(CClockSlice& slice) {
    const CRcuCell<LoopTable>::CRead table(m_table);
    m_pTable = table.Get();
    m_pSlice = &slice;
    m_pTransport = slice.Transport();
    BeginLinkSlice(slice);
    BeginRecordingSlice(slice);
    TakeCommands(slice);
    if (m_bLinkSlice)
        KeepToLink(slice);
    else
        FollowTransport(slice);
    PlayDue(slice);
    EndLinkSlice();
    Publish();
    m_pTable = nullptr;
    m_pSlice = nullptr;
}

void CLoopPlayer::BeginRecordingSlice(const CClockSlice& slice) {
    // An audio clock knows its ports' latencies; on a deadline clock the output is heard when
    // its device plays what it is sent.
    const ClockTime nHeard =
        slice.IsCycle() ? slice.PlaybackLatency() : (m_pOut ? m_pOut->LatencyNs() : 0);
    m_recorder.BeginSlice(slice.Start(), nHeard, slice.CaptureLatency());
}

void CLoopPlayer::PostEvent(const EngineEvent& event) {
    if (m_pEvents)
        m_pEvents->Post(event);
}

void CLoopPlayer::TakeCommands(const CClockSlice& slice) {
    Command command;
    while (m_queue.Pop(command)) {
        Apply(command, slice);
        m_nTakenLocal = command.nSeq;
    }
}

void CLoopPlayer::Apply(const Command& command, const CClockSlice& slice) {
    switch (command.op) {
    case Op::Play:
        PlayNow(*command.pLoop, command.nTempo, slice);
        break;
    case Op::Cue:
        CueNow(*command.pLoop, command.nTempo, slice);
        break;
    case Op::ToggleLayer:
        ToggleLayerNow(*command.pLoop, command.nTempo, slice);
        break;
    case Op::ProgramSent:
        m_anProgramSent[command.nChannel - 1] = command.nTempo;
        break;
    case Op::SetTempo: {
        // A tempo followed is another's; a Link session's is given to it (SetLinkTempo). The
        // run's tempo is the main loop's, or the layers' while they play alone.
        const bool bPlays = m_pLoop ? m_pLoop == command.pLoop ||
                                          m_layers.StateOf(*command.pLoop) == LayerState::Playing ||
                                          m_layers.StateOf(*command.pLoop) == LayerState::Leaving
                                    : m_layers.AnyPlaying();
        if (bPlays && !FollowsTempo() && !m_bOnLink) {
            m_nTempo = ClampTempo(command.nTempo);
            if (m_bOnTransport && LeadsTransport() && m_pTransport->State().bRolling)
                RetimeOnTransport(slice);
            else
                Retime(slice, slice.Time());
        }
        break;
    }
    case Op::Stop:
        StopAllNow();
        break;
    case Op::StopLoop:
        StopLoopNow(*command.pLoop);
        break;
    case Op::Release:
        ReleaseNow(*command.pLoop);
        break;
    case Op::Input:
        OnMidiInData(command.message, slice);
        break;
    case Op::SetOutput:
        // A port that changes under a playing loop takes its sounding notes with it; the device
        // behind the new one has been sent no program yet.
        m_notes.SwitchOffAll(m_pOut);
        m_metronome.SwitchOff(m_pOut);
        m_pOut = command.pOut;
        m_anProgramSent.fill(kProgramUnknown);
        break;
    case Op::SetRules:
        m_rules = command.rules;
        break;
    case Op::SetClockOut:
        m_bClockOut = command.bOn;
        break;
    case Op::SetFollowClock:
        m_bFollowClock = command.bOn;
        m_follow = Follow::Idle;
        m_nLastClockAt = kNever;
        ForgetClockIntervals();
        break;
    case Op::SetLink:
        m_pLink = command.pLink;
        break;
    case Op::SetLinkTempo:
        if (m_bLinkSlice)
            m_pLink->SetTempo(ClampTempo(command.nTempo),
                              std::llround(slice.HostMicrosAt(slice.Time())));
        break;
    case Op::SetTransport:
        m_transportMode = command.transport;
        m_pTransportLoop = nullptr;
        m_bTransportRolled = false;
        break;
    case Op::SetRecordArmed:
        m_recorder.SetArmed(command.bOn, slice.Time(), false);
        break;
    case Op::ToggleRecordArmed:
        m_recorder.SetArmed(!m_recorder.IsArmed(), slice.Time(), false);
        break;
    case Op::SetRecordSettings:
        m_recorder.SetSettings(command.record);
        m_metronome.SetSettings(command.record);
        break;
    }
}

void CLoopPlayer::OnMidiInData(const MidiMessage& message, const CClockSlice& slice) {
    // The one who shows the engine hears of every message but the clock's bytes, which come
    // dozens of times a second, and but what the first control note is learned from.
    if (!message.IsRealTime() && !m_rules.bLearning)
        PostEvent({.kind = EngineEvent::Kind::MidiActivity});
    if (FollowClockMessage(message, slice))
        return;
    const int nLoops = m_pTable ? m_pTable->nLoops : 0;
    const InputVerdict verdict = JudgeInput(m_rules, message, nLoops, OutChannel());
    switch (verdict.kind) {
    case InputVerdict::Kind::Cue:
        CueNow(*m_pTable->apLoops[verdict.nLoop], m_rules.nTempo, slice);
        break;
    case InputVerdict::Kind::Layer:
        ToggleLayerNow(*m_pTable->apLoops[verdict.nLoop], m_rules.nTempo, slice);
        break;
    case InputVerdict::Kind::Stop:
        StopAllNow();
        break;
    case InputVerdict::Kind::Echo:
        if (m_pOut)
            m_pOut->Send(verdict.out);
        break;
    case InputVerdict::Kind::Learn:
        PostEvent({.kind = verdict.bController ? EngineEvent::Kind::ControllerLearned
                                               : EngineEvent::Kind::StartNoteLearned,
                   .nValue = verdict.nNote,
                   .nChannel = verdict.nChannel});
        break;
    case InputVerdict::Kind::ToggleRecord:
        m_recorder.SetArmed(!m_recorder.IsArmed(), slice.Time(), true);
        break;
    case InputVerdict::Kind::Nothing:
        break;
    }
    if (verdict.bRecordable)
        m_recorder.OnNote(message, slice.Time());
}

void CLoopPlayer::PlayNow(const CLoop& loop, int nTempo, const CClockSlice& slice) {
    // A slice of no clock (the engine closing) starts nothing.
    if (slice.UnitsPerSecond() == 0)
        return;
    m_layers.Rejoin(m_notes, m_pOut);
    if (m_bFollowClock) {
        // The incoming clock says when: the loop starts from its first step on the next one.
        StopNow();
        ArmFollow(&loop, 0);
        return;
    }
    if (FollowsTransport()) {
        PlayWithTransport(loop, slice);
        return;
    }
    StopNow(TransportRequest::None);
    m_pLoop = &loop;
    m_nPos = 0;
    m_pNext = nullptr;
    StartRun(nTempo, slice);
}

void CLoopPlayer::StartRun(int nTempo, const CClockSlice& slice) {
    m_nTempo = ClampTempo(nTempo);
    m_nLastStepAt = slice.Time();
    if (LeadsTransport()) {
        // The run starts with the transport's roll, which sends the clock's Start.
        LeadWithTransport();
        return;
    }
    // Nothing sounds at once: step 0 plays one period from now, or on a Link session's next bar
    // with others in it. A device that follows the clock hears where the song starts and that it
    // starts, and counts its first beat from the first clock after, which comes with step 0.
    if (m_bLinkSlice) {
        StartOnLink(slice);
    } else {
        LayGrid(slice, slice.Time(), 0, kTicksPerStep);
        SetGridTempo(slice, m_nTempo);
    }
    // Armed, a main loop's start counts in first, on the engine's own time (a transport that
    // leads, or a Link session, says when the music starts). Layers started alone record
    // nothing: they start at once, and a take waits for a main loop.
    if (m_pLoop) {
        if (m_recorder.IsArmed() && !m_bLinkSlice)
            m_metronome.StartCountIn(m_recorder.Settings().nCountInBars);
        const std::int64_t nFirstStep =
            (m_grid.nTick + kTicksPerStep - 1) / kTicksPerStep * kTicksPerStep;
        m_recorder.OnStart(slice.Time(), m_grid.At(nFirstStep), m_metronome.IsCountingIn());
    }
    m_bClockStartHeld = m_metronome.IsCountingIn();
    if (m_bClockOut && m_pOut && !m_bClockStartHeld) {
        m_pOut->Send(kSongPositionZero);
        m_pOut->Send(MidiMessage::Status(MidiStatus::kStart));
    }
}

void CLoopPlayer::CueNow(const CLoop& loop, int nTempo, const CClockSlice& slice) {
    if (IsRunning())
        m_pNext = &loop;
    else
        PlayNow(loop, nTempo, slice);
}

void CLoopPlayer::LayGrid(const CClockSlice& slice, ClockTime nOrigin, std::int64_t nOriginTick,
                          std::int64_t nNextTick) {
    m_grid.nOrigin = nOrigin;
    m_grid.nBase = nOriginTick;
    m_grid.nTick = nNextTick;
    m_pGridClock = slice.Clock();
}

void CLoopPlayer::SetGridTempo(const CClockSlice& slice, int nTempo) {
    m_grid.nUnitsPerMinute = slice.UnitsPerSecond() * kSecondsPerMinute;
    m_grid.nTicksPerMinute = static_cast<std::int64_t>(nTempo) * kStepsPerBeat * kTicksPerStep;
}

void CLoopPlayer::Retime(const CClockSlice& slice, ClockTime nFrom) {
    // The next step one period of the tempo from nFrom, the clocks still due before it spread
    // over that period: the ticks go on counting, so that each step keeps its three clocks and
    // the first of them.
    const std::int64_t nNextStepTick =
        (m_grid.nTick + kTicksPerStep - 1) / kTicksPerStep * kTicksPerStep;
    LayGrid(slice, nFrom, nNextStepTick - kTicksPerStep, m_grid.nTick);
    SetGridTempo(slice, m_nTempo);
}

void CLoopPlayer::StopNow(TransportRequest request) {
    if (m_follow == Follow::Armed)
        m_follow = Follow::Idle;
    if (request == TransportRequest::Stop && m_bRollAsked && LeadsTransport()) {
        // A start asked for and not yet rolled: it never plays, and the transport stays.
        m_bRollAsked = false;
        m_pTransportLoop = nullptr;
        m_pTransport->RequestStop();
    }
    if (!IsRunning())
        return;
    if (m_follow != Follow::Idle) {
        // A Continue goes on from here.
        m_pFollowLoop = m_pLoop;
        m_nFollowPos = m_nPos;
        m_follow = Follow::Idle;
    }
    // Switched off once: a later change of port, or a close, finds nothing left sounding.
    m_layers.StopPlaying(m_notes, m_pOut);
    StopMainLoop();
    m_bClockStartHeld = false;
    m_bOnTransport = false;
    m_nStopAt = kNever;
    EndRun(request);
}

void CLoopPlayer::EndRun(TransportRequest request) {
    if (m_bOnLink && request == TransportRequest::Stop && m_bLinkSlice && m_bLinkPlaying) {
        // The session stops with playback, for the programs that share start and stop.
        m_pLink->Stop(CurrentHostMicros());
        m_bLinkPlaying = false;
    }
    m_bOnLink = false;
    // After the note-offs, so that a device that stops with the clock hears them first.
    if (m_bClockOut && m_pOut)
        m_pOut->Send(MidiMessage::Status(MidiStatus::kStop));
    if (request == TransportRequest::Stop && LeadsTransport())
        m_pTransport->RequestStop();
}

void CLoopPlayer::StopAllNow() {
    StopNow();
    m_layers.Clear();
}

void CLoopPlayer::StopLoopNow(const CLoop& loop) {
    const int nSlot = m_layers.Find(loop);
    const bool bLayer = nSlot >= 0 && m_layers[nSlot].state != LayerState::Joining;
    const bool bMain = m_pLoop == &loop;
    if (!bLayer && !bMain)
        return;
    // With nothing else in the run, a stop as ever: the clock's Stop, the transport led stopped.
    // A loop cued to follow the main loop goes with it, so it keeps nothing in the run.
    const bool bOthersRun =
        bMain ? m_layers.AnyInRun() : m_pLoop || m_pNext || m_layers.AnyInRun(nSlot);
    if (!bOthersRun) {
        StopNow();
        return;
    }
    if (bLayer)
        m_layers.Remove(nSlot, m_notes, m_pOut);
    if (bMain)
        StopMainLoop(); // the take ends with its last step; the layers play on, recording nothing
}

void CLoopPlayer::StopMainLoop() {
    m_notes.SwitchOff(m_pOut, CLayers::kMainVoice);
    m_metronome.Stop(m_pOut);
    m_recorder.OnStop();
    m_pLoop = nullptr;
    m_pNext = nullptr;
    m_pProgramLoop = nullptr;
}

void CLoopPlayer::ReleaseNow(const CLoop& loop) {
    StopLoopNow(loop);
    if (m_pNext == &loop)
        m_pNext = nullptr;
    if (const int nSlot = m_layers.Find(loop); nSlot >= 0)
        m_layers.Remove(nSlot, m_notes, m_pOut);
    if (m_pFollowLoop == &loop) {
        m_pFollowLoop = nullptr;
        if (m_follow == Follow::Armed)
            m_follow = Follow::Idle;
    }
    if (m_pTransportLoop == &loop)
        m_pTransportLoop = nullptr;
}

// A clock that falls more than a step behind (a stall, a suspended machine) skips the steps it
// missed, and their clocks, rather than playing them in a burst.
void CLoopPlayer::SkipMissedSteps(ClockTime nNow) {
    const std::int64_t nStepUnits =
        std::max<std::int64_t>(1, m_grid.nUnitsPerMinute * kTicksPerStep /
                                      std::max<std::int64_t>(1, m_grid.nTicksPerMinute));
    const ClockTime nBehind = nNow - m_grid.At(m_grid.NextEvent(false));
    if (nBehind > nStepUnits)
        m_grid.nTick += nBehind / nStepUnits * kTicksPerStep;
}

void CLoopPlayer::PlayDue(CClockSlice& slice) {
    // A run laid on another clock goes on at the same step, its grid taken up anew on this one.
    const bool bOwnGrid = m_follow == Follow::Idle || m_follow == Follow::OnOwnClock;
    if (IsRunning() && bOwnGrid && m_pGridClock != slice.Clock())
        Retime(slice, slice.Start());
    const bool bCycle = slice.IsCycle();
    const std::span<const TimedMidiMessage> input = slice.Input();
    std::size_t nInput = 0;
    for (;;) {
        // A clock missing: the engine's own clock from where it was due, before anything later.
        const ClockTime nInputAt = nInput < input.size() ? input[nInput].nTime : kNever;
        const ClockTime nMissingAt = m_follow == Follow::Running ? MissingClockAt(slice) : kNever;
        if (nMissingAt != kNever && nMissingAt < nInputAt &&
            (bCycle ? nMissingAt < slice.End() : nMissingAt <= slice.Start()))
            GoOnOwnClock(slice);
        const bool bGridRuns =
            IsRunning() && (m_follow == Follow::Idle || m_follow == Follow::OnOwnClock);
        const std::int64_t nTick = m_grid.NextEvent(m_bClockOut);
        const ClockTime nTickAt = bGridRuns ? m_grid.At(nTick) : kNever;
        const bool bTickDue = bCycle ? nTickAt < slice.End() : nTickAt <= slice.Start();
        // A step and a message at the same time: the step first, so that a cue has to come
        // before the frame of the pass end to be taken there.
        const bool bStopDue = IsRunning() && m_nStopAt != kNever &&
                              (bCycle ? m_nStopAt < slice.End() : m_nStopAt <= slice.Start());
        if (bStopDue && (!bTickDue || m_nStopAt <= nTickAt) && m_nStopAt <= nInputAt) {
            // Where the session stopped.
            slice.SetTime(std::max(m_nStopAt, slice.Time()));
            StopNow(TransportRequest::None);
        } else if (bTickDue && nTickAt <= nInputAt) {
            // Never before what went out last: a missing clock's tick is played late, not out of
            // order.
            slice.SetTime(std::max(nTickAt, slice.Time()));
            PlayTick(nTick);
            m_grid.nTick = nTick + 1;
            SkipMissedSteps(slice.Start());
        } else if (nInputAt != kNever) {
            slice.SetTime(nInputAt);
            OnMidiInData(input[nInput].message, slice);
            ++nInput;
        } else {
            break;
        }
    }
}

void CLoopPlayer::PlayTick(std::int64_t nTick) {
    const bool bStep = nTick % kTicksPerStep == 0;
    // After a count-in the clock starts with step 0: where the song starts, that it starts, then
    // its first clock.
    if (m_bClockStartHeld && bStep && !m_metronome.IsCountingIn()) {
        m_bClockStartHeld = false;
        if (m_bClockOut && m_pOut) {
            m_pOut->Send(kSongPositionZero);
            m_pOut->Send(MidiMessage::Status(MidiStatus::kStart));
        }
    }
    // Three clocks a step, each at its time, the first of them with the step.
    if (m_bClockOut && m_pOut && !m_bClockStartHeld)
        m_pOut->Send(MidiMessage::Status(MidiStatus::kClock));
    if (bStep)
        Step();
}

void CLoopPlayer::Step() {
    m_notes.CountDown(m_pOut);
    // A count-in holds every loop: the main loop and the layers start together after it.
    if (m_metronome.IsCountingIn()) {
        CountInStep();
    } else {
        if (AtBarLine())
            TakeInAtBarLine();
        m_metronome.LoopStep(m_pOut, StepInBar(), m_recorder.IsArmed());
        if (m_pLoop)
            StepMainLoop();
        StepLayers();
    }
    m_nLastStepAt = m_pSlice->Time();
}

void CLoopPlayer::StepMainLoop() {
    const CLoop* pLoop = m_pLoop;
    if (pLoop != m_pProgramLoop) {
        SendProgramOf(*pLoop);
        m_pProgramLoop = pLoop;
    }
    const CLoop::CEngineRead loop(*pLoop);
    // A take writes into the main loop only: its steps are what the recorder places notes on.
    const bool bSilent = m_recorder.OnStep(m_pSlice->Time(), pLoop, m_nPos, loop.StepCount());
    if (m_nPos < loop.StepCount() && m_pOut && !bSilent)
        PlayCells(loop, m_nPos, pLoop->ChannelOn(OutChannel()), CLayers::kMainVoice);

    // At or past the end: a paste may have shortened the loop under playback.
    const int nReached = ++m_nPos;
    if (nReached >= loop.StepCount()) {
        m_nPos = 0;
        if (m_pNext)
            HandOver();
    }

    // The next step of the loop this step played: where it stopped when another loop took over.
    PostEvent({.kind = EngineEvent::Kind::Position,
               .nValue = m_pLoop == pLoop ? m_nPos : nReached,
               .pLoop = pLoop});
    m_nPosSeen.store(m_nPos, std::memory_order_release);
}

// The cued loop takes over on this grid, at this tempo, through this port: the notes of the loop
// that played are switched off, and its next step is the cued loop's first. The layers play on.
void CLoopPlayer::HandOver() {
    m_notes.SwitchOff(m_pOut, CLayers::kMainVoice);
    m_pLoop = m_pNext;
    m_pNext = nullptr;
    m_pProgramLoop = nullptr;
    m_nPos = 0;
    // A layer cued as the main loop plays once, as the main loop from here.
    if (const int nSlot = m_layers.Find(*m_pLoop); nSlot >= 0)
        m_layers.Remove(nSlot, m_notes, m_pOut);
}

void CLoopPlayer::PlayCells(const CLoop::CEngineRead& loop, int nPos, int nChannel, int nVoice) {
    for (int n = 0; n < kNotes; ++n) {
        const CELL cell = loop.Cell(nPos, n);
        if (cell == 0)
            continue;
        const int nLength = CellLength(cell);
        const int nVelocity = CellVelocity(cell);
        if (nLength == 0 && nVelocity == kNoteOffVelocity)
            m_notes.Release(m_pOut, nVoice, nChannel, n);
        else
            m_notes.Strike(m_pOut, nVoice, nChannel, n, nVelocity, nLength);
    }
}

void CLoopPlayer::SendProgramOf(const CLoop& loop) {
    const int nProgram = loop.Program();
    if (nProgram == CLoop::kSongProgram || !m_pOut)
        return;
    const int nChannel = loop.ChannelOn(OutChannel());
    if (m_anProgramSent[nChannel - 1] == nProgram)
        return;
    m_pOut->ProgramChange(nChannel, nProgram);
    m_anProgramSent[nChannel - 1] = nProgram;
}

void CLoopPlayer::MainLoopJoinsRun() {
    // As a start: the last step of the layers stands for the one before the main loop's first.
    m_recorder.OnStart(m_nLastStepAt, m_pSlice->Time(), false);
}

void CLoopPlayer::CountInStep() {
    m_metronome.CountInStep(m_pOut);
    m_recorder.OnStep(m_pSlice->Time(), nullptr, 0, 0);
    PostEvent({.kind = EngineEvent::Kind::Position, .nValue = m_nPos, .pLoop = m_pLoop});
}

void CLoopPlayer::Publish() {
    m_recorder.Publish();
    m_pPlayingSeen.store(m_pLoop, std::memory_order_release);
    m_pCuedSeen.store(m_pNext, std::memory_order_release);
    PublishLayers();
    m_nTempoSeen.store(m_nTempo, std::memory_order_release);
    m_nPosSeen.store(m_nPos, std::memory_order_release);
    const int nFollowed = FollowedTempoNow();
    m_nFollowedTempoSeen.store(nFollowed, std::memory_order_release);
    if (nFollowed != m_nFollowedTempoTold) {
        m_nFollowedTempoTold = nFollowed;
        PostEvent({.kind = EngineEvent::Kind::TempoFollowed, .nValue = nFollowed});
    }
    // Last: once it is seen, nothing of what the commands up to it let go of is touched again.
    m_nTakenSeq.store(m_nTakenLocal, std::memory_order_release);
}
