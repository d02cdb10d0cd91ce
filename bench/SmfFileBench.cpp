// Export to and import from a Standard MIDI File of a full bank, 128 loops of 64 bars with a note
// in every 4th cell (65536 notes a loop), against the song file's own save and load of the same
// bank in the same run. Both saves make their file durable before renaming it over the target.
// The files live in $VX_BENCH_DIR, or the system's temporary folder.
#include "core/Loop.h"
#include "file/SmfFile.h"
#include "file/SongFile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kLoops = 128;
constexpr int kBars = 64;
constexpr int kCellsPerNote = 4;
constexpr int kMaxVelocity = 127;
constexpr int kTempo = 120;
constexpr int kRepetitions = 5;

std::filesystem::path BenchDir() {
    const char* pszDir = std::getenv("VX_BENCH_DIR");
    return pszDir ? std::filesystem::path(pszDir) : std::filesystem::temp_directory_path();
}

// The bank, saved once in each type, shared by every benchmark. In each row a note every fourth
// step, shifted by the row, one to four steps long, so that no two notes of a key overlap.
struct Fixture {
    std::vector<std::unique_ptr<CLoop>> loops;
    std::vector<CLoop*> pointers;
    std::string smfPath = (BenchDir() / "vx-bench-bank.mid").string();
    std::string songPath = (BenchDir() / "vx-bench-bank.Vortiplex").string();

    Fixture() {
        for (int i = 0; i < kLoops; ++i) {
            auto pLoop = std::make_unique<CLoop>(kBars);
            for (int nRow = 0; nRow < kNotes; ++nRow) {
                for (int nStep = nRow % kCellsPerNote; nStep < pLoop->StepCount();
                     nStep += kCellsPerNote) {
                    const int nLength = 1 + (nStep / kCellsPerNote + i) % kCellsPerNote;
                    pLoop->PutCell(nStep, nRow,
                                   MakeCell(std::min(nLength, pLoop->StepCount() - nStep),
                                            1 + (nStep + nRow) % kMaxVelocity));
                }
            }
            pointers.push_back(pLoop.get());
            loops.push_back(std::move(pLoop));
        }
        CSmfFile::Save(smfPath.c_str(), kTempo, 1, 0, pointers);
        CSongFile::Save(songPath.c_str(), kTempo, 1, 0, pointers);
    }
    ~Fixture() {
        std::filesystem::remove(smfPath);
        std::filesystem::remove(songPath);
    }
};

Fixture& Bank() {
    static Fixture fixture;
    return fixture;
}

void SetFileBytes(benchmark::State& state, const std::string& path) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

void ExportSmf(benchmark::State& state) {
    Fixture& bank = Bank();
    for (auto _ : state)
        CSmfFile::Save(bank.smfPath.c_str(), kTempo, 1, 0, bank.pointers);
    SetFileBytes(state, bank.smfPath);
}

void SaveSong(benchmark::State& state) {
    Fixture& bank = Bank();
    for (auto _ : state)
        CSongFile::Save(bank.songPath.c_str(), kTempo, 1, 0, bank.pointers);
    SetFileBytes(state, bank.songPath);
}

void ImportSmf(benchmark::State& state) {
    Fixture& bank = Bank();
    for (auto _ : state) {
        CSong song = CSmfFile::Open(bank.smfPath.c_str());
        benchmark::DoNotOptimize(song.m_apLoops.back()->CellAt(0, 0));
    }
    SetFileBytes(state, bank.smfPath);
}

void LoadSong(benchmark::State& state) {
    Fixture& bank = Bank();
    for (auto _ : state) {
        CSong song = CSongFile::Open(bank.songPath.c_str());
        benchmark::DoNotOptimize(song.m_apLoops.back()->CellAt(0, 0));
    }
    SetFileBytes(state, bank.songPath);
}

} // namespace

BENCHMARK(ExportSmf)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepetitions);
BENCHMARK(SaveSong)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepetitions);
BENCHMARK(ImportSmf)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepetitions);
BENCHMARK(LoadSong)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepetitions);

BENCHMARK_MAIN();
