#include "core/Loop.h"

#include "core/InvalidFileError.h"
#include "core/LoopHost.h"
#include "core/PlaybackLock.h"
#include "core/RecordFields.h"
#include "platform/system/Exception.h"
#include "platform/system/File.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <new>
#include <utility>

namespace {

// Whether loops made on this thread are made for Load (CLoop::CMadeForLoad).
thread_local bool t_bMakingForLoad = false;

CLoop::Rows MakeRows(int nSteps) {
    CLoop::Rows rows;
    if (t_bMakingForLoad)
        return rows;
    for (auto& row : rows)
        row.assign(static_cast<std::size_t>(nSteps), 0);
    return rows;
}

constexpr int kCellBytes = 2; // length, then velocity
constexpr int kRecordBytesPerBar = kNotes * kStepsPerBar * kCellBytes;
// Keeps a row's byte count, and with it the step count, inside an int.
constexpr int kMaxBars = std::numeric_limits<int>::max() / (kStepsPerBar * kCellBytes);

// Bytes of the file after the position; a file of unknown length holds nothing.
std::uint64_t BytesLeft(const CFile& file) {
    const std::uint64_t nLength = file.GetLength();
    const std::uint64_t nPos = file.GetPosition();
    return nLength > nPos ? nLength - nPos : 0;
}

// The bar count of a record, refused unless the rest of the file can hold the record, so that
// a damaged count never makes the loop reserve more memory than the file's own size.
int ReadBarCount(CFile& file) {
    const int nBars = ReadInt32(file);
    if (nBars < 1 || nBars > kMaxBars ||
        static_cast<std::uint64_t>(nBars) * kRecordBytesPerBar > BytesLeft(file))
        throw CInvalidFileError();
    return nBars;
}

// In files a cell is its length byte, then its velocity byte: the in-memory cell on a
// little-endian machine.
void ReadCells(CFile& file, CLoop::Row& row) {
    const auto nBytes = static_cast<UINT>(row.size() * kCellBytes);
    if constexpr (std::endian::native == std::endian::little) {
        ReadExactly(file, row.data(), nBytes);
    } else {
        std::vector<BYTE> bytes(nBytes);
        ReadExactly(file, bytes.data(), nBytes);
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = MakeCell(bytes[2 * i], bytes[2 * i + 1]);
    }
}

void WriteCells(CFile& file, const CELL* pCells, int nCells) {
    const auto nBytes = static_cast<UINT>(nCells * kCellBytes);
    if constexpr (std::endian::native == std::endian::little) {
        file.Write(pCells, nBytes);
    } else {
        std::vector<BYTE> bytes(nBytes);
        for (int i = 0; i < nCells; ++i) {
            bytes[2 * i] = static_cast<BYTE>(CellLength(pCells[i]));
            bytes[2 * i + 1] = static_cast<BYTE>(CellVelocity(pCells[i]));
        }
        file.Write(bytes.data(), nBytes);
    }
}

} // namespace

ILoopHost& ILoopHost::None() {
    // Stateless, so one serves every thread.
    static struct CNoHost final : ILoopHost {
    } host;
    return host;
}

CLoop::CMadeForLoad::CMadeForLoad() : m_bWasOn(std::exchange(t_bMakingForLoad, true)) {}

CLoop::CMadeForLoad::~CMadeForLoad() {
    t_bMakingForLoad = m_bWasOn;
}

CLoop::CLoop(ILoopHost* pHost)
    : m_ppRows(MakeRows(kStepsPerBar)), m_pHost(pHost ? pHost : &ILoopHost::None()) {
    UpdateScrollBars();
}

CLoop::~CLoop() {
    Stop();
    // A cue that still names this loop would start freed memory at the end of a pass.
    ClearCueOf(this);
}

// Rows are built outside the lock, where allocation may fail without harm, and only swapped in
// under it, so the step never sees a half-made loop.
void CLoop::SwapRows(int nBars, Rows& rows) {
    std::lock_guard lock(g_playbackLock);
    m_ppRows.swap(rows);
    m_nBars = nBars;
}

CLoop& CLoop::CopyFrom(const CLoop& other) {
    const auto nSteps = static_cast<std::size_t>(other.StepCount());
    Rows rows;
    for (int n = 0; n < kNotes; ++n)
        rows[n].assign(other.m_ppRows[n].begin(), other.m_ppRows[n].begin() + nSteps);
    SwapRows(other.m_nBars, rows);
    return *this;
}

void CLoop::AddBar() {
    const int nBars = m_nBars + 1;
    const auto nSteps = static_cast<std::size_t>(nBars * kStepsPerBar);
    Rows rows;
    for (int n = 0; n < kNotes; ++n) {
        rows[n].reserve(nSteps);
        rows[n].assign(m_ppRows[n].begin(), m_ppRows[n].begin() + StepCount());
        // The new bar starts empty, whatever a former RemoveBar left in the old buffer.
        rows[n].resize(nSteps, 0);
    }
    SwapRows(nBars, rows);
    UpdateScrollBars();
    InvalidateNotes();
}

void CLoop::TruncateNotesAt(int nSteps) {
    TruncateNotes(m_ppRows, nSteps);
}

void CLoop::TruncateNotes(Rows& rows, int nSteps) {
    // No note is longer than a length byte holds, so only the last steps can reach past the end.
    const int nFirst = std::max(0, nSteps - kMaxNoteLength);
    for (auto& row : rows) {
        for (int j = nFirst; j < nSteps; ++j) {
            const CELL cell = row[j];
            if (CellLength(cell) != 0 && j + CellLength(cell) > nSteps)
                row[j] = MakeCell(nSteps - j, CellVelocity(cell));
        }
    }
}

void CLoop::RemoveBar() {
    if (m_nBars <= 1)
        return;
    {
        std::lock_guard lock(g_playbackLock);
        --m_nBars;
        TruncateNotesAt(StepCount());
    }
    UpdateScrollBars();
    InvalidateNotes();
}

void CLoop::SaveBackup() {
    m_bBackup = true;
    m_nJournal = 0;
}

void CLoop::PutCell(int nStep, int nRow, CELL cell) {
    Journal(nStep, nRow);
    StoreCell(m_ppRows[nRow][nStep], cell);
}

// Notes a cell about to be written while a snapshot is held: its first old value goes in the
// journal, or, with the journal full, every row is copied and the journal undone in the copy.
void CLoop::Journal(int nStep, int nRow) {
    if (!m_bBackup || m_ppBackup)
        return;
    if (m_nJournal == kJournalCapacity) {
        CopyRowsIntoBackup();
        return;
    }
    m_journal[m_nJournal++] = {nStep, nRow, m_ppRows[nRow][nStep]};
}

void CLoop::CopyRowsIntoBackup() {
    std::unique_ptr<Rows> pBackup = std::move(m_pSpareBackup);
    if (!pBackup)
        pBackup = std::make_unique<Rows>();
    // assign keeps a row's buffer when it is large enough.
    for (int n = 0; n < kNotes; ++n)
        (*pBackup)[n].assign(m_ppRows[n].begin(), m_ppRows[n].begin() + StepCount());
    // Latest first, so that a cell written twice ends as it was at the snapshot.
    for (std::size_t i = m_nJournal; i-- > 0;)
        (*pBackup)[m_journal[i].nRow][m_journal[i].nStep] = m_journal[i].cell;
    m_ppBackup = std::move(pBackup);
}

void CLoop::RestoreBackup() {
    if (!m_bBackup)
        return;
    m_bBackup = false;
    // Cell by cell, each a store the step may meet; only the cells that differ are stored.
    if (!m_ppBackup) {
        for (std::size_t i = m_nJournal; i-- > 0;) {
            const JournalEntry& entry = m_journal[i];
            StoreCell(m_ppRows[entry.nRow][entry.nStep], entry.cell);
        }
        return;
    }
    for (int n = 0; n < kNotes; ++n) {
        const Row& backup = (*m_ppBackup)[n];
        Row& row = m_ppRows[n];
        if (std::equal(backup.begin(), backup.end(), row.begin()))
            continue;
        for (std::size_t i = 0; i < backup.size(); ++i) {
            if (row[i] != backup[i])
                StoreCell(row[i], backup[i]);
        }
    }
    m_pSpareBackup = std::move(m_ppBackup);
}

void CLoop::FreeSpareBackup() {
    m_pSpareBackup.reset();
}

void CLoop::Load(CFile& file) {
    const int nBars = ReadBarCount(file);
    const int nSteps = nBars * kStepsPerBar;
    Rows rows;
    try {
        for (auto& row : rows)
            row.resize(static_cast<std::size_t>(nSteps));
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
    for (auto& row : rows)
        ReadCells(file, row);
    TruncateNotes(rows, nSteps);
    SwapRows(nBars, rows);
    m_pHost->SetScrollBar(LoopScrollAxis::Horizontal, HorizontalBar());
    InvalidateNotes();
}

void CLoop::Save(CFile& file) const {
    WriteInt32(file, m_nBars);
    for (const auto& row : m_ppRows)
        WriteCells(file, row.data(), StepCount());
}

bool CLoop::PointToCell(int x, int y, int& nStep, int& nRow) const {
    nRow = m_nTopNote - y / kRowHeight;
    nStep = m_nLeftStep + x / kStepWidth;
    return nRow >= 0 && nRow < kNotes && nStep >= 0 && nStep < StepCount();
}

void CLoop::ClampCell(int& nStep, int& nRow) const {
    nRow = std::clamp(nRow, 0, kNotes - 1);
    nStep = std::clamp(nStep, 0, StepCount() - 1);
}

bool CLoop::FindNoteAt(int x, int y, int& nStep, int& nRow) const {
    if (!PointToCell(x, y, nStep, nRow))
        return false;
    const Row& row = m_ppRows[nRow];
    for (int n = nStep; n >= 0; --n) {
        const CELL cell = row[n];
        if (cell != 0 && n + CellLength(cell) > nStep) {
            nStep = n;
            return true;
        }
    }
    return false;
}

bool CLoop::IsOnNoteEnd(int x, int y) const {
    int nPointed = 0;
    int nRow = 0;
    PointToCell(x, y, nPointed, nRow);
    int nStart = 0;
    if (!FindNoteAt(x, y, nStart, nRow))
        return false;
    return nStart + CellLength(m_ppRows[nRow][nStart]) - 1 == nPointed;
}

CELL CLoop::TakeCell(int nStep, int nRow) {
    const CELL cell = m_ppRows[nRow][nStep];
    PutCell(nStep, nRow, 0);
    return cell;
}
