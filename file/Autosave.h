// The autosave: a copy of the song as it is now, written as a song file (the same crash-safe
// save as Save's) into the state folder, on a worker thread, so that a long write never holds up
// the user-interface thread. Start copies the bank's cells on the calling thread (the loops may be
// edited or deleted the moment it returns) and hands the copy to the worker. The copy's loops are
// kept for the next start, so a bank of the same shape is copied into memory already had; where
// the shape has changed by more than a little, the worker first makes loops of the new shape
// (memory that is mapped and zeroed costs several times the copy itself) and Start is to be
// called again once it is done.
//
// Each running program has a file of its own there, so that one never offers the work of
// another that still runs, nor removes it: the first of the slots autosave.Vortiplex,
// autosave-1.Vortiplex, ... whose lock (autosave.lock, autosave-1.lock, ...) no running process
// holds. A program that crashed has let go of its lock, and the next one to start takes its slot
// and finds its file.
//
// A write that fails (the disk full, the folder gone or made read-only) leaves the last file
// written whole, and the next write tries again. The user is to know that their work is no longer
// kept: TakeNews says so once for each run of failures, and once more when a write works again.
// No folder or no slot at all is such a failure from the first write asked for on.
//
// Threads: every member on the user-interface thread; the worker only writes the copy it was
// given and says when it is done, and how it went.
#pragma once

#include "core/Revision.h"
#include "file/Song.h"
#include "platform/system/FileLock.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

class CLoop;

class CAutosave {
public:
    static constexpr int kSlots = 16;

    // strFolder: where the files are (made, owner only, when missing). With no folder, or no
    // slot free, there is no autosave: Path() is empty and Start writes nothing.
    explicit CAutosave(const std::string& strFolder);
    // Waits for a write still going.
    ~CAutosave();
    CAutosave(const CAutosave&) = delete;
    CAutosave& operator=(const CAutosave&) = delete;

    const std::string& Path() const { return m_strPath; }
    bool Exists() const;
    enum class Started {
        Writing,   // the song is copied and being written
        Preparing, // the worker makes the copy's loops first (or still does): call again soon
        Busy,      // the worker still writes the last copy: nothing was copied
    };
    // A copy of the song, of revision nRevision, to be written on the worker.
    Started Start(Revision nRevision, int nTempo, int nOutChannel, int nProgram,
                  std::span<CLoop* const> loops);
    // The worker writes or prepares.
    bool IsBusy() const;
    // Waits for the write going, if any.
    void Wait();
    // The revision of the last copy written whole to the file; 0 when none was, or when the file
    // was removed since.
    Revision WrittenRevision() const;
    // Waits for the write going, then removes the file.
    void Remove();

    // What the user has not yet been told of how the writes go.
    enum class News {
        None,
        Failing,  // the last write failed, after one that worked (or none): FailureReason says why
        Recovered // a write worked again after the failures told
    };
    News TakeNews();
    // Why the last write failed, for the user; empty while the writes work.
    std::string FailureReason() const;

    // Bytes of loops the calling thread may make or free itself in a copy; beyond, the worker
    // reshapes the copy first.
    static constexpr std::size_t kCopyAllocationBudget = std::size_t{4} << 20;

private:
    // Bytes of the copy's loops to be made or freed before these loops' cells fit it in place.
    std::size_t ReshapedBytes(std::span<CLoop* const> loops) const;
    void Prepare(std::vector<int> bars);
    void Write(Revision nRevision);
    void CopySong(int nTempo, int nOutChannel, int nProgram, std::span<CLoop* const> loops);
    void RunOnWorker(bool bPreparing, std::function<void()> job);
    // The worker's, and the caller's with no worker busy.
    void NoteWrite(bool bWritten, std::string reason);

    CFileLock m_slot;
    std::string m_strPath;
    // The worker's while it writes, the caller's otherwise.
    CSong m_copy;
    std::thread m_worker;
    std::atomic<bool> m_bBusy{false};
    // The worker's job is making the copy's loops, not writing; the caller's.
    bool m_bPreparing = false;
    std::atomic<Revision> m_nWritten{0};
    // How the last write went, published with m_bFailing; the reason is read once the flag is.
    std::atomic<bool> m_bFailing{false};
    std::string m_failure;
    bool m_bFailureTold = false;
};
