// Which reader a file goes to when its content is neither type, and what the user is told of
// another program's file that the bank could not take whole.
#include "file/BankFile.h"
#include "core/InvalidFileError.h"
#include "file/SmfFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One file that is neither a MIDI file nor a song file: the name and content to write, and the
// text the refusal must carry.
struct NeitherTypeCase {
    const char* pszName;
    const char* pszFile;
    Bytes content;
    const char* pszMessage;
};

class BankFileOfNeitherType : public ::testing::TestWithParam<NeitherTypeCase> {};

// A name that says MIDI file gets the MIDI file's refusal, not the song file's.
TEST_P(BankFileOfNeitherType, IsRefusedByTheReaderItsNameSays) {
    const NeitherTypeCase& c = GetParam();
    CTempDir dir;
    const std::string path = dir.Path(c.pszFile);
    WriteBytes(path, c.content);
    try {
        CBankFile::Open(path.c_str());
        // FAIL records the failure and returns without throwing, so the catch below cannot swallow
        // it; an exception of another type leaves the test body and fails the test as well.
        FAIL() << "opened";
    } catch (const CInvalidFileError& error) {
        EXPECT_STREQ(error.what(), c.pszMessage);
    }
}

// Starts with the letters MIDI, not with the MThd that opens a MIDI file, so the content does not
// make it one.
const Bytes kText{'M', 'I', 'D', 'I', '\n'};

// notes.MID checks that the ending counts in capitals too; beat.txt, which has neither type's
// ending, gets the song file's text.
INSTANTIATE_TEST_SUITE_P(
    Names, BankFileOfNeitherType,
    ::testing::Values(NeitherTypeCase{"EmptyMid", "empty.mid", {}, kInvalidSmfText},
                      NeitherTypeCase{"TextMid", "notes.MID", kText, kInvalidSmfText},
                      NeitherTypeCase{"TextMidi", "notes.midi", kText, kInvalidSmfText},
                      NeitherTypeCase{"TextSong", "beat.Vortiplex", kText, kInvalidFileText},
                      NeitherTypeCase{"TextOtherName", "beat.txt", kText, kInvalidFileText}),
    [](const auto& test) { return std::string(test.param.pszName); });

struct LeftOutCase {
    const char* pszName;
    int nLoops;
    int nNotes;
    const char* pszMessage;
    // Has a default so that the rows about counts alone can leave it out.
    bool bTrailerDamaged = false;
};

class BankFileLeftOut : public ::testing::TestWithParam<LeftOutCase> {};

// Sets the counts on a song by hand, so the wording is checked without a file that really
// overfills the bank.
TEST_P(BankFileLeftOut, SaysHowManyInTheirNumber) {
    CSong song;
    song.m_nLoopsLeftOut = GetParam().nLoops;
    song.m_nNotesLeftOut = GetParam().nNotes;
    song.m_bTrailerDamaged = GetParam().bTrailerDamaged;
    EXPECT_EQ(CBankFile::LeftOutMessage(song), GetParam().pszMessage);
}

// One and several are worded apart, for loops as for notes. With both, the loops come first and a
// blank line parts the two sentences; with no count and an intact trailer the text is empty.
INSTANTIATE_TEST_SUITE_P(
    Counts, BankFileLeftOut,
    ::testing::Values(
        LeftOutCase{"Nothing", 0, 0, ""},
        LeftOutCase{"OneNote", 0, 1,
                    "1 note starting after bar 256 was left out: a loop is at most that long."},
        LeftOutCase{"TwoNotes", 0, 2,
                    "2 notes starting after bar 256 were left out: a loop is at most that long."},
        LeftOutCase{"OneLoop", 1, 0,
                    "The file holds more tracks of notes than the bank's 128 loops: the last one "
                    "was left out."},
        LeftOutCase{"LoopsAndANote", 3, 1,
                    "The file holds more tracks of notes than the bank's 128 loops: the last 3 "
                    "were left out.\n\n1 note starting after bar 256 was left out: a loop is at "
                    "most that long."},
        LeftOutCase{"ADamagedTrailer", 0, 0,
                    "Some loops' own channels and programs could not be read: those loops play on "
                    "the song's channel with the song's program.",
                    true}),
    [](const auto& test) { return std::string(test.param.pszName); });

} // namespace
