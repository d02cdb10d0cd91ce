// The two file types a bank is read from and written to, song files and Standard MIDI Files:
// which one a file is, told by its content for reading (whatever its name) and by its name for
// writing; opening and saving through the type's own reader and writer, with their failures
// (SongFile.h, SmfFile.h).
//
// User-interface thread, or a command-line conversion's only thread.
#pragma once

#include "file/Song.h"

#include <optional>
#include <span>
#include <string>

class CLoop;

// The file dialogs' types: song files first, the default.
constexpr const char* kBankFilter =
    "Vortiplex files (*.Vortiplex)|*.Vortiplex|Standard MIDI File (*.mid)|*.mid||";

enum class EBankFileType { Song, Smf };

class CBankFile {
public:
    // The type a file's first bytes make it; nothing for a file that begins as neither (or
    // cannot be read). A damaged file of either type is still that type.
    static std::optional<EBankFileType> TypeOfContent(const std::string& strPath);
    // The type a name ends in: ".Vortiplex", ".mid" or ".midi", in any case; nothing otherwise.
    static std::optional<EBankFileType> TypeOfName(const std::string& strPath);

    // The type a file is read as: its content's; for content of neither type, an SMF when the
    // name says so (its reader's refusal then names the type the user meant), else a song file.
    static EBankFileType TypeToRead(const std::string& strPath);
    // Reads the file as TypeToRead says, with that type's failures.
    static CSong Open(const std::string& strPath);
    static void Save(const std::string& strPath, EBankFileType type, const CSong& song);
    static void Save(const std::string& strPath, EBankFileType type, int nTempo, int nOutChannel,
                     int nProgram, std::span<CLoop* const> loops);

    // What a song read left out (from another program's file: loops and notes; from a song file:
    // the loops' own channels and programs of a damaged trailer), for the user to be told once;
    // empty when nothing was.
    static std::string LeftOutMessage(const CSong& song);

    // The path a name chosen in a file dialog stands for: one that names an SMF as it is, any
    // other as a song file's (CSongFile::FixExtension).
    static std::string FixExtension(const std::string& strPath);
};
