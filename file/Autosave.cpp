/*
 * Saves the song in the background with one worker thread and one reusable copy, m_copy. Start
 * either has the worker reshape that copy, or fills it on the calling thread and has the worker
 * save it. The two threads take turns through m_bBusy, set by the caller before a job and cleared
 * by the worker after it, so m_copy and m_failure may be touched once IsBusy gives false. How a
 * write went passes through NoteWrite to TakeNews.
 */
#include "file/Autosave.h"

#include "file/SongFile.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

namespace {
// The folder holds the user's unsaved work: theirs alone.
bool MakeFolder(const std::string& strFolder) {
    std::error_code error;
    // create_directories gives true only when it made the folder, so one that was already there
    // keeps its permissions.
    if (std::filesystem::create_directories(strFolder, error))
        std::filesystem::permissions(strFolder, std::filesystem::perms::owner_all, error);
    return std::filesystem::is_directory(strFolder, error);
}

std::string SlotName(int nSlot) {
    return nSlot == 0 ? std::string("autosave") : "autosave-" + std::to_string(nSlot);
}

constexpr const char* kNoFolder = "there is no folder to keep it in";
} // namespace

// The path is set only once a slot's lock is held, so a path that is not empty stands for both a
// folder and a slot; Start, Exists and Remove test it for that.
CAutosave::CAutosave(const std::string& strFolder) {
    if (strFolder.empty() || !MakeFolder(strFolder))
        return;
    for (int nSlot = 0; nSlot < kSlots; ++nSlot) {
        const std::string strStem = strFolder + "/" + SlotName(nSlot);
        if (m_slot.TryLock(strStem + ".lock")) {
            m_strPath = strStem + ".Vortiplex";
            return;
        }
    }
}

CAutosave::~CAutosave() {
    Wait();
}

bool CAutosave::Exists() const {
    std::error_code error;
    return !m_strPath.empty() && std::filesystem::is_regular_file(m_strPath, error);
}

bool CAutosave::IsBusy() const {
    return m_bBusy.load(std::memory_order_acquire);
}

void CAutosave::Wait() {
    if (m_worker.joinable())
        m_worker.join();
}

Revision CAutosave::WrittenRevision() const {
    return m_nWritten.load(std::memory_order_acquire);
}

CAutosave::Started CAutosave::Start(Revision nRevision, int nTempo, int nOutChannel, int nProgram,
                                    std::span<CLoop* const> loops) {
    if (m_strPath.empty()) {
        NoteWrite(false, kNoFolder);
        return Started::Busy;
    }
    if (IsBusy())
        return m_bPreparing ? Started::Preparing : Started::Busy;
    // The last job is done, but its thread is still joinable: assigning a new thread to m_worker
    // without this join would end the program.
    Wait();
    if (ReshapedBytes(loops) > kCopyAllocationBudget) {
        std::vector<int> bars;
        for (const CLoop* pLoop : loops)
            bars.push_back(pLoop->Bars());
        RunOnWorker(true, [this, bars = std::move(bars)]() mutable { Prepare(std::move(bars)); });
        return Started::Preparing;
    }
    CopySong(nTempo, nOutChannel, nProgram, loops);
    RunOnWorker(false, [this, nRevision] { Write(nRevision); });
    return Started::Writing;
}

void CAutosave::RunOnWorker(bool bPreparing, std::function<void()> job) {
    m_bPreparing = bPreparing;
    // Set before the thread starts: set after, it could overwrite the false of a job already
    // finished and leave the autosave busy for good.
    m_bBusy.store(true, std::memory_order_release);
    m_worker = std::thread([this, job = std::move(job)] {
        job();
        m_bBusy.store(false, std::memory_order_release);
    });
}

std::size_t CAutosave::ReshapedBytes(std::span<CLoop* const> loops) const {
    const auto bytesOf = [](const CLoop& loop) {
        return static_cast<std::size_t>(loop.StepCount()) * kNotes * sizeof(CELL);
    };
    std::size_t nBytes = 0;
    // Loops are paired by index, up to the end of the longer list. A copy of 32 steps against a
    // loop of 64 counts both, 96 steps' worth; a loop without a partner counts alone, and equal
    // step counts add nothing.
    for (std::size_t i = 0; i < std::max(loops.size(), m_copy.m_apLoops.size()); ++i) {
        const CLoop* pCopy = i < m_copy.m_apLoops.size() ? m_copy.m_apLoops[i].get() : nullptr;
        const CLoop* pLoop = i < loops.size() ? loops[i] : nullptr;
        if (pCopy && pLoop && pCopy->StepCount() == pLoop->StepCount())
            continue;
        nBytes += (pCopy ? bytesOf(*pCopy) : 0) + (pLoop ? bytesOf(*pLoop) : 0);
    }
    return nBytes;
}

void CAutosave::Prepare(std::vector<int> bars) {
    try {
        m_copy.m_apLoops.resize(bars.size());
        for (std::size_t i = 0; i < bars.size(); ++i) {
            if (!m_copy.m_apLoops[i] || m_copy.m_apLoops[i]->Bars() != bars[i])
                m_copy.m_apLoops[i] = std::make_unique<CLoop>(bars[i]);
        }
    } catch (const std::bad_alloc&) {
        // The copy makes what is missing itself then.
    }
}

void CAutosave::CopySong(int nTempo, int nOutChannel, int nProgram, std::span<CLoop* const> loops) {
    m_copy.m_nTempo = nTempo;
    m_copy.m_nOutChannel = nOutChannel;
    m_copy.m_nProgram = nProgram;
    m_copy.m_apLoops.resize(loops.size());
    for (std::size_t i = 0; i < loops.size(); ++i) {
        if (!m_copy.m_apLoops[i])
            m_copy.m_apLoops[i] = std::make_unique<CLoop>();
        m_copy.m_apLoops[i]->CopyCellsFrom(*loops[i]);
    }
}

void CAutosave::Write(Revision nRevision) {
    const std::vector<CLoop*> loops = m_copy.Loops();
    try {
        CSongFile::Save(m_strPath, m_copy.m_nTempo, m_copy.m_nOutChannel, m_copy.m_nProgram, loops);
        // Stored only after Save returns, so a failed write leaves the revision of the last good
        // one.
        m_nWritten.store(nRevision, std::memory_order_release);
        NoteWrite(true, {});
    } catch (const std::exception& error) {
        // A file error, memory, or the folder: the file that was there stays whole, and the next
        // write tries again.
        NoteWrite(false, error.what());
    }
}

void CAutosave::NoteWrite(bool bWritten, std::string reason) {
    // The reason goes in before the flag that publishes it. On success the old reason stays, but
    // FailureReason hides it while the flag is false.
    if (!bWritten)
        m_failure = std::move(reason);
    m_bFailing.store(!bWritten, std::memory_order_release);
}

CAutosave::News CAutosave::TakeNews() {
    // What the worker writes is read once it has said it is done.
    if (IsBusy())
        return News::None;
    const bool bFailing = m_bFailing.load(std::memory_order_acquire);
    // Only a change from what was last told is news: failed, failed, written, asked after each,
    // gives Failing, None, Recovered. A failure and a recovery between two calls go untold.
    if (bFailing == m_bFailureTold)
        return News::None;
    m_bFailureTold = bFailing;
    return bFailing ? News::Failing : News::Recovered;
}

std::string CAutosave::FailureReason() const {
    return !IsBusy() && m_bFailing.load(std::memory_order_acquire) ? m_failure : std::string();
}

void CAutosave::Remove() {
    // A write still going could put the file back after its removal.
    Wait();
    std::error_code error;
    if (!m_strPath.empty())
        std::filesystem::remove(m_strPath, error);
    m_nWritten.store(0, std::memory_order_release);
}
