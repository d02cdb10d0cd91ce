// Standard MIDI Files, the type every other sequencer reads and writes: a bank goes out as a file
// of format 1 and comes back from one of format 0 or 1.
//
// Writing: a first track with the time signature (4/4), the tempo and the program change, then a
// track per loop in bank order, named "Loop 1", "Loop 2", ..., with the loop's notes on its
// channel (its own, else the output channel) at 96 ticks a quarter note (12 a step), after a
// program change where the loop plays otherwise than the song's loops (CLoop::PlaysAsSong). A note
// is written as it plays: a marker cell without length is a note-on that the next note-off of its
// key ends, and a note that still sounds when its key is struck again ends there, so that each
// note-on in the file has its own note-off. Velocities above 127 are written as 127. A track ends
// at its loop's end.
//
// Reading: each track that holds notes becomes a loop (in format 0, each channel that does), at
// most 128 and the rest counted in CSong::m_nLoopsLeftOut. Notes come to the nearest step, a
// length to at least one step and at most 255, and a loop is as many whole bars as its last
// note-off needs, or its track where that ends later (a loop keeps the silence at its end), up
// to kMaxBars (notes starting past them are counted in m_nNotesLeftOut, and a track with no other
// notes makes no loop). A note-off, or a note-on of the same key, ends every sounding note of its
// key and channel, as a synthesizer plays it. The tempo comes from the first tempo event (30 to
// 480, else 120), the output channel from the first program change of a track without notes
// (the first track as this writer writes it), else from the first note the bank takes (else 1),
// the program from the first program change (else 0). Each loop keeps its notes' channel (the
// earliest note's) and the program its track gives that channel first (else the file's first
// there); where they are the song's, the loop plays as the song's.
//
// Failures: CInvalidFileError with kInvalidSmfText for content that is not an SMF of format 0
// or 1 in ticks per quarter note, or is cut short or lies about a length; CFileError from
// the file; COutOfMemoryError when memory runs out. Nothing is allocated on a length the file
// gives before that length is checked against what is left of the file.
//
// Saving goes through a replacement in the target's folder, as a song file's does.
//
// User-interface thread (or any one thread at a time: nothing here is shared).
#pragma once

#include "file/Song.h"

#include <cstdint>
#include <span>
#include <string>

class CDiskFile;

constexpr const char* kInvalidSmfText = "The file is not a Standard MIDI File Vortiplex can read.";

class CSmfFile {
public:
    static constexpr int kTicksPerStep = 12;
    static constexpr int kTicksPerQuarter = kTicksPerStep * kStepsPerBeat;
    // The longest loop a file makes: its times cost a file nothing, so a few bytes could ask for
    // any length; 256 bars are 2 MB of cells, and eight and a half minutes at 120 beats per
    // minute.
    static constexpr int kMaxBars = 256;
    static constexpr int kDefaultTempo = 120;

    static CSong Read(CDiskFile& file);
    static void Write(CDiskFile& file, int nTempo, int nOutChannel, int nProgram,
                      std::span<CLoop* const> loops);

    // Whether the first bytes of a file are an SMF's ("MThd"); fewer than four are not.
    static bool HasSmfHeader(std::span<const std::uint8_t> first);

    static CSong Open(const std::string& strPath);
    static void Save(const std::string& strPath, int nTempo, int nOutChannel, int nProgram,
                     std::span<CLoop* const> loops);
};
