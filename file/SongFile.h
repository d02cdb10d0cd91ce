// Reading and writing song files: a 15-byte magic, tempo, output channel, program and loop count
// (32-bit signed little-endian), then one loop record per loop in bank order, and, when some loop
// has a channel or program of its own, a trailer that keeps them (SongTrailer.h).
//
// Reading takes the whole file or nothing: the loops are made and filled apart from the bank,
// and a file that fails part-way leaves nothing behind. Failures: CInvalidFileError for content
// that is not a song file, CFileError from the file, COutOfMemoryError when memory runs out.
// Tempo, channel and program outside their ranges are brought to the nearest end of the range,
// so that a file with one odd setting still gives back its loops. A damaged trailer is not a
// failure: the loops are read, and the song says what was lost (CSong::m_bTrailerDamaged).
//
// Saving writes a new file in the target's folder and puts it in place of the target only once
// all of it is on the disk, so that a failed or interrupted save never damages the file that was
// there, and leaves nothing else behind (CDiskFile::CreateReplacement). A target the user may not
// write is refused and left as it is.
//
// User-interface thread.
#pragma once

#include "file/Song.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

class CDiskFile;

constexpr const char* kSongFilter = "Vortiplex files (*.Vortiplex)|*.Vortiplex||";
constexpr const char* kSongExtension = "Vortiplex"; // without its dot

class CSongFile {
public:
    static constexpr int kMinChannel = 1;
    static constexpr int kMaxChannel = 16;
    static constexpr int kMaxProgram = 127;

    static CSong Read(CDiskFile& file);
    // Whether the first bytes of a file are a song file's magic.
    static bool HasSongHeader(std::span<const std::uint8_t> first);
    static void Write(CDiskFile& file, int nTempo, int nOutChannel, int nProgram,
                      std::span<CLoop* const> loops);

    // Opens the file for reading (others may read it meanwhile, not write it) and reads it.
    static CSong Open(const std::string& strPath);
    // Writes the song to strPath through a replacement in its folder. A path that is a symbolic
    // link replaces the file the link names and keeps the link; the file keeps its permissions.
    static void Save(const std::string& strPath, int nTempo, int nOutChannel, int nProgram,
                     std::span<CLoop* const> loops);

    // The path a chosen name stands for: one that ends in ".Vortiplex" in any case as it is;
    // otherwise the extension of the file name, if any, gives way to ".Vortiplex". Only a dot
    // in the last part of the path starts an extension, so a folder such as "songs.old" is kept.
    static std::string FixExtension(const std::string& strPath);
};
