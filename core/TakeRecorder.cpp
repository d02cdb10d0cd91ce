#include "core/TakeRecorder.h"

#include "core/EngineEvents.h"
#include "core/Loop.h"

#include <algorithm>

CTakeRecorder::CTakeRecorder(CEngineEvents* pEvents) : m_pEvents(pEvents) {}

void CTakeRecorder::SetSettings(const RecordSettings& settings) {
    m_settings = settings;
}

ClockTime CTakeRecorder::Heard(ClockTime nAt, bool bFromInput) const {
    // A command has no capture latency: the user reacted to what was heard.
    return nAt - m_nHeardLatency - (bFromInput ? m_nPlayedLatency : 0);
}

void CTakeRecorder::BeginSlice(ClockTime nNow, ClockTime nHeardLatency, ClockTime nPlayedLatency) {
    m_nHeardLatency = std::max<ClockTime>(0, nHeardLatency);
    m_nPlayedLatency = std::max<ClockTime>(0, nPlayedLatency);
    FinishWhenDone(Heard(nNow, true));
}

// The steps played.

const CTakeRecorder::Played* CTakeRecorder::Find(std::int64_t nStep) const {
    if (nStep < m_nFirstKnown || nStep >= m_nNextStep ||
        nStep < m_nNextStep - static_cast<std::int64_t>(kHistorySteps))
        return nullptr;
    return &m_history[static_cast<std::size_t>(nStep) % kHistorySteps];
}

// Of a step played, or the next one, one interval after the last.
ClockTime CTakeRecorder::TimeOf(std::int64_t nStep) const {
    if (const Played* pStep = Find(nStep))
        return pStep->nAt;
    const Played* pLast = Find(m_nNextStep - 1);
    return pLast ? pLast->nAt + (nStep - pLast->nStep) * m_nInterval : 0;
}

std::int64_t CTakeRecorder::Place(ClockTime nAt) const {
    // The last step played at or before nAt: a few steps back at most, the latency's worth.
    for (std::int64_t nStep = m_nNextStep - 1; const Played* pStep = Find(nStep); --nStep) {
        if (pStep->nAt > nAt)
            continue;
        const ClockTime nNextAt = TimeOf(nStep + 1);
        return (nAt - pStep->nAt) * 2 >= nNextAt - pStep->nAt ? nStep + 1 : nStep;
    }
    return std::max(m_nFirstKnown, m_nNextStep - static_cast<std::int64_t>(kHistorySteps)) - 1;
}

ClockTime CTakeRecorder::Boundary(std::int64_t nStep) const {
    const ClockTime nAt = TimeOf(nStep);
    const ClockTime nBefore = Find(nStep - 1) ? TimeOf(nStep - 1) : nAt - m_nInterval;
    return nBefore + (nAt - nBefore + 1) / 2;
}

// Arming and the run.

void CTakeRecorder::SetArmed(bool bArmed, ClockTime nAt, bool bFromInput) {
    if (bArmed == m_bArmed)
        return;
    m_bArmed = bArmed;
    const ClockTime nHeard = Heard(nAt, bFromInput);
    if (!bArmed) {
        m_bBeginAtFirstStep = false;
        m_bWaitForPass = false;
        if (m_take.bOpen && m_take.nTo == kOpenEnd)
            EndTake(nHeard);
        FinishWhenDone(nHeard);
        return;
    }
    if (!m_bRunning)
        return;
    if (m_bCountingIn)
        m_bBeginAtFirstStep = true;
    else if (m_settings.mode == TakeMode::OnePass)
        m_bWaitForPass = true;
    else
        BeginTake(nHeard);
}

void CTakeRecorder::OnStart(ClockTime nAt, ClockTime nFirstStepAt, bool bCountIn) {
    m_bRunning = true;
    m_bCountingIn = bCountIn;
    m_bBeginAtFirstStep = m_bArmed;
    m_bWaitForPass = false;
    // The start itself, as a step before the first: a note played in the first half period is
    // placed before the loop's first step, not on it.
    m_nFirstKnown = m_nNextStep;
    m_history[static_cast<std::size_t>(m_nNextStep) % kHistorySteps] = {.nStep = m_nNextStep,
                                                                        .nAt = nAt};
    ++m_nNextStep;
    m_nInterval = nFirstStepAt - nAt;
}

bool CTakeRecorder::OnStep(ClockTime nAt, const CLoop* pLoop, int nPos, int nSteps) {
    if (!m_bRunning) {
        // A start the engine made without OnStart (the input's clock, the transport).
        m_bRunning = true;
        m_bBeginAtFirstStep = m_bArmed;
        m_nFirstKnown = m_nNextStep;
    }
    if (const Played* pLast = Find(m_nNextStep - 1))
        m_nInterval = nAt - pLast->nAt;
    const bool bRecordable = pLoop && nPos < nSteps;
    Played& step = m_history[static_cast<std::size_t>(m_nNextStep) % kHistorySteps];
    step = Played{.nStep = m_nNextStep,
                  .nAt = nAt,
                  .nLoopId = bRecordable ? pLoop->Id() : 0,
                  .nPos = nPos,
                  .nSteps = nSteps};
    ++m_nNextStep;
    if (!pLoop)
        return false; // a count-in step
    m_bCountingIn = false;
    // A take that begins with this step (the one before done, if it still waits for notes on
    // their way) has passed it already.
    const bool bRecording = m_take.bOpen && m_take.nTo == kOpenEnd;
    const bool bBegins = m_bArmed && !bRecording &&
                         (m_bBeginAtFirstStep || (m_bWaitForPass && nPos == 0 && bRecordable));
    if (bBegins)
        BeginTake(Boundary(step.nStep));
    m_bBeginAtFirstStep = false;
    if (m_take.bOpen && m_take.nTo == kOpenEnd && m_take.mode == TakeMode::OnePass && nPos == 0 &&
        step.nStep > m_take.nFromStep) {
        // The pass is whole: recording stops, and playing goes on.
        EndTake(Boundary(step.nStep));
        m_bArmed = false;
    }
    PlaceNotesOf(step);
    const bool bInTake = m_take.bOpen && step.nStep >= m_take.nFromStep &&
                         (m_take.nTo == kOpenEnd || step.nStep < m_take.nToStep);
    const bool bSilent = bInTake && bRecordable && m_take.mode == TakeMode::Replace &&
                         (bBegins ? step.bCleared : PassStep(step));
    FinishWhenDone(Heard(nAt, true));
    return bSilent;
}

void CTakeRecorder::OnStop() {
    if (m_take.bOpen)
        Finish(m_take.nTo == kOpenEnd ? m_nNextStep : m_take.nToStep);
    m_bRunning = false;
    m_bCountingIn = false;
    m_bBeginAtFirstStep = false;
    m_bWaitForPass = false;
    m_held.fill({});
    m_waiting.fill({});
    m_nUnplaced = 0;
}

// Takes.

void CTakeRecorder::BeginTake(ClockTime nFrom) {
    if (m_take.bOpen)
        Finish(m_take.nTo == kOpenEnd ? Place(nFrom) : m_take.nToStep);
    m_bWaitForPass = false;
    m_take = {.bOpen = true,
              .nFrom = nFrom,
              .nTo = kOpenEnd,
              .nFromStep = Place(nFrom),
              .mode = m_settings.mode};
    m_segment.bValid = false;
    // A writer that misses the beginning opens the take with its first note.
    PostBound(TakeEvent::Kind::Begin);
    if (m_take.mode != TakeMode::Replace)
        return;
    // Steps the take began before they played, as the latency had it: cleared now, as passed.
    for (std::int64_t nStep = m_take.nFromStep; nStep < m_nNextStep; ++nStep) {
        if (Played* pStep = Find(nStep); pStep && pStep->nLoopId != 0)
            PassStep(*pStep);
    }
}

void CTakeRecorder::EndTake(ClockTime nTo) {
    m_take.nTo = std::max(nTo, m_take.nFrom);
    m_take.nToStep = Place(m_take.nTo);
    // Steps past the end that the take cleared as they played, before it knew its end.
    for (std::int64_t nStep = m_take.nToStep; nStep < m_nNextStep; ++nStep) {
        Played* pStep = Find(nStep);
        if (!pStep || !pStep->bCleared)
            continue;
        pStep->bCleared = false;
        const TakeEvent restore{
            .kind = TakeEvent::Kind::Restore, .nLoopId = pStep->nLoopId, .nStep = pStep->nPos};
        if (m_events.Post(restore))
            m_bPostedSinceTold = true;
    }
}

// Done once nothing more can arrive placed before its end, and its last step has played (a note
// on it is placed only then).
void CTakeRecorder::FinishWhenDone(ClockTime nPlacedNow) {
    if (m_take.bOpen && m_take.nTo != kOpenEnd && nPlacedNow >= m_take.nTo &&
        m_nNextStep > m_take.nToStep)
        Finish(m_take.nToStep);
}

void CTakeRecorder::Finish(std::int64_t nEndStep) {
    m_take.nTo = std::min(m_take.nTo, kOpenEnd - 1);
    m_take.nToStep = nEndStep;
    // A note still held ends with the take.
    for (int nRow = 0; nRow < kNotes; ++nRow) {
        Note& note = m_held[static_cast<std::size_t>(nRow)];
        if (note.bOn && note.bPlaced && InTake(note)) {
            Record(nRow, note, nEndStep);
            note.bOn = false;
        }
    }
    m_take.bOpen = false;
    m_bEndOwed = !PostBound(TakeEvent::Kind::End);
}

bool CTakeRecorder::InTake(const Note& note) const {
    return m_take.bOpen && note.nPlacedAt >= m_take.nFrom && note.nPlacedAt < m_take.nTo;
}

// Notes.

void CTakeRecorder::OnNote(const MidiMessage& message, ClockTime nAt) {
    if (!m_bRunning || (!m_bArmed && !m_take.bOpen))
        return;
    const ClockTime nPlacedAt = Heard(nAt, true);
    FinishWhenDone(nPlacedAt);
    const int nRow = message.data1;
    const bool bOn = message.IsNoteOn() && message.data2 != 0;
    // Struck again while held: the first ends here.
    EndNote(nRow, nPlacedAt);
    if (!bOn)
        return;
    Note& note = m_held[static_cast<std::size_t>(nRow)];
    note = {
        .bOn = true, .nPlacedAt = nPlacedAt, .nStep = Place(nPlacedAt), .nVelocity = message.data2};
    if (note.nStep >= m_nNextStep) {
        ++m_nUnplaced;
        return;
    }
    const Played* pStep = Find(note.nStep);
    if (!pStep) {
        note.bOn = false; // older than every step kept: a latency beyond them
        return;
    }
    note.bPlaced = true;
    note.nLoopId = pStep->nLoopId;
    note.nPos = pStep->nPos;
    note.nSteps = pStep->nSteps;
}

void CTakeRecorder::EndNote(int nRow, ClockTime nPlacedAt) {
    Note& note = m_held[static_cast<std::size_t>(nRow)];
    if (!note.bOn)
        return;
    note.bOn = false;
    note.nOffStep = Place(nPlacedAt);
    if (note.bPlaced) {
        Record(nRow, note, note.nOffStep);
        return;
    }
    // Its step is still to play: it waits for it (a later one on the same row, the same cell,
    // takes its place).
    Note& waiting = m_waiting[static_cast<std::size_t>(nRow)];
    if (waiting.bOn)
        --m_nUnplaced;
    waiting = note;
    waiting.bOn = true;
}

void CTakeRecorder::PlaceNotesOf(const Played& step) {
    if (m_nUnplaced == 0)
        return;
    for (int nRow = 0; nRow < kNotes; ++nRow) {
        for (Note* pNote : {&m_held[static_cast<std::size_t>(nRow)],
                            &m_waiting[static_cast<std::size_t>(nRow)]}) {
            if (!pNote->bOn || pNote->bPlaced || pNote->nStep != step.nStep)
                continue;
            --m_nUnplaced;
            pNote->bPlaced = true;
            pNote->nLoopId = step.nLoopId;
            pNote->nPos = step.nPos;
            pNote->nSteps = step.nSteps;
            if (pNote == &m_waiting[static_cast<std::size_t>(nRow)]) {
                pNote->bOn = false;
                Record(nRow, *pNote, pNote->nOffStep);
            }
        }
    }
}

void CTakeRecorder::Record(int nRow, const Note& note, std::int64_t nEndStep) {
    if (!InTake(note) || note.nLoopId == 0)
        return;
    if (m_take.nTo != kOpenEnd)
        nEndStep = std::min(nEndStep, m_take.nToStep);
    // At least a step, at most what a length byte holds, and cut at the loop's end.
    const std::int64_t nLength =
        std::min<std::int64_t>({std::max<std::int64_t>(1, nEndStep - note.nStep), kMaxNoteLength,
                                note.nSteps - note.nPos});
    const TakeEvent event{.kind = TakeEvent::Kind::Note,
                          .nLoopId = note.nLoopId,
                          .nStep = note.nPos,
                          .nRow = static_cast<std::uint8_t>(nRow),
                          .nLength = static_cast<std::uint8_t>(nLength),
                          .nVelocity = static_cast<std::uint8_t>(note.nVelocity)};
    if (m_events.PostNote(event))
        m_bPostedSinceTold = true;
}

// Replace.

bool CTakeRecorder::PassStep(Played& step) {
    Segment& segment = m_segment;
    if (!segment.bValid || segment.nLoopId != step.nLoopId || segment.nSteps != step.nSteps ||
        segment.nNextPos != step.nPos)
        segment = {.bValid = true,
                   .nLoopId = step.nLoopId,
                   .nSteps = step.nSteps,
                   .nStartPos = step.nPos,
                   .nClearBase = m_nClearsPosted};
    segment.nNextPos = (step.nPos + 1) % step.nSteps;
    if (segment.nPassed < segment.nSteps) {
        const TakeEvent clear{
            .kind = TakeEvent::Kind::Clear, .nLoopId = step.nLoopId, .nStep = step.nPos};
        if (!m_events.Post(clear)) {
            // Cleared when the segment that starts anew comes round to it.
            segment.bValid = false;
            return true;
        }
        m_bPostedSinceTold = true;
        ++m_nClearsPosted;
        ++segment.nPassed;
        step.bCleared = true;
        return true;
    }
    // A later pass: silent until the writer has cleared the step.
    const int nIndex = (step.nPos - segment.nStartPos + segment.nSteps) % segment.nSteps;
    return segment.nClearBase + static_cast<std::uint64_t>(nIndex) >= m_events.ClearsWritten();
}

// Telling.

bool CTakeRecorder::PostBound(TakeEvent::Kind kind) {
    if (!m_events.Post({.kind = kind}))
        return false;
    m_bPostedSinceTold = true;
    return true;
}

RecordState CTakeRecorder::StateNow() const {
    if (m_take.bOpen && m_take.nTo == kOpenEnd)
        return RecordState::Recording;
    if (!m_bArmed)
        return RecordState::Off;
    return m_bRunning && m_bCountingIn ? RecordState::CountIn : RecordState::Armed;
}

void CTakeRecorder::Publish() {
    if (m_bEndOwed)
        m_bEndOwed = !PostBound(TakeEvent::Kind::End);
    const RecordState state = StateNow();
    if (state != m_stateTold) {
        m_stateTold = state;
        m_stateSeen.store(state, std::memory_order_release);
        if (m_pEvents)
            m_pEvents->Post(
                {.kind = EngineEvent::Kind::RecordState, .nValue = static_cast<int>(state)});
    }
    if (m_bPostedSinceTold && m_pEvents) {
        m_bPostedSinceTold = false;
        m_pEvents->Post({.kind = EngineEvent::Kind::TakeRecorded});
    }
}
