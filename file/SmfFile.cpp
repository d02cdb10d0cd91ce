#include "file/SmfFile.h"

#include "core/InvalidFileError.h"
#include "platform/system/DiskFile.h"
#include "platform/system/MidiStatus.h"
#include "platform/system/OutOfMemoryError.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::array<std::uint8_t, 4> kHeaderId{'M', 'T', 'h', 'd'};
constexpr std::array<std::uint8_t, 4> kTrackId{'M', 'T', 'r', 'k'};
constexpr std::size_t kChunkHeaderBytes = 8; // the id, then a 32-bit big-endian length
constexpr std::uint32_t kHeaderBytes = 6;    // format, track count, division
constexpr int kSingleTrack = 0;
constexpr int kSimultaneousTracks = 1;
constexpr unsigned kSmpteDivision = 0x8000; // the division's top bit: frames, not quarter notes
constexpr int kChannels = 16;
constexpr int kMaxDataByte = 0x7F;
// A status byte is one with its top bit set.
constexpr std::uint8_t kStatusBit = MidiStatus::kFirstStatus;

using MidiStatus::kChannelPressure;
using MidiStatus::kNoteOff;
using MidiStatus::kNoteOn;
using MidiStatus::kProgramChange;
// A file's system exclusive event, and its escape that carries any bytes at all.
constexpr std::uint8_t kSysEx = MidiStatus::kSysexStart;
constexpr std::uint8_t kSysExEscape = MidiStatus::kSysexEnd;
// A file's own events: where a device's stream has its reset, a file has meta events.
constexpr std::uint8_t kMeta = 0xFF;
constexpr std::uint8_t kMetaTrackName = 0x03;
constexpr std::uint8_t kMetaEndOfTrack = 0x2F;
constexpr std::uint8_t kMetaTempo = 0x51;
constexpr std::uint8_t kMetaTimeSignature = 0x58;
constexpr std::size_t kTempoBytes = 3;

constexpr int kMaxVarLenBytes = 4; // 28 bits
constexpr int kVarLenBits = 7;
constexpr std::int64_t kMicrosecondsPerMinute = 60'000'000;
// Past any loop the reader makes, and low enough that step arithmetic never overflows.
constexpr std::uint64_t kTickCeiling = std::uint64_t{1} << 40;
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

[[noreturn]] void Refuse() {
    throw CInvalidFileError(kInvalidSmfText);
}

std::uint64_t BytesLeft(const CDiskFile& file) {
    const std::uint64_t nLength = file.GetLength();
    const std::uint64_t nPos = file.GetPosition();
    return nLength > nPos ? nLength - nPos : 0;
}

void ReadOrRefuse(CDiskFile& file, std::uint8_t* pBytes, std::size_t nCount) {
    if (file.Read(pBytes, nCount) != nCount)
        Refuse();
}

std::uint32_t BigEndian(Bytes bytes) {
    std::uint32_t n = 0;
    for (const std::uint8_t b : bytes)
        n = n << 8 | b;
    return n;
}

struct SChunk {
    std::array<std::uint8_t, 4> id;
    std::uint32_t nLength;
};

// A chunk's header, its length refused unless the rest of the file holds that much.
SChunk ReadChunkHeader(CDiskFile& file) {
    std::array<std::uint8_t, kChunkHeaderBytes> bytes{};
    ReadOrRefuse(file, bytes.data(), bytes.size());
    SChunk chunk{};
    std::copy_n(bytes.begin(), chunk.id.size(), chunk.id.begin());
    chunk.nLength = BigEndian(Bytes(bytes).subspan(chunk.id.size()));
    if (chunk.nLength > BytesLeft(file))
        Refuse();
    return chunk;
}

void ReadChunkData(CDiskFile& file, const SChunk& chunk, std::vector<std::uint8_t>& data) {
    data.resize(chunk.nLength);
    ReadOrRefuse(file, data.data(), data.size());
}

struct SHeader {
    int nFormat;
    int nTracks;
    int nDivision; // ticks per quarter note
};

SHeader ReadHeader(CDiskFile& file, std::vector<std::uint8_t>& data) {
    const SChunk chunk = ReadChunkHeader(file);
    if (chunk.id != kHeaderId || chunk.nLength < kHeaderBytes)
        Refuse();
    // A longer header may hold more in a later version of the format; what follows is skipped.
    ReadChunkData(file, chunk, data);
    const Bytes bytes(data);
    const SHeader header{static_cast<int>(BigEndian(bytes.subspan(0, 2))),
                         static_cast<int>(BigEndian(bytes.subspan(2, 2))),
                         static_cast<int>(BigEndian(bytes.subspan(4, 2)))};
    const bool bKnownFormat = (header.nFormat == kSingleTrack && header.nTracks == 1) ||
                              header.nFormat == kSimultaneousTracks;
    if (!bKnownFormat || (header.nDivision & kSmpteDivision) != 0 || header.nDivision == 0)
        Refuse();
    return header;
}

constexpr std::int32_t kMaxSteps = CSmfFile::kMaxBars * kStepsPerBar;

// The nearest step to a tick; any step past the longest loop is kMaxSteps.
std::int32_t StepOf(std::uint64_t nTick, int nDivision) {
    const std::uint64_t nStep =
        (nTick * kStepsPerBeat + static_cast<std::uint64_t>(nDivision) / 2) /
        static_cast<std::uint64_t>(nDivision);
    return static_cast<std::int32_t>(std::min<std::uint64_t>(nStep, kMaxSteps));
}

// A note as a track holds it, at the nearest steps; nEnd is kSounding until its note-off comes.
struct SNote {
    static constexpr std::int32_t kSounding = -1;

    std::int32_t nStart;
    std::int32_t nEnd;
    std::uint8_t nKey;
    std::uint8_t nVelocity;
    std::uint8_t nChannel;
};

// A note's length in steps: at least one.
std::int32_t LengthOf(const SNote& note) {
    return std::max(note.nEnd - note.nStart, 1);
}

// A note that starts past the longest loop: left out.
bool IsFar(const SNote& note) {
    return note.nStart >= kMaxSteps;
}

// The earliest of one kind of event in the file; of two at the same tick, the one read first.
class CFirst {
public:
    void Offer(std::uint64_t nTick, int nValue) {
        if (nTick < m_nTick) {
            m_nTick = nTick;
            m_nValue = nValue;
        }
    }
    bool Seen() const { return m_nTick != kNever; }
    std::uint64_t Tick() const { return m_nTick; }
    int Value() const { return m_nValue; }

private:
    std::uint64_t m_nTick = kNever;
    int m_nValue = 0;
};

struct SFirstEvents {
    CFirst tempo; // microseconds per quarter note
    CFirst program;
    // On each channel, whatever track it is in.
    std::array<CFirst, kChannels> programOn;
    // The channel of the first program change in a track without notes (one that sets the song
    // up, as the first track this writer writes).
    CFirst setUpChannel;
};

// The events of one track, read into its notes in the order their note-ons come.
class CTrackReader {
public:
    // The notes go into notes, emptied first (its memory kept from the track before).
    CTrackReader(Bytes bytes, int nDivision, SFirstEvents& first, std::vector<SNote>& notes)
        : m_bytes(bytes), m_nDivision(nDivision), m_first(first), m_notes(notes) {
        m_anOpen.fill(kNone);
        m_notes.clear();
        // No more than a note for every note-on and note-off the bytes can hold: memory in
        // proportion to the file, and no growing on the way.
        m_notes.reserve(bytes.size() / kLeastNoteBytes);
    }

    void ReadNotes() {
        while (m_nAt < m_bytes.size() && !m_bEnded) {
            const std::uint64_t nDelta = VarLen();
            if (nDelta != 0) {
                m_nTick = std::min(m_nTick + nDelta, kTickCeiling);
                m_nStep = StepOf(m_nTick, m_nDivision);
            }
            Event();
        }
        // A note the track leaves sounding ends with the track.
        for (const std::int32_t nOpen : m_anOpen) {
            if (nOpen != kNone)
                m_notes[static_cast<std::size_t>(nOpen)].nEnd = m_nStep;
        }
    }
    // The step the track ends at, once its notes are read.
    std::int32_t EndStep() const { return m_nStep; }
    // The track's first program change on a channel, 0 to 15.
    const CFirst& ProgramOn(int nChannel) const { return m_programOn[nChannel]; }
    // The channel of its first program change.
    const CFirst& ProgramChannel() const { return m_programChannel; }

private:
    static constexpr std::int32_t kNone = -1;
    // A note-on and its note-off in running status, each a delta time and two data bytes.
    static constexpr std::size_t kLeastNoteBytes = 6;

    std::uint8_t Byte() {
        if (m_nAt >= m_bytes.size())
            Refuse();
        return m_bytes[m_nAt++];
    }
    std::uint8_t DataByte() {
        const std::uint8_t b = Byte();
        if (b > kMaxDataByte)
            Refuse();
        return b;
    }
    std::uint64_t VarLen() {
        std::uint64_t n = 0;
        for (int i = 0; i < kMaxVarLenBytes; ++i) {
            const std::uint8_t b = Byte();
            n = n << kVarLenBits | (b & kMaxDataByte);
            if ((b & kStatusBit) == 0)
                return n;
        }
        Refuse();
    }
    void Skip(std::uint64_t nCount) {
        if (nCount > m_bytes.size() - m_nAt)
            Refuse();
        m_nAt += static_cast<std::size_t>(nCount);
    }

    void Event() {
        const std::uint8_t first = Byte();
        if (first & kStatusBit) {
            StatusEvent(first);
            return;
        }
        // Running status: the byte is the first data byte of a message like the one before.
        if (m_nRunning == 0)
            Refuse();
        ChannelEvent(m_nRunning, first);
    }

    void StatusEvent(std::uint8_t status) {
        if (status < kSysEx) {
            m_nRunning = status;
            ChannelEvent(status, DataByte());
            return;
        }
        // A system exclusive or meta event ends any running status.
        m_nRunning = 0;
        if (status == kSysEx || status == kSysExEscape)
            Skip(VarLen());
        else if (status == kMeta)
            MetaEvent();
        else
            Refuse(); // real-time and common messages have no place in a file
    }

    void ChannelEvent(std::uint8_t status, std::uint8_t nData1) {
        const std::uint8_t kind = status & 0xF0;
        const auto nChannel = static_cast<std::uint8_t>(status & 0x0F);
        if (kind == kProgramChange) {
            m_first.program.Offer(m_nTick, nData1);
            m_first.programOn[nChannel].Offer(m_nTick, nData1);
            m_programOn[nChannel].Offer(m_nTick, nData1);
            m_programChannel.Offer(m_nTick, nChannel);
            return;
        }
        if (kind == kChannelPressure)
            return;
        const std::uint8_t nData2 = DataByte();
        if (kind == kNoteOn && nData2 != 0)
            NoteOn(nChannel, nData1, nData2);
        else if (kind == kNoteOn || kind == kNoteOff)
            NoteOff(nChannel, nData1);
    }

    void MetaEvent() {
        const std::uint8_t type = Byte();
        const std::uint64_t nLength = VarLen();
        const std::size_t nAt = m_nAt;
        Skip(nLength);
        if (type == kMetaEndOfTrack)
            m_bEnded = true;
        else if (type == kMetaTempo && nLength == kTempoBytes)
            m_first.tempo.Offer(m_nTick,
                                static_cast<int>(BigEndian(m_bytes.subspan(nAt, kTempoBytes))));
    }

    std::int32_t& Open(std::uint8_t nChannel, std::uint8_t nKey) {
        return m_anOpen[static_cast<std::size_t>(nChannel) * kNotes + nKey];
    }
    void NoteOn(std::uint8_t nChannel, std::uint8_t nKey, std::uint8_t nVelocity) {
        NoteOff(nChannel, nKey);
        Open(nChannel, nKey) = static_cast<std::int32_t>(m_notes.size());
        m_notes.push_back({m_nStep, SNote::kSounding, nKey, nVelocity, nChannel});
    }
    void NoteOff(std::uint8_t nChannel, std::uint8_t nKey) {
        std::int32_t& nOpen = Open(nChannel, nKey);
        if (nOpen == kNone)
            return;
        m_notes[static_cast<std::size_t>(nOpen)].nEnd = m_nStep;
        nOpen = kNone;
    }

    Bytes m_bytes;
    int m_nDivision;
    SFirstEvents& m_first;
    std::size_t m_nAt = 0;
    std::uint64_t m_nTick = 0;
    std::int32_t m_nStep = 0; // m_nTick's
    std::uint8_t m_nRunning = 0;
    bool m_bEnded = false;
    // The note sounding on each channel and key, an index in m_notes.
    std::array<std::int32_t, kChannels * kNotes> m_anOpen{};
    std::array<CFirst, kChannels> m_programOn{};
    CFirst m_programChannel;
    std::vector<SNote>& m_notes;
};

// A loop made of a list of notes, with the earliest of its notes' channels and the first program
// change of its track on that channel.
struct SReadLoop {
    std::unique_ptr<CLoop> pLoop;
    CFirst channel;
    CFirst program;
};

// The loop the notes make, the notes that start past the longest loop left out and counted: as
// long as its last note-off needs, or its track (ending at nTrackEnd) where that ends later, so
// that a loop keeps the silence at its end. None for notes all left out. Two passes over the
// notes, the first for the length (and the channel), the second for the cells.
std::optional<SReadLoop> MakeLoop(std::span<const SNote> notes, std::int32_t nTrackEnd,
                                  int& nLeftOut) {
    CFirst channel;
    std::int32_t nEnd = nTrackEnd;
    std::size_t nKept = 0;
    for (const SNote& note : notes) {
        if (IsFar(note))
            continue;
        ++nKept;
        nEnd = std::max(nEnd, note.nStart + LengthOf(note));
        channel.Offer(static_cast<std::uint64_t>(note.nStart), note.nChannel);
    }
    nLeftOut += static_cast<int>(notes.size() - nKept);
    if (nKept == 0)
        return std::nullopt;
    const int nBars = std::clamp((nEnd + kStepsPerBar - 1) / kStepsPerBar, 1, CSmfFile::kMaxBars);
    SReadLoop read{std::make_unique<CLoop>(nBars), channel, {}};
    const int nSteps = read.pLoop->StepCount();
    read.pLoop->FillNewLoop([&](auto put) {
        for (const SNote& note : notes) {
            if (IsFar(note))
                continue;
            const int nLength = std::min({LengthOf(note), kMaxNoteLength, nSteps - note.nStart});
            put(note.nStart, note.nKey, MakeCell(nLength, note.nVelocity));
        }
    });
    return read;
}

// Format 0 holds every loop in its one track, a channel each, in the order of the channels.
void SplitByChannel(std::span<const SNote> notes, std::int32_t nTrackEnd,
                    std::vector<SReadLoop>& loops, int& nLeftOut) {
    std::array<std::vector<SNote>, kChannels> channels;
    for (const SNote& note : notes)
        channels[note.nChannel].push_back(note);
    for (int n = 0; n < kChannels; ++n) {
        if (std::optional<SReadLoop> read = MakeLoop(channels[n], nTrackEnd, nLeftOut))
            loops.push_back(std::move(*read));
    }
}

// Each loop's channel and program, the song's where they are the song's: its first note's
// channel, and its track's first program change there, else the file's first there.
void GiveChannelsAndPrograms(std::span<const SReadLoop> loops, const SFirstEvents& first,
                             const CSong& song) {
    for (const SReadLoop& loop : loops) {
        const int nChannel = loop.channel.Value();
        const CFirst& program = loop.program.Seen() ? loop.program : first.programOn[nChannel];
        const int nProgram = program.Seen() ? program.Value() : song.m_nProgram;
        loop.pLoop->SetChannelAndProgram(
            nChannel + 1 == song.m_nOutChannel ? CLoop::kSongChannel : nChannel + 1,
            nProgram == song.m_nProgram ? CLoop::kSongProgram : nProgram);
    }
}

// The channel of the earliest note the bank takes; the first, 0, for none.
int FirstChannel(std::span<const SReadLoop> loops) {
    CFirst first;
    for (const SReadLoop& loop : loops)
        if (loop.channel.Seen())
            first.Offer(loop.channel.Tick(), loop.channel.Value());
    return first.Value();
}

int TempoOf(const CFirst& tempo) {
    if (!tempo.Seen())
        return CSmfFile::kDefaultTempo;
    const std::int64_t nMicroseconds = tempo.Value();
    if (nMicroseconds == 0)
        return kMaxTempo;
    const std::int64_t nTempo = (kMicrosecondsPerMinute + nMicroseconds / 2) / nMicroseconds;
    return static_cast<int>(std::clamp<std::int64_t>(nTempo, kMinTempo, kMaxTempo));
}

// The tracks' loops, at most the bank's; the loops and notes left out are counted in the song.
// Each track's loop is made as soon as the track is read, while its notes are fresh in the cache,
// in one list of notes used again for the next.
std::vector<SReadLoop> ReadLoops(CDiskFile& file, const SHeader& header, SFirstEvents& first,
                                 CSong& song) {
    std::vector<SReadLoop> loops;
    std::vector<std::uint8_t> data;
    std::vector<SNote> notes;
    for (int nTrack = 0; nTrack < header.nTracks;) {
        const SChunk chunk = ReadChunkHeader(file);
        ReadChunkData(file, chunk, data);
        // Chunks of other types may come between the tracks, and are passed over.
        if (chunk.id != kTrackId)
            continue;
        ++nTrack;
        CTrackReader reader(data, header.nDivision, first, notes);
        reader.ReadNotes();
        if (notes.empty()) {
            if (reader.ProgramChannel().Seen())
                first.setUpChannel.Offer(reader.ProgramChannel().Tick(),
                                         reader.ProgramChannel().Value());
            continue;
        }
        if (loops.size() == kMaxLoops) {
            ++song.m_nLoopsLeftOut;
            continue;
        }
        const std::size_t nBefore = loops.size();
        if (header.nFormat == kSingleTrack) {
            SplitByChannel(notes, reader.EndStep(), loops, song.m_nNotesLeftOut);
        } else if (std::optional<SReadLoop> read =
                       MakeLoop(notes, reader.EndStep(), song.m_nNotesLeftOut)) {
            // A track whose every note lies past the longest loop makes no loop.
            loops.push_back(std::move(*read));
        }
        for (std::size_t i = nBefore; i < loops.size(); ++i)
            loops[i].program = reader.ProgramOn(loops[i].channel.Value());
    }
    return loops;
}

CSong ReadSmf(CDiskFile& file) {
    std::vector<std::uint8_t> data;
    const SHeader header = ReadHeader(file, data);
    SFirstEvents first;
    CSong song;
    std::vector<SReadLoop> loops = ReadLoops(file, header, first, song);
    song.m_nTempo = TempoOf(first.tempo);
    song.m_nOutChannel =
        (first.setUpChannel.Seen() ? first.setUpChannel.Value() : FirstChannel(loops)) + 1;
    song.m_nProgram = first.program.Value();
    GiveChannelsAndPrograms(loops, first, song);
    for (SReadLoop& loop : loops)
        song.m_apLoops.push_back(std::move(loop.pLoop));
    if (song.m_apLoops.empty())
        song.m_apLoops.push_back(std::make_unique<CLoop>());
    return song;
}

// A note-on's data bytes; a velocity of 0 is a note-off.
struct SNoteBytes {
    std::uint8_t nKey;
    std::uint8_t nVelocity;
};

// A track's events as bytes, each after its delta time; channel messages in running status.
class CTrackBytes {
public:
    // Note-ons of one status at one tick, the first after the delta time, the others after 0.
    void Notes(std::uint64_t nTick, std::uint8_t status, std::span<const SNoteBytes> notes) {
        if (notes.empty())
            return;
        Channel(nTick, status, notes[0].nKey, notes[0].nVelocity);
        const std::size_t nAt = m_bytes.size();
        m_bytes.resize(nAt + kZeroDeltaNoteBytes * (notes.size() - 1));
        std::uint8_t* p = m_bytes.data() + nAt;
        for (const SNoteBytes& note : notes.subspan(1)) {
            *p++ = 0;
            *p++ = note.nKey;
            *p++ = note.nVelocity;
        }
    }
    void Channel(std::uint64_t nTick, std::uint8_t status, std::uint8_t nData1) {
        Delta(nTick);
        if (status != m_nRunning)
            m_bytes.push_back(status);
        m_nRunning = status;
        m_bytes.push_back(nData1);
    }
    void Channel(std::uint64_t nTick, std::uint8_t status, std::uint8_t nData1,
                 std::uint8_t nData2) {
        Channel(nTick, status, nData1);
        m_bytes.push_back(nData2);
    }
    void Meta(std::uint64_t nTick, std::uint8_t type, Bytes data) {
        Delta(nTick);
        m_bytes.push_back(kMeta);
        m_bytes.push_back(type);
        VarLen(data.size());
        m_bytes.insert(m_bytes.end(), data.begin(), data.end());
        // Readers take a meta event as the end of running status.
        m_nRunning = 0;
    }
    // Empty again, keeping the memory for the next track.
    void Clear() {
        m_bytes.clear();
        m_nLastTick = 0;
        m_nRunning = 0;
    }
    void WriteTo(CDiskFile& file) const {
        std::array<std::uint8_t, kChunkHeaderBytes> header{};
        std::copy(kTrackId.begin(), kTrackId.end(), header.begin());
        PutBigEndian(std::span(header).subspan(kTrackId.size()), m_bytes.size());
        file.Write(header.data(), header.size());
        file.Write(m_bytes.data(), m_bytes.size());
    }
    static void PutBigEndian(std::span<std::uint8_t> to, std::uint64_t n) {
        for (auto it = to.rbegin(); it != to.rend(); ++it, n >>= 8)
            *it = static_cast<std::uint8_t>(n);
    }

private:
    static constexpr std::size_t kZeroDeltaNoteBytes = 3;

    void Delta(std::uint64_t nTick) {
        VarLen(nTick - m_nLastTick);
        m_nLastTick = nTick;
    }
    void VarLen(std::uint64_t n) {
        if (n <= kMaxDataByte) {
            m_bytes.push_back(static_cast<std::uint8_t>(n));
            return;
        }
        std::array<std::uint8_t, 2 * kMaxVarLenBytes> groups{};
        std::size_t nGroups = 0;
        do {
            groups[nGroups++] = static_cast<std::uint8_t>(n & kMaxDataByte);
            n >>= kVarLenBits;
        } while (n != 0 && nGroups < groups.size());
        while (nGroups-- > 1)
            m_bytes.push_back(groups[nGroups] | kStatusBit);
        m_bytes.push_back(groups[0]);
    }

    std::vector<std::uint8_t> m_bytes;
    std::uint64_t m_nLastTick = 0;
    std::uint8_t m_nRunning = 0;
};

void WriteHeader(CDiskFile& file, int nTracks) {
    std::array<std::uint8_t, kChunkHeaderBytes + kHeaderBytes> bytes{};
    const std::span<std::uint8_t> to(bytes);
    std::copy(kHeaderId.begin(), kHeaderId.end(), bytes.begin());
    CTrackBytes::PutBigEndian(to.subspan(4, 4), kHeaderBytes);
    CTrackBytes::PutBigEndian(to.subspan(8, 2), kSimultaneousTracks);
    CTrackBytes::PutBigEndian(to.subspan(10, 2), static_cast<std::uint64_t>(nTracks));
    CTrackBytes::PutBigEndian(to.subspan(12, 2), CSmfFile::kTicksPerQuarter);
    file.Write(bytes.data(), bytes.size());
}

std::uint8_t Status(std::uint8_t kind, int nOutChannel) {
    return static_cast<std::uint8_t>(kind | (nOutChannel - 1));
}

void WriteFirstTrack(CDiskFile& file, int nTempo, int nOutChannel, int nProgram) {
    // 4/4; a click every quarter note (24 MIDI clocks); eight 32nd notes a quarter.
    constexpr std::array<std::uint8_t, 4> kFourFour{4, 2, 24, 8};
    const auto nMicroseconds =
        static_cast<std::uint64_t>((kMicrosecondsPerMinute + nTempo / 2) / nTempo);
    std::array<std::uint8_t, kTempoBytes> tempo{};
    CTrackBytes::PutBigEndian(tempo, nMicroseconds);
    CTrackBytes track;
    track.Meta(0, kMetaTimeSignature, kFourFour);
    track.Meta(0, kMetaTempo, tempo);
    track.Channel(0, Status(kProgramChange, nOutChannel), static_cast<std::uint8_t>(nProgram));
    track.Meta(0, kMetaEndOfTrack, {});
    track.WriteTo(file);
}

// One pass of a loop as the player plays it, written as note-ons and note-offs: at each step
// the notes that end first (a length run out, a note-off cell, a key struck again), then those
// that start, each kind in row order. The loop is played a block of steps at a time, row by row
// through the block, the cells read in the order they lie in memory; the block's events wait in
// one slot for each step's note-offs and one for its note-ons.
class CLoopTrackWriter {
public:
    CLoopTrackWriter(int nOutChannel, int nProgram)
        : m_nSongChannel(nOutChannel), m_nSongProgram(nProgram) {}

    // The loop's track, named "Loop <nNumber>", on the loop's channel; with a program change
    // first where the loop has a program of its own or a channel of its own, which a player of
    // the file would otherwise give some other program. One writer writes every loop, and keeps
    // its memory from one to the next.
    void Write(CDiskFile& file, const CLoop& loop, int nNumber) {
        m_track.Clear();
        const std::string name = "Loop " + std::to_string(nNumber);
        m_track.Meta(0, kMetaTrackName,
                     Bytes(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
        const int nChannel = loop.ChannelOn(m_nSongChannel);
        if (!loop.PlaysAsSong(m_nSongChannel, m_nSongProgram))
            m_track.Channel(0, Status(kProgramChange, nChannel),
                            static_cast<std::uint8_t>(loop.ProgramOf(m_nSongProgram)));
        m_on = Status(kNoteOn, nChannel);
        WriteEvents(loop);
        m_track.WriteTo(file);
    }

private:
    static constexpr int kBlockSteps = 64;
    static constexpr int kSlots =
        2 * kBlockSteps; // a step's note-offs at 2i, its note-ons at 2i + 1
    static constexpr int kMaxVelocity = 127;

    struct SRow {
        bool bSounding = false;
        int nCountdown = 0; // steps until the length of the last note with one runs out
    };

    static std::uint64_t TickOf(int nStep) {
        return static_cast<std::uint64_t>(nStep) * CSmfFile::kTicksPerStep;
    }

    void WriteEvents(const CLoop& loop) {
        m_rows.fill(SRow{});
        const int nSteps = loop.StepCount();
        for (int nFirst = 0; nFirst < nSteps; nFirst += kBlockSteps) {
            const int nCount = std::min(kBlockSteps, nSteps - nFirst);
            m_anSlotNotes.fill(0);
            for (int n = 0; n < kNotes; ++n)
                PlayRow(loop.RowCells(n).subspan(static_cast<std::size_t>(nFirst),
                                                 static_cast<std::size_t>(nCount)),
                        n);
            for (int nSlot = 0; nSlot < 2 * nCount; ++nSlot)
                m_track.Notes(TickOf(nFirst + nSlot / 2), m_on,
                              std::span(m_slots[nSlot]).first(m_anSlotNotes[nSlot]));
        }
        m_anSlotNotes.fill(0);
        for (int n = 0; n < kNotes; ++n) {
            if (m_rows[n].bSounding)
                Put(0, n, 0);
        }
        m_track.Notes(TickOf(nSteps), m_on, std::span(m_slots[0]).first(m_anSlotNotes[0]));
        m_track.Meta(TickOf(nSteps), kMetaEndOfTrack, {});
    }

    void Put(int nSlot, int n, int nVelocity) {
        m_slots[nSlot][m_anSlotNotes[nSlot]++] = {static_cast<std::uint8_t>(n),
                                                  static_cast<std::uint8_t>(nVelocity)};
    }

    void PlayRow(std::span<const CELL> cells, int n) {
        SRow& row = m_rows[n];
        const int nCount = static_cast<int>(cells.size());
        for (int i = 0; i < nCount; ++i) {
            const CELL cell = cells[i];
            if (row.nCountdown == 0 && cell == 0)
                continue;
            bool bOff = false;
            if (row.nCountdown != 0 && --row.nCountdown == 0 && row.bSounding) {
                bOff = true;
                row.bSounding = false;
            }
            const int nLength = CellLength(cell);
            const int nVelocity = CellVelocity(cell);
            bool bStruck = false;
            if (nLength == 0 && nVelocity == kNoteOffVelocity) {
                bOff = bOff || row.bSounding;
                row.bSounding = false;
            } else if (nLength != 0 || nVelocity != 0) {
                // Struck again: the note that sounds ends first, so that every note-on has its
                // own note-off. A velocity of 0 strikes nothing, and only ends.
                bOff = bOff || row.bSounding;
                bStruck = nVelocity != 0;
                row.bSounding = bStruck;
                if (nLength != 0)
                    row.nCountdown = nLength;
            }
            if (bOff)
                Put(2 * i, n, 0);
            if (bStruck)
                Put(2 * i + 1, n, std::min(nVelocity, kMaxVelocity));
        }
    }

    CTrackBytes m_track;
    int m_nSongChannel;
    int m_nSongProgram;
    // Note-offs go out as note-ons of velocity 0, so that a whole track runs in one status.
    std::uint8_t m_on = 0;
    std::array<SRow, kNotes> m_rows{};
    std::array<std::array<SNoteBytes, kNotes>, kSlots> m_slots{};
    std::array<std::size_t, kSlots> m_anSlotNotes{};
};

} // namespace

CSong CSmfFile::Read(CDiskFile& file) {
    try {
        return ReadSmf(file);
    } catch (const std::bad_alloc&) {
        throw COutOfMemoryError();
    }
}

void CSmfFile::Write(CDiskFile& file, int nTempo, int nOutChannel, int nProgram,
                     std::span<CLoop* const> loops) {
    WriteHeader(file, static_cast<int>(loops.size()) + 1);
    WriteFirstTrack(file, nTempo, nOutChannel, nProgram);
    CLoopTrackWriter writer(nOutChannel, nProgram);
    int nNumber = 0;
    for (const CLoop* pLoop : loops)
        writer.Write(file, *pLoop, ++nNumber);
}

bool CSmfFile::HasSmfHeader(std::span<const std::uint8_t> first) {
    return first.size() >= kHeaderId.size() &&
           std::equal(kHeaderId.begin(), kHeaderId.end(), first.begin());
}

CSong CSmfFile::Open(const std::string& strPath) {
    CDiskFile file(strPath, EFileMode::Read | EFileMode::ShareDenyWrite);
    return Read(file);
}

void CSmfFile::Save(const std::string& strPath, int nTempo, int nOutChannel, int nProgram,
                    std::span<CLoop* const> loops) {
    CDiskFile file = CDiskFile::CreateReplacement(CDiskFile::GetFinalPath(strPath));
    Write(file, nTempo, nOutChannel, nProgram, loops);
    file.CommitReplacement();
}
