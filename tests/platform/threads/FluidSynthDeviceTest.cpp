// The built-in synthesizer rendered offline: what it sounds like after each kind of message, and,
// rendered a cycle at a time by a host, when each note sounds against the frame it was sent at.
#include "platform/system/FluidSynthDevice.h"
#include "support/MachineRequirement.h"
#include "support/system/ManualAudioHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace {

constexpr float kAudible = 1e-3f; // about -60 dB of full scale
constexpr float kSilent = 1e-5f;  // about -100 dB
constexpr int kBlockFrames = CFluidSynthDevice::kBlockFrames;
constexpr double kMaxOnsetMs = 5; // from the note-on to the first audible sample
constexpr int kChurchOrgan = 19;  // General MIDI programs, counted from 0: sustains while held
constexpr int kFlute = 73;

// Channel 1 unless moved; the data bytes as given, as another program may send them.
MidiMessage NoteOn(int nNote, int nVelocity) {
    return {0x90, static_cast<std::uint8_t>(nNote), static_cast<std::uint8_t>(nVelocity)};
}
MidiMessage NoteOff(int nNote) {
    return MidiMessage::NoteOff(1, nNote);
}
MidiMessage ProgramChange(int nProgram) {
    return MidiMessage::ProgramChange(1, nProgram);
}
// nChannel counted from 0, as the status byte does.
MidiMessage OnChannel(const MidiMessage& message, int nChannel) {
    return message.MovedToChannel(nChannel + 1);
}
MidiMessage ControlChange(int nController, int nValue) {
    return MidiMessage::ControlChange(1, nController, nValue);
}

class Synth : public ::testing::Test {
protected:
    void SetUp() override {
        m_pSynth = CFluidSynthDevice::Open(CFluidSynthDevice::Output::Offline);
        VX_REQUIRE_SOUNDFONT(m_pSynth != nullptr);
    }

    // Renders the next stretch, left channel only, block by block.
    std::vector<float> Render(double dMs, CFluidSynthDevice* pSynth = nullptr) {
        pSynth = pSynth ? pSynth : m_pSynth.get();
        const auto nFrames = static_cast<std::size_t>(dMs * pSynth->SampleRate() / 1000);
        std::vector<float> left(nFrames), right(nFrames);
        for (std::size_t i = 0; i < nFrames; i += kBlockFrames) {
            const std::size_t n = std::min<std::size_t>(kBlockFrames, nFrames - i);
            pSynth->Render(std::span(left).subspan(i, n), std::span(right).subspan(i, n));
        }
        return left;
    }
    static float Peak(const std::vector<float>& samples) {
        float fPeak = 0;
        for (float f : samples)
            fPeak = std::max(fPeak, std::abs(f));
        return fPeak;
    }
    double Ms(std::size_t nFrames) const {
        return 1000.0 * static_cast<double>(nFrames) / m_pSynth->SampleRate();
    }

    std::unique_ptr<CFluidSynthDevice> m_pSynth;
};

TEST_F(Synth, IsSilentUntilANoteOnThenSoundsWithinAFewMilliseconds) {
    EXPECT_LT(Peak(Render(50)), kSilent);
    m_pSynth->Send(NoteOn(60, 100));
    const auto samples = Render(50);
    const auto it = std::find_if(samples.begin(), samples.end(),
                                 [](float f) { return std::abs(f) > kAudible; });
    ASSERT_NE(it, samples.end()) << "the note-on gave no sound";
    EXPECT_LT(Ms(static_cast<std::size_t>(it - samples.begin())), kMaxOnsetMs);
}

TEST_F(Synth, AHeldNoteSoundsOnAndItsNoteOffLetsItFallToSilence) {
    m_pSynth->Send(ProgramChange(kChurchOrgan));
    m_pSynth->Send(NoteOn(60, 100));
    Render(1000);
    // An organ does not fade while held: still sounding a second on.
    EXPECT_GT(Peak(Render(50)), kAudible * 10);
    m_pSynth->Send(NoteOff(60));
    Render(3000); // the release and the reverb's tail
    EXPECT_LT(Peak(Render(50)), kSilent);
}

TEST_F(Synth, ANoteOnWithVelocityZeroIsANoteOff) {
    m_pSynth->Send(ProgramChange(kChurchOrgan));
    m_pSynth->Send(NoteOn(60, 100));
    Render(200);
    m_pSynth->Send(NoteOn(60, 0));
    Render(3000);
    EXPECT_LT(Peak(Render(50)), kSilent);
}

// A song file may hold velocities up to 254, which go out unchanged.
TEST_F(Synth, AVelocityAbove127PlaysAtFullVelocity) {
    m_pSynth->Send(NoteOn(60, 254));
    const float fLoud = Peak(Render(100));
    EXPECT_GT(fLoud, kAudible);
    auto pOther = CFluidSynthDevice::Open(CFluidSynthDevice::Output::Offline);
    ASSERT_NE(pOther, nullptr);
    pOther->Send(NoteOn(60, 127));
    EXPECT_FLOAT_EQ(Peak(Render(100, pOther.get())), fLoud);
}

// Each synthesizer fresh, so that the two renders differ only by what was sent.
TEST_F(Synth, AProgramChangeGivesADifferentSound) {
    auto render = [this](int nProgram) {
        auto pSynth = CFluidSynthDevice::Open(CFluidSynthDevice::Output::Offline);
        EXPECT_NE(pSynth, nullptr);
        if (!pSynth)
            return std::vector<float>{};
        pSynth->Send(ProgramChange(nProgram));
        pSynth->Send(NoteOn(60, 100));
        return Render(200, pSynth.get());
    };
    const auto piano = render(0);
    ASSERT_EQ(render(0), piano) << "rendering is not repeatable, so differences mean nothing";
    const auto flute = render(kFlute);
    ASSERT_EQ(flute.size(), piano.size());
    float fDifference = 0;
    for (std::size_t i = 0; i < piano.size(); ++i)
        fDifference = std::max(fDifference, std::abs(piano[i] - flute[i]));
    EXPECT_GT(fDifference, 0.1f * std::max(Peak(piano), Peak(flute)));
}

TEST_F(Synth, AFullRingDropsAndCountsWhatDoesNotFitThenPlaysOn) {
    constexpr std::size_t kOver = 10;
    for (std::size_t i = 0; i < CShortMessageRing::kCapacity + kOver; ++i)
        m_pSynth->Send(ProgramChange(0));
    EXPECT_EQ(m_pSynth->DroppedCount(), kOver);
    Render(10);
    m_pSynth->Send(NoteOn(60, 100));
    EXPECT_GT(Peak(Render(50)), kAudible);
    EXPECT_EQ(m_pSynth->DroppedCount(), kOver);
}

struct MissingFontCase {
    const char* pszName;
    bool bMakeNonFont; // a file there, but not a SoundFont
};

class SynthWithoutSoundFont : public ::testing::TestWithParam<MissingFontCase> {};

TEST_P(SynthWithoutSoundFont, DoesNotOpen) {
    const auto dir =
        std::filesystem::temp_directory_path() /
        ("vx-synth-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "font.sf2").string();
    if (GetParam().bMakeNonFont)
        std::ofstream(path) << "not a SoundFont";
    const char* fonts[] = {path.c_str()};
    EXPECT_EQ(CFluidSynthDevice::Open(CFluidSynthDevice::Output::Offline, fonts), nullptr);
    EXPECT_EQ(CFluidSynthDevice::Open(CFluidSynthDevice::Output::Audio, fonts), nullptr);
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Fonts, SynthWithoutSoundFont,
                         ::testing::Values(MissingFontCase{"NoFileThere", false},
                                           MissingFontCase{"AFileThatIsNoSoundFont", true}),
                         [](const auto& test) { return std::string(test.param.pszName); });

// Rendered by a host: a cycle split at the frames of the messages due in it.
constexpr int kSquareLead = 80; // sounds from the first frames of its block
constexpr int kReverbSend = 91; // controllers: dry, so that only the notes themselves sound
constexpr int kChorusSend = 93;
constexpr int kNote = 60;
constexpr int kVelocity = 100;

using Stereo = CManualAudioHost::Stereo;

class HostedSynth : public ::testing::Test {
protected:
    void SetUp() override {
        auto pSynth = OpenDry(m_host);
        VX_REQUIRE_SOUNDFONT(pSynth != nullptr);
        // The sound's own attack: from a note's frame, at the start of a block, to its first
        // audible sample. The others are measured against it.
        m_host.AtFrame(m_host.NextFrame(), [&] { pSynth->Send(NoteOn(kNote, kVelocity)); });
        m_nAttack = FirstAudible(RenderCycles(m_host, kBlockFrames, 8));
        ASSERT_GE(m_nAttack, 0) << "the note gave no sound";
    }

    // A synthesizer on the host, a dry lead on the first nChannels channels; null without a
    // SoundFont.
    static std::unique_ptr<CFluidSynthDevice> OpenDry(CManualAudioHost& host, int nChannels = 1) {
        auto pSynth = CFluidSynthDevice::OpenOn(host);
        for (int nChannel = 0; pSynth && nChannel < nChannels; ++nChannel) {
            pSynth->Send(OnChannel(ProgramChange(kSquareLead), nChannel));
            pSynth->Send(OnChannel(ControlChange(kReverbSend, 0), nChannel));
            pSynth->Send(OnChannel(ControlChange(kChorusSend, 0), nChannel));
        }
        return pSynth;
    }
    static Stereo RenderCycles(CManualAudioHost& host, std::size_t nFrames, int nCycles) {
        Stereo sound;
        for (int i = 0; i < nCycles; ++i)
            host.RenderCycle(nFrames, sound);
        return sound;
    }
    // The first frame where the sound is audible, or where it differs audibly from before (the
    // same render without the last note); -1 when nowhere.
    static long FirstAudible(const Stereo& sound, const Stereo* pBefore = nullptr) {
        for (std::size_t i = 0; i < sound.left.size(); ++i) {
            const float fLeft = sound.left[i] - (pBefore ? pBefore->left[i] : 0);
            const float fRight = sound.right[i] - (pBefore ? pBefore->right[i] : 0);
            if (std::abs(fLeft) > kAudible || std::abs(fRight) > kAudible)
                return static_cast<long>(i);
        }
        return -1;
    }
    // How far after its frame a note's sound began, less the sound's own attack: from 0 to a
    // block less one, the block it fell in rendered before it came.
    void ExpectOnTime(long nOnset, long nFrame, const std::string& what) const {
        ASSERT_GE(nOnset, 0) << what << ": no sound";
        EXPECT_GE(nOnset - nFrame - m_nAttack, 0) << what << ": sounded before its frame";
        EXPECT_LT(nOnset - nFrame - m_nAttack, kBlockFrames) << what << ": later than a block";
    }

    CManualAudioHost m_host;
    long m_nAttack = -1;
};

enum class Sent {
    AtItsFrame,           // inside a slice of the host's clock: the engine, in the cycle
    InAnotherClocksSlice, // an engine on a clock the host does not render on
    OutsideAnySlice,      // the user-interface thread
};

struct OnsetCase {
    const char* pszName;
    std::size_t nCycleFrames;
    long nFrame; // the message's frame, from the first cycle's first
    Sent sent;
    long nSoundsFrom; // the frame it should sound from: its own, or the first cycle's start
};

class HostedSynthOnset : public HostedSynth, public ::testing::WithParamInterface<OnsetCase> {};

TEST_P(HostedSynthOnset, ANoteSoundsWithinABlockOfItsFrame) {
    const OnsetCase& c = GetParam();
    CManualAudioHost host;
    auto pSynth = OpenDry(host);
    ASSERT_NE(pSynth, nullptr);
    const ClockTime nFrame = host.NextFrame() + c.nFrame;
    const auto send = [&] { pSynth->Send(NoteOn(kNote, kVelocity)); };
    if (c.sent == Sent::AtItsFrame) {
        host.AtFrame(nFrame, send);
    } else if (c.sent == Sent::InAnotherClocksSlice) {
        CManualAudioHost other;
        other.AtFrame(nFrame, send);
    } else {
        send();
    }
    constexpr int kCycles = 4;
    ExpectOnTime(FirstAudible(RenderCycles(host, c.nCycleFrames, kCycles)), c.nSoundsFrom,
                 c.pszName);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, HostedSynthOnset,
    ::testing::Values(OnsetCase{"AtTheCyclesStart", 256, 0, Sent::AtItsFrame, 0},
                      OnsetCase{"OneFrameIn", 256, 1, Sent::AtItsFrame, 1},
                      OnsetCase{"TheFrameBeforeABlock", 256, 63, Sent::AtItsFrame, 63},
                      OnsetCase{"OnABlock", 256, 64, Sent::AtItsFrame, 64},
                      OnsetCase{"TheFrameAfterABlock", 256, 65, Sent::AtItsFrame, 65},
                      OnsetCase{"TheCyclesLastFrame", 256, 255, Sent::AtItsFrame, 255},
                      OnsetCase{"InALongCycle", 1024, 700, Sent::AtItsFrame, 700},
                      OnsetCase{"InACycleShorterThanABlock", 32, 20, Sent::AtItsFrame, 20},
                      OnsetCase{"InALaterCycle", 256, 266, Sent::AtItsFrame, 266},
                      OnsetCase{"BeforeTheCycle", 256, -100, Sent::AtItsFrame, 0},
                      OnsetCase{"InAnotherClocksSlice", 256, 200, Sent::InAnotherClocksSlice, 0},
                      OnsetCase{"OutsideAnySlice", 256, 200, Sent::OutsideAnySlice, 0}),
    [](const auto& test) { return std::string(test.param.pszName); });

// Several messages in one cycle, each on a channel of its own: each note's sound begins where
// the render with it differs from the render without it, within a block of its own frame.
TEST_F(HostedSynth, SeveralNotesInOneCycleEachSoundFromTheirOwnFrame) {
    constexpr std::size_t kCycleFrames = 1024;
    constexpr std::array<long, 5> kFrames = {100, 300, 301, 650, 1000};
    const auto render = [&](std::size_t nNotes) {
        CManualAudioHost host;
        auto pSynth = OpenDry(host, static_cast<int>(kFrames.size()));
        EXPECT_NE(pSynth, nullptr);
        for (std::size_t i = 0; pSynth && i < nNotes; ++i)
            host.AtFrame(host.NextFrame() + kFrames[i], [&] {
                pSynth->Send(OnChannel(NoteOn(kNote, kVelocity), static_cast<int>(i)));
            });
        // The next cycle too: the last note's block ends there.
        return RenderCycles(host, kCycleFrames, 2);
    };
    Stereo before = render(0);
    ASSERT_EQ(FirstAudible(before), -1);
    for (std::size_t i = 0; i < kFrames.size(); ++i) {
        Stereo with = render(i + 1);
        ExpectOnTime(FirstAudible(with, &before), kFrames[i], "note " + std::to_string(i));
        before = std::move(with);
    }
}

TEST_F(HostedSynth, RendersAtTheHostsRateUntilItIsClosed) {
    constexpr std::int64_t kOtherRate = 96000;
    CManualAudioHost host(kOtherRate);
    auto pSynth = CFluidSynthDevice::OpenOn(host);
    ASSERT_NE(pSynth, nullptr);
    EXPECT_EQ(pSynth->SampleRate(), static_cast<double>(kOtherRate));
    EXPECT_EQ(pSynth->Host(), &host);
    EXPECT_EQ(pSynth->AudioDriver(), "");
    EXPECT_TRUE(host.HasSource());
    // A host renders one source at a time.
    EXPECT_EQ(CFluidSynthDevice::OpenOn(host), nullptr);
    pSynth.reset();
    EXPECT_FALSE(host.HasSource());
    CManualAudioHost noServer(0);
    EXPECT_EQ(CFluidSynthDevice::OpenOn(noServer), nullptr);
    EXPECT_FALSE(noServer.HasSource());
}

// The host renders on a thread of its own while the user-interface thread sends: nothing is
// lost, and what was sent is heard.
TEST_F(HostedSynth, MessagesFromAnotherThreadReachTheRenderingThread) {
    constexpr std::size_t kCycleFrames = 256;
    constexpr int kCycles = 400;
    constexpr int kNotes = 100;
    CManualAudioHost host;
    auto pSynth = OpenDry(host);
    ASSERT_NE(pSynth, nullptr);
    Stereo sound;
    std::thread audio([&] {
        for (int i = 0; i < kCycles; ++i)
            host.RenderCycle(kCycleFrames, sound);
    });
    for (int i = 0; i < kNotes; ++i) {
        pSynth->Send(NoteOn(kNote + i % 12, kVelocity));
        pSynth->Send(NoteOff(kNote + i % 12));
    }
    audio.join();
    EXPECT_EQ(pSynth->DroppedCount(), 0u);
    EXPECT_GE(FirstAudible(sound), 0);
}

} // namespace
