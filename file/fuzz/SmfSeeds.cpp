// Writes a few Standard MIDI Files into a folder, for the SMF reader's fuzzer to start from: banks
// written by the program (notes of several lengths and velocities, marker cells, loops of
// different lengths), and a hand-made file of format 0 with two channels, running status, a
// system exclusive message, a note-on of velocity 0 as note-off and a division of 480.
#include "core/Loop.h"
#include "file/SmfFile.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

struct SeedBank {
    const char* pszName;
    int nTempo;
    int nChannel;
    int nProgram;
    std::vector<int> bars;
    bool bOwnChannels = false; // loops on channels and with programs of their own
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

// Format 0, 480 ticks a quarter note, one track: channel 1 and channel 10 notes. A byte table
// laid out event by event, as the format reads.
// clang-format off
constexpr std::uint8_t kFormatZero[] = {
    'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, // format 0, 1 track, 480 a quarter
    'M', 'T', 'r', 'k', 0, 0, 0, 41,
    0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,               // 120 beats per minute
    0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7,                     // a system exclusive message
    0x00, 0x90, 60, 100,                                    // channel 1
    0x00, 0x99, 36, 90,                                     // channel 10
    0x83, 0x60, 0x89, 36, 0,                                // a quarter note later
    0x00, 0x90, 60, 0,                                      // note-on of velocity 0
    0x00, 64, 80,                                           // running status
    0x81, 0x70, 64, 0,
    0x00, 0xFF, 0x2F, 0x00,                                 // the end of the track
};
// clang-format on

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const SeedBank banks[] = {
        {"empty", 120, 1, 0, {1}},
        {"three", 97, 10, 42, {1, 2, 1}},
        {"bars", 480, 16, 127, {2, 1}},
        {"channels", 140, 1, 0, {1, 1, 1, 2}, true},
    };
    for (const SeedBank& seed : banks) {
        std::vector<std::unique_ptr<CLoop>> loops;
        std::vector<CLoop*> pointers;
        int nSeed = 0;
        for (const int nBars : seed.bars) {
            auto pLoop = std::make_unique<CLoop>(nBars);
            if (seed.bars.size() > 1)
                Fill(*pLoop, ++nSeed);
            if (seed.bOwnChannels)
                pLoop->SetChannelAndProgram(nSeed % 2 == 0 ? 2 + nSeed : CLoop::kSongChannel,
                                            nSeed % 3 == 0 ? CLoop::kSongProgram : 10 * nSeed);
            pointers.push_back(pLoop.get());
            loops.push_back(std::move(pLoop));
        }
        const std::string path = std::string(argv[1]) + "/" + seed.pszName + ".mid";
        CSmfFile::Save(path.c_str(), seed.nTempo, seed.nChannel, seed.nProgram, pointers);
    }
    const std::string path = std::string(argv[1]) + "/format0.mid";
    std::FILE* pFile = std::fopen(path.c_str(), "wb");
    if (!pFile || std::fwrite(kFormatZero, sizeof kFormatZero, 1, pFile) != 1 ||
        std::fclose(pFile) != 0)
        return 1;
    return 0;
}
