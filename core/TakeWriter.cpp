#include "core/TakeWriter.h"

#include "core/Loop.h"
#include "core/LoopBank.h"
#include "core/TakeEvents.h"

#include <algorithm>
#include <utility>

void CTakeWriter::SetHistory(ITakeHistory* pHistory) {
    if (pHistory == m_pHistory)
        return;
    if (m_bOpen && m_pHistory)
        m_pHistory->CloseTake();
    m_pHistory = pHistory;
    if (m_bOpen && m_pHistory)
        m_pHistory->OpenTake();
}

const CLoop* CTakeWriter::WriteRecorded() {
    m_pChanged = nullptr;
    TakeEvent event;
    while (m_events.Take(event))
        Apply(event);
    return m_pChanged;
}

void CTakeWriter::Apply(const TakeEvent& event) {
    switch (event.kind) {
    case TakeEvent::Kind::Begin:
        Close();
        Open();
        return;
    case TakeEvent::Kind::End:
        Close();
        return;
    case TakeEvent::Kind::Clear:
        Open();
        if (CLoop* pLoop = Find(event.nLoopId); pLoop && event.nStep < pLoop->StepCount())
            Clear(*pLoop, event.nStep);
        // Counted whatever became of it, as the engine counts what it asked for.
        m_events.NoteClearWritten();
        return;
    case TakeEvent::Kind::Restore:
        if (CLoop* pLoop = Find(event.nLoopId); pLoop && event.nStep < pLoop->StepCount())
            Restore(*pLoop, event.nStep);
        return;
    case TakeEvent::Kind::Note:
        Open();
        if (CLoop* pLoop = Find(event.nLoopId); pLoop && event.nStep < pLoop->StepCount()) {
            // The loop may have lost bars since: a note is cut at its end, as the loop cuts any.
            const int nLength = std::min<int>(event.nLength, pLoop->StepCount() - event.nStep);
            Write(*pLoop, event.nStep, event.nRow, MakeCell(nLength, event.nVelocity));
        }
        return;
    }
}

// A writer that missed a take's beginning (the engine's ring was full) opens it with what comes.
void CTakeWriter::Open() {
    if (m_bOpen)
        return;
    m_bOpen = true;
    m_cleared.clear();
    if (m_pHistory)
        m_pHistory->OpenTake();
}

void CTakeWriter::Close() {
    if (!m_bOpen)
        return;
    m_bOpen = false;
    m_cleared.clear();
    if (m_pHistory)
        m_pHistory->CloseTake();
}

CLoop* CTakeWriter::Find(std::uint64_t nLoopId) {
    if (m_pChanged && m_pChanged->Id() == nLoopId)
        return m_pChanged;
    for (int i = 0; i < m_bank.Count(); ++i) {
        if (m_bank.Loop(i).Id() == nLoopId)
            return &m_bank.Loop(i);
    }
    return nullptr;
}

void CTakeWriter::Write(CLoop& loop, int nStep, int nRow, CELL cell) {
    const CELL before = std::as_const(loop).CellAt(nStep, nRow);
    m_pChanged = &loop;
    if (before == cell)
        return;
    loop.PutCell(nStep, nRow, cell);
    if (m_pHistory)
        m_pHistory->RecordTakeCell(loop, nStep, nRow, before, cell);
}

void CTakeWriter::Clear(CLoop& loop, int nStep) {
    auto& before = m_cleared[{loop.Id(), nStep}];
    for (int nRow = 0; nRow < kNotes; ++nRow) {
        before[static_cast<std::size_t>(nRow)] = std::as_const(loop).CellAt(nStep, nRow);
        Write(loop, nStep, nRow, 0);
    }
}

// What the clear took, in the rows the take has written nothing into since.
void CTakeWriter::Restore(CLoop& loop, int nStep) {
    const auto cleared = m_cleared.find({loop.Id(), nStep});
    if (cleared == m_cleared.end())
        return;
    for (int nRow = 0; nRow < kNotes; ++nRow) {
        if (std::as_const(loop).CellAt(nStep, nRow) == 0)
            Write(loop, nStep, nRow, cleared->second[static_cast<std::size_t>(nRow)]);
    }
    m_cleared.erase(cleared);
}
