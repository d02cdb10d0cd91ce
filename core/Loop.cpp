#include "core/Loop.h"

#include "core/InvalidFileError.h"
#include "core/RecordFields.h"
#include "platform/system/DiskFile.h"
#include "platform/system/OutOfMemoryError.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <span>
#include <utility>

namespace {

// Whether loops made on this thread are made for Load (CLoop::CMadeForLoad).
thread_local bool t_bMakingForLoad = false;

// The id the next loop gets; loops are made on more than one thread (a test's), so atomic.
std::atomic<std::uint64_t> g_nNextLoopId{1};

CLoop::Rows MakeRows(int nSteps) {
    return t_bMakingForLoad ? CLoop::Rows() : CLoop::Rows(nSteps);
}

constexpr int kCellBytes = 2; // length, then velocity
constexpr int kRecordBytesPerBar = kNotes * kStepsPerBar * kCellBytes;
// Keeps a row's byte count, and with it the step count, inside an int.
constexpr int kMaxBars = std::numeric_limits<int>::max() / (kStepsPerBar * kCellBytes);

// Bytes of the file after the position; a file of unknown length holds nothing.
std::uint64_t BytesLeft(const CDiskFile& file) {
    const std::uint64_t nLength = file.GetLength();
    const std::uint64_t nPos = file.GetPosition();
    return nLength > nPos ? nLength - nPos : 0;
}

// The bar count of a record, refused unless the rest of the file can hold the record, so that
// a damaged count never makes the loop reserve more memory than the file's own size.
int ReadBarCount(CDiskFile& file) {
    const int nBars = ReadInt32(file);
    if (nBars < 1 || nBars > kMaxBars ||
        static_cast<std::uint64_t>(nBars) * kRecordBytesPerBar > BytesLeft(file))
        throw CInvalidFileError();
    return nBars;
}

// In files a cell is its length byte, then its velocity byte: the in-memory cell on a
// little-endian machine.
void ReadCells(CDiskFile& file, std::span<CELL> cells) {
    if constexpr (std::endian::native == std::endian::little) {
        ReadExactly(file, cells.data(), cells.size_bytes());
    } else {
        std::array<std::uint8_t, 2 * kStepsPerBar> bytes{};
        for (std::size_t i = 0; i < cells.size(); i += kStepsPerBar) {
            const std::size_t nCells = std::min<std::size_t>(kStepsPerBar, cells.size() - i);
            ReadExactly(file, bytes.data(), nCells * kCellBytes);
            for (std::size_t j = 0; j < nCells; ++j)
                cells[i + j] = MakeCell(bytes[2 * j], bytes[2 * j + 1]);
        }
    }
}

void WriteCells(CDiskFile& file, std::span<const CELL> cells) {
    if constexpr (std::endian::native == std::endian::little) {
        file.Write(cells.data(), cells.size_bytes());
    } else {
        std::array<std::uint8_t, 2 * kStepsPerBar> bytes{};
        for (std::size_t i = 0; i < cells.size(); i += kStepsPerBar) {
            const std::size_t nCells = std::min<std::size_t>(kStepsPerBar, cells.size() - i);
            for (std::size_t j = 0; j < nCells; ++j) {
                bytes[2 * j] = static_cast<std::uint8_t>(CellLength(cells[i + j]));
                bytes[2 * j + 1] = static_cast<std::uint8_t>(CellVelocity(cells[i + j]));
            }
            file.Write(bytes.data(), nCells * kCellBytes);
        }
    }
}

// Copies the first nSteps cells of every row of from into to, whose rows hold at least as many.
void CopyCells(const CLoop::Rows& from, CLoop::Rows& to, int nSteps) {
    for (int n = 0; n < kNotes; ++n)
        std::copy_n(from[n].begin(), nSteps, to[n].begin());
}

// Cuts the notes that run past step nSteps at it. No note is longer than a length byte holds, so
// only the last steps can reach past the end: a note from step j ends at the end when its length
// is over nSteps - j; an empty length stays empty. Without a branch the loop is a few vector
// instructions a row; rows the engine may be reading are written cell by cell, each a store the
// engine may meet.
template <bool bShared> void TruncateNotes(CLoop::Rows& rows, int nSteps) {
    const int nFirst = std::max(0, nSteps - kMaxNoteLength);
    for (int n = 0; n < kNotes; ++n) {
        const CLoop::Row row = rows[n];
        for (int j = nFirst; j < nSteps; ++j) {
            const CELL cell = row[j];
            const CELL cut = MakeCell(std::min(CellLength(cell), nSteps - j), CellVelocity(cell));
            if constexpr (bShared)
                CLoop::StoreCell(row[j], cut);
            else
                row[j] = cut;
        }
    }
}

} // namespace

CLoop::CMadeForLoad::CMadeForLoad() : m_bWasOn(std::exchange(t_bMakingForLoad, true)) {}

CLoop::CMadeForLoad::~CMadeForLoad() {
    t_bMakingForLoad = m_bWasOn;
}

CLoop::CLoop() : CLoop(1) {}

CLoop::CLoop(int nBars)
    : m_nId(g_nNextLoopId.fetch_add(1, std::memory_order_relaxed)), m_nBars(nBars),
      m_rows(RcuReader::LetsGoAtReadEnd, std::make_unique<Rows>(MakeRows(nBars * kStepsPerBar))) {}

CLoop::CEngineRead::CEngineRead(const CLoop& loop)
    : m_rows(loop.m_rows), m_nStepCount(loop.StepCount()) {}

CLoop::CEngineRead::~CEngineRead() = default;

// Rows are built whole first, where allocation may fail without harm, and only then put in place,
// so the engine never sees a half-made loop. A longer loop gets its rows before its length and a
// shorter one its length before its rows, so that the engine never takes a step the rows do not
// hold (and it reads what lies beyond its rows as empty anyway). The rows that go are freed once no
// engine read of them is under way.
void CLoop::SwapRows(int nBars, Rows& rows) {
    m_nLastChange = NextRevision();
    auto pRows = std::make_unique<Rows>(std::move(rows));
    if (nBars < Bars())
        m_nBars.store(nBars, std::memory_order_seq_cst);
    m_rows.Swap(std::move(pRows));
    m_nBars.store(nBars, std::memory_order_seq_cst);
}

CLoop& CLoop::CopyFrom(const CLoop& other) {
    Rows rows = Rows::ForOverwrite(other.StepCount());
    CopyCells(other.OwnRows(), rows, other.StepCount());
    SwapRows(other.Bars(), rows);
    return *this;
}

void CLoop::CopyCellsFrom(const CLoop& other) {
    m_nChannel.store(other.Channel(), std::memory_order_relaxed);
    m_nProgram.store(other.Program(), std::memory_order_relaxed);
    if (OwnRows().Steps() != other.StepCount()) {
        CopyFrom(other);
        return;
    }
    CopyCells(other.OwnRows(), OwnRows(), other.StepCount());
    m_nBars.store(other.Bars(), std::memory_order_relaxed);
}

void CLoop::SetChannelAndProgram(int nChannel, int nProgram) {
    if (nChannel == Channel() && nProgram == Program())
        return;
    m_nLastChange = NextRevision();
    m_nChannel.store(nChannel, std::memory_order_relaxed);
    m_nProgram.store(nProgram, std::memory_order_relaxed);
}

void CLoop::AddBar() {
    const int nBars = Bars() + 1;
    // The new bar starts empty, whatever a former RemoveBar left beyond the end of the old rows.
    Rows rows(nBars * kStepsPerBar);
    CopyCells(OwnRows(), rows, StepCount());
    SwapRows(nBars, rows);
}

bool CLoop::RemoveBar() {
    if (Bars() <= 1)
        return false;
    m_nLastChange = NextRevision();
    m_nBars.store(Bars() - 1, std::memory_order_seq_cst);
    TruncateNotes<true>(OwnRows(), StepCount());
    return true;
}

void CLoop::SaveBackup() {
    m_bBackup = true;
    m_nJournal = 0;
}

void CLoop::PutCell(int nStep, int nRow, CELL cell) {
    // Rows a step was reading when they were replaced go with the next change.
    if (m_rows.HasDead())
        m_rows.Collect();
    Journal(nStep, nRow);
    m_nLastChange = NextRevision();
    StoreCell(OwnRows()[nRow][nStep], cell);
}

// Notes a cell about to be written while a snapshot is held: its first old value goes in the
// journal, or, with the journal full, every row is copied and the journal undone in the copy.
void CLoop::Journal(int nStep, int nRow) {
    if (!m_bBackup || !m_backup.IsEmpty())
        return;
    if (m_nJournal == kJournalCapacity) {
        CopyRowsIntoBackup();
        return;
    }
    m_journal[m_nJournal++] = {nStep, nRow, OwnRows()[nRow][nStep]};
}

void CLoop::CopyRowsIntoBackup() {
    Rows backup = std::move(m_spareBackup);
    if (backup.Steps() < StepCount())
        backup = Rows::ForOverwrite(StepCount());
    CopyCells(OwnRows(), backup, StepCount());
    // Latest first, so that a cell written twice ends as it was at the snapshot.
    for (std::size_t i = m_nJournal; i-- > 0;)
        backup[m_journal[i].nRow][m_journal[i].nStep] = m_journal[i].cell;
    m_backup = std::move(backup);
}

void CLoop::RestoreBackup() {
    if (!m_bBackup)
        return;
    m_bBackup = false;
    m_nLastChange = NextRevision();
    // Cell by cell, each a store the step may meet; only the cells that differ are stored.
    if (m_backup.IsEmpty()) {
        for (std::size_t i = m_nJournal; i-- > 0;) {
            const JournalEntry& entry = m_journal[i];
            StoreCell(OwnRows()[entry.nRow][entry.nStep], entry.cell);
        }
        return;
    }
    const int nSteps = StepCount();
    for (int n = 0; n < kNotes; ++n) {
        const std::span<const CELL> backup = std::as_const(m_backup)[n].first(nSteps);
        const Row row = OwnRows()[n];
        if (std::equal(backup.begin(), backup.end(), row.begin()))
            continue;
        for (int i = 0; i < nSteps; ++i) {
            if (row[i] != backup[i])
                StoreCell(row[i], backup[i]);
        }
    }
    m_spareBackup = std::move(m_backup);
}

void CLoop::FreeSpareBackup() {
    m_spareBackup = Rows();
}

void CLoop::Load(CDiskFile& file) {
    const int nBars = ReadBarCount(file);
    const int nSteps = nBars * kStepsPerBar;
    Rows rows;
    try {
        rows = Rows::ForOverwrite(nSteps);
    } catch (const std::bad_alloc&) {
        throw COutOfMemoryError();
    }
    // A record's rows follow one another in the file as they do in memory.
    ReadCells(file, rows.AllCells());
    TruncateNotes<false>(rows, nSteps);
    SwapRows(nBars, rows);
}

void CLoop::Save(CDiskFile& file) const {
    WriteInt32(file, Bars());
    if (OwnRows().Steps() == StepCount()) {
        WriteCells(file, OwnRows().AllCells());
        return;
    }
    for (int n = 0; n < kNotes; ++n)
        WriteCells(file, OwnRows()[n].first(static_cast<std::size_t>(StepCount())));
}

void CLoop::ClampCell(int& nStep, int& nRow) const {
    nRow = std::clamp(nRow, 0, kNotes - 1);
    nStep = std::clamp(nStep, 0, StepCount() - 1);
}

bool CLoop::FindNoteAt(int& nStep, int nRow) const {
    const std::span<const CELL> row = OwnRows()[nRow];
    for (int n = nStep; n >= 0; --n) {
        const CELL cell = row[n];
        if (cell != 0 && n + CellLength(cell) > nStep) {
            nStep = n;
            return true;
        }
    }
    return false;
}

bool CLoop::IsOnNoteEnd(int nStep, int nRow) const {
    int nStart = nStep;
    return FindNoteAt(nStart, nRow) && nStart + CellLength(OwnRows()[nRow][nStart]) - 1 == nStep;
}

CELL CLoop::TakeCell(int nStep, int nRow) {
    const CELL cell = OwnRows()[nRow][nStep];
    PutCell(nStep, nRow, 0);
    return cell;
}
