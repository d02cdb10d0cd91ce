// The song file's trailer: the loops' own channels and programs after the last record, laid out
// as the format says (checked against bytes built here by hand), written only when some loop
// plays otherwise than the song's loops, so that any other song stays byte for byte as it was; and
// read back whatever befalls it: blocks of tags not known passed over, a later version read, a
// damaged one costing only what it held, the loops always whole and the song saying so once.
#include "file/SongFile.h"

#include "core/Loop.h"
#include "support/SongBytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kSongChannel = 3;
constexpr int kSongProgram = 9;

Bytes Int32(std::int64_t n) {
    Bytes bytes(4, 0);
    PutInt32(bytes, 0, static_cast<std::int32_t>(n));
    return bytes;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Text(const char* psz) {
    return Bytes(psz, psz + std::char_traits<char>::length(psz));
}

Bytes Block(const char* pszTag, const Bytes& payload) {
    return Text(pszTag) + Int32(static_cast<std::int64_t>(payload.size())) + payload;
}

// The channels and programs block; each entry padded to nEntryBytes, as a later version's.
Bytes ChannelsBlock(const std::vector<std::pair<int, int>>& entries, int nEntryBytes = 8) {
    Bytes payload = Int32(static_cast<std::int64_t>(entries.size())) + Int32(nEntryBytes);
    for (const auto& [nChannel, nProgram] : entries)
        payload = payload + Int32(nChannel) + Int32(nProgram) + Bytes(nEntryBytes - 8, 0xEE);
    return Block("CHPR", payload);
}

Bytes Trailer(const Bytes& blocks, int nVersion = 1) {
    return Text("VXTR") + Int32(nVersion) + Int32(static_cast<std::int64_t>(blocks.size())) +
           blocks;
}

// Three one-bar loops, a note in each, as the song's header and records.
Bytes ThreeLoops() {
    return SongBytes(120, kSongChannel, kSongProgram,
                     {{1, {{60, 0, 4, 96}}}, {1, {{62, 3, 2, 48}}}, {2, {{64, 40, 8, 60}}}});
}

class SongTrailer : public ::testing::Test {
protected:
    CSong Open(const Bytes& bytes) {
        const std::string path = m_dir.Path("song.Vortiplex");
        WriteBytes(path, bytes);
        return CSongFile::Open(path.c_str());
    }
    Bytes Saved(const std::vector<std::pair<int, int>>& channels) {
        const CSong song = Open(ThreeLoops());
        for (std::size_t i = 0; i < channels.size(); ++i)
            song.m_apLoops[i]->SetChannelAndProgram(channels[i].first, channels[i].second);
        const std::string path = m_dir.Path("saved.Vortiplex");
        CSongFile::Save(path.c_str(), song.m_nTempo, song.m_nOutChannel, song.m_nProgram,
                        song.Loops());
        return ReadBytes(path);
    }
    static std::vector<std::pair<int, int>> ChannelsOf(const CSong& song) {
        std::vector<std::pair<int, int>> channels;
        for (const auto& pLoop : song.m_apLoops)
            channels.emplace_back(pLoop->Channel(), pLoop->Program());
        return channels;
    }

    CTempDir m_dir;
};

constexpr std::pair<int, int> kSongs{CLoop::kSongChannel, CLoop::kSongProgram};

TEST_F(SongTrailer, LoopsWithTheirOwnChannelsAndProgramsAreKeptAfterTheRecords) {
    const std::vector<std::pair<int, int>> channels{
        kSongs, {10, CLoop::kSongProgram}, {CLoop::kSongChannel, 33}};
    const Bytes bytes = Saved(channels);
    // The header and records as they ever were, so that a reader that knows only them reads the
    // loops; then the trailer.
    EXPECT_EQ(bytes, ThreeLoops() + Trailer(ChannelsBlock(channels)));
    const CSong song = Open(bytes);
    EXPECT_EQ(ChannelsOf(song), channels);
    EXPECT_FALSE(song.m_bTrailerDamaged);
}

TEST_F(SongTrailer, ASongWhoseLoopsAllPlayAsTheSongsIsByteForByteAsItWas) {
    EXPECT_EQ(Saved({}), ThreeLoops());
    // A channel and program of its own that are the song's count as the song's.
    EXPECT_EQ(Saved({{kSongChannel, kSongProgram}, {kSongChannel, CLoop::kSongProgram}}),
              ThreeLoops());
    EXPECT_FALSE(Open(ThreeLoops()).m_bTrailerDamaged);
}

struct TrailerCase {
    const char* pszName;
    Bytes after; // what follows the records
    std::vector<std::pair<int, int>> channels;
    bool bDamaged;
};

void PrintTo(const TrailerCase& c, std::ostream* pOut) {
    *pOut << c.pszName;
}

class SongTrailerRead : public SongTrailer, public ::testing::WithParamInterface<TrailerCase> {};

TEST_P(SongTrailerRead, TheLoopsAreWholeAndTheTrailerGivesWhatItCan) {
    const TrailerCase& c = GetParam();
    const CSong song = Open(ThreeLoops() + c.after);
    ASSERT_EQ(song.m_apLoops.size(), 3u);
    EXPECT_EQ(song.m_apLoops[2]->Bars(), 2);
    EXPECT_EQ(song.m_apLoops[2]->CellAt(40, 64), MakeCell(8, 60));
    EXPECT_EQ(ChannelsOf(song), c.channels);
    EXPECT_EQ(song.m_bTrailerDamaged, c.bDamaged);
}

const Bytes kGood = Trailer(ChannelsBlock({{5, 1}, kSongs, {16, 127}}));
const std::vector<std::pair<int, int>> kGoodChannels{{5, 1}, kSongs, {16, 127}};
const std::vector<std::pair<int, int>> kAllSongs{kSongs, kSongs, kSongs};

Bytes Cut(Bytes bytes, std::size_t nLess) {
    bytes.resize(bytes.size() - nLess);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SongTrailerRead,
    ::testing::Values(
        TrailerCase{"Whole", kGood, kGoodChannels, false},
        TrailerCase{"UnknownBlocksArePassedOver",
                    Trailer(Block("ZZZZ", Bytes(5, 7)) +
                            ChannelsBlock({{5, 1}, kSongs, {16, 127}}) + Block("LATR", {})),
                    kGoodChannels, false},
        TrailerCase{"OnlyUnknownBlocks", Trailer(Block("ZZZZ", Bytes(3, 1))), kAllSongs, false},
        TrailerCase{"ALaterVersionWithLongerEntries",
                    Trailer(ChannelsBlock({{5, 1}, kSongs, {16, 127}}, 12), 2), kGoodChannels,
                    false},
        TrailerCase{"NotATrailer", Text("junk after the loops"), kAllSongs, true},
        TrailerCase{"CutInItsHead", Cut(kGood, kGood.size() - 6), kAllSongs, true},
        TrailerCase{"CutInTheBlock", Cut(kGood, 4), kAllSongs, true},
        TrailerCase{
            "CutAfterAWholeBlock",
            Cut(Trailer(ChannelsBlock({{5, 1}, kSongs, {16, 127}}) + Block("ZZZZ", Bytes(8, 0))),
                3),
            kGoodChannels, true},
        TrailerCase{"VersionZero", Trailer(ChannelsBlock({{5, 1}, kSongs, {16, 127}}), 0),
                    kAllSongs, true},
        TrailerCase{"ALengthPastTheEnd",
                    Text("VXTR") + Int32(1) + Int32(1 << 30) +
                        ChannelsBlock({{5, 1}, kSongs, {16, 127}}),
                    kAllSongs, true},
        TrailerCase{"ANegativeLength", Text("VXTR") + Int32(1) + Int32(-8), kAllSongs, true},
        TrailerCase{"ABlockLongerThanTheTrailer",
                    Trailer(Text("CHPR") + Int32(1000) + Int32(3) + Int32(8)), kAllSongs, true},
        TrailerCase{"AnEntryOutOfRangeLosesOnlyItsLoop",
                    Trailer(ChannelsBlock({
                        {5, 1},
                        {17, 0},
                        {16, 128},
                    })),
                    {{5, 1}, kSongs, kSongs},
                    true},
        TrailerCase{"TheWrongLoopCount", Trailer(ChannelsBlock({{5, 1}, {6, 2}})), kAllSongs, true},
        TrailerCase{"EntriesTooShort", Trailer(Block("CHPR", Int32(3) + Int32(4) + Bytes(12, 0))),
                    kAllSongs, true},
        TrailerCase{"BytesAfterTheTrailer", kGood + Text("!"), kGoodChannels, true}),
    [](const auto& param) { return std::string(param.param.pszName); });

} // namespace
