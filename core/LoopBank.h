// The bank: up to 128 loops in order, one of them current, and the clipboard loop, which is never
// in the bank and never plays. The current loop is the one shown and edited, and the one the
// play, tempo and length commands act on; any loop of the bank may play or be cued. Loops are
// addressed by their index: the loop keys and the control notes cue by index, and a song file
// keeps the bank in index order.
//
// A loop is referred to from outside the bank only by the player: as the playing loop, its cue and
// in the table of loops a control note cues by index, which the bank hands it anew after every
// change. Every loop the bank lets go of is released from the player first (stopped if it plays,
// a cue naming it cleared) and retired to it, which frees it once the engine has let go of it too.
//
// User-interface thread only.
#pragma once

#include "core/Loop.h"

#include <array>
#include <memory>
#include <vector>

class CLoopPlayer;

class CLoopBank {
public:
    // The clipboard loop first, then loop 0, both empty with one bar. player must outlive the
    // bank.
    explicit CLoopBank(CLoopPlayer& player);
    ~CLoopBank();
    CLoopBank(const CLoopBank&) = delete;
    CLoopBank& operator=(const CLoopBank&) = delete;

    // 1 to 128.
    int Count() const { return m_nLoops; }
    int CurrentIndex() const { return m_nCurLoop; }
    CLoop& CurrentLoop() const { return *m_apLoops[m_nCurLoop]; }
    // Loop i of 0 to Count() - 1.
    CLoop& Loop(int i) const { return *m_apLoops[i]; }
    const CLoop& ClipLoop() const { return *m_pClipLoop; }
    // Every loop in bank order.
    std::vector<CLoop*> Loops() const;

    // The previous (-1) or next (+1) loop becomes current; from the first the previous is the
    // last, from the last the next is the first.
    void StepLoop(int d);
    // Loop i of 0 to Count() - 1 becomes current.
    void SelectLoop(int i);
    // A new empty loop at the current index, current; the loops from there on move up one index.
    // False, changing nothing, when the bank is full.
    bool InsertLoop();
    // The loop given at index i of 0 to Count(), current; the loops from there on move up one
    // index. False, changing nothing (the loop is dropped), when the bank is full.
    bool InsertLoop(int i, std::unique_ptr<CLoop> pLoop);
    // Stops the current loop, and deletes it unless it is the only one (false then); the loops
    // above move down one index, and deleting the last makes loop 0 current.
    bool DeleteCurrentLoop();
    // A bar more for the current loop, also while it plays.
    void LengthenLoop();
    // Stops the current loop, then takes a bar from it; false when it had only one, which it
    // keeps.
    bool ShortenLoop();
    // Stops the current loop and replaces every loop by one empty loop, current; nothing plays
    // afterwards. The clipboard stays.
    void ClearAll();
    // The current loop into the clipboard, and back: a paste gives the current loop the
    // clipboard's length and cells, also while it plays.
    void CopyLoop();
    void PasteLoop();
    // The loops of a song opened (1 to 128) in place of every loop of the bank; loop 0 becomes
    // current and nothing plays afterwards.
    void ReplaceLoops(std::vector<std::unique_ptr<CLoop>> loops);

private:
    // Takes every loop out of the bank, which is left empty.
    std::vector<std::unique_ptr<CLoop>> TakeAllLoops();
    // Releases a loop from the player and retires it there. Called once the player has been
    // shown a table without it, so that no control note can reach it any more.
    void RetireLoop(std::unique_ptr<CLoop> pLoop);
    // Hands the player the table of the loops as they are now, and which is current.
    void ShowPlayer();
    void WrapCurrentIndex();

    CLoopPlayer& m_player;
    std::array<std::unique_ptr<CLoop>, kMaxLoops> m_apLoops;
    int m_nLoops = 0;
    int m_nCurLoop = 0;
    std::unique_ptr<CLoop> m_pClipLoop;
};
