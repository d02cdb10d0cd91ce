/*
 * Checks the MIDI file reader and writer against each other and against bytes put together by
 * hand. Chunk, Header, Track and Join build files without the writer's help, so an error made
 * alike in reading and writing still shows. The fixture writes such bytes, or saves loops, into
 * its temporary folder and opens the result; CellsOf then turns each loop into a plain list to
 * compare. Tables of cases cover marker cells and hand-made files, and the last test covers what
 * exceeds the bank. Throughout, 96 ticks are a quarter note, 12 ticks a step and 32 steps a bar,
 * unless a case sets another division.
 */
#include "file/SmfFile.h"
#include "core/InvalidFileError.h"
#include "core/Loop.h"

#include "support/SongBytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Beside SongCell, where the checks find them.
inline bool operator==(const SongCell& a, const SongCell& b) {
    return a.nRow == b.nRow && a.nStep == b.nStep && a.nLength == b.nLength &&
           a.nVelocity == b.nVelocity;
}

// Lets a failed comparison print the cells by field instead of as raw bytes.
inline std::ostream& operator<<(std::ostream& out, const SongCell& cell) {
    return out << "{row " << cell.nRow << ", step " << cell.nStep << ", length " << cell.nLength
               << ", velocity " << cell.nVelocity << "}";
}

namespace {

// Spelled out here, so that a change of the reader's text fails the refusal cases.
constexpr const char* kRefusal = "The file is not a Standard MIDI File Vortiplex can read.";

// The pointers are borrowed: they hold only as long as the vector of loops keeps its loops.
std::vector<CLoop*> Pointers(const std::vector<std::unique_ptr<CLoop>>& loops) {
    std::vector<CLoop*> pointers;
    for (const auto& pLoop : loops)
        pointers.push_back(pLoop.get());
    return pointers;
}

// Every cell that is not empty, as the SongCell the hand-made files use.
std::vector<SongCell> CellsOf(const CLoop& loop) {
    // Ordered by row, then by step. Expected lists must be in the same order, whatever the order
    // of the notes in the file.
    std::vector<SongCell> cells;
    for (int nRow = 0; nRow < kNotes; ++nRow)
        for (int nStep = 0; nStep < loop.StepCount(); ++nStep)
            if (const CELL cell = loop.CellAt(nStep, nRow))
                cells.push_back({nRow, nStep, CellLength(cell), CellVelocity(cell)});
    return cells;
}

// SMF bytes built by hand, independently of the writer.
void Put16(Bytes& bytes, unsigned n) {
    // High byte first, as MIDI files store numbers: 96 becomes 0x00 0x60.
    bytes.push_back(static_cast<std::uint8_t>(n >> 8));
    bytes.push_back(static_cast<std::uint8_t>(n));
}
void Put32(Bytes& bytes, std::uint32_t n) {
    Put16(bytes, n >> 16);
    Put16(bytes, n & 0xFFFF);
}
// nLength puts a false length in the chunk's head while the data stays as given; without it the
// length is the data's true size.
Bytes Chunk(const char* pszId, const Bytes& data, std::optional<std::uint32_t> nLength = {}) {
    Bytes bytes(pszId, pszId + 4);
    Put32(bytes, nLength.value_or(static_cast<std::uint32_t>(data.size())));
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}
Bytes Header(unsigned nFormat, unsigned nTracks, unsigned nDivision) {
    Bytes data;
    Put16(data, nFormat);
    Put16(data, nTracks);
    Put16(data, nDivision);
    return Chunk("MThd", data);
}
// A delta time of 0 and the end-of-track event.
const Bytes kEnd{0x00, 0xFF, 0x2F, 0x00};
// With bEnd false the events bring their own end, for tracks whose end lies some ticks after the
// last note or that lack one on purpose.
Bytes Track(Bytes events, bool bEnd = true) {
    if (bEnd)
        events.insert(events.end(), kEnd.begin(), kEnd.end());
    return Chunk("MTrk", events);
}
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes bytes;
    for (const Bytes& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}
// At 96 ticks a quarter note a step is 12 ticks.
const Bytes kTempo100{0x00, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0}; // 600000 microseconds
// 60000000 / 3000000 is 20 beats a minute, below kMinTempo, for the case that checks the clamping.
const Bytes kTempo20{0x00, 0xFF, 0x51, 0x03, 0x2D, 0xC6, 0xC0};  // 3000000 microseconds

class SmfFile : public ::testing::Test {
protected:
    CSong Open(const Bytes& bytes) {
        // Each call overwrites the same file, so a test may open several contents in turn.
        const std::string path = m_dir.Path("in.mid");
        WriteBytes(path, bytes);
        return CSmfFile::Open(path.c_str());
    }
    // The way through the writer and back through the reader; what differs afterwards is what the
    // format cannot hold or one of the two got wrong.
    CSong SaveAndOpen(int nTempo, int nChannel, int nProgram,
                      const std::vector<std::unique_ptr<CLoop>>& loops) {
        const std::string path = m_dir.Path("out.mid");
        CSmfFile::Save(path.c_str(), nTempo, nChannel, nProgram, Pointers(loops));
        return CSmfFile::Open(path.c_str());
    }
    CTempDir m_dir;
};

TEST_F(SmfFile, RoundTripKeepsSettingsLoopLengthsNotesLengthsAndVelocitiesUpTo127) {
    std::vector<std::unique_ptr<CLoop>> loops;
    loops.push_back(std::make_unique<CLoop>(1));
    loops.back()->PutCell(0, 60, MakeCell(4, 100));
    loops.back()->PutCell(4, 60, MakeCell(2, 1));   // the same key again as the first ends
    loops.back()->PutCell(28, 0, MakeCell(4, 127)); // reaches the loop's end
    loops.back()->PutCell(10, 127, MakeCell(1, 64));
    loops.push_back(std::make_unique<CLoop>(10)); // its notes in the first bar only
    // A note of 255 steps in a loop of 320. The loop's length cannot be told from its notes, so it
    // must come back from where the track ends.
    loops.back()->PutCell(0, 36, MakeCell(255, 77));
    loops.back()->PutCell(3, 38, MakeCell(8, 200)); // written as 127
    loops.push_back(std::make_unique<CLoop>(8));
    // 64 notes over 256 steps. Lengths run up to 5, longer than the spacing of 4, but a row comes
    // again only after 128 steps, so no note cuts another.
    for (int nStep = 0; nStep < loops.back()->StepCount(); nStep += 4)
        loops.back()->PutCell(nStep, nStep % kNotes, MakeCell(1 + nStep % 5, 1 + nStep % 127));

    // 97 beats a minute is no whole number of microseconds a beat (about 618556.7), so the tempo
    // must survive rounding both ways.
    const CSong song = SaveAndOpen(97, 10, 42, loops);

    EXPECT_EQ(97, song.m_nTempo);
    EXPECT_EQ(10, song.m_nOutChannel);
    EXPECT_EQ(42, song.m_nProgram);
    EXPECT_EQ(0, song.m_nLoopsLeftOut);
    EXPECT_EQ(0, song.m_nNotesLeftOut);
    ASSERT_EQ(loops.size(), song.m_apLoops.size());
    // Changed only after saving, to make the loop what is expected back: a MIDI velocity ends at
    // 127, so the 200 cannot return.
    loops[1]->PutCell(3, 38, MakeCell(8, 127));
    for (std::size_t i = 0; i < loops.size(); ++i) {
        EXPECT_EQ(loops[i]->Bars(), song.m_apLoops[i]->Bars()) << "loop " << i;
        EXPECT_EQ(CellsOf(*loops[i]), CellsOf(*song.m_apLoops[i])) << "loop " << i;
    }
}

TEST_F(SmfFile, WritesFormatOneAt96TicksAQuarterWithTheTempoTrackFirstAndNamedLoops) {
    std::vector<std::unique_ptr<CLoop>> loops;
    loops.push_back(std::make_unique<CLoop>(1));
    loops.push_back(std::make_unique<CLoop>(2));
    const std::string path = m_dir.Path("out.mid");
    CSmfFile::Save(path.c_str(), 120, 3, 5, Pointers(loops));

    const Bytes bytes = ReadBytes(path);
    // 4 bytes of id, 4 of length and 6 of data make the header chunk's 14 bytes.
    const Bytes header(bytes.begin(), bytes.begin() + 14);
    // Three tracks for two loops: the first holds only the settings.
    EXPECT_EQ(Header(1, 3, 96), header);
    const Bytes first = Track({0x00, 0xFF, 0x58, 0x04, 4, 2, 24, 8,      // 4/4
                               0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, // 500000 microseconds
                               0x00, 0xC2, 5});                          // program 5, channel 3
    // Channels count from 0 in the file, so channel 3 appears as 0xC2.
    EXPECT_EQ(first, Bytes(bytes.begin() + 14, bytes.begin() + 14 + first.size()));
    // An empty loop of two bars: its name, and its end at step 64, tick 768.
    const Bytes second = Track(
        {0x00, 0xFF, 0x03, 6, 'L', 'o', 'o', 'p', ' ', '2', 0x86, 0x00, 0xFF, 0x2F, 0x00}, false);
    // The last loop's track ends the file, so it is compared from the end backwards. Its delta
    // 0x86 0x00 is 6 x 128 = 768 ticks, all of it before the end event, since the loop has no
    // notes.
    EXPECT_EQ(second, Bytes(bytes.end() - static_cast<std::ptrdiff_t>(second.size()), bytes.end()));
}

// Each loop's track is on its own channel, after a program change where it plays otherwise than
// the song's loops; one that plays as they do is written as ever. Read back, each loop has its
// channel and program again, the song's where they are the song's.
TEST_F(SmfFile, EachLoopsTrackIsOnItsChannelWithItsProgramAndComesBackSo) {
    std::vector<std::unique_ptr<CLoop>> loops;
    for (int i = 0; i < 4; ++i) {
        loops.push_back(std::make_unique<CLoop>(1));
        loops.back()->PutCell(0, 60 + i, MakeCell(2, 100));
    }
    loops[1]->SetChannelAndProgram(10, CLoop::kSongProgram); // the song's program, on its channel
    // The reverse of loop 1: the song's channel with a program of its own.
    loops[2]->SetChannelAndProgram(CLoop::kSongChannel, 33);
    loops[3]->SetChannelAndProgram(3, 5); // the song's own values: plays as the song's
    // Moves loop 0's note from step 0 to step 4. The earliest notes in the file now include one on
    // channel 10, yet the song's channel must still be read as 3.
    loops[0]->PutCell(0, 60, 0);
    loops[0]->PutCell(4, 60, MakeCell(2, 100)); // the first note is another channel's
    const std::string path = m_dir.Path("out.mid");
    CSmfFile::Save(path.c_str(), 120, 3, 5, Pointers(loops));

    const Bytes bytes = ReadBytes(path);
    const auto loopTrack = [](char cNumber, Bytes events) {
        return Track(Join({{0x00, 0xFF, 0x03, 6, 'L', 'o', 'o', 'p', ' ',
                            static_cast<std::uint8_t>(cNumber)},
                           events}),
                     false);
    };
    // The whole track after its name for a note of two steps at step 0: off after 0x18 = 24 ticks,
    // then 0x82 0x68 = 360 more to the end at tick 384, which is 32 steps.
    const auto notes = [](std::uint8_t status, std::uint8_t nKey) {
        return Bytes{0x00, status, nKey, 100, 0x18, nKey, 0, 0x82, 0x68, 0xFF, 0x2F, 0x00};
    };
    // Loop 1 starts at 0x30 = 48 ticks, step 4, and ends 312 ticks after its note-off at 72, again
    // at 384. It has no program change, as it plays with the song's; loop 4, set to the same
    // values, has none either.
    const Bytes expected =
        Join({loopTrack('1', {0x30, 0x92, 60, 100, 0x18, 60, 0, 0x82, 0x38, 0xFF, 0x2F, 0x00}),
              loopTrack('2', Join({{0x00, 0xC9, 5}, notes(0x99, 61)})),
              loopTrack('3', Join({{0x00, 0xC2, 33}, notes(0x92, 62)})),
              loopTrack('4', notes(0x92, 63))});
    EXPECT_EQ(expected,
              Bytes(bytes.end() - static_cast<std::ptrdiff_t>(expected.size()), bytes.end()));

    const CSong song = CSmfFile::Open(path.c_str());
    EXPECT_EQ(song.m_nOutChannel, 3) << "the first track's channel";
    EXPECT_EQ(song.m_nProgram, 5);
    ASSERT_EQ(song.m_apLoops.size(), 4u);
    // Loop 4 was given 3 and 5 but comes back with the song's marks: the file holds the same for
    // both, so the difference is not kept.
    const std::vector<std::pair<int, int>> expectedChannels{
        {CLoop::kSongChannel, CLoop::kSongProgram},
        {10, CLoop::kSongProgram},
        {CLoop::kSongChannel, 33},
        {CLoop::kSongChannel, CLoop::kSongProgram}};
    for (std::size_t i = 0; i < expectedChannels.size(); ++i)
        EXPECT_EQ(std::make_pair(song.m_apLoops[i]->Channel(), song.m_apLoops[i]->Program()),
                  expectedChannels[i])
            << "loop " << i;
}

// Another program's file: a track for each instrument, its program change in its own track or
// all of them in the first; format 0's channels the same.
TEST_F(SmfFile, AnImportedFileKeepsEachTracksChannelAndProgram) {
    // The first track has program changes but no notes, so it makes no loop: four tracks give
    // three loops. Its program 40 is for channel 4 and must reach the loop of the last track,
    // which has no program change itself.
    const CSong tracks = Open(Join({Header(1, 4, 96), Track({0x00, 0xC0, 1, 0x00, 0xC3, 40}),
                                    Track({0x00, 0xC0, 1, 0x00, 0x90, 60, 70, 0x0C, 0x80, 60, 0}),
                                    Track({0x00, 0xC1, 33, 0x00, 0x91, 36, 70, 0x0C, 0x81, 36, 0}),
                                    Track({0x00, 0x93, 40, 70, 0x0C, 0x83, 40, 0})}));
    EXPECT_EQ(tracks.m_nOutChannel, 1);
    EXPECT_EQ(tracks.m_nProgram, 1) << "the file's first program change";
    ASSERT_EQ(tracks.m_apLoops.size(), 3u);
    // The pairs as the loops store them, so kSongChannel and kSongProgram stay distinct from equal
    // numbers set on the loop.
    const auto channels = [](const CSong& song) {
        std::vector<std::pair<int, int>> given;
        for (const auto& pLoop : song.m_apLoops)
            given.emplace_back(pLoop->Channel(), pLoop->Program());
        return given;
    };
    // The last track's program is in the first track.
    EXPECT_EQ(channels(tracks), (std::vector<std::pair<int, int>>{
                                    {CLoop::kSongChannel, CLoop::kSongProgram}, {2, 33}, {4, 40}}));

    const CSong single = Open(Join(
        {Header(0, 1, 96), Track({0x00, 0xC9, 0,  0x00, 0xC0, 7,  0x00, 0x99, 36,   100, 0x00,
                                  0x90, 60,   80, 0x0C, 0x89, 36, 0,    0x0C, 0x80, 60,  0})}));
    // Both channels' first notes at tick 0: the lower channel is the song's.
    EXPECT_EQ(single.m_nOutChannel, 1);
    // The first program change is channel 10's program 0, so that is the song's although the
    // song's channel is 1. Channel 1's loop therefore keeps 7 as its own, and channel 10's needs
    // only its channel.
    EXPECT_EQ(single.m_nProgram, 0);
    EXPECT_EQ(channels(single), (std::vector<std::pair<int, int>>{{CLoop::kSongChannel, 7},
                                                                  {10, CLoop::kSongProgram}}));
}

// Marker cells without length are written as they play, and come back as notes with lengths.
struct MarkerCase {
    const char* pszName;
    // Cells put into a one-bar loop, and the cells expected after saving and opening; a marker has
    // length 0.
    std::vector<SongCell> written;
    std::vector<SongCell> read;
};

class SmfMarkers : public SmfFile, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(SmfMarkers, AreWrittenAsTheyPlay) {
    std::vector<std::unique_ptr<CLoop>> loops;
    loops.push_back(std::make_unique<CLoop>(1));
    for (const SongCell& cell : GetParam().written)
        loops.back()->PutCell(cell.nStep, cell.nRow, MakeCell(cell.nLength, cell.nVelocity));
    const CSong song = SaveAndOpen(120, 1, 0, loops);
    ASSERT_EQ(1u, song.m_apLoops.size());
    EXPECT_EQ(GetParam().read, CellsOf(*song.m_apLoops[0]));
}

// On at step 2 and off at step 9 come back as one note of 7 steps. An on at step 20 without an off
// sounds to step 32, the end of the bar, so 12 steps, with its velocity 200 cut to 127. A note of
// 8 steps struck again at step 3 leaves 3 steps and 5.
INSTANTIATE_TEST_SUITE_P(
    Cells, SmfMarkers,
    ::testing::Values(
        MarkerCase{"OnThenOff", {{60, 2, 0, 90}, {60, 9, 0, kNoteOffVelocity}}, {{60, 2, 7, 90}}},
        MarkerCase{"OnWithNoOffEndsAtTheLoopEnd", {{60, 20, 0, 200}}, {{60, 20, 12, 127}}},
        MarkerCase{"OffWithNothingSoundingWritesNothing", {{60, 5, 0, kNoteOffVelocity}}, {}},
        // Struck again inside a note: the note ends there, and its length then ends the marker's.
        MarkerCase{"OnInsideALongNote",
                   {{60, 0, 8, 100}, {60, 3, 0, 50}},
                   {{60, 0, 3, 100}, {60, 3, 5, 50}}},
        MarkerCase{"LengthWithVelocityZeroSoundsNothing", {{60, 4, 3, 0}}, {}}),
    [](const auto& testInfo) { return std::string(testInfo.param.pszName); });

// Hand-made files and what each gives: the loops' bars and cells, or the refusal.
struct ReadCase {
    const char* pszName;
    Bytes file;
    // An empty list means the refusal, so a file that is read but has no notes must be listed as
    // one loop without cells.
    std::vector<SongLoop> loops; // none: refused
    // What a file without a tempo event is expected to give.
    int nTempo = CSmfFile::kDefaultTempo;
};

class SmfReading : public SmfFile, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SmfReading, GivesItsLoopsOrRefuses) {
    const ReadCase& c = GetParam();
    if (c.loops.empty()) {
        try {
            Open(c.file);
            FAIL() << "not refused";
        } catch (const CInvalidFileError& error) {
            EXPECT_STREQ(kRefusal, error.what());
        }
        // A refused file gives no song, so the checks below do not apply.
        return;
    }
    const CSong song = Open(c.file);
    EXPECT_EQ(c.nTempo, song.m_nTempo);
    ASSERT_EQ(c.loops.size(), song.m_apLoops.size());
    for (std::size_t i = 0; i < c.loops.size(); ++i) {
        EXPECT_EQ(c.loops[i].nBars, song.m_apLoops[i]->Bars()) << "loop " << i;
        // Compares whole lists, so a cell too many fails as well as one missing.
        EXPECT_EQ(c.loops[i].cells, CellsOf(*song.m_apLoops[i])) << "loop " << i;
    }
}

// Format 1 with a single track, for the cases where only the track's events matter.
const Bytes kHeader1 = Header(1, 1, 96);

// In the first case channel 10's event comes first but channel 1's loop does: 36 ticks are 3
// steps, 24 are 2. With overlapping notes the key is struck again at tick 24 and released at 48,
// so the release at 96 finds nothing sounding. At 480 a quarter, ticks 29, 31 and 150 fall on
// steps 0, 1 and 3, so the notes last 3 and 2 steps. Of the refusals, the event past its track has
// a length of 3, which ends the chunk before the note's velocity.
INSTANTIATE_TEST_SUITE_P(
    Files, SmfReading,
    ::
        testing::
            Values(
                ReadCase{
                    "FormatZeroTwoChannelsAreTwoLoopsInChannelOrder",
                    Join(
                        {Header(0, 1, 96), Track({0x00, 0x99, 36, 100, 0x00, 0x90, 60, 80, 0x18, 0x89, 36, 0, 0x0C, 0x80, 60, 0})}),
                    {{1, {{60, 0, 3, 80}}}, {1, {{36, 0, 2, 100}}}}},
                ReadCase{
                    "RunningStatusAndNoteOnZeroAsOff",
                    Join(
                        {kHeader1, Track({0x00, 0x90, 60, 70, 0x0C, 62, 71, 0x0C, 60, 0, 0x0C, 62, 0})}),
                    {{1, {{60, 0, 2, 70}, {62, 1, 2, 71}}}}},
                ReadCase{
                    "OverlappingNotesOfOneKeyEndWhereTheKeyIsStruckAgain",
                    Join(
                        {kHeader1, Track({0x00, 0x90, 60, 70, 0x18, 0x90, 60, 90, 0x18, 0x80, 60, 0, 0x30, 0x80, 60, 0})}),
                    {{1, {{60, 0, 2, 70}, {60, 2, 2, 90}}}}},
                ReadCase{"ANotePast255StepsIsCutTo255",
                         Join({kHeader1, Track({0x00, 0x90, 60, 70, 0x98, 0x00, 0x80, 60, 0})}),
                         // 3072 ticks are 256 steps, 8 bars.
                         {{8, {{60, 0, 255, 70}}}}},
                ReadCase{
                    "ADivisionOf480NearestStep",
                    // At 60 ticks a step: 29 ticks rounds to step 0, 31 to step 1, 150 to step 3.
                    Join(
                        {Header(1, 1, 480), Track({0x1D, 0x90, 60, 70, 0x02, 0x90, 62, 70, 0x77, 0x80, 60, 0, 0x00, 0x80, 62, 0})}),
                    {{1, {{60, 0, 3, 70}, {62, 1, 2, 70}}}}},
                ReadCase{
                    "TheFirstTempoAndALoopAsLongAsItsTrack",
                    Join(
                        {Header(1, 2, 96), Track(kTempo100), Track({0x00, 0x90, 60, 70, 0x0C, 0x80, 60, 0, 0x83, 0x74, 0xFF, 0x2F, 0x00}, false)}),
                    // The track ends at tick 512, step 43: two bars.
                    {{2, {{60, 0, 1, 70}}}},
                    100},
                ReadCase{
                    "TempoClampedAndSysExAndAlienChunksPassedOver",
                    Join(
                        {Header(1, 1, 96), Chunk("XYZW", {1, 2, 3}), Track(Join({kTempo20, {0x00, 0xF0, 0x02, 0x01, 0xF7, 0x00, 0x90, 60, 70, 0x0C, 0x80, 60, 0}}))}),
                    {{1, {{60, 0, 1, 70}}}},
                    kMinTempo},
                ReadCase{"NoNotesIsOneEmptyLoop",
                         Join({kHeader1, Track(kTempo100)}),
                         {{1, {}}},
                         100},
                ReadCase{"AnSmpteDivisionIsRefused",
                         Join({Header(1, 1, 0xE728), Track({0x00, 0x90, 60, 70})}),
                         {}},
                ReadCase{
                    "ACutTrackIsRefused",
                    [] {
                        Bytes file =
                            Join({kHeader1, Track({0x00, 0x90, 60, 70, 0x0C, 0x80, 60, 0})});
                        // The track still declares 12 bytes while only 9 are left. The notes
                        // themselves are whole; the cut falls in the end event, and the file is
                        // refused all the same.
                        file.resize(file.size() - 3);
                        return file;
                    }(),
                    {}},
                ReadCase{"ATrackLengthBeyondTheFileIsRefused",
                         Join({kHeader1, Chunk("MTrk", {0x00, 0x90, 60, 70}, 0x7FFFFFF0)}),
                         {}},
                ReadCase{"AnEventPastItsTrackIsRefused",
                         Join({kHeader1, Chunk("MTrk", {0x00, 0x90, 60, 70}, 3), Bytes(kEnd)}),
                         {}},
                ReadCase{"FewerTracksThanTheHeaderSaysIsRefused",
                         Join({Header(1, 2, 96), Track({0x00, 0x90, 60, 70})}),
                         {}},
                ReadCase{"RunningStatusAfterAMetaEventIsRefused",
                         Join({kHeader1,
                               Track({0x00, 0x90, 60, 70, 0x00, 0xFF, 0x01, 0x00, 0x0C, 60, 0})}),
                         {}},
                ReadCase{"FormatTwoIsRefused", Join({Header(2, 1, 96), Track({})}), {}},
                ReadCase{"AnEmptyFileIsRefused", Bytes{}, {}},
                ReadCase{
                    "ASongFileIsRefused", Bytes{'B', 'r', 'a', 'n', 'n', 'i', 's', 'a', 'r'}, {}}),
    [](const auto& testInfo) { return std::string(testInfo.param.pszName); });

TEST_F(SmfFile, TracksBeyondTheBanksLoopsAndNotesPastTheLongestLoopAreLeftOutAndCounted) {
    // Three tracks more than the bank takes, each with one note of one step in its own channel 1
    // track.
    const unsigned nTracks = kMaxLoops + 3;
    Bytes file = Header(1, nTracks, 96);
    for (unsigned i = 0; i < nTracks; ++i) {
        // The key follows the track's number, so the loops that were kept can be told by their
        // row.
        const auto nKey = static_cast<std::uint8_t>(i % kNotes);
        file = Join({file, Track({0x00, 0x90, nKey, 70, 0x0C, 0x80, nKey, 0})});
    }
    const CSong many = Open(file);
    EXPECT_EQ(static_cast<std::size_t>(kMaxLoops), many.m_apLoops.size());
    EXPECT_EQ(3, many.m_nLoopsLeftOut);
    // The last loop kept is track kMaxLoops - 1: the first tracks are taken and the surplus is
    // dropped from the end.
    EXPECT_EQ((std::vector<SongCell>{{kMaxLoops - 1, 0, 1, 70}}), CellsOf(*many.m_apLoops.back()));

    // A note at step 8191, the last of 256 bars, that reaches past them; one at 8192, after.
    const CSong far = Open(Join({kHeader1, Track({0x85, 0xFF, 0x74, 0x90, 60, 70, 0x0C, 0x90, 62,
                                                  71, 0x18, 0x80, 60, 0, 0x00, 0x80, 62, 0})}));
    // 0x85 0xFF 0x74 is 5 x 16384 + 127 x 128 + 116 = 98292 ticks, or 8191 steps; 12 ticks later
    // the second note starts at step 8192, the first one past 256 bars.
    ASSERT_EQ(1u, far.m_apLoops.size());
    EXPECT_EQ(CSmfFile::kMaxBars, far.m_apLoops[0]->Bars());
    EXPECT_EQ(1, far.m_nNotesLeftOut);
    // The note is held for 36 ticks, 3 steps, but only one step is left before the loop's end, so
    // it is cut to 1. A note that merely reaches past the end is not counted as left out.
    EXPECT_EQ((std::vector<SongCell>{{60, CSmfFile::kMaxBars * kStepsPerBar - 1, 1, 70}}),
              CellsOf(*far.m_apLoops[0]));

    // A track whose every note lies past them makes no loop.
    const CSong farOnly =
        Open(Join({Header(1, 2, 96), Track({0x00, 0x90, 60, 70, 0x0C, 0x80, 60, 0}),
                   Track({0x86, 0x80, 0x00, 0x90, 62, 71, 0x0C, 0x80, 62, 0})}));
    // The second track's only note starts at 6 x 16384 = 98304 ticks, step 8192. The note is
    // counted, and no empty loop stands in for its track.
    EXPECT_EQ(1u, farOnly.m_apLoops.size());
    EXPECT_EQ(1, farOnly.m_nNotesLeftOut);
    EXPECT_EQ((std::vector<SongCell>{{60, 0, 1, 70}}), CellsOf(*farOnly.m_apLoops[0]));

    // Nothing taken: one empty loop, on the first channel whatever the notes left out were on.
    const CSong none =
        Open(Join({kHeader1, Track({0x86, 0x80, 0x00, 0x94, 62, 71, 0x0C, 0x84, 62, 0})}));
    ASSERT_EQ(1u, none.m_apLoops.size());
    // The note left out was on channel 5 (status 0x94), which must not become the song's channel.
    EXPECT_EQ(1, none.m_nOutChannel);
    EXPECT_EQ(1, none.m_nNotesLeftOut);
    EXPECT_TRUE(CellsOf(*none.m_apLoops[0]).empty());
}

} // namespace
