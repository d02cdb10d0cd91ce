// The skins' costs: decoding each shipped skin's stream, loading a skin whole (decode and header),
// and one full-window draw of a 512 x 350 skin. Each beside a reference measured in the same run:
// a plain copy of as many bytes as the skin decodes to, and a plain copy of a window's worth of
// true-colour pixels.
#include "platform/system/CString.h"
#include "platform/windowing/ClientDC.h"
#include "platform/windowing/Resource.h"
#include "platform/windowing/Wnd.h"
#include "skin/GlobalPalette.h"
#include "skin/SkinBitmap.h"
#include "skin/SkinFormat.h"
#include "skin/SkinLayout.h"
#include "skin/SkinRows.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {
constexpr int kTrueColourBytes = 4;

struct SkinStream {
    const BYTE* pPixels;
    std::size_t nLength;
    int nWidth;
    int nHeight;
};

SkinStream Stream(const char* pszName) {
    HRSRC hRes = FindResource(nullptr, pszName, "VeskBitmap");
    const auto* p = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, hRes)));
    const std::size_t nSize = SizeofResource(nullptr, hRes);
    SkinStream s{p + kSkinPixelOffset, nSize - kSkinPixelOffset, 0, 0};
    std::memcpy(&s.nWidth, p + kSkinWidthOffset, sizeof s.nWidth);
    std::memcpy(&s.nHeight, p + kSkinHeightOffset, sizeof s.nHeight);
    return s;
}

void BM_DecodeSkin(benchmark::State& state, const char* pszName) {
    const SkinStream s = Stream(pszName);
    const int nStride = SkinStride(s.nWidth);
    std::vector<BYTE> dest(static_cast<std::size_t>(nStride) * s.nHeight);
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
    std::vector<BYTE> src(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 7);
    std::vector<BYTE> dest(src.size());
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

void BM_FullWindowSkinDraw(benchmark::State& state) {
    CWnd wnd;
    wnd.Create(nullptr, "Bench", 0, RECT{0, 0, kScreenWidth, kScreenHeight}, nullptr, 0);
    const CSkinBitmap skin("MainScreen");
    for (auto _ : state) {
        CClientDC dc(&wnd);
        g_pGlobalPalette->SelectInto(&dc);
        skin.Draw(&dc, 0, 0);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kScreenWidth *
                            kScreenHeight);
}
BENCHMARK(BM_FullWindowSkinDraw);

// Reference: copying a window's worth of true-colour pixels.
void BM_CopyWindowPixels(benchmark::State& state) {
    const std::size_t nBytes =
        static_cast<std::size_t>(kScreenWidth) * kScreenHeight * kTrueColourBytes;
    std::vector<BYTE> src(nBytes, 7);
    std::vector<BYTE> dest(nBytes);
    for (auto _ : state) {
        std::memcpy(dest.data(), src.data(), nBytes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kScreenWidth *
                            kScreenHeight);
}
BENCHMARK(BM_CopyWindowPixels);
} // namespace
