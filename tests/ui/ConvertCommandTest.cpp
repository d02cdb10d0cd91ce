// `vortiplex --convert IN OUT`: the conversion, its exit status and what it leaves on standard
// error.
#include "ui/ConvertCommand.h"
#include "core/Loop.h"
#include "file/SmfFile.h"
#include "file/SongFile.h"

#include "support/SongBytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Converts small files in a temporary folder and checks the exit status, the message and the files
// left behind. The fixture's Run() builds the command line, hands it to CConvertCommand::Run and
// collects the message in m_message. One test takes kSmf through a song file and back to an SMF,
// comparing the channel and the note in each result. The parameterised suite passes wrong
// arguments and unusable files, and expects the folder to hold nothing but its input afterwards.
constexpr const char* kRefusal = "The file is not a Standard MIDI File Vortiplex can read.\n";

// Format 0: a note of key 60 on channel 2, a step long, at 96 ticks a quarter note.
const Bytes kSmf{'M', 'T', 'h',  'd',  0,   0,   0,    6,    0,    0,   0, 1,
                 0,   96,  'M',  'T',  'r', 'k', 0,    0,    0,    12,  0, 0x91,
                 60,  70,  0x0C, 0x81, 60,  0,   0x00, 0xFF, 0x2F, 0x00};

class ConvertCommand : public ::testing::Test {
protected:
    // Names are taken inside m_dir; an empty one is passed on as it stands. m_message is not
    // cleared here, so a second Run() in one test is handed what the first left in it.
    int Run(const std::vector<std::string>& files) {
        std::vector<std::string> arguments{"vortiplex", "--convert"};
        for (const std::string& file : files)
            arguments.push_back(file.empty() ? file : m_dir.Path(file));
        return CConvertCommand::Run(arguments, m_message);
    }
    CTempDir m_dir;
    std::string m_message;
};

TEST_F(ConvertCommand, IsAskedByItsOptionFirst) {
    EXPECT_TRUE(CConvertCommand::IsAsked({"vortiplex", "--convert", "a.mid", "b.Vortiplex"}));
    // Without files the option still counts as asked, which lets Run() complain: the OneFile case
    // expects status 2.
    EXPECT_TRUE(CConvertCommand::IsAsked({"vortiplex", "--convert"}));
    EXPECT_FALSE(CConvertCommand::IsAsked({"vortiplex", "a.mid", "--convert"}));
    EXPECT_FALSE(CConvertCommand::IsAsked({"vortiplex"}));
}

TEST_F(ConvertCommand, AnSmfBecomesASongFileAndThatAnSmfAgain) {
    WriteBytes(m_dir.Path("in.mid"), kSmf);

    ASSERT_EQ(0, Run({"in.mid", "song.Vortiplex"}));
    EXPECT_EQ("", m_message);
    const CSong song = CSongFile::Open(m_dir.Path("song.Vortiplex").c_str());
    EXPECT_EQ(CSmfFile::kDefaultTempo, song.m_nTempo);
    EXPECT_EQ(2, song.m_nOutChannel);
    ASSERT_EQ(1u, song.m_apLoops.size());
    // Step 0, key 60 holds a length of one step and the velocity 70, both as kSmf gives them.
    EXPECT_EQ(MakeCell(1, 70), song.m_apLoops[0]->CellAt(0, 60));

    // Told by its content, not its name: a song file named .mid is read as a song file.
    std::filesystem::rename(m_dir.Path("song.Vortiplex"), m_dir.Path("song.mid"));
    ASSERT_EQ(0, Run({"song.mid", "again.MIDI"}));
    const CSong again = CSmfFile::Open(m_dir.Path("again.MIDI").c_str());
    EXPECT_EQ(2, again.m_nOutChannel);
    EXPECT_EQ(MakeCell(1, 70), again.m_apLoops[0]->CellAt(0, 60));
}

TEST_F(ConvertCommand, AFileThatCannotBeOpenedIsNamedWithTheSystemsReason) {
    EXPECT_EQ(1, Run({"gone.mid", "out.Vortiplex"}));
    EXPECT_EQ(m_dir.Path("gone.mid") + ": No such file or directory\n", m_message);
}

struct FailureCase {
    const char* pszName;
    Bytes in; // written as in.mid
    std::vector<std::string> files;
    int nStatus;
    const char* pszMessage; // what standard error begins with
};

class ConvertFailures : public ConvertCommand, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ConvertFailures, ExitWithTheirStatusWriteNothingAndSayWhy) {
    const FailureCase& c = GetParam();
    WriteBytes(m_dir.Path("in.mid"), c.in);
    EXPECT_EQ(c.nStatus, Run(c.files));
    EXPECT_FALSE(m_message.empty());
    // A search with rfind from position 0 can match only at the start, so 0 means that m_message
    // begins with pszMessage.
    EXPECT_EQ(0u, m_message.rfind(c.pszMessage, 0)) << m_message;
    // Every case writes in.mid, even where the files do not name it, so one comparison serves all;
    // a partly written OUT would show as a second name.
    EXPECT_EQ(std::vector<std::string>{"in.mid"}, m_dir.Names());
}

// Status 2 is for arguments wrong in themselves, by their number or OUT's extension; status 1 is
// for files that cannot be read or written.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ConvertFailures,
    ::testing::Values(
        FailureCase{"OneFile", kSmf, {"in.mid"}, 2, "vortiplex: --convert takes two files"},
        FailureCase{"ThreeFiles", kSmf, {"in.mid", "a.mid", "b.mid"}, 2, "vortiplex: --convert"},
        FailureCase{"AnotherExtension", kSmf, {"in.mid", "out.txt"}, 2, "vortiplex: OUT must"},
        FailureCase{"ACutSmf",
                    Bytes(kSmf.begin(), kSmf.end() - 1),
                    {"in.mid", "out.Vortiplex"},
                    1,
                    kRefusal},
        // Named as a MIDI file, refused as one.
        FailureCase{"NeitherType", Bytes{'h', 'i'}, {"in.mid", "out.Vortiplex"}, 1, kRefusal},
        FailureCase{"NoSuchFile", kSmf, {"gone.mid", "out.Vortiplex"}, 1, ""},
        FailureCase{"AFolderMissing", kSmf, {"in.mid", "gone/out.mid"}, 1, ""}),
    [](const auto& testInfo) { return std::string(testInfo.param.pszName); });

} // namespace
