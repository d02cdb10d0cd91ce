// What a song file keeps after its last loop record: the loops' own channels and programs. A
// reader that knows only the header and the records stops before it and plays every loop on the
// song's channel; one that knows it gives each loop its own. Written only when some loop plays
// otherwise than the song's loops do (CLoop::PlaysAsSong), so that a song whose loops all play as
// the song's is the header and the records alone, byte for byte.
//
// The trailer, all integers 32-bit signed little-endian as in the rest of the file:
//
//   offset  bytes  field
//   0       4      "VXTR"
//   4       4      version: 1. A later version keeps the blocks as they are framed here and may
//                  add blocks, or fields at the end of an entry
//   8       4      L, the bytes of the blocks that follow, up to the end of the file
//   12      L      blocks, each a 4-byte tag, a 4-byte length B and B bytes
//
// One block is known, "CHPR", the loops' channels and programs: the loop count N, the bytes of an
// entry E (8 or more), then N entries in bank order, each the channel (0 the song's, 1 to 16) and
// the program (-1 the song's, 0 to 127) and whatever a later version adds. A block of any other
// tag is passed over.
//
// A damaged trailer costs only what it holds: the loops are read whole before it, and an entry, a
// block or a trailer that cannot be taken leaves those loops on the song's channel and program.
// The song says so (CSong::m_bTrailerDamaged), for the user to be told once. Only the file's
// own faults are damage; a read fault of the disk is the file's CFileError, as for a record.
//
// User-interface thread (or any one thread at a time).
#pragma once

#include "file/Song.h"

#include <cstdint>
#include <span>

class CDiskFile;
class CLoop;

class CSongTrailer {
public:
    // The most a trailer is read into memory: a full bank's block is about a kilobyte.
    static constexpr std::uint32_t kMaxBytes = 1 << 20;

    // Whether the loops need a trailer, with the song's channel and program as given.
    static bool IsNeeded(int nOutChannel, int nProgram, std::span<CLoop* const> loops);
    // Its bytes, 0 when it is not needed.
    static std::uint64_t Bytes(int nOutChannel, int nProgram, std::span<CLoop* const> loops);
    // At the file's position, when needed.
    static void Write(CDiskFile& file, int nOutChannel, int nProgram,
                      std::span<CLoop* const> loops);
    // What follows the records at the file's position, into the song's loops (read before it);
    // nothing at all is no trailer.
    static void Read(CDiskFile& file, CSong& song);
};
