// Writes a few well-formed songs into a folder, for the reader's fuzzer to start from: an empty
// song, and songs with several loops of different lengths holding notes, notes that reach the
// end, note-ons without length and note-offs; one whose loops have channels and programs of their
// own, which puts a trailer after the records.
#include "core/Loop.h"
#include "file/SongFile.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

struct SeedSong {
    const char* pszName;
    int nTempo;
    int nChannel;
    int nProgram;
    std::vector<int> bars;
    bool bOwnChannels = false;
};

void Fill(CLoop& loop, int nSeed) {
    const int nSteps = loop.StepCount();
    for (int nRow = nSeed % 7; nRow < kNotes; nRow += 11) {
        const int nStep = (nRow * 5 + nSeed) % nSteps;
        loop.PutCell(nStep, nRow, MakeCell(nSteps - nStep, 12 * (1 + nRow % 10)));
        loop.PutCell((nStep + 3) % nSteps, (nRow + 1) % kNotes, MakeCell(0, 1 + nRow));
        loop.PutCell((nStep + 5) % nSteps, (nRow + 2) % kNotes, MakeCell(0, kNoteOffVelocity));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const SeedSong songs[] = {
        {"empty", 120, 1, 0, {1}},
        {"three", 97, 10, 42, {1, 2, 1}},
        {"bars", 480, 16, 127, {2, 1}},
        {"channels", 140, 1, 0, {1, 1, 1, 2}, true},
    };
    for (const SeedSong& seed : songs) {
        std::vector<std::unique_ptr<CLoop>> loops;
        std::vector<CLoop*> pointers;
        int nSeed = 0;
        for (const int nBars : seed.bars) {
            auto pLoop = std::make_unique<CLoop>();
            while (pLoop->Bars() < nBars)
                pLoop->AddBar();
            if (seed.bars.size() > 1)
                Fill(*pLoop, ++nSeed);
            pointers.push_back(pLoop.get());
            loops.push_back(std::move(pLoop));
        }
        if (seed.bOwnChannels) {
            for (std::size_t i = 0; i < loops.size(); ++i)
                loops[i]->SetChannelAndProgram(
                    i % 2 == 0 ? 2 + static_cast<int>(i) : CLoop::kSongChannel,
                    i % 3 == 0 ? CLoop::kSongProgram : 10 * static_cast<int>(i));
        }
        const std::string path = std::string(argv[1]) + "/" + seed.pszName + ".Vortiplex";
        CSongFile::Save(path.c_str(), seed.nTempo, seed.nChannel, seed.nProgram, pointers);
    }
    return 0;
}
