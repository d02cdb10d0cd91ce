// One loop: 128 note rows by m_nBars x 32 steps of cells, its playback state and its own view
// position in the note window. The model, the engine and the view position live here; the loop
// reaches its windows only through the host it is given (core/LoopHost.h), so core/ never knows
// a window type.
//
// Threads: everything runs on the user-interface thread except the step, which runs on the timer
// thread for the playing loop. The playback lock guards the playing-loop pointer, every loop's
// playback fields, and the rows and m_nBars of the playing loop; every operation that frees,
// replaces or resizes rows takes it. Single cell writes need no lock: a cell is one 16-bit store
// and the step reads either the old or the new value.
#pragma once

#include "core/Cell.h"
#include "platform/system/WinTypes.h"

#include <array>
#include <memory>
#include <mutex>
#include <vector>

class CFile;
class CMidiOut;
class ILoopHost;
struct LoopScrollBar;

constexpr int kNotes = 128;
constexpr int kStepsPerBar = 32;
constexpr int kStepsPerBeat = 8;
constexpr int kStepsPerScrollUnit = 8; // one horizontal scroll unit is a beat
constexpr int kStepWidth = 8;          // pixels
constexpr int kRowHeight = 12;         // pixels
constexpr int kNewLoopTopNote = 64;
constexpr int kMaxLoops = 128; // in the bank, and so in a song file
constexpr int kMinTempo = 30;  // beats per minute
constexpr int kMaxTempo = 480; // beats per minute
constexpr UINT WM_LOOP_POSITION = 0x2400;

class CLoop {
public:
    using Row = std::vector<CELL>;
    using Rows = std::array<Row, kNotes>;

    // An empty one-bar loop shown and played through pHost (null: no view, channel 1), which
    // must outlive it.
    explicit CLoop(ILoopHost* pHost = nullptr);
    ~CLoop();
    CLoop(const CLoop&) = delete;
    CLoop& operator=(const CLoop&) = delete;

    // Model.
    CLoop& CopyFrom(const CLoop& other);
    void AddBar();
    void RemoveBar();
    void SaveBackup();
    void RestoreBackup();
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
    CELL TakeCell(int nStep, int nRow);
    CELL& CellAt(int nStep, int nRow) { return m_ppRows[nRow][nStep]; }
    CELL CellAt(int nStep, int nRow) const { return m_ppRows[nRow][nStep]; }
    void PutCell(int nStep, int nRow, CELL cell) { m_ppRows[nRow][nStep] = cell; }

    // View: puts this loop's range and view on the shared scroll bars and clears the cursor.
    void UpdateScrollBars();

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
    std::unique_ptr<Rows> m_ppBackup;
    CMidiOut* m_pOut = nullptr;
    int m_nTempo = 120;
    int m_nPos = 0;
    std::array<int, kNotes> m_anCountdown{};
    UINT m_nTimerId = 0;
    CLoop* m_pNext = nullptr;
    ILoopHost* m_pHost;
    int m_nTopNote = kNewLoopTopNote;
    int m_nLeftStep = 0;
    int m_nCursorStep = -1;

private:
    void PlayLocked(CMidiOut* pOut, int nTempo);
    void StopLocked();
    void Step();
    void SwapRows(int nBars, Rows& rows);
    void TruncateNotesAt(int nSteps);
    static void TruncateNotes(Rows& rows, int nSteps);
    void InvalidateNotes() const;
    LoopScrollBar HorizontalBar() const;
    LoopScrollBar VerticalBar() const;
};

// Clears a cue that names the loop, so that a loop about to be deleted is never started.
void ClearCueOf(const CLoop* pLoop);
