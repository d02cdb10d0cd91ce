// Plays one loop at a time to an output port: every step switches off the notes whose length has
// run out, plays the cells of the step, advances and reports the next step through the position
// sink. A loop cued while another plays takes over when the playing one ends its pass, on the
// same timer grid and at the same tempo. At most one loop plays in the whole process: starting
// one through any player stops whatever played.
//
// Threads: the commands run on the user-interface thread; the step runs on the timer thread and
// starts a cued loop from there. The playback lock (core/PlaybackLock.h) guards every field the
// step reads, and the rows of the playing loop; when Stop returns no step of the loop that played
// runs any more, so the loop may be deleted at once.
#pragma once

#include "core/Loop.h"
#include "platform/system/WinTypes.h"

#include <array>
#include <atomic>

class CMidiOut;

// Where the step reports the next step it plays. Called on the timer thread, inside the step:
// must not allocate, block or draw.
class ILoopPositionSink {
public:
    virtual void PostLoopPosition(int nPos) = 0;

protected:
    ~ILoopPositionSink() = default;
};

class CLoopPlayer {
public:
    static constexpr int kDefaultChannel = 1;

    // Positions go to pSink, which must outlive the player; null: nowhere.
    explicit CLoopPlayer(ILoopPositionSink* pSink = nullptr);
    // Stops what this player plays.
    ~CLoopPlayer();
    CLoopPlayer(const CLoopPlayer&) = delete;
    CLoopPlayer& operator=(const CLoopPlayer&) = delete;

    // Starts the loop from its first step at once, stopping whatever plays.
    void Play(CLoop& loop, CMidiOut* pOut, int nTempo);
    // The loop takes over at the end of the playing loop's pass (the later of two cues wins), or
    // starts at once with the port and tempo given when nothing plays.
    void Cue(CLoop& loop, CMidiOut* pOut, int nTempo);
    // Re-times the loop if it is the one playing; otherwise nothing.
    void SetTempo(const CLoop& loop, int nTempo);
    // Stops whatever plays, switching off its sounding notes.
    void Stop();
    // Stops the loop if it is the one playing; otherwise nothing.
    void Stop(const CLoop& loop);
    // For a loop about to be deleted: stopped if it plays, and a cue that names it cleared, so
    // that it is never started.
    void Release(const CLoop& loop);

    // The loop that plays, null when none; read under the playback lock.
    const CLoop* PlayingLoop() const;
    // The loop cued to take over, null when none.
    const CLoop* CuedLoop() const;
    // The playing loop's tempo (the last one played when nothing plays), the next step it plays
    // and its timer, 0 when nothing plays.
    int Tempo() const;
    int Position() const;
    UINT TimerId() const;

    // Any thread, the timer thread included: the channel the step sends on, 1 to 16, read at the
    // moment each note goes out.
    int OutChannel() const { return m_nOutChannel.load(std::memory_order_relaxed); }
    void SetOutChannel(int nChannel) { m_nOutChannel.store(nChannel, std::memory_order_relaxed); }

    // Whole milliseconds per step: 60000 / (tempo x 8), truncated; tempos outside 30 to 480 are
    // taken as the nearest end of that range. The step's timer itself runs at the exact period,
    // 60,000,000 / (tempo x 8) microseconds, so the tempo played is the tempo shown.
    static UINT StepPeriod(int nTempo);
    static int ClampTempo(int nTempo);

    // The multimedia timer callback; dwUser is the player.
    static void StepTimerProc(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1,
                              DWORD_PTR dw2);

private:
    void PlayLocked(CLoop& loop, CMidiOut* pOut, int nTempo);
    void StopLocked();
    void Step();
    void SwitchOffSoundingNotes();

    ILoopPositionSink* m_pSink;
    std::atomic<int> m_nOutChannel{kDefaultChannel};
    // The rest under the playback lock.
    CLoop* m_pLoop = nullptr;
    CMidiOut* m_pOut = nullptr;
    int m_nTempo = 120;
    int m_nPos = 0;
    std::array<int, kNotes> m_anCountdown{};
    // The channel each counting note went out on, so that its note-off reaches the same channel
    // when the output channel changes while it sounds.
    std::array<int, kNotes> m_anChannel{};
    UINT m_nTimerId = 0;
    CLoop* m_pNext = nullptr;
};
