// Recording from the input into the loop that plays: the engine's part. The player feeds it from
// its clock: every step it plays (with the step's time), every note-on and note-off of the input
// channel that is not a control, the arming and disarming, the starts and stops. It decides what
// a take records and hands that over (core/TakeEvents.h); the user-interface thread writes it into
// the loops (core/TakeWriter.h).
//
// A note lands on the step the player played it against. The player heard the loop late by the
// output's playback latency, and the note reached the engine late by the input's capture latency:
// a message is placed at its arrival less both, and the step is the one nearest that time on the
// grid the loop played (a note a little before a step belongs to that step). The recorder keeps
// the times of the last kHistorySteps steps for that, so a note is placed exactly whatever the
// latency, up to a second at the fastest tempo. A take is a span of that placed time: from the
// arming (placed as a note is, or as a command, which has no capture latency), or from the
// boundary before a loop's first step when it begins there (after a start, a count-in, and for
// One pass at the next pass), to the disarming, or the boundary before the next pass's first step
// (One pass), or the stop. A note belongs to the take its note-on's placed time lies in; its
// length runs from its step to its note-off's (at least 1 step, at most 255, cut at the take's end
// and at the loop's end).
//
// Nothing is written while its step is still to play in this pass: a note placed on the next
// step, the one not yet played (a note a little early), is handed over only once that step has
// played, so the loop never plays it a second time in the pass it was played in; it is heard from
// the next pass on. The take ends once every note it can hold has arrived: what arrives after a
// take's end in placed time is no longer placed before it.
//
// Replace clears every row of each step the take passes, and that step's cells stay silent: in
// the first pass over it the engine plays nothing there, and in later passes it plays the step's
// cells again once the writer has cleared them (the take's own notes are then what is there).
// Passing is counted over a run of steps of one loop and one length in order (a segment); a jump
// (a new loop, a locate, a length changed) starts a new one, whose steps are cleared as they come.
// A disarming placed before steps that played (and were cleared) while it was on its way gives
// them back what they held: the take ends where it was placed.
//
// Threads: the engine's, but for what is marked for the user-interface thread.
#pragma once

#include "core/NoteRows.h"
#include "core/RecordSettings.h"
#include "core/TakeEvents.h"
#include "platform/system/ClockTime.h"
#include "platform/system/MidiMessage.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

class CEngineEvents;
class CLoop;

// What the window shows of recording: off, armed (nothing plays, or One pass waits for the next
// pass), counting in, or recording a take.
enum class RecordState : std::uint8_t { Off, Armed, CountIn, Recording };

class CTakeRecorder {
public:
    static constexpr std::size_t kHistorySteps = 64;

    // pEvents hears of the state as it changes and of takes recorded; may be null.
    explicit CTakeRecorder(CEngineEvents* pEvents);
    CTakeRecorder(const CTakeRecorder&) = delete;
    CTakeRecorder& operator=(const CTakeRecorder&) = delete;

    // The engine's thread. The mode holds from the next take on.
    void SetSettings(const RecordSettings& settings);
    const RecordSettings& Settings() const { return m_settings; }
    bool IsArmed() const { return m_bArmed; }
    // A slice begins at nNow: what the output sends is heard nHeardLatency later, and what the
    // input brings was played nPlayedLatency earlier (units of the clock).
    void BeginSlice(ClockTime nNow, ClockTime nHeardLatency, ClockTime nPlayedLatency);
    // Arming asked for at nAt, by a message of the input (bFromInput) or a command.
    void SetArmed(bool bArmed, ClockTime nAt, bool bFromInput);
    // Playback starts at nAt, its first step due at nFirstStepAt; bCountIn: the first steps are
    // a count-in.
    void OnStart(ClockTime nAt, ClockTime nFirstStepAt, bool bCountIn);
    // A step plays at nAt: step nPos of pLoop, which has nSteps; null for a count-in step. True
    // when the step's cells stay silent (a Replace take clears it).
    bool OnStep(ClockTime nAt, const CLoop* pLoop, int nPos, int nSteps);
    // A note-on or note-off on the input channel, arrived at nAt, that no control takes.
    void OnNote(const MidiMessage& message, ClockTime nAt);
    // Playback stopped: a take ends with the last step played.
    void OnStop();
    // At the end of a slice: the state told when it changed, and the writer woken when takes
    // waits for it.
    void Publish();

    // The user-interface thread: what was recorded, and the state as last published.
    CTakeEvents& Events() { return m_events; }
    RecordState State() const { return m_stateSeen.load(std::memory_order_acquire); }

private:
    static constexpr ClockTime kOpenEnd = kNever;
    // A step played: its place in the run (steps counted from the program's start), time, loop
    // (null for a count-in step or a step past a shortened loop's end) and position.
    struct Played {
        std::int64_t nStep = 0;
        ClockTime nAt = 0;
        std::uint64_t nLoopId = 0; // 0: nothing is recorded on it
        int nPos = 0;
        int nSteps = 0;
        bool bCleared = false; // by a Replace take's first pass
    };
    // A note of the input: held (bOn), or ended and waiting for its step to play.
    struct Note {
        bool bOn = false;
        bool bPlaced = false; // its step has played, and loop and position are known
        ClockTime nPlacedAt = 0;
        std::int64_t nStep = 0;
        std::int64_t nOffStep = 0;
        int nVelocity = 0;
        std::uint64_t nLoopId = 0;
        int nPos = 0;
        int nSteps = 0;
    };
    struct Take {
        bool bOpen = false;
        ClockTime nFrom = 0;
        ClockTime nTo = kOpenEnd;
        std::int64_t nFromStep = 0;
        std::int64_t nToStep = 0; // while nTo is known
        TakeMode mode = TakeMode::Merge;
    };
    struct Segment {
        bool bValid = false;
        std::uint64_t nLoopId = 0;
        int nSteps = 0;
        int nStartPos = 0;
        int nNextPos = 0;
        int nPassed = 0;
        std::uint64_t nClearBase = 0; // clears posted before the segment's first
    };

    ClockTime Heard(ClockTime nAt, bool bFromInput) const;
    const Played* Find(std::int64_t nStep) const;
    Played* Find(std::int64_t nStep) {
        return const_cast<Played*>(std::as_const(*this).Find(nStep));
    }
    ClockTime TimeOf(std::int64_t nStep) const;
    // The step of the run nearest nAt; the one before what is known, when nAt is older.
    std::int64_t Place(ClockTime nAt) const;
    // The time halfway between step nStep - 1 and nStep.
    ClockTime Boundary(std::int64_t nStep) const;
    void BeginTake(ClockTime nFrom);
    void EndTake(ClockTime nTo);
    void FinishWhenDone(ClockTime nPlacedNow);
    void Finish(std::int64_t nEndStep);
    void PlaceNotesOf(const Played& step);
    bool PassStep(Played& step);
    void EndNote(int nRow, ClockTime nPlacedAt);
    void Record(int nRow, const Note& note, std::int64_t nEndStep);
    bool InTake(const Note& note) const;
    RecordState StateNow() const;
    bool PostBound(TakeEvent::Kind kind);

    CEngineEvents* m_pEvents;
    CTakeEvents m_events;
    std::atomic<RecordState> m_stateSeen{RecordState::Off};

    // The engine's own.
    RecordSettings m_settings;
    bool m_bArmed = false;
    bool m_bRunning = false;
    bool m_bCountingIn = false;
    bool m_bBeginAtFirstStep = false; // armed at a start: the take begins with the loop's step 0
    bool m_bWaitForPass = false;      // One pass armed while playing: the take waits for step 0
    bool m_bEndOwed = false;          // a take's end the full ring refused, told again
    bool m_bPostedSinceTold = false;
    RecordState m_stateTold = RecordState::Off;
    ClockTime m_nHeardLatency = 0;
    ClockTime m_nPlayedLatency = 0;
    std::array<Played, kHistorySteps> m_history{};
    std::int64_t m_nNextStep = 0;   // the step of the run that plays next
    std::int64_t m_nFirstKnown = 0; // the first of this run's steps kept
    ClockTime m_nInterval = 0;      // between the last two steps
    Take m_take;
    Segment m_segment;
    std::uint64_t m_nClearsPosted = 0;
    std::array<Note, CNoteRows::kRows> m_held{};
    std::array<Note, CNoteRows::kRows> m_waiting{};
    int m_nUnplaced = 0; // held or waiting notes whose step is still to play
};
