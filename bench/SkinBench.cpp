// The skins' costs: decoding each shipped skin's stream, loading a skin whole (decode and header),
// and one full-window draw of a 512 x 350 skin. Each beside a reference measured in the same run:
// a plain copy of as many bytes as the skin decodes to, and a plain copy of a window's worth of
// true-colour pixels.
#include "skin/ResourceBytes.h"
#include "skin/SkinBitmap.h"
#include "skin/SkinFormat.h"
#include "skin/SkinLayout.h"
#include "skin/SkinPainter.h"
#include "skin/SkinRows.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdint>

#include <cstring>
#include <vector>

namespace {
constexpr int kTrueColourBytes = 4;

struct SkinStream {
    const std::uint8_t* pPixels;
    std::size_t nLength;
    int nWidth;
    int nHeight;
};

SkinStream Stream(const char* pszName) {
    const std::span<const std::uint8_t> res = ResourceBytes("VeskBitmap", pszName);
    const std::uint8_t* p = res.data();
    const std::size_t nSize = res.size();
    SkinStream s{p + kSkinPixelOffset, nSize - kSkinPixelOffset, 0, 0};
    std::memcpy(&s.nWidth, p + kSkinWidthOffset, sizeof s.nWidth);
    std::memcpy(&s.nHeight, p + kSkinHeightOffset, sizeof s.nHeight);
    return s;
}

void BM_DecodeSkin(benchmark::State& state, const char* pszName) {
    const SkinStream s = Stream(pszName);
    const int nStride = SkinStride(s.nWidth);
    std::vector<std::uint8_t> dest(static_cast<std::size_t>(nStride) * s.nHeight);
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecodeSkinRows(dest.data(), s.pPixels, nStride, s.nHeight,
                                                kSkinRunLength, 0, s.nHeight, s.nLength));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(dest.size()));
}
BENCHMARK_CAPTURE(BM_DecodeSkin, MainScreen, "MainScreen");
BENCHMARK_CAPTURE(BM_DecodeSkin, PressedScreen, "PressedScreen");
BENCHMARK_CAPTURE(BM_DecodeSkin, Keyboard, "Keyboard");

// Reference: copying the decoded size of a 512 x 350 skin.
void BM_CopySkinSizedBytes(benchmark::State& state) {
    std::vector<std::uint8_t> src(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 7);
    std::vector<std::uint8_t> dest(src.size());
    for (auto _ : state) {
        std::memcpy(dest.data(), src.data(), src.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(src.size()));
}
BENCHMARK(BM_CopySkinSizedBytes);

// What the main window's construction pays per skin.
void BM_LoadSkin(benchmark::State& state, const char* pszName) {
    for (auto _ : state) {
        CSkinBitmap skin(pszName);
        benchmark::DoNotOptimize(skin.m_pBits.get());
    }
}
BENCHMARK_CAPTURE(BM_LoadSkin, MainScreen, "MainScreen");
BENCHMARK_CAPTURE(BM_LoadSkin, Keyboard, "Keyboard");

// One draw of the whole skin on a surface of the window's size, as a paint of the window does.
void BM_FullWindowSkinDraw(benchmark::State& state) {
    QImage surface(kScreenWidth, kScreenHeight, QImage::Format_RGB32);
    const CSkinBitmap skin("MainScreen");
    for (auto _ : state) {
        QPainter qp(&surface);
        CSkinPainter painter(qp);
        painter.DrawSkin(skin, 0, 0);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kScreenWidth *
                            kScreenHeight);
}
BENCHMARK(BM_FullWindowSkinDraw);

// Reference: copying a window's worth of true-colour pixels.
void BM_CopyWindowPixels(benchmark::State& state) {
    const std::size_t nBytes =
        static_cast<std::size_t>(kScreenWidth) * kScreenHeight * kTrueColourBytes;
    std::vector<std::uint8_t> src(nBytes, 7);
    std::vector<std::uint8_t> dest(nBytes);
    for (auto _ : state) {
        std::memcpy(dest.data(), src.data(), nBytes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kScreenWidth *
                            kScreenHeight);
}
BENCHMARK(BM_CopyWindowPixels);
} // namespace
