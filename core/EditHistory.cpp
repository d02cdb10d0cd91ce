/*
 * Keeps undo and redo of edits as two stacks of steps, where a step holds changed cells, whole
 * loops or a value before and after. Some methods make the edit and record it, others are told of
 * a change made elsewhere; both ways end in Push, which drops the undone steps and trims to the
 * limits. Cell edits and takes gather cells first and become a step when closed or when another
 * step has to come after them. Undo and Redo carry a step from one stack to the other through
 * Apply. Steps name loops by index, which holds because they are replayed strictly in order.
 */
#include "core/EditHistory.h"

#include "core/Loop.h"
#include "core/LoopBank.h"
#include "core/Sequencer.h"

#include <algorithm>
#include <functional>
#include <new>
#include <utility>

namespace {

constexpr std::size_t kCellBytes = sizeof(CELL);

// An estimate for the byte limit: the object plus two bytes for each step and row, so 16 steps
// count as 16 * kNotes * 2 bytes on top of sizeof(CLoop). A null loop counts 0, which lets BytesOf
// pass either pointer of a step unchecked.
std::size_t LoopBytes(const CLoop* pLoop) {
    return pLoop
               ? sizeof(CLoop) + static_cast<std::size_t>(pLoop->StepCount()) * kNotes * kCellBytes
               : 0;
}

} // namespace

// The sequencer keeps a plain pointer to this history and the history a reference back, so the
// sequencer has to outlive it.
CEditHistory::CEditHistory(CSequencer& sequencer) : m_sequencer(sequencer) {
    m_sequencer.SetTakeHistory(this);
}

CEditHistory::~CEditHistory() {
    // Another history may have been set since; only our own pointer is taken back.
    if (m_sequencer.TakeHistory() == this)
        m_sequencer.SetTakeHistory(nullptr);
}

// Open edits and takes hold a loop's id, since loops can be inserted or deleted while they gather;
// the index is looked up only when it is needed. Empty when no loop in the bank has that id.
std::optional<int> CEditHistory::IndexOf(std::uint64_t nLoopId) const {
    const CLoopBank& bank = m_sequencer.Bank();
    for (int i = 0; i < bank.Count(); ++i) {
        if (bank.Loop(i).Id() == nLoopId)
            return i;
    }
    return std::nullopt;
}

// Closing first turns an edit still open into its own step, so the cells of two edits never mix.
void CEditHistory::OpenCellEdit(const CLoop& loop) {
    CloseCellEdit();
    m_open = OpenEdit{loop.Id(), {}};
}

// Reads m_open unchecked: callers test it first.
bool CEditHistory::HasNoted(int nStep, int nRow) const {
    return std::any_of(m_open->cells.begin(), m_open->cells.end(),
                       [&](const CellChange& c) { return c.nStep == nStep && c.nRow == nRow; });
}

// To be called before the cell is changed, as the value read here is what undo puts back. A second
// note of the same cell is ignored, so the first value stays. A drag from step 16, row 60 to step
// 24, row 61 notes both cells and becomes one step with two changes.
void CEditHistory::NoteCell(int nStep, int nRow) {
    if (!m_open || HasNoted(nStep, nRow))
        return;
    const std::optional<int> nLoop = IndexOf(m_open->nLoopId);
    if (!nLoop)
        return;
    const CELL cell = std::as_const(m_sequencer.Bank().Loop(*nLoop)).CellAt(nStep, nRow);
    m_open->cells.push_back({nStep, nRow, cell, cell});
}

// Makes a step of the cells noted so far but leaves the edit open, so that a step about to be
// pushed lands after them. Cells noted later start a new step, with their values read afresh.
void CEditHistory::TakeOpenEdit() {
    if (!m_open || m_open->cells.empty())
        return;
    std::vector<CellChange> cells = std::exchange(m_open->cells, {});
    const std::optional<int> nLoop = IndexOf(m_open->nLoopId);
    if (!nLoop)
        return;
    const CLoop& loop = m_sequencer.Bank().Loop(*nLoop);
    // Until now after was only a copy of before; the loop holds the final values by this time.
    for (CellChange& c : cells)
        c.after = loop.CellAt(c.nStep, c.nRow);
    // A cell that ended as it began needs no undo; an edit made up of such cells leaves no step
    // and keeps the redo stack.
    std::erase_if(cells, [](const CellChange& c) { return c.before == c.after; });
    if (cells.empty())
        return;
    Step step;
    step.kind = Kind::Cells;
    step.nLoop = *nLoop;
    step.cells = std::move(cells);
    Push(std::move(step));
}

void CEditHistory::CloseCellEdit() {
    TakeOpenEdit();
    m_open.reset();
}

// The reverse of NoteCell: called after the cell is written, with the old value handed in and the
// new one read from the loop.
void CEditHistory::RecordCell(const CLoop& loop, int nStep, int nRow, CELL before) {
    // A cell the open edit has not noted is undone the same before it or after it.
    if (m_open && m_open->nLoopId == loop.Id() && HasNoted(nStep, nRow))
        TakeOpenEdit();
    const std::optional<int> nLoop = IndexOf(loop.Id());
    const CELL after = loop.CellAt(nStep, nRow);
    if (!nLoop || after == before)
        return;
    Step step;
    step.kind = Kind::Cells;
    step.nLoop = *nLoop;
    step.cells.push_back({nStep, nRow, before, after});
    Push(std::move(step));
}

void CEditHistory::LengthenLoop() {
    // The pending cells were changed while the loop had its old length, so their step has to lie
    // below this one.
    TakeOpenEdit();
    CLoopBank& bank = m_sequencer.Bank();
    bank.LengthenLoop();
    Step step;
    step.kind = Kind::BarAdded;
    step.nLoop = bank.CurrentIndex();
    Push(std::move(step));
}

bool CEditHistory::ShortenLoop() {
    TakeOpenEdit();
    CLoopBank& bank = m_sequencer.Bank();
    Step step;
    step.kind = Kind::BarRemoved;
    step.nLoop = bank.CurrentIndex();
    // Gathered before the bank cuts the bar, while the cells can still be read. With a single bar
    // nothing is gathered.
    if (bank.CurrentLoop().Bars() > 1)
        step.cells = CellsCutByShortening(bank.CurrentLoop());
    // A refusal leaves no step behind, though pending cells have already become one.
    if (!bank.ShortenLoop())
        return false;
    Push(std::move(step));
    return true;
}

bool CEditHistory::InsertLoop() {
    TakeOpenEdit();
    CLoopBank& bank = m_sequencer.Bank();
    if (!bank.InsertLoop())
        return false;
    Step step;
    step.kind = Kind::LoopInserted;
    step.nLoop = bank.CurrentIndex();
    Push(std::move(step));
    return true;
}

bool CEditHistory::DeleteCurrentLoop() {
    TakeOpenEdit();
    CLoopBank& bank = m_sequencer.Bank();
    Step step;
    step.kind = Kind::LoopDeleted;
    step.nLoop = bank.CurrentIndex();
    // Copied before the delete, for afterwards the loop is gone. The copy stays null for a lone
    // loop or when memory runs out.
    if (bank.Count() > 1)
        step.pLoop = CopyOf(bank.CurrentLoop());
    if (!bank.DeleteCurrentLoop())
        return false;
    // A loop gone with no copy to bring back moves every later index: no older step holds.
    if (!step.pLoop) {
        Clear();
        return true;
    }
    Push(std::move(step));
    return true;
}

void CEditHistory::PasteLoop() {
    TakeOpenEdit();
    CLoopBank& bank = m_sequencer.Bank();
    Step step;
    step.kind = Kind::Pasted;
    step.nLoop = bank.CurrentIndex();
    step.pLoop = CopyOf(bank.CurrentLoop());
    // The clip is copied too, because it may hold another loop by the time of a redo.
    step.pPasted = CopyOf(bank.ClipLoop());
    bank.PasteLoop();
    // The paste has been made by now; without both copies it could not be undone or redone, so the
    // older steps go as well.
    if (!step.pLoop || !step.pPasted) {
        Clear();
        return;
    }
    Push(std::move(step));
}

// The tempo is set by the caller; this only records it. An open cell edit is left gathering, since
// tempo and cells undo independently of each other.
void CEditHistory::RecordTempo(int nBefore, int nAfter) {
    if (nBefore == nAfter)
        return;
    Step step;
    step.kind = Kind::Tempo;
    step.nBefore = nBefore;
    step.nAfter = nAfter;
    Push(std::move(step));
}

void CEditHistory::RecordProgram(int nBefore, int nAfter) {
    if (nBefore == nAfter)
        return;
    Step step;
    step.kind = Kind::Program;
    step.nBefore = nBefore;
    step.nAfter = nAfter;
    Push(std::move(step));
}

void CEditHistory::SetLoopChannelAndProgram(int nChannel, int nProgram) {
    const int nLoop = m_sequencer.Bank().CurrentIndex();
    const CLoop& loop = m_sequencer.Bank().CurrentLoop();
    Step step;
    step.kind = Kind::LoopChannel;
    step.nLoop = nLoop;
    step.voiceBefore = {loop.Channel(), loop.Program()};
    step.voiceAfter = {nChannel, nProgram};
    // Setting the same channel and program again neither reaches the sequencer nor costs the redo
    // stack.
    if (step.voiceBefore.nChannel == nChannel && step.voiceBefore.nProgram == nProgram)
        return;
    m_sequencer.SetLoopChannelAndProgram(nLoop, nChannel, nProgram);
    Push(std::move(step));
}

// The step is taken off its stack before it is applied and put on the other only once applied;
// a step that cannot be applied (memory ran out, or the bank refused) leaves a state that no other
// step was made from, and the history is cleared.
bool CEditHistory::Undo() {
    if (!CanUndo())
        return false;
    // Cells recorded by a take still running become the newest step, and so the one undone here.
    TakeOpenTake();
    Step step = std::move(m_undo.back());
    m_undo.pop_back();
    // Subtracted before Apply and added again after it, because Apply can change the step's size:
    // undoing a delete moves the loop's copy into the bank, and redoing it makes a new copy.
    m_nBytes -= BytesOf(step);
    try {
        if (!Apply(step, true)) {
            Clear();
            // True means that there was a step to undo, even when applying it failed and the
            // history was cleared.
            return true;
        }
        m_nBytes += BytesOf(step);
        m_redo.push_back(std::move(step));
    } catch (const std::bad_alloc&) {
        Clear();
    }
    Trim();
    return true;
}

bool CEditHistory::Redo() {
    if (!CanRedo())
        return false;
    // No open take is turned into a step first, as Undo does: its Push would empty m_redo just
    // before the last step is read from it.
    Step step = std::move(m_redo.back());
    m_redo.pop_back();
    m_nBytes -= BytesOf(step);
    try {
        if (!Apply(step, false)) {
            Clear();
            return true;
        }
        m_nBytes += BytesOf(step);
        m_undo.push_back(std::move(step));
    } catch (const std::bad_alloc&) {
        Clear();
    }
    Trim();
    return true;
}

void CEditHistory::Clear() {
    m_undo.clear();
    m_redo.clear();
    m_nBytes = 0;
    // An open edit or take stays open and goes on gathering, but forgets its cells: their old
    // values belong to the history just dropped.
    if (m_open)
        m_open->cells.clear();
    if (m_take)
        m_take.emplace();
}

void CEditHistory::Push(Step step) {
    // The running take's cells were written before this edit and so go beneath it. A take's own
    // step skips this, which keeps Push and TakeOpenTake from calling each other again.
    if (step.kind != Kind::Take)
        TakeOpenTake();
    for (const Step& undone : m_redo)
        m_nBytes -= BytesOf(undone);
    m_redo.clear();
    // Measured before the move, which leaves step without its cells and loops.
    const std::size_t nBytes = BytesOf(step);
    try {
        m_undo.push_back(std::move(step));
    } catch (const std::bad_alloc&) {
        // An edit made but not recorded: no older step undoes onto what it left.
        Clear();
        return;
    }
    m_nBytes += nBytes;
    Trim();
}

// The oldest first; with no undoable step left, the undone step furthest from now (redo takes the
// nearest first, so the rest stay whole).
void CEditHistory::Trim() {
    // m_nBytes has to equal the sum of BytesOf over both stacks, or this loop could go on to read
    // the front of an empty one. A step larger than kMaxBytes on its own pushes out all older ones
    // and then itself.
    while (StepCount() > kMaxSteps || m_nBytes > kMaxBytes) {
        std::deque<Step>& steps = m_undo.empty() ? m_redo : m_undo;
        m_nBytes -= BytesOf(steps.front());
        steps.pop_front();
    }
}

// Counts capacity rather than size, as that is the memory held. A step must give the same figure
// when it is added and when it is removed, so it may not change in between except in Apply.
std::size_t CEditHistory::BytesOf(const Step& step) {
    std::size_t nTake = step.takeLoops.capacity() * sizeof(LoopCells);
    for (const LoopCells& part : step.takeLoops)
        nTake += part.cells.capacity() * sizeof(CellChange);
    return sizeof(Step) + step.cells.capacity() * sizeof(CellChange) + LoopBytes(step.pLoop.get()) +
           LoopBytes(step.pPasted.get()) + nTake;
}

// Null when the memory for the copy cannot be had.
std::unique_ptr<CLoop> CEditHistory::CopyOf(const CLoop& loop) {
    try {
        // Made without rows of its own: the copy gives it its rows at once.
        const CLoop::CMadeForLoad madeForCopy;
        auto pCopy = std::make_unique<CLoop>();
        pCopy->CopyFrom(loop);
        // A deleted loop comes back from this copy, so its channel and program have to be in it.
        pCopy->SetChannelAndProgram(loop.Channel(), loop.Program());
        return pCopy;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// A bar less removes the cells of the last bar and cuts the notes that reach into it: only the
// last steps before it can (a note is at most kMaxNoteLength long).
std::vector<CEditHistory::CellChange> CEditHistory::CellsCutByShortening(const CLoop& loop) const {
    std::vector<CellChange> cells;
    const int nSteps = loop.StepCount();
    const int nEnd = nSteps - kStepsPerBar;
    const int nFirst = std::max(0, nEnd - kMaxNoteLength);
    for (int n = 0; n < kNotes; ++n) {
        for (int j = nFirst; j < nEnd; ++j) {
            const CELL cell = loop.CellAt(j, n);
            // A note starting 3 steps before the cut with length 5 is recorded as 5 before and 3
            // after, its velocity kept; one of length 3 just fits and is left out. Cells of length
            // 0 never match.
            if (CellLength(cell) > nEnd - j)
                cells.push_back({j, n, cell, MakeCell(nEnd - j, CellVelocity(cell))});
        }
        for (int j = nEnd; j < nSteps; ++j) {
            if (const CELL cell = loop.CellAt(j, n); cell != 0)
                cells.push_back({j, n, cell, 0});
        }
    }
    return cells;
}

bool CEditHistory::Apply(Step& step, bool bUndo) {
    CLoopBank& bank = m_sequencer.Bank();
    // The commands below work on the current loop, so the step's loop is selected first. After the
    // last of three loops is deleted, its index 2 equals the count of 2: there is nothing to
    // select, and ApplyLoop inserts it at the end.
    if (step.nLoop >= 0 && step.nLoop < bank.Count() && step.nLoop != bank.CurrentIndex())
        bank.SelectLoop(step.nLoop);
    switch (step.kind) {
    case Kind::Cells:
        ApplyCells(step, bUndo);
        return true;
    case Kind::BarAdded:
        // Undoing an added bar and redoing a removed one both take a bar away, hence the opposite
        // flags; loops inserted and deleted follow the same pattern.
        return ApplyBar(step, !bUndo);
    case Kind::BarRemoved:
        return ApplyBar(step, bUndo);
    case Kind::LoopInserted:
        return ApplyLoop(step, !bUndo);
    case Kind::LoopDeleted:
        return ApplyLoop(step, bUndo);
    case Kind::Pasted:
        bank.CurrentLoop().CopyFrom(bUndo ? *step.pLoop : *step.pPasted);
        return true;
    case Kind::Tempo:
        ApplyTempo(bUndo ? step.nBefore : step.nAfter);
        return true;
    case Kind::Program:
        ApplyProgram(bUndo ? step.nBefore : step.nAfter);
        return true;
    case Kind::Take:
        ApplyTake(step, bUndo);
        return true;
    case Kind::LoopChannel: {
        const ChannelAndProgram& voice = bUndo ? step.voiceBefore : step.voiceAfter;
        m_sequencer.SetLoopChannelAndProgram(bank.CurrentIndex(), voice.nChannel, voice.nProgram);
        return true;
    }
    }
    return false;
}

void CEditHistory::ApplyCells(const Step& step, bool bUndo) {
    CLoop& loop = m_sequencer.Bank().CurrentLoop();
    // Any order will do, as a cell occurs at most once in a step.
    for (const CellChange& c : step.cells)
        loop.PutCell(c.nStep, c.nRow, bUndo ? c.before : c.after);
}

// The bank's own bar commands: a bar more while the loop plays on, a bar less after stopping it.
// A bar removed comes back empty; the cells it held, and the notes cut at its start, go back in.
bool CEditHistory::ApplyBar(const Step& step, bool bAdd) {
    CLoopBank& bank = m_sequencer.Bank();
    if (!bAdd)
        return bank.ShortenLoop();
    bank.LengthenLoop();
    if (step.kind != Kind::BarRemoved)
        return true;
    CLoop& loop = bank.CurrentLoop();
    // Only an undo gets here, so the old values are the ones to write. The cut notes regain their
    // full length once the bar they reach into exists again.
    for (const CellChange& c : step.cells)
        loop.PutCell(c.nStep, c.nRow, c.before);
    return true;
}

// A loop inserted comes back empty; a deleted one as it was, from the step's copy, which a
// delete takes anew.
bool CEditHistory::ApplyLoop(Step& step, bool bInsert) {
    CLoopBank& bank = m_sequencer.Bank();
    if (!bInsert) {
        if (step.kind == Kind::LoopDeleted) {
            // The copy is made from the loop as it stands, since the undo gave the earlier one to
            // the bank. Without a copy the delete is not made, and the caller clears the history.
            step.pLoop = CopyOf(bank.CurrentLoop());
            if (!step.pLoop)
                return false;
        }
        return bank.DeleteCurrentLoop();
    }
    std::unique_ptr<CLoop> pLoop =
        step.kind == Kind::LoopDeleted ? std::move(step.pLoop) : std::make_unique<CLoop>();
    return step.nLoop <= bank.Count() && bank.InsertLoop(step.nLoop, std::move(pLoop));
}

void CEditHistory::ApplyTempo(int nTempo) {
    m_sequencer.SetTempo(nTempo);
    // As the panel's tempo buttons: nothing is re-timed while the tempo is another's.
    if (!m_sequencer.FollowsTempo())
        m_sequencer.ApplyTempo();
}

void CEditHistory::ApplyProgram(int nProgram) {
    m_sequencer.SetProgram(nProgram);
    m_sequencer.SendProgram();
}

// Takes.

std::size_t CEditHistory::TakeCellHash::operator()(const TakeCellKey& key) const {
    // Numbers the cells row by row within each step, so step 2, row 5 gives 2 * kNotes + 5, and no
    // two cells of a loop share a number while rows stay below kNotes.
    const std::size_t nCell = static_cast<std::size_t>(key.nStep) * kNotes + key.nRow;
    return std::hash<std::uint64_t>{}(key.nLoopId) ^ (nCell * 0x9E3779B97F4A7C15ULL);
}

void CEditHistory::OpenTake() {
    CloseTake();
    m_take.emplace();
}

// Keeps one entry for each cell, however often the take writes it: written from 0 to A and then
// from A to B, it is held as 0 before and B after.
void CEditHistory::RecordTakeCell(const CLoop& loop, int nStep, int nRow, CELL before, CELL after) {
    if (!m_take)
        return;
    const TakeCellKey key{loop.Id(), nStep, nRow};
    // The size before the push is the position the new entry will get; for a known cell the stored
    // position stays and leads to its entry.
    const auto [it, bNew] = m_take->index.try_emplace(key, m_take->cells.size());
    if (bNew)
        m_take->cells.push_back({key, {nStep, nRow, before, after}});
    else
        m_take->cells[it->second].second.after = after;
}

void CEditHistory::CloseTake() {
    TakeOpenTake();
    m_take.reset();
}

void CEditHistory::TakeOpenTake() {
    if (!HasTakeCells())
        return;
    const auto cells = std::exchange(m_take->cells, {});
    // The index holds positions in the list just moved out; a stale one would point past the end
    // of the new, empty list. The take itself stays open, and later cells form another step.
    m_take->index.clear();
    Step step;
    step.kind = Kind::Take;
    // Loop by loop, in the order the take first wrote in each.
    for (const auto& [key, change] : cells) {
        const std::optional<int> nLoop = IndexOf(key.nLoopId);
        // Cells whose loop has left the bank, or which ended as they began, are dropped.
        if (!nLoop || change.before == change.after)
            continue;
        auto part = std::find_if(step.takeLoops.begin(), step.takeLoops.end(),
                                 [&](const LoopCells& p) { return p.nLoop == *nLoop; });
        if (part == step.takeLoops.end())
            part = step.takeLoops.insert(step.takeLoops.end(), LoopCells{*nLoop, {}});
        part->cells.push_back(change);
    }
    if (step.takeLoops.empty())
        return;
    // Apply selects this loop: of those the take changed, the last it came to.
    step.nLoop = step.takeLoops.back().nLoop;
    Push(std::move(step));
}

void CEditHistory::ApplyTake(const Step& step, bool bUndo) {
    CLoopBank& bank = m_sequencer.Bank();
    for (const LoopCells& part : step.takeLoops) {
        if (part.nLoop >= bank.Count())
            continue;
        // Written by index without selecting, so one step can restore several loops.
        CLoop& loop = bank.Loop(part.nLoop);
        for (const CellChange& c : part.cells)
            loop.PutCell(c.nStep, c.nRow, bUndo ? c.before : c.after);
    }
}
