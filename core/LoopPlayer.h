// The playback engine: plays the main loop, and up to 16 layers beside it, to an output port.
// Every step switches off the notes whose length has run out, plays the cells of the step of each
// loop, advances and reports the next step as an event (core/EngineEvents.h). A loop cued while
// another plays takes over as the main loop when the playing one ends its pass, on the same grid
// and at the same tempo. A layer (core/Layers.h) joins at the next bar line of what plays and
// leaves at the end of its own pass; it plays on the same grid, each loop on its own channel (the
// loop's, or the song's) and with its own length, and a loop's own program goes out on its
// channel as it starts. The notes of all of them are kept in one table (core/SoundingNotes.h), so
// that two loops striking the same key on the same channel never leave it stuck. The engine also
// judges the MIDI input its clock brings it (OnMidiInData): a control note cues a loop or stops
// playback, a layer note adds or takes out a layer, any other message on the input channel is
// echoed, and the one who shows it hears of each message. While recording is armed it feeds the
// take recorder (core/TakeRecorder.h) from the cycle, each input message at its frame and each
// step of the main loop at its own (a take writes into the main loop; layers record nothing), and
// plays a count-in and a metronome (core/Metronome.h).
//
// The engine runs on a clock (platform/system/EngineClock.h): on a JACK output, in JACK's process
// cycle, each step at its exact frame and the input judged in the cycle it arrives; on any other
// output, on a deadline clock's thread. Step k of a run falls at origin + k x period, computed
// from the origin every time (the period is a whole number of clock units per minute over tempo x
// 8), so no rounding adds up over hand-overs.
//
// Threads: the commands and queries on the user-interface thread; the engine itself on its clock's
// real-time thread, where it allocates nothing, takes no lock and makes no system call. Commands
// reach it through a lock-free queue and take effect at its next slice (a deadline clock is woken
// at once); what it does is published back in atomics and events, and no command waits for it.
// Nothing it may still touch is freed under it: the table of loops it cues from is an RCU cell
// (platform/system/RcuCell.h) that every slice reads, and loops and ports it no longer needs are
// retired to the same cell, freed on the user-interface thread once a slice that began after their
// retiring has ended (that slice took every command given before them).
#pragma once

#include "core/EngineEvents.h"
#include "core/InputRules.h"
#include "core/Layers.h"
#include "core/Loop.h"
#include "core/Metronome.h"
#include "core/SoundingNotes.h"
#include "core/TakeRecorder.h"
#include "platform/system/BoundedRing.h"
#include "platform/system/EngineClock.h"
#include "platform/system/LinkSession.h"
#include "platform/system/RcuCell.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class CMidiOut;

// The loops of the bank by index, as the engine cues them from control notes. Made on the
// user-interface thread, never changed once handed to the engine.
struct LoopTable {
    int nLoops = 0;
    std::array<CLoop*, kMaxLoops> apLoops{};
    // The current loop's index, the one an incoming Start plays.
    int nCurrent = 0;
};

class CLoopPlayer final : private IClockClient {
public:
    static constexpr int kDefaultChannel = 1;
    static constexpr int kDefaultTempo = 120;

    // Plays on pClock (which must outlive the player or be replaced before it goes); events go to
    // pEvents, which must outlive the player; either may be null.
    CLoopPlayer(IEngineClock* pClock, CEngineEvents* pEvents = nullptr);
    // Stops, lets go of the clock and frees what was retired.
    ~CLoopPlayer();
    CLoopPlayer(const CLoopPlayer&) = delete;
    CLoopPlayer& operator=(const CLoopPlayer&) = delete;

    // The clock from now on. What plays goes on at the same step, its grid taken up anew at the
    // next step on the new clock. Letting go of the old clock waits out its slice under way, if
    // any (one slice's work, microseconds).
    void SetClock(IEngineClock* pClock);
    // No clock runs the engine from now on (the slice under way waited out, as above), and what
    // was asked of it so far is carried out on this thread: a stop's note-offs go out through the
    // port the engine had, and a port it was told to let go of is no longer reached. Commands
    // given afterwards wait for SetClock.
    void LetGoOfClock();
    // The port the engine plays and echoes through; null: nothing is sent.
    void SetOutput(CMidiOut* pOut);

    // Starts the loop as the main loop from its first step, one period from now, stopping what
    // plays as the main loop. Playback starts again from the top: the layers that play start
    // again from their first steps with it (their notes switched off), those cued to leave go.
    void Play(CLoop& loop, int nTempo);
    // The loop takes over as the main loop at the end of the playing main loop's pass (the later
    // of two cues wins); while only layers play, at their next bar line; with nothing playing it
    // starts as Play does.
    void Cue(CLoop& loop, int nTempo);
    // The loop joins as a layer at the next bar line of what plays, or at once, one period from
    // now, when nothing plays (while the engine follows another's clock or transport, at the
    // next start); a layer is cued to leave at the end of its own pass; a layer cued to join or
    // to leave takes the cue back. Nothing for the main loop, nor for a 17th layer.
    void ToggleLayer(CLoop& loop, int nTempo);
    // Re-times the run if the loop plays (the main loop or a layer), or if only layers play, when
    // the engine takes the command; otherwise nothing. The next step comes one new period from
    // then.
    void SetTempo(const CLoop& loop, int nTempo);
    // Stops whatever plays, layers included, switching off its sounding notes; no cue is left.
    void Stop();
    // Stops the loop if it is the one playing (as the main loop or a layer) when the engine takes
    // the command; what else plays goes on.
    void Stop(const CLoop& loop);
    // For a loop about to be retired: stopped if it plays, and a cue that names it cleared, so
    // that it is never started.
    void Release(const CLoop& loop);
    // The program a channel (1 to 16) of the output was sent from elsewhere (the panel's program
    // button): a loop's own program goes out when it starts if it differs from what its channel
    // was sent last, by the engine or as told here.
    void NoteProgramSent(int nChannel, int nProgram);
    // Judges one message as the rules say, as if its clock had brought it (a clock's own input is
    // judged in the slice it arrives in, and never comes here).
    void Input(const MidiMessage& message);
    // Whether the engine sends MIDI clock on its output: song position 0 and Start when playback
    // starts, 24 clocks a beat (3 a step, the first with the step) on the steps' grid, Stop when
    // it stops, after the note-offs.
    void SetClockOut(bool bOn);
    // Whether the engine follows the MIDI clock of its input: Start plays the current loop from
    // its first step on the next clock, Continue goes on where it stopped (or where a song
    // position pointer put it, in sixteenths of two steps), Stop stops; each step plays on the
    // first of its three clocks, and Play and Cue with nothing playing wait for a Start's clock.
    // A clock that does not come when the last beat's intervals foretell it (within half an
    // interval, 5 ms at most) leaves it playing on at the last tempo on its own clock, the
    // missing step where it was due, until the clocks come again: their phase is taken up then,
    // no step played twice. With clock out on as well, Start, Continue, Stop and the song
    // position pointer are passed on as they come, and the clocks as their ticks play.
    void SetFollowClock(bool bOn);
    // JACK's transport, on a clock that has one (platform/system/Transport.h). Follow: the current
    // loop starts when the transport starts rolling, at the step its bar and beat give within the
    // loop, plays at the timebase master's tempo and stops when the transport stops; Play and
    // Cue with nothing playing start the transport (or, while it rolls, join it at its
    // position). Lead: playback starts the transport from its top and stops it, and as timebase
    // master the engine tells bar, beat and tempo (see MusicAt).
    void SetTransportMode(TransportMode mode);
    // An Ableton Link session (platform/system/LinkSession.h), which must outlive the player; null:
    // none. While it is joined and playback runs on an audio clock that knows when its output is
    // heard (JACK's), neither the MIDI clock nor JACK's transport being followed or led, the engine
    // plays on the session's beats: each step where it is heard on its beat, at the session's
    // tempo, a start on the session's next bar (its beat 0 the loop's first step), start and stop
    // shared with the programs that share them.
    void SetLink(ILinkSession* pSession);
    // The tempo given to the session (the tempo setting's, applied).
    void SetLinkTempo(int nTempo);
    // The session's tempo as the engine last played to it, in beats a minute; 0 when it plays to
    // none.
    double LinkTempo() const {
        return static_cast<double>(m_nLinkTempoSeen.load(std::memory_order_acquire)) /
               kLinkTempoScale;
    }
    // While following: the incoming tempo, smoothed over a beat and rounded; 0 when none is heard.
    int FollowedTempo() const { return m_nFollowedTempoSeen.load(std::memory_order_acquire); }
    // Recording from the input (core/TakeRecorder.h): armed or not from the moment the engine takes
    // the command, less the latency the user heard the loop with; the toggle is judged by the
    // engine's own state, which the record control of the input toggles too.
    void SetRecordArmed(bool bArmed);
    void ToggleRecordArmed();
    void SetRecordSettings(const RecordSettings& settings);
    // What recording does, as the engine last published it.
    RecordState RecordingState() const { return m_recorder.State(); }
    // What the engine recorded, for the user-interface thread to write into the loops.
    CTakeEvents& RecordedTakes() { return m_recorder.Events(); }
    // The rules input is judged by; and the loops a control note cues by index, which the engine
    // reads from its next slice on (the table before is retired).
    void SetInputRules(const InputRules& rules);
    void SetLoops(std::unique_ptr<LoopTable> pTable);

    // Hands over a loop, a port or anything else the engine may still reach: stopped or uncued
    // first by the caller's commands, it is freed here, on this thread, once the engine has run a
    // slice that took every command given before it. Never waits.
    template <class T> void Retire(std::unique_ptr<T> p) {
        if (m_pending.empty())
            m_table.Retire(std::move(p));
        else
            m_heldBack.push_back(std::shared_ptr<void>(std::move(p)));
        AskForLetGo();
    }
    // Frees what the engine has let go of, and hands it the commands that waited beyond its full
    // queue. Called with every command, and when the engine's EngineRan event comes: the engine
    // posts it once it has run while something retired or a command waits.
    void FreeRetired();
    // Whether the engine has taken every command given so far, and what it did shows in the
    // queries.
    bool IsCaughtUp() const;
    // Lets go of the clock and, the engine no longer running anywhere, carries out on this thread
    // what was asked of it but playing (a stop's note-offs go out through the port it still has),
    // then frees everything retired. Nothing plays afterwards, and commands do nothing.
    void Close();

    // What the engine last said: the loop that plays and the one cued (null when none), the
    // tempo of the run (the last one when nothing plays) and the next step of the playing loop.
    // They are pointers to compare only: the loop may be gone by the time they are read.
    const CLoop* PlayingLoop() const { return m_pPlayingSeen.load(std::memory_order_acquire); }
    const CLoop* CuedLoop() const { return m_pCuedSeen.load(std::memory_order_acquire); }
    // The layers as the engine last said, slot by slot (a null loop for a free slot), and what a
    // loop does as a layer (None when it is none). Pointers to compare only, as above.
    static constexpr int kMaxLayers = CLayers::kMaxLayers;
    struct LayerSeen {
        const CLoop* pLoop = nullptr;
        LayerState state = LayerState::None;
    };
    std::array<LayerSeen, kMaxLayers> Layers() const;
    LayerState LayerStateOf(const CLoop& loop) const;
    int Tempo() const { return m_nTempoSeen.load(std::memory_order_acquire); }
    int Position() const { return m_nPosSeen.load(std::memory_order_acquire); }

    // Any thread, the engine's included: the channel notes go out on, 1 to 16, read at the moment
    // each note goes out.
    int OutChannel() const { return m_nOutChannel.load(std::memory_order_relaxed); }
    void SetOutChannel(int nChannel) { m_nOutChannel.store(nChannel, std::memory_order_relaxed); }

    // Whole milliseconds per step: 60000 / (tempo x 8), truncated; tempos outside 30 to 480 are
    // taken as the nearest end of that range. The engine itself keeps the exact period, so the
    // tempo played is the tempo shown.
    static int StepPeriod(int nTempo);
    static int ClampTempo(int nTempo);

private:
    enum class Op : std::uint8_t {
        Play,
        Cue,
        SetTempo,
        Stop,
        StopLoop,
        Release,
        ToggleLayer,
        ProgramSent,
        Input,
        SetOutput,
        SetRules,
        SetClockOut,
        SetFollowClock,
        SetTransport,
        SetRecordArmed,
        ToggleRecordArmed,
        SetRecordSettings,
        SetLink,
        SetLinkTempo,
    };
    // Following the clock of the input: nothing (off, or stopped), a Start or Continue waiting for
    // its clock, steps on the incoming clocks, or on the engine's own clock since they stopped.
    enum class Follow : std::uint8_t { Idle, Armed, Running, OnOwnClock };
    static constexpr std::size_t kClocksPerBeat = 24;
    static constexpr std::int64_t kSecondsPerMinute = 60;
    // Whether stopping playback stops the transport it leads: not when a new start follows.
    enum class TransportRequest : std::uint8_t { None, Stop };
    struct Command {
        Op op = Op::Stop;
        const CLoop* pLoop = nullptr;
        CMidiOut* pOut = nullptr;
        ILinkSession* pLink = nullptr;
        int nTempo = 0;
        bool bOn = false; // the clock's choices
        MidiMessage message{};
        int nChannel = 0; // ProgramSent: and the program in nTempo's place
        TransportMode transport = TransportMode::Off;
        InputRules rules;
        RecordSettings record;
        std::uint64_t nSeq = 0;
    };
    // The ticks of a run, three a step (24 a beat, the MIDI clock's): tick k at origin + k x units
    // a minute / (tempo x 24); the steps are the ticks that are a multiple of 3.
    // (Following its own clock after the incoming clocks stopped, the engine lays a grid whose
    // tick is their last beat's mean interval: units a minute is then that beat's units, and
    // ticks a minute 24; nBase is the tick that falls at the origin.)
    struct Grid {
        ClockTime nOrigin = 0;
        std::int64_t nUnitsPerMinute = 0;
        std::int64_t nTicksPerMinute = 1;
        std::int64_t nBase = 0;
        std::int64_t nTick = 0; // the next one
        ClockTime At(std::int64_t k) const;
        // The next tick that does something: every one when clocks go out, else the next step's.
        std::int64_t NextEvent(bool bClocks) const;
    };
    static constexpr std::int64_t kTicksPerStep = 3;
    // The song position pointer at 0 sixteenths.
    static constexpr MidiMessage kSongPositionZero{MidiStatus::kSongPosition, 0, 0};
    static constexpr std::size_t kQueueCapacity = 1024;   // commands; a power of two
    static constexpr std::int64_t kLinkTempoScale = 1000; // the session's tempo seen, thousandths

    // User-interface thread.
    void Send(const Command& command);
    // Moves what waits into the queue as far as it takes it; whether anything moved. What was
    // retired behind commands that waited goes to the cell once they are in the queue.
    bool FlushPending();
    // Asks the engine for an EngineRan event at the end of its next slice, and wakes it, while
    // something retired or a command waits.
    void AskForLetGo();
    // What a slice of no clock carries out: the commands that wait, on this thread.
    void CatchUpHere();

    // The engine's thread.
    ClockTime OnSlice(CClockSlice& slice) override;
    void RunSlice(CClockSlice& slice);
    void TakeCommands(const CClockSlice& slice);
    void Apply(const Command& command, const CClockSlice& slice);
    void OnMidiInData(const MidiMessage& message, const CClockSlice& slice);
    void PostEvent(const EngineEvent& event);
    void PlayNow(const CLoop& loop, int nTempo, const CClockSlice& slice);
    void CueNow(const CLoop& loop, int nTempo, const CClockSlice& slice);
    // The grid laid from now, step 0 one period away, as a run starts (on a Link session, step 0
    // on its beat 0): the clock's song position and Start go out. Leading the transport, the run
    // waits for it to roll from its top instead (LeadWithTransport).
    void StartRun(int nTempo, const CClockSlice& slice);
    // Whether a run goes on: a main loop, a main loop cued while layers play, or layers.
    bool IsRunning() const { return m_pLoop || m_pNext || m_layers.AnyInRun(); }
    // Stops the run: everything that plays, and the cues made in it. A layer cued to join while
    // nothing played (following another's start) still waits.
    void StopNow(TransportRequest request = TransportRequest::Stop);
    // The user's stop: no cue is left either.
    void StopAllNow();
    // The clock's Stop and the transport led, once nothing plays any more.
    void EndRun(TransportRequest request);
    void StopLoopNow(const CLoop& loop);
    // The main loop and its cue gone, its notes off, its take and metronome ended.
    void StopMainLoop();
    void ReleaseNow(const CLoop& loop);
    // Layers (LoopPlayerLayers.cpp).
    void ToggleLayerNow(const CLoop& loop, int nTempo, const CClockSlice& slice);
    // Whether the step about to play falls on a bar line of what plays (always, when nothing
    // does): where layers join, and where a main loop cued while only layers play takes over.
    bool AtBarLine() const { return StepInBar() == 0; }
    // The step about to play within its bar (0 to 31): the main loop's, else the first playing
    // layer's; 0 when nothing plays. The metronome's beats fall on it.
    int StepInBar() const;
    void TakeInAtBarLine();
    void StepMainLoop();
    void StepLayers();
    void HandOver();
    // A layer's step put where the transport's beats fall within it, as the main loop's is.
    void PlaceLayers(std::int64_t nStep);
    // The cells of a loop's step on its channel, as the voice's notes in the table.
    void PlayCells(const CLoop::CEngineRead& loop, int nPos, int nChannel, int nVoice);
    // The loop's own program on its channel, unless the channel was sent it last.
    void SendProgramOf(const CLoop& loop);
    const CLoop* CurrentOfTable() const;
    // The steps due in the slice (at or before its moment on a deadline clock, within it in a
    // cycle), with the cycle's input between them in time order.
    void PlayDue(CClockSlice& slice);
    // The grid's tick nOriginTick at nOrigin, its next tick nNextTick; at a tempo of beats a
    // minute, or of ticks a minute in units a minute.
    void LayGrid(const CClockSlice& slice, ClockTime nOrigin, std::int64_t nOriginTick,
                 std::int64_t nNextTick);
    void SetGridTempo(const CClockSlice& slice, int nTempo);
    // The run at the tempo as it is now: its next step one period from nFrom.
    void Retime(const CClockSlice& slice, ClockTime nFrom);
    bool FollowsTempo() const { return m_bFollowClock || FollowsTransport(); }
    void SkipMissedSteps(ClockTime nNow);
    void PlayTick(std::int64_t nTick);
    void Step();
    // A step of a count-in: its click, and the loops stay at their first steps.
    void CountInStep();
    // A main loop cued while only layers play takes over at their bar line: the take recorder
    // hears of it as of a start (until then the run had no loop to record into).
    void MainLoopJoinsRun();
    // What the take recorder is told of a slice: when its output is heard, its input played.
    void BeginRecordingSlice(const CClockSlice& slice);
    // Following the input's clock: true when the message was one of the clock's.
    bool FollowClockMessage(const MidiMessage& message, const CClockSlice& slice);
    void OnIncomingClock(const CClockSlice& slice);
    void ArmFollow(const CLoop* pLoop, int nPos);
    // Clocks silent for half a second: on at their last beat's tempo, on the engine's own clock.
    void GoOnOwnClock(const CClockSlice& slice);
    ClockTime FollowSilenceLimit(const CClockSlice& slice) const;
    // When the next clock is due by the last beat's intervals (kNever with none heard), and when
    // it is taken for missing.
    ClockTime ForetoldClockAt(const CClockSlice& slice) const;
    void ForgetClockIntervals();
    ClockTime MissingClockAt(const CClockSlice& slice) const;
    // A transport message of the incoming clock, to the output when the engine sends clock.
    void PassOn(const MidiMessage& message);
    int FollowedTempoNow() const;
    // Following or leading JACK's transport.
    bool FollowsTransport() const {
        return m_transportMode == TransportMode::Follow && m_pTransport && !m_bFollowClock;
    }
    void FollowTransport(const CClockSlice& slice);
    // The line of the transport's music kept: anchored anew at a new position (bNewPosition) or a
    // new tempo, and whether the master's beats keep to its frames.
    void KeepTransportLine(const TransportState& state, const CClockSlice& slice,
                           bool bNewPosition);
    // Following: the loop started, kept on the line and stopped with the transport.
    void KeepToTransport(const TransportState& state, const CClockSlice& slice, bool bStarted,
                         bool bMoved);
    // Leading: the loop started when the transport rolls from the start asked for, and kept on
    // the line; the transport taken along when the lead comes while the loop plays.
    void LeadTransport(const TransportState& state, const CClockSlice& slice, bool bStarted,
                       bool bMoved);
    // Asks for the transport at the frame where the loop's beats will be at nRollAt, rolling.
    void TakeTransportAlong(const TransportState& state, const CClockSlice& slice,
                            ClockTime nRollAt);
    // Where the transport asked for has rolled from: whether the loop's beats are there too.
    void CheckTransportTaken(const TransportState& state, const CClockSlice& slice);
    void KeepGridOnLine(const TransportState& state, const CClockSlice& slice, bool bMoved);
    void PlayWithTransport(const CLoop& loop, const CClockSlice& slice);
    // The run's main loop and layers wait for the transport asked to roll from its top: bar 1,
    // beat 1 is step 0's frame.
    void LeadWithTransport();
    // Leading: the transport started and stopped with playback, while the program is its
    // timebase master (not while another is).
    bool LeadsTransport() const;
    // The run started on the transport's line, with pLoop as its main loop (null: layers only).
    void JoinTransport(const CLoop* pLoop, const TransportState& state, const CClockSlice& slice);
    // The grid laid on the line at the slice's start, and when bPlace, the loop's step put where
    // the beats fall within it.
    void LayTransportGrid(const TransportState& state, const CClockSlice& slice, bool bPlace);
    // The grid laid so that the slice's start is at dBeats, at a tempo of beats a minute of the
    // clock's units: the next tick as it was (Keep), or the loop's step put where the beats fall
    // in it (Place), or from step 0's tick on (Start, beats before 0 being a count-in).
    enum class GridPlacement : std::uint8_t { Keep, Place, Start };
    void LayGridOnBeats(double dBeats, double dTempo, const CClockSlice& slice,
                        GridPlacement placement);
    void RetimeOnTransport(const CClockSlice& slice);
    // The transport's tempo: its master's, or the engine's own without one or while it leads.
    double TransportTempo(const TransportState& state) const;
    static double FramesToBeats(double dFrames, double dTempo, std::int64_t nUnitsPerSecond);
    // The beats at a frame of the transport, on the line.
    double LineBeats(std::int64_t nTransportFrame, std::int64_t nUnitsPerSecond) const;
    double GridTempo(const CClockSlice& slice) const;
    // The grid's tick (with its fraction) at a time.
    double TickAt(ClockTime nAt) const;
    MusicalPosition MusicAt(ClockTime nAt, std::int64_t nTransportFrame) override;
    // Playing with a Link session: the timeline captured at the slice's start when the engine
    // plays to it, and committed at its end; the loop started on it, kept on its beats, stopped
    // with it.
    bool UsesLink(const CClockSlice& slice) const;
    bool WantsLink() const;
    void BeginLinkSlice(const CClockSlice& slice);
    void EndLinkSlice();
    void KeepToLink(const CClockSlice& slice);
    // The run started on the session's beats: the session started (on its next bar with
    // others), or, joining a start of another program's, the loop from step 0 on it.
    void StartOnLink(const CClockSlice& slice);
    void JoinLink(const CLoop& loop, const CClockSlice& slice);
    void LayGridOnLink(const CClockSlice& slice, GridPlacement placement);
    // When what the running slice sends now is heard, on the session's clock.
    std::int64_t CurrentHostMicros() const;
    void Publish();
    void PublishLayers();

    CEngineEvents* m_pEvents;
    IEngineClock* m_pClock = nullptr;
    std::atomic<int> m_nOutChannel{kDefaultChannel};

    // Between the threads. The table is read by every slice; what is retired goes to its dead
    // list.
    CRcuCell<LoopTable> m_table{RcuReader::KeepsUntilNextRead};
    CBoundedRing<Command, kQueueCapacity> m_queue;
    std::atomic<std::uint64_t> m_nTakenSeq{0};
    std::atomic<const CLoop*> m_pPlayingSeen{nullptr};
    std::atomic<const CLoop*> m_pCuedSeen{nullptr};
    std::array<std::atomic<const CLoop*>, kMaxLayers> m_apLayerSeen{};
    std::array<std::atomic<LayerState>, kMaxLayers> m_aLayerStateSeen{};
    std::atomic<int> m_nTempoSeen{kDefaultTempo};
    std::atomic<int> m_nPosSeen{0};
    std::atomic<int> m_nFollowedTempoSeen{0};
    std::atomic<std::int64_t> m_nLinkTempoSeen{0};
    std::atomic<bool> m_bWantLetGo{false};

    // The user-interface thread's own.
    std::uint64_t m_nSentSeq = 0;
    std::deque<Command> m_pending; // commands the full queue could not take yet
    // Retired while commands waited outside the queue: the engine may reach it through them.
    std::vector<std::shared_ptr<void>> m_heldBack;
    bool m_bClosed = false;

    // The engine's own.
    std::uint64_t m_nTakenLocal = 0; // the last command it took
    const CLoop* m_pLoop = nullptr;
    const CLoop* m_pNext = nullptr;
    CMidiOut* m_pOut = nullptr;
    const LoopTable* m_pTable = nullptr;   // the slice's, read from m_table
    const CClockSlice* m_pSlice = nullptr; // the slice under way
    int m_nFollowedTempoTold = 0;
    InputRules m_rules;
    bool m_bClockOut = false;
    bool m_bFollowClock = false;
    TransportMode m_transportMode = TransportMode::Off;
    ITransport* m_pTransport = nullptr;      // the current slice's clock's
    bool m_bTransportRolled = false;         // as the last slice saw it
    const CLoop* m_pTransportLoop = nullptr; // what the transport's start plays
    // Leading: a start asked of the transport that has not rolled yet; the run's layers wait for
    // it as for a start.
    bool m_bRollAsked = false;
    bool m_bOnTransport = false; // the loop plays on the transport's line
    bool m_bLedBefore = false;   // the last slice led the transport
    // The line: so many beats at the transport's frame m_nAnchorFrame, at the tempo from there
    // (beats a minute; 0 when none).
    std::int64_t m_nAnchorFrame = 0;
    double m_dAnchorBeats = 0;
    double m_dTransportTempo = 0;
    std::int64_t m_nTransportNext = 0;      // where the frame goes on to, rolling on
    std::int64_t m_nLastTransportFrame = 0; // at the last slice's start
    std::int64_t m_nTransportRate = 1;      // the transport clock's frames a second
    double m_dLastMastersBeats = -1;        // the master's, at the last slice; -1: none
    // Leading: the frame the engine asked the transport to be put at (-1: none waits), when, and
    // how many times for the same lead.
    std::int64_t m_nTransportAsked = -1;
    ClockTime m_nTransportAskedAt = 0;
    int m_nTransportAsks = 0;
    bool m_bMastersBeatsAgree = true; // over the last cycle, with its frames and tempo
    ILinkSession* m_pLink = nullptr;
    bool m_bLinkSlice = false;   // the session's timeline captured for this slice
    bool m_bOnLink = false;      // the loop plays on the session's beats
    bool m_bLinkPlaying = false; // the session's start and stop, as the engine last saw them
    // Where a stop the session asked for falls (kNever: none): the steps before it still play.
    ClockTime m_nStopAt = kNever;
    Follow m_follow = Follow::Idle;
    const CLoop* m_pFollowLoop = nullptr; // what a Start or Continue plays
    int m_nFollowPos = 0;                 // where a Continue goes on
    std::int64_t m_nFollowTick = 0;       // the next incoming clock's tick
    ClockTime m_nLastClockAt = kNever;
    // The intervals between the last clocks (a beat's), in the clock's units.
    std::array<ClockTime, kClocksPerBeat> m_anClockIntervals{};
    std::size_t m_nClockIntervals = 0;
    std::size_t m_nNextInterval = 0;
    ClockTime m_nIntervalSum = 0;
    std::size_t m_nBurstIntervals = 0; // of those, the ones too short for any tempo
    std::int64_t m_nFollowUnitsPerSecond = 0;
    int m_nTempo = kDefaultTempo;
    int m_nPos = 0;
    Grid m_grid;
    // The clock the grid was laid on, so that a new clock lays it anew.
    const void* m_pGridClock = nullptr;
    // The notes of the main loop and the layers, each with the channel it went out on, so that
    // its note-off reaches the same channel when the loop's channel changes while it sounds.
    CSoundingNotes m_notes;
    CLayers m_layers;
    // The program each channel was sent last; kProgramUnknown before any (and on a new port).
    static constexpr int kProgramUnknown = -1;
    std::array<int, kMidiChannels> m_anProgramSent{};
    // The main loop whose program has been seen to at its first step; another there sends its
    // own. Compared only.
    const CLoop* m_pProgramLoop = nullptr;
    // What plays and is cued as the engine last told of it (EngineEvent::PlayChanged).
    const CLoop* m_pPlayingTold = nullptr;
    const CLoop* m_pCuedTold = nullptr;
    std::array<LayerSeen, kMaxLayers> m_layersTold{};
    CTakeRecorder m_recorder{m_pEvents};
    CMetronome m_metronome;
    // A start sent as MIDI clock waits for the end of a count-in: the clocks start with step 0.
    bool m_bClockStartHeld = false;
    // When the last step played, or the run started (clock units).
    ClockTime m_nLastStepAt = 0;
};
