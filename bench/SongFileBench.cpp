// Loading and saving a full song, 128 loops of 64 bars (about 67 MB), against reading and writing
// the same bytes raw in the same run. A save makes its file durable before renaming it over the
// target, so the raw write is measured both with and without the same fsync. The files live in
// $VX_BENCH_DIR, or the system's temporary folder.
#include "core/Loop.h"
#include "file/SongFile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kLoops = 128;
constexpr int kBars = 64;
constexpr int kNotesPerLoop = 2000;
constexpr int kTempo = 120;
constexpr int kRepetitions = 7;

std::unique_ptr<CLoop> MakeLoop() {
    return std::make_unique<CLoop>();
}

std::filesystem::path BenchDir() {
    const char* pszDir = std::getenv("VX_BENCH_DIR");
    return pszDir ? std::filesystem::path(pszDir) : std::filesystem::temp_directory_path();
}

// The song, saved once, and its bytes, shared by every benchmark.
struct Fixture {
    std::vector<std::unique_ptr<CLoop>> loops;
    std::vector<CLoop*> pointers;
    std::string songPath = (BenchDir() / "vx-bench-song.Vortiplex").string();
    std::string rawPath = (BenchDir() / "vx-bench-raw.bin").string();
    std::vector<char> bytes;

    Fixture() {
        // The fixed seed gives the same sequence on every run, so repeated runs of one build load
        // and save the same notes.
        std::mt19937 random(7);
        for (int i = 0; i < kLoops; ++i) {
            auto pLoop = MakeLoop();
            while (pLoop->Bars() < kBars)
                pLoop->AddBar();
            for (int n = 0; n < kNotesPerLoop; ++n) {
                // Starts stop 16 steps short of the end, the longest length drawn below, so a note
                // never runs past the loop. With 2048 steps in 64 bars the last start is 2031, and
                // a note of 16 steps there ends at step 2046.
                const int nStep = static_cast<int>(random() % (pLoop->StepCount() - 16));
                // Velocities go from 12 to 120 in steps of 12 (n = 0 gives 12, n = 9 gives 120, n
                // = 10 starts again), within MIDI's 127. Two draws may pick the same cell, so a
                // loop can hold fewer than 2000 notes.
                pLoop->PutCell(nStep, static_cast<int>(random() % kNotes),
                               MakeCell(1 + static_cast<int>(random() % 16), 12 * (1 + n % 10)));
            }
            // The plain pointer is taken before the move empties pLoop. It stays valid while loops
            // grows, since only the unique_ptr moves and not the loop it owns.
            pointers.push_back(pLoop.get());
            loops.push_back(std::move(pLoop));
        }
        CSongFile::Save(songPath.c_str(), kTempo, 1, 0, pointers);
        bytes.resize(std::filesystem::file_size(songPath));
        const int fd = ::open(songPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::read(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            std::abort();
        ::close(fd);
    }
    // Runs at normal exit, as the fixture is a static; an abort leaves the files behind. Removing
    // a raw file that no benchmark wrote is no error.
    ~Fixture() {
        std::filesystem::remove(songPath);
        std::filesystem::remove(rawPath);
    }
};

// Built on the first call, which each benchmark makes before its timing loop, so making and saving
// the song is not counted in the figures.
Fixture& Song() {
    static Fixture fixture;
    return fixture;
}

// Repeats read until nSize bytes have arrived, as one call may return fewer. End of file before
// that, or an error, aborts; so does the -1 of a failed open, on which read fails.
void ReadAll(int fd, char* pBuffer, std::size_t nSize) {
    std::size_t nDone = 0;
    while (nDone < nSize) {
        const ssize_t n = ::read(fd, pBuffer + nDone, nSize - nDone);
        if (n <= 0)
            std::abort();
        nDone += static_cast<std::size_t>(n);
    }
}

void WriteAll(int fd, const char* pBuffer, std::size_t nSize) {
    std::size_t nDone = 0;
    while (nDone < nSize) {
        const ssize_t n = ::write(fd, pBuffer + nDone, nSize - nDone);
        if (n <= 0)
            std::abort();
        nDone += static_cast<std::size_t>(n);
    }
}

void LoadSong(benchmark::State& state) {
    Fixture& song = Song();
    for (auto _ : state) {
        CSong loaded = CSongFile::Open(song.songPath.c_str());
        benchmark::DoNotOptimize(loaded.m_apLoops.back()->CellAt(0, 0));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * song.bytes.size()));
}

void RawRead(benchmark::State& state) {
    Fixture& song = Song();
    // Allocated and zeroed ahead of the timing, so its pages are already in place when the first
    // read fills it.
    std::vector<char> buffer(song.bytes.size());
    for (auto _ : state) {
        const int fd = ::open(song.songPath.c_str(), O_RDONLY | O_CLOEXEC);
        ReadAll(fd, buffer.data(), buffer.size());
        ::close(fd);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * song.bytes.size()));
}

// The same read into memory fresh from the system each time, as a loader's memory must be: the
// cost of the pages themselves, which the read into one kept buffer above does not pay.
void RawReadIntoNewMemory(benchmark::State& state) {
    Fixture& song = Song();
    for (auto _ : state) {
        // new char[] leaves the bytes unset, so the read is the first to touch them; make_unique
        // would zero the buffer first and add a pass over it to the time.
        const std::unique_ptr<char[]> pBuffer(new char[song.bytes.size()]);
        const int fd = ::open(song.songPath.c_str(), O_RDONLY | O_CLOEXEC);
        ReadAll(fd, pBuffer.get(), song.bytes.size());
        ::close(fd);
        benchmark::DoNotOptimize(pBuffer.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * song.bytes.size()));
}

void SaveSong(benchmark::State& state) {
    Fixture& song = Song();
    for (auto _ : state)
        CSongFile::Save(song.songPath.c_str(), kTempo, 1, 0, song.pointers);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * song.bytes.size()));
}

void RawWrite(benchmark::State& state, bool bSync) {
    Fixture& song = Song();
    for (auto _ : state) {
        // O_TRUNC empties the file first, so each pass writes the full length anew.
        const int fd = ::open(song.rawPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        WriteAll(fd, song.bytes.data(), song.bytes.size());
        if (bSync)
            ::fsync(fd);
        ::close(fd);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * song.bytes.size()));
}

void RawWriteNoSync(benchmark::State& state) {
    RawWrite(state, false);
}
void RawWriteSync(benchmark::State& state) {
    RawWrite(state, true);
}

} // namespace

// Real time is used because waiting on the disk, as fsync does, takes no CPU time and would
// otherwise drop out of the rates.
BENCHMARK(LoadSong)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepetitions);
BENCHMARK(RawRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepetitions);
BENCHMARK(RawReadIntoNewMemory)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(kRepetitions);
BENCHMARK(SaveSong)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepetitions);
BENCHMARK(RawWriteSync)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepetitions);
BENCHMARK(RawWriteNoSync)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepetitions);

BENCHMARK_MAIN();
