// Writing what the engine recorded (core/TakeEvents.h) into the loops of the bank, on the
// user-interface thread, which alone writes cells: each through the loop's PutCell, a single
// atomic store that a step playing the loop may meet, so a loop takes a take while it plays. A
// loop is known by its id: one gone from the bank since (deleted, a song opened) takes nothing.
// Every cell written is told to the history with what it held before, so that a take is one
// step to undo (ITakeHistory); a cleared step is told to the engine once its cells are cleared.
// What a take cleared is kept while it is open, for a step it gives back.
//
// User-interface thread only.
#pragma once

#include "core/Cell.h"
#include "core/NoteRows.h"

#include <array>
#include <cstdint>
#include <map>
#include <utility>

class CLoop;
class CLoopBank;
class CTakeEvents;
struct TakeEvent;

// What the edit history hears of a take: its beginning, each cell it writes (what the cell held
// before and holds now) and its end.
class ITakeHistory {
public:
    virtual void OpenTake() = 0;
    virtual void RecordTakeCell(const CLoop& loop, int nStep, int nRow, CELL before,
                                CELL after) = 0;
    virtual void CloseTake() = 0;

protected:
    ~ITakeHistory() = default;
};

class CTakeWriter {
public:
    // bank and events must outlive the writer.
    CTakeWriter(CLoopBank& bank, CTakeEvents& events) : m_bank(bank), m_events(events) {}
    CTakeWriter(const CTakeWriter&) = delete;
    CTakeWriter& operator=(const CTakeWriter&) = delete;

    // Who hears of the takes from now on; null: nobody. A take open meanwhile is closed for the
    // one who goes.
    void SetHistory(ITakeHistory* pHistory);
    ITakeHistory* History() const { return m_pHistory; }
    // Writes what the engine has recorded by now. The last loop whose cells changed, null when
    // none did.
    const CLoop* WriteRecorded();

private:
    void Apply(const TakeEvent& event);
    void Open();
    void Close();
    CLoop* Find(std::uint64_t nLoopId);
    void Write(CLoop& loop, int nStep, int nRow, CELL cell);
    void Clear(CLoop& loop, int nStep);
    void Restore(CLoop& loop, int nStep);

    CLoopBank& m_bank;
    CTakeEvents& m_events;
    ITakeHistory* m_pHistory = nullptr;
    bool m_bOpen = false;
    CLoop* m_pChanged = nullptr; // in this round of writing
    // The open take's cleared steps, by loop id and step: what every row held.
    std::map<std::pair<std::uint64_t, int>, std::array<CELL, CNoteRows::kRows>> m_cleared;
};
