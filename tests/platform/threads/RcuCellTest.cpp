// The read-copy-update cell between a real-time reader and the thread that replaces its value:
// nothing a read can still reach is freed, whatever the interleaving; nothing is kept once no
// read can reach it; the writer never waits but in Synchronize, and there only for the read
// under way. The values live in a pool whose deleter only marks them freed, so that a reader may
// look at a value after its "free" and tell, without touching freed memory.
#include "platform/system/RcuCell.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct Value {
    std::atomic<bool> bFreed{false};
    std::atomic<bool> bInUse{false};
};

struct MarkFreed {
    void operator()(Value* pValue) const noexcept { pValue->bFreed.store(true); }
};

using Cell = CRcuCell<Value, MarkFreed>;

class Pool {
public:
    static constexpr std::size_t kValues = 4096;

    Cell::Owner Take() {
        Value& value = m_values.at(m_nTaken++);
        value.bInUse = true;
        return Cell::Owner(&value);
    }
    std::size_t Taken() const { return m_nTaken; }
    std::size_t Freed() const {
        std::size_t n = 0;
        for (std::size_t i = 0; i < m_nTaken; ++i)
            n += m_values[i].bFreed.load() ? 1 : 0;
        return n;
    }

private:
    std::array<Value, kValues> m_values{};
    std::size_t m_nTaken = 0;
};

// A reader that lets go of what it read at the end of each read, against a writer swapping as fast
// as it can: every value read is alive while the read lasts, and at the end only the current one
// is not freed.
TEST(RcuCell, AReadNeverSeesItsValueFreedAndNothingStaysBehindOnceReadsAreOver) {
    Pool pool;
    Cell cell(RcuReader::LetsGoAtReadEnd, pool.Take());
    std::atomic<bool> bStop{false};
    std::atomic<std::size_t> nReads{0};
    std::atomic<std::size_t> nFreedUnderRead{0};
    std::thread reader([&] {
        while (!bStop.load()) {
            const Cell::CRead read(cell);
            for (int i = 0; i < 50; ++i)
                nFreedUnderRead += read->bFreed.load() ? 1 : 0;
            nReads.fetch_add(1);
        }
    });
    while (nReads.load() == 0)
        std::this_thread::yield();
    while (pool.Taken() < Pool::kValues - 1)
        cell.Swap(pool.Take());
    bStop = true;
    reader.join();
    EXPECT_EQ(nFreedUnderRead.load(), 0u);
    EXPECT_TRUE(cell.Collect()) << "an old value stayed behind with no read under way";
    EXPECT_EQ(pool.Freed(), pool.Taken() - 1) << "only the current value lives";
    EXPECT_FALSE(cell.Get()->bFreed.load());
}

// A reader that keeps what it read until the start of its next read, as the engine keeps the loop
// it plays: a value retired is freed only once a read that began after it has ended, never while
// the reader may still hold it from its last read.
TEST(RcuCell, AValueKeptFromOneReadToTheNextIsFreedOnlyAfterTheNextRead) {
    Pool pool;
    Cell cell(RcuReader::KeepsUntilNextRead, pool.Take());
    std::atomic<bool> bStop{false};
    std::atomic<std::size_t> nFreedWhileKept{0};
    std::atomic<std::size_t> nReads{0};
    std::thread reader([&] {
        const Value* pKept = nullptr;
        while (!bStop.load()) {
            const Cell::CRead read(cell);
            // The value of the last read, let go of only now.
            if (pKept)
                nFreedWhileKept += pKept->bFreed.load() ? 1 : 0;
            pKept = read.Get();
            nReads.fetch_add(1);
        }
    });
    while (pool.Taken() < Pool::kValues - 1) {
        cell.Swap(pool.Take());
        cell.Collect();
    }
    while (!cell.Collect())
        std::this_thread::yield(); // the reader's next read ends, and frees the last ones
    bStop = true;
    reader.join();
    EXPECT_EQ(nFreedWhileKept.load(), 0u);
    EXPECT_EQ(pool.Freed(), pool.Taken() - 1);
}

// The two kinds on one timeline, with the reads made by hand: what frees a value, and that
// neither Collect nor Swap waits for a read.
TEST(RcuCell, EachKindFreesAtItsMomentAndTheWriterNeverWaits) {
    for (RcuReader kind : {RcuReader::LetsGoAtReadEnd, RcuReader::KeepsUntilNextRead}) {
        const bool bKeeps = kind == RcuReader::KeepsUntilNextRead;
        Pool pool;
        Cell cell(kind, pool.Take());
        Value* pFirst = cell.Get();
        {
            const Cell::CRead read(cell); // under way while the value is replaced
            cell.Swap(pool.Take());
            EXPECT_FALSE(cell.Collect());
            EXPECT_FALSE(pFirst->bFreed.load()) << "freed under a read";
        }
        // No read under way: the first value is out of a reader's reach unless it keeps values.
        EXPECT_EQ(cell.Collect(), !bKeeps);
        EXPECT_EQ(pFirst->bFreed.load(), !bKeeps);
        { const Cell::CRead read(cell); }
        EXPECT_TRUE(cell.Collect()) << "a read begun after the swap has ended";
        EXPECT_TRUE(pFirst->bFreed.load());
        // Anything else the reader reaches is retired with the same rule.
        Value* pOther = pool.Take().release();
        cell.Retire(Cell::Owner(pOther));
        EXPECT_EQ(pOther->bFreed.load(), !bKeeps);
        { const Cell::CRead read(cell); }
        cell.Collect();
        EXPECT_TRUE(pOther->bFreed.load());
    }
}

// Synchronize waits out the read under way, and no more: it returns once that read has ended,
// and the value it replaced is freed then.
TEST(RcuCell, SynchronizeReturnsOnceTheReadUnderWayHasEnded) {
    Pool pool;
    Cell cell(RcuReader::LetsGoAtReadEnd, pool.Take());
    Value* pFirst = cell.Get();
    std::atomic<bool> bReading{false};
    std::atomic<bool> bEnd{false};
    std::atomic<bool> bFreedUnderRead{false};
    std::thread reader([&] {
        const Cell::CRead read(cell);
        bReading = true;
        while (!bEnd.load())
            std::this_thread::yield();
        bFreedUnderRead = read->bFreed.load();
    });
    while (!bReading.load())
        std::this_thread::yield();
    std::atomic<bool> bSynchronized{false};
    std::thread writer([&] {
        cell.Swap(pool.Take());
        cell.Synchronize();
        bSynchronized = true;
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(bSynchronized.load()) << "returned with the read still under way";
    bEnd = true;
    reader.join();
    writer.join();
    EXPECT_FALSE(bFreedUnderRead.load());
    EXPECT_TRUE(pFirst->bFreed.load());
}

// A cell that names what it does not own frees nothing, and lets its reader go with Synchronize.
TEST(RcuCell, ANonOwningCellFreesNothing) {
    Value value;
    CRcuCell<Value, CNotOwned> cell;
    cell.Swap(CRcuCell<Value, CNotOwned>::Owner(&value));
    {
        const CRcuCell<Value, CNotOwned>::CRead read(cell);
        EXPECT_EQ(read.Get(), &value);
    }
    cell.Swap(nullptr);
    cell.Synchronize();
    EXPECT_TRUE(cell.Collect());
    EXPECT_FALSE(value.bFreed.load());
    EXPECT_EQ(cell.Get(), nullptr);
}

} // namespace
