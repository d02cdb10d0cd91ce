// One value that real-time code reads while another thread replaces it, with nothing freed under
// a reader and nobody waiting for one: read-copy-update. A reader marks a read around its use of
// the value (CRead, two atomic increments and no wait); the writer puts a new value in place and
// hands the old one to the cell's dead list, which is freed, later and on the writer's thread,
// once no read can reach it any more. Anything else the reader may reach through the value can
// be retired to the same list.
//
// When is an old value out of reach? That depends on the reader:
// - LetsGoAtReadEnd: a read uses what it read and keeps nothing (the rows of a loop a step plays,
//   the engine a clock runs). An old value is free as soon as no read is under way: a read that
//   begins after the swap sees the new value.
// - KeepsUntilNextRead: the reader holds on to what it reached in one read until the start of its
//   next, having learnt there what to let go of (the engine keeps the loop it plays from one
//   slice to the next, and hears that the loop left the bank from the commands it takes at the
//   start of a slice). An old value is free once a read that began after it was retired has
//   ended. Such a cell has one reading thread at a time.
//
// Where the caller must know at once that no read holds the old value (a clock that lets go of
// its client, which is then destroyed), Synchronize waits out the read under way: one read's
// length, never more, for reads are short and never wait themselves.
//
// Threads: CRead on the readers' threads (real-time: it allocates nothing and never waits);
// everything else on one writer thread at a time (the user-interface thread, as a rule).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

enum class RcuReader : std::uint8_t { LetsGoAtReadEnd, KeepsUntilNextRead };

// For a cell that names a value it does not own (a clock's client): nothing is freed.
struct CNotOwned {
    template <class T> void operator()(T*) const noexcept {}
};

template <class T, class Deleter = std::default_delete<T>> class CRcuCell {
public:
    using Owner = std::unique_ptr<T, Deleter>;

    explicit CRcuCell(RcuReader reader = RcuReader::LetsGoAtReadEnd, Owner pValue = nullptr)
        : m_reader(reader), m_pValue(pValue.release()) {}
    // Frees the value and the dead list: only once no reader will read again.
    ~CRcuCell() { const Owner pLast(m_pValue.load(std::memory_order_relaxed)); }
    CRcuCell(const CRcuCell&) = delete;
    CRcuCell& operator=(const CRcuCell&) = delete;

    // A read: while it lives, the value it gives (null for none) is not freed.
    class CRead {
    public:
        explicit CRead(const CRcuCell& cell) : m_cell(cell) {
            m_cell.m_nBegun.fetch_add(1, std::memory_order_seq_cst);
            // So that what was published before a retire (a command behind which a loop was
            // retired) is seen by a read that the retire did not count in. (ThreadSanitizer
            // models no fence; the reads this orders are its own to check anyway.)
#if !defined(__SANITIZE_THREAD__)
            std::atomic_thread_fence(std::memory_order_seq_cst);
#endif
            m_pValue = m_cell.m_pValue.load(std::memory_order_seq_cst);
        }
        ~CRead() { m_cell.m_nEnded.fetch_add(1, std::memory_order_seq_cst); }
        CRead(const CRead&) = delete;
        CRead& operator=(const CRead&) = delete;

        T* Get() const { return m_pValue; }
        T* operator->() const { return m_pValue; }

    private:
        const CRcuCell& m_cell;
        T* m_pValue;
    };

    // The writer's own look at the value; no read is needed, as only it replaces the value.
    T* Get() const { return m_pValue.load(std::memory_order_relaxed); }

    // The new value in place, the old one to the dead list; then what is out of reach is freed.
    void Swap(Owner pValue) {
        Owner pOld(m_pValue.exchange(pValue.release(), std::memory_order_seq_cst));
        Retire(std::move(pOld));
    }
    // Something else a read may reach, freed as an old value would be.
    template <class U, class D> void Retire(std::unique_ptr<U, D> pObject) {
        Retire(std::shared_ptr<void>(std::move(pObject)));
    }
    void Retire(std::shared_ptr<void> pObject) {
        if (pObject)
            m_dead.push_back({Stamp(), std::move(pObject)});
        Collect();
    }
    // Frees what no read can reach any more; never waits. True when nothing is left waiting.
    bool Collect() {
        if (m_dead.empty())
            return true;
        const std::uint64_t nBegun = m_nBegun.load(std::memory_order_seq_cst);
        const std::uint64_t nEnded = m_nEnded.load(std::memory_order_seq_cst);
        std::erase_if(m_dead, [&](const Dead& dead) {
            return m_reader == RcuReader::LetsGoAtReadEnd ? nBegun == nEnded
                                                          : nEnded > dead.nReadsBegun;
        });
        return m_dead.empty();
    }
    bool HasDead() const { return !m_dead.empty(); }
    // Waits until no read is under way: one that began before the call has ended, and any later
    // one saw what the writer did before it. Then frees what that puts out of reach.
    void Synchronize() {
        while (m_nBegun.load(std::memory_order_seq_cst) != m_nEnded.load(std::memory_order_seq_cst))
            std::this_thread::yield();
        Collect();
    }
    // Frees the whole dead list: for a writer that knows no reader reads any more (the reader's
    // thread has let go of the cell for good).
    void FreeAll() { m_dead.clear(); }

private:
    struct Dead {
        // Reads begun when it was retired: the next one to begin is the first that cannot reach
        // it from the start.
        std::uint64_t nReadsBegun;
        std::shared_ptr<void> pObject;
    };

    std::uint64_t Stamp() const { return m_nBegun.load(std::memory_order_seq_cst); }

    const RcuReader m_reader;
    std::atomic<T*> m_pValue;
    mutable std::atomic<std::uint64_t> m_nBegun{0};
    mutable std::atomic<std::uint64_t> m_nEnded{0};
    std::vector<Dead> m_dead; // the writer's
};
