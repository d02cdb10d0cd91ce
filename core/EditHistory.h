// The history of the user's edits, for undo and redo: cells written by a drag or a delete, a bar
// more or less, a loop inserted, deleted or pasted over, a loop's own channel and program, and the
// tempo and program set with the panel. A step keeps only what its edit changed: the cells it wrote
// (before and after), the notes a shortening cut, a deleted loop, or both sides of a paste; never a
// copy of a loop a cell edit was made in. Loops are known by their index in the bank: every change
// of the bank's order is a step here, and New and Open clear the history, so a step's index is its
// loop's whenever the step is undone or redone.
//
// Undo and redo change the bank and the sequencer through their own commands (CLoop's cells and
// bars, CLoopBank's insert, delete and paste, CSequencer's tempo and program and a loop's channel
// and program), as the edits did,
// and make the loop they change current. On a loop that plays they are edits like any other: a
// cell is a single atomic store the step may meet, a bar more puts new rows in place while it
// plays on, and a bar less stops the loop first, as the panel's button does.
//
// A take recorded from the input (core/TakeWriter.h) is one step, with every cell it wrote, in
// whatever loops it wrote them: the history registers with the sequencer for it. While a take is
// open, any other step recorded, and an undo, first takes what the take wrote so far as a step
// of its own (the take goes on into a new one), so that each step undoes onto the state it was
// made from.
//
// The history is bounded: at most kMaxSteps steps and kMaxBytes of memory, undone and redone steps
// together; the oldest steps go first. A step bigger than the whole bound is not kept.
//
// User-interface thread only.
#pragma once

#include "core/Cell.h"
#include "core/TakeWriter.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class CLoop;
class CSequencer;

class CEditHistory final : private ITakeHistory {
public:
    static constexpr std::size_t kMaxSteps = 1000;
    static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;

    // sequencer must outlive the history, which hears of its takes until it goes.
    explicit CEditHistory(CSequencer& sequencer);
    ~CEditHistory();
    CEditHistory(const CEditHistory&) = delete;
    CEditHistory& operator=(const CEditHistory&) = delete;

    // An edit of cells that lasts (a drag, from its press to its release): every cell it is about
    // to write is noted first, and the step is recorded when it closes, with the cells that
    // differ then. An edit recorded meanwhile that it does not commute with (a paste, a bar, a
    // loop inserted or deleted, a delete of a cell it noted) takes what the open edit changed so
    // far as a step of its own first, so that each step undoes onto the state it was made from;
    // a delete of another cell, or a tempo, is a step before it. A loop that is not in the bank
    // records nothing.
    void OpenCellEdit(const CLoop& loop);
    void NoteCell(int nStep, int nRow);
    void CloseCellEdit();
    bool IsCellEditOpen() const { return m_open.has_value(); }
    // One cell of a loop written at once (a right-click delete), with what it held before.
    void RecordCell(const CLoop& loop, int nStep, int nRow, CELL before);

    // The bank's commands on the current loop, recorded: what CLoopBank's of the same names do and
    // return.
    void LengthenLoop();
    bool ShortenLoop();
    bool InsertLoop();
    bool DeleteCurrentLoop();
    void PasteLoop();
    // A press of the panel's tempo or program buttons, however long it repeated: the value before
    // it and after.
    void RecordTempo(int nBefore, int nAfter);
    void RecordProgram(int nBefore, int nAfter);
    // The current loop's own channel and program set (CSequencer::SetLoopChannelAndProgram), and
    // recorded when they change.
    void SetLoopChannelAndProgram(int nChannel, int nProgram);

    // False when there is nothing to undo or redo, or while a cell edit is open (its lifted note
    // would be put back twice). What an open take wrote so far is there to undo.
    bool CanUndo() const { return !m_open && (!m_undo.empty() || HasTakeCells()); }
    bool CanRedo() const { return !m_open && !m_redo.empty(); }
    // Undoes the latest step, or redoes the latest undone one; false, changing nothing, when there
    // is none. A new step forgets the undone ones.
    bool Undo();
    bool Redo();
    void Clear();

    std::size_t StepCount() const { return m_undo.size() + m_redo.size(); }
    // What the steps hold, in bytes.
    std::size_t Bytes() const { return m_nBytes; }

private:
    struct CellChange {
        int nStep;
        int nRow;
        CELL before;
        CELL after;
    };
    enum class Kind {
        Cells,
        BarAdded,
        BarRemoved,
        LoopInserted,
        LoopDeleted,
        Pasted,
        Tempo,
        Program,
        LoopChannel,
        Take
    };
    struct LoopCells {
        int nLoop;
        std::vector<CellChange> cells;
    };
    struct ChannelAndProgram {
        int nChannel = 0;
        int nProgram = 0;
    };
    struct Step {
        Kind kind = Kind::Cells;
        int nLoop = -1;
        // Cells: the cells written. BarRemoved: the cells of the bar removed and the notes cut at
        // the new end, as they were.
        std::vector<CellChange> cells;
        // LoopDeleted: the loop as it was, while the step is undoable. Pasted: the loop before.
        std::unique_ptr<CLoop> pLoop;
        // Pasted: the loop after.
        std::unique_ptr<CLoop> pPasted;
        // Tempo in beats per minute, or program.
        int nBefore = 0;
        int nAfter = 0;
        // Take: the cells it wrote, loop by loop; nLoop is the last of them.
        std::vector<LoopCells> takeLoops;
        // LoopChannel: the loop's own channel and program.
        ChannelAndProgram voiceBefore;
        ChannelAndProgram voiceAfter;
    };
    struct OpenEdit {
        std::uint64_t nLoopId;
        std::vector<CellChange> cells;
    };
    // A cell of a loop, by the loop's id.
    struct TakeCellKey {
        std::uint64_t nLoopId;
        int nStep;
        int nRow;
        bool operator==(const TakeCellKey&) const = default;
    };
    struct TakeCellHash {
        std::size_t operator()(const TakeCellKey& key) const;
    };
    struct TakeInProgress {
        std::vector<std::pair<TakeCellKey, CellChange>> cells;
        std::unordered_map<TakeCellKey, std::size_t, TakeCellHash> index; // into cells
    };

    void OpenTake() override;
    void RecordTakeCell(const CLoop& loop, int nStep, int nRow, CELL before, CELL after) override;
    void CloseTake() override;
    bool HasTakeCells() const { return m_take && !m_take->cells.empty(); }
    // What the open take wrote so far, as a step; the take stays open for what is still to come.
    void TakeOpenTake();
    void ApplyTake(const Step& step, bool bUndo);

    std::optional<int> IndexOf(std::uint64_t nLoopId) const;
    // Whether the open edit has noted the cell.
    bool HasNoted(int nStep, int nRow) const;
    // The open edit's changes so far, as a step; the edit stays open for the cells still to come.
    void TakeOpenEdit();
    void Push(Step step);
    void Trim();
    static std::size_t BytesOf(const Step& step);
    static std::unique_ptr<CLoop> CopyOf(const CLoop& loop);
    // The cells a bar less would remove or cut, as they are.
    std::vector<CellChange> CellsCutByShortening(const CLoop& loop) const;
    // False when the bank refused (which a consistent history never meets).
    bool Apply(Step& step, bool bUndo);
    void ApplyCells(const Step& step, bool bUndo);
    bool ApplyBar(const Step& step, bool bAdd);
    bool ApplyLoop(Step& step, bool bInsert);
    void ApplyProgram(int nProgram);
    void ApplyTempo(int nTempo);

    CSequencer& m_sequencer;
    std::deque<Step> m_undo;
    std::deque<Step> m_redo;
    std::size_t m_nBytes = 0;
    std::optional<OpenEdit> m_open;
    std::optional<TakeInProgress> m_take;
};
