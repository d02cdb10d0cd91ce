// One loop: 128 note rows by m_nBars x 32 steps of cells, its record in a song file, and the
// output channel and program it plays with (its own, or the song's). Only the pattern lives here:
// the loop player (core/LoopPlayer.h) plays it, and the note editor keeps where the loop is viewed
// and draws it (ui/LoopView.h).
//
// Threads: everything runs on the user-interface thread, except that the engine reads the cells
// of the loop it plays on its real-time thread, through a CEngineRead. It takes no lock there:
// single cells are relaxed atomic 16-bit stores and loads, so the engine sees either the old or
// the new cell; the rows are an RCU cell (platform/system/RcuCell.h), so rows replaced whole (a bar
// more, a paste, a load) are put in place at once, and the rows they replace are freed once no
// engine read of them is under way: at once, or, when a step was reading them just then, at the
// loop's next change. Nobody waits. Only the user-interface thread writes cells, so its own reads
// need nothing. The channel and program are relaxed atomics too: the engine reads them as each note
// goes out and as the loop starts.
#pragma once

#include "core/Cell.h"
#include "core/NoteRows.h"
#include "core/Revision.h"
#include "platform/system/RcuCell.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

class CDiskFile;

constexpr int kNotes = CNoteRows::kRows; // a row for every MIDI note
constexpr int kStepsPerBar = 32;
constexpr int kStepsPerBeat = 8;
constexpr int kMaxNoteLength = 255; // steps: the most a length byte holds
constexpr int kMaxLoops = 128;      // in the bank, and so in a song file
constexpr int kMinTempo = 30;       // beats per minute
constexpr int kMaxTempo = 480;      // beats per minute
constexpr int kMidiChannels = 16;   // 1 to 16
constexpr int kMaxProgram = 127;

class CLoop {
public:
    using Row = std::span<CELL>;
    using Rows = CNoteRows;

    // An empty one-bar loop.
    CLoop();
    // An empty loop of nBars bars (1 or more), its rows had in one allocation: std::bad_alloc
    // when they cannot be.
    explicit CLoop(int nBars);
    // While one lives, loops made on its thread get no rows until Load gives them theirs: a song
    // reader makes each loop only to load it at once, and the rows a loop is made with would
    // be thrown away unseen. Such a loop is loaded, or destroyed, before anything else uses it.
    class CMadeForLoad {
    public:
        CMadeForLoad();
        ~CMadeForLoad();
        CMadeForLoad(const CMadeForLoad&) = delete;
        CMadeForLoad& operator=(const CMadeForLoad&) = delete;

    private:
        bool m_bWasOn;
    };
    CLoop(const CLoop&) = delete;
    CLoop& operator=(const CLoop&) = delete;

    // A loop plays on the song's output channel with the song's program unless it has one of its
    // own: a channel 1 to 16, a program 0 to 127.
    static constexpr int kSongChannel = 0;
    static constexpr int kSongProgram = -1;

    // Never the same for two loops of a run, so that what is kept about a loop elsewhere (where
    // the note editor left it) is never taken for another loop's.
    std::uint64_t Id() const { return m_nId; }
    // The revision of the loop's last change of cells or length (core/Revision.h); 0 for a loop
    // never changed since it was made.
    Revision LastChange() const { return m_nLastChange; }

    // The other loop's length and cells; the channel and program stay this loop's.
    CLoop& CopyFrom(const CLoop& other);
    // The length, cells, channel and program, for a loop that no engine plays and no editor shows
    // (a copy of the bank kept for writing elsewhere): when its rows are as long as the other's
    // loop they are written in place, and nothing is allocated.
    void CopyCellsFrom(const CLoop& other);

    // kSongChannel or 1 to 16; kSongProgram or 0 to 127. A change is a change a song file keeps.
    int Channel() const { return m_nChannel.load(std::memory_order_relaxed); }
    int Program() const { return m_nProgram.load(std::memory_order_relaxed); }
    void SetChannelAndProgram(int nChannel, int nProgram);
    // The channel it plays on, given the song's.
    int ChannelOn(int nSongChannel) const {
        const int nChannel = Channel();
        return nChannel == kSongChannel ? nSongChannel : nChannel;
    }
    int ProgramOf(int nSongProgram) const {
        const int nProgram = Program();
        return nProgram == kSongProgram ? nSongProgram : nProgram;
    }
    // Whether it plays as the song's loops do: its channel and program are the song's, or equal
    // to them.
    bool PlaysAsSong(int nSongChannel, int nSongProgram) const {
        return ChannelOn(nSongChannel) == nSongChannel && ProgramOf(nSongProgram) == nSongProgram;
    }
    void AddBar();
    // One bar less, the notes that reach past the new end cut there; false, changing nothing,
    // for a loop of one bar.
    bool RemoveBar();
    // A snapshot of every cell, and putting it back; the length does not change in between. A
    // drag takes one on every pointer move and changes a cell or two under it, so the snapshot is
    // kept as a journal of the cells written since, whatever the loop's length: only when the
    // journal is full are all rows copied (once). FreeSpareBackup gives back the rows of such a
    // copy, kept for the next snapshot, when a drag ends.
    void SaveBackup();
    void RestoreBackup();
    void FreeSpareBackup();
    bool HasBackup() const { return m_bBackup; }
    // The loop's record in a song file at the file's position: the bar count, then rows 0 to 127
    // of the cells inside the loop, each cell its length byte then its velocity byte. Load takes
    // the record whole or, failing, leaves the loop as it was: CInvalidFileError for a bar count
    // below 1 or beyond what the rest of the file holds (refused before anything is allocated)
    // and for a record cut short; COutOfMemoryError when the rows cannot be had; CFileError
    // from the file. Notes that run past the end are cut at the end.
    void Load(CDiskFile& file);
    void Save(CDiskFile& file) const;
    int Bars() const { return m_nBars.load(std::memory_order_relaxed); }
    int StepCount() const { return Bars() * kStepsPerBar; }

    // A cell brought inside the loop: the nearest row and step there are.
    void ClampCell(int& nStep, int& nRow) const;
    // The note that sounds at a cell: true, with nStep moved to the step the note starts at, when
    // a note of row nRow starts at nStep or runs over it.
    bool FindNoteAt(int& nStep, int nRow) const;
    // Whether the cell is the last step of the note that sounds there.
    bool IsOnNoteEnd(int nStep, int nRow) const;

    // One cell in place: reads as the cell, and an assignment stores it as PutCell does.
    class CCellRef {
    public:
        CCellRef(CLoop& loop, int nStep, int nRow) : m_loop(loop), m_nStep(nStep), m_nRow(nRow) {}
        operator CELL() const { return std::as_const(m_loop).CellAt(m_nStep, m_nRow); }
        CCellRef& operator=(CELL cell) {
            m_loop.PutCell(m_nStep, m_nRow, cell);
            return *this;
        }

    private:
        CLoop& m_loop;
        int m_nStep;
        int m_nRow;
    };

    CELL TakeCell(int nStep, int nRow);
    CCellRef CellAt(int nStep, int nRow) { return CCellRef(*this, nStep, nRow); }
    CELL CellAt(int nStep, int nRow) const { return OwnRows()[nRow][nStep]; }
    // The cells of a row, the loop's steps and possibly more beyond them (a removed bar's, until
    // the rows are next replaced).
    std::span<const CELL> RowCells(int nRow) const { return OwnRows()[nRow]; }
    void PutCell(int nStep, int nRow, CELL cell);
    // Cells put into a loop that nothing shares yet (just made: no engine plays it, no editor
    // shows it, no snapshot is held): fill(put) calls put(nStep, nRow, cell) for each, a plain
    // store inside the loop, and the loop takes one revision for them all. A reader of another
    // format fills millions of cells this way.
    template <class Fill> void FillNewLoop(Fill fill) {
        Rows& rows = OwnRows();
        fill([&rows](int nStep, int nRow, CELL cell) { rows[nRow][nStep] = cell; });
        m_nLastChange = NextRevision();
    }
    // The user-interface thread's store and the step's load of a cell of a loop that may play.
    static void StoreCell(CELL& cell, CELL value) {
        std::atomic_ref<CELL>(cell).store(value, std::memory_order_relaxed);
    }
    static CELL LoadCell(const CELL& cell) {
        return std::atomic_ref<const CELL>(cell).load(std::memory_order_relaxed);
    }

    // The engine's look at a loop that the user-interface thread may edit meanwhile: while one
    // lives, the rows it reads are not freed. A cell beyond them (the loop got longer, or shorter,
    // between its length and its rows being read) reads empty. The engine's thread.
    class CEngineRead {
    public:
        explicit CEngineRead(const CLoop& loop);
        ~CEngineRead();
        CEngineRead(const CEngineRead&) = delete;
        CEngineRead& operator=(const CEngineRead&) = delete;

        int StepCount() const { return m_nStepCount; }
        CELL Cell(int nStep, int nRow) const {
            const Rows& rows = *m_rows.Get();
            return nStep < rows.Steps() ? LoadCell(rows[nRow][nStep]) : CELL{0};
        }

    private:
        // Read before the length, so that a longer loop, which gets its rows before its length,
        // never has a step its rows do not hold (and what lies beyond them reads empty anyway).
        const CRcuCell<Rows>::CRead m_rows;
        int m_nStepCount;
    };

private:
    // A cell as it was when the snapshot was taken, written since.
    struct JournalEntry {
        int nStep;
        int nRow;
        CELL cell;
    };
    static constexpr std::size_t kJournalCapacity = 64;

    void Journal(int nStep, int nRow);
    void CopyRowsIntoBackup();
    void SwapRows(int nBars, Rows& rows);
    // The user-interface thread's own look at the rows, which only it replaces.
    Rows& OwnRows() const { return *m_rows.Get(); }

    std::uint64_t m_nId;
    Revision m_nLastChange = 0;
    std::atomic<int> m_nBars{1};
    std::atomic<int> m_nChannel{kSongChannel};
    std::atomic<int> m_nProgram{kSongProgram};
    // Never null: the rows, which the engine reads through a CEngineRead.
    CRcuCell<Rows> m_rows;
    // The full copy of a snapshot whose journal ran out; no rows while the journal holds it.
    Rows m_backup;
    bool m_bBackup = false;
    std::array<JournalEntry, kJournalCapacity> m_journal{};
    std::size_t m_nJournal = 0;
    // The rows of the last full copy, for the next one to reuse; no rows when none.
    Rows m_spareBackup;
};
