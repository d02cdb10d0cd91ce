// One loop: 128 note rows by m_nBars x 32 steps of cells, its playback state and its own view
// position in the note window. The model, the engine and the view position live here; the loop
// reaches its windows only through the host it is given (core/LoopHost.h), so core/ never knows
// a window type.
//
// Threads: everything runs on the user-interface thread except the step, which runs on the timer
// thread for the playing loop. The playback lock guards the playing-loop pointer, every loop's
// playback fields, and the rows and m_nBars of the playing loop; every operation that frees,
// replaces or resizes rows takes it. Single cells need no lock: the user-interface thread writes
// a cell with a relaxed atomic 16-bit store and the step reads it with a relaxed atomic load, so
// the step sees either the old or the new cell. Only the user-interface thread writes cells, so
// its own reads need nothing.
#pragma once

#include "core/Cell.h"
#include "core/NoteRows.h"
#include "platform/system/WinTypes.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <span>
#include <utility>

class CDC;
class CFile;
class CMidiOut;
class ILoopHost;
struct LoopScrollBar;

constexpr int kNotes = CNoteRows::kRows; // a row for every MIDI note
constexpr int kStepsPerBar = 32;
constexpr int kStepsPerBeat = 8;
constexpr int kStepsPerScrollUnit = 8; // one horizontal scroll unit is a beat
constexpr int kStepWidth = 8;          // pixels
constexpr int kRowHeight = 12;         // pixels
constexpr int kNewLoopTopNote = 64;
constexpr int kMaxNoteLength = 255; // steps: the most a length byte holds
constexpr int kMaxLoops = 128;      // in the bank, and so in a song file
constexpr int kMinTempo = 30;       // beats per minute
constexpr int kMaxTempo = 480;      // beats per minute
constexpr UINT WM_LOOP_POSITION = 0x2400;

class CLoop {
public:
    using Row = std::span<CELL>;
    using Rows = CNoteRows;

    // An empty one-bar loop shown and played through pHost (null: no view, channel 1), which
    // must outlive it.
    explicit CLoop(ILoopHost* pHost = nullptr);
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
    ~CLoop();
    CLoop(const CLoop&) = delete;
    CLoop& operator=(const CLoop&) = delete;

    // Model.
    CLoop& CopyFrom(const CLoop& other);
    void AddBar();
    void RemoveBar();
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
    // and for a record cut short; CMemoryException when the rows cannot be had; CFileException
    // from the file. Notes that run past the end are cut at the end.
    void Load(CFile& file);
    void Save(CFile& file) const;
    int StepCount() const { return m_nBars * kStepsPerBar; }

    bool PointToCell(int x, int y, int& nStep, int& nRow) const;
    void ClampCell(int& nStep, int& nRow) const;
    bool FindNoteAt(int x, int y, int& nStep, int& nRow) const;
    bool IsOnNoteEnd(int x, int y) const;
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
    CELL CellAt(int nStep, int nRow) const { return m_ppRows[nRow][nStep]; }
    void PutCell(int nStep, int nRow, CELL cell);
    // The user-interface thread's store and the step's load of a cell of a loop that may play.
    static void StoreCell(CELL& cell, CELL value) {
        std::atomic_ref<CELL>(cell).store(value, std::memory_order_relaxed);
    }
    static CELL LoadCell(const CELL& cell) {
        return std::atomic_ref<const CELL>(cell).load(std::memory_order_relaxed);
    }

    // View, on the user-interface thread. Puts this loop's range and view on the shared scroll
    // bars, forgets the play cursor (the caller repaints) and redraws the keyboard strip.
    void UpdateScrollBars();
    // Follow one action of the horizontal or vertical scroll bar: a scroll code, and the thumb's
    // position for SB_THUMBTRACK. The thumb moves the view while it is dragged; codes other than
    // line, page, track, top and bottom change nothing.
    void OnHScroll(UINT nSBCode, UINT nPos);
    void OnVScroll(UINT nSBCode, UINT nPos);
    // Drawing into the note window. Only the user interface calls these, and it defines them,
    // since core/ knows no device context; the window's size comes from the host.
    // Every row that shows, from the top note down.
    void PaintRows(CDC* pDC);
    // Row nRow (a note number; below 0 a plain grey band), after removing the play cursor.
    void PaintRow(CDC* pDC, int nRow);
    // Moves the play cursor, an inverted line across the whole window, to step nStep.
    void ShowCursor(CDC* pDC, int nStep);
    // Removes the play cursor if it is drawn.
    void HideCursor(CDC* pDC);

    // Playback. User-interface thread, and from inside a tick at a hand-over.
    void Play(CMidiOut* pOut, int nTempo);
    void Cue(CMidiOut* pOut, int nTempo);
    void SetTempo(int nTempo);
    void Stop();

    // The playing loop, read under the playback lock.
    static CLoop* PlayingLoop();
    // Stops whatever plays.
    static void StopPlaying();
    // Whole milliseconds per step: 60000 / (tempo x 8), truncated; tempos outside 30 to 480 are
    // taken as the nearest end of that range. The step's timer itself runs at the exact period,
    // 60,000,000 / (tempo x 8) microseconds, so the tempo played is the tempo shown.
    static UINT StepPeriod(int nTempo);
    static int ClampTempo(int nTempo);

    // The multimedia timer callback; dwUser is the loop.
    static void StepTimerProc(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1,
                              DWORD_PTR dw2);

    int m_nBars = 1;
    Rows m_ppRows;
    // The full copy of a snapshot whose journal ran out; no rows while the journal holds it.
    Rows m_ppBackup;
    CMidiOut* m_pOut = nullptr;
    int m_nTempo = 120;
    int m_nPos = 0;
    std::array<int, kNotes> m_anCountdown{};
    // The channel each counting note went out on, so that its note-off reaches the same channel
    // when the output channel changes while it sounds.
    std::array<int, kNotes> m_anChannel{};
    UINT m_nTimerId = 0;
    CLoop* m_pNext = nullptr;
    ILoopHost* m_pHost;
    int m_nTopNote = kNewLoopTopNote;
    int m_nLeftStep = 0;
    int m_nCursorStep = -1;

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

    bool m_bBackup = false;
    std::array<JournalEntry, kJournalCapacity> m_journal{};
    std::size_t m_nJournal = 0;
    // The rows of the last full copy, for the next one to reuse; no rows when none.
    Rows m_spareBackup;

    void PlayLocked(CMidiOut* pOut, int nTempo);
    void StopLocked();
    void Step();
    void SwapRows(int nBars, Rows& rows);
    void TruncateNotesAt(int nSteps);
    static void TruncateNotes(Rows& rows, int nSteps);
    void InvalidateNotes() const;
    // Both scroll bars as this loop sets them, from its length, its view and the window's size.
    LoopScrollBar HorizontalBar() const;
    LoopScrollBar VerticalBar() const;
};

// Clears a cue that names the loop, so that a loop about to be deleted is never started.
void ClearCueOf(const CLoop* pLoop);
