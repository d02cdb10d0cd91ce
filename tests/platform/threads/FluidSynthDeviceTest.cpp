// The built-in synthesizer rendered offline: what it sounds like after each kind of message.
#include "platform/system/FluidSynthDevice.h"
#include "support/MachineRequirement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr float kAudible = 1e-3f; // about -60 dB of full scale
constexpr float kSilent = 1e-5f;  // about -100 dB
constexpr int kBlockFrames = 64;  // FluidSynth's own block
constexpr double kMaxOnsetMs = 5; // from the note-on to the first audible sample
constexpr int kChurchOrgan = 19;  // General MIDI programs, counted from 0: sustains while held
constexpr int kFlute = 73;

DWORD NoteOn(int nNote, int nVelocity) {
    return static_cast<DWORD>(0x90 | (nNote << 8) | (nVelocity << 16));
}
DWORD NoteOff(int nNote) {
    return static_cast<DWORD>(0x80 | (nNote << 8));
}
DWORD ProgramChange(int nProgram) {
    return static_cast<DWORD>(0xC0 | (nProgram << 8));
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

} // namespace
