#include "support/system/realtime/RealTimeBreaches.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <memory>

namespace {

struct Record {
    // The breach's sequence number plus one once the record is complete.
    std::atomic<std::size_t> nStamp{0};
    std::atomic<const char*> pszKind{nullptr};
    std::atomic<const char*> pszCall{nullptr};
    std::atomic<int> nFrames{0};
    std::atomic<int> nFirstShown{0}; // the hook's frame: Note's own, and the unwinder's, go unshown
    std::array<std::atomic<void*>, CRealTimeBreaches::kStackFrames> apFrames{};
};

// A library's breach that cannot be mended on our side: the start of its file name, as the
// loader has it, the kind of breach, and why it is let pass.
struct KnownBreach {
    const char* pszLibrary;
    const char* pszKind;
    const char* pszWhy;
    std::atomic<std::size_t> nLetPass{0};
};

KnownBreach g_known[] = {
    // FluidSynth, as the distribution builds it, renders reverb and chorus in an OpenMP parallel
    // region of one thread on every block, and libgomp allocates that region's team (and, the
    // first time on a thread, the thread's pool) each time and frees it at the end. A FluidSynth
    // built without OpenMP, or effects off, would not; the sound must stay as it is.
    {"libgomp.so", CRealTimeBreaches::kAllocation,
     "FluidSynth renders its effects in a one-thread OpenMP region, whose team libgomp allocates "
     "and frees on every block"},
};

const char* LibraryName(void* pFrame) {
    Dl_info info;
    if (dladdr(pFrame, &info) == 0 || !info.dli_fname)
        return "";
    const char* pszSlash = std::strrchr(info.dli_fname, '/');
    return pszSlash ? pszSlash + 1 : info.dli_fname;
}

bool IsSanitizerRuntime(const char* pszLibrary) {
    for (const char* pszRuntime : {"libasan.so", "libtsan.so", "libubsan.so"}) {
        if (std::strncmp(pszLibrary, pszRuntime, std::strlen(pszRuntime)) == 0)
            return true;
    }
    return false;
}

// The listed breach that a call from pCaller is, or null.
KnownBreach* FindKnown(const char* pszKind, void* pCaller) {
    const char* pszLibrary = LibraryName(pCaller);
    for (KnownBreach& known : g_known) {
        if (std::strcmp(known.pszKind, pszKind) == 0 &&
            std::strncmp(pszLibrary, known.pszLibrary, std::strlen(known.pszLibrary)) == 0)
            return &known;
    }
    return nullptr;
}

// Where the hook returns to is in its caller, or, when a sanitizer's allocator called the hook,
// in the sanitizer: then the call that broke the rule is the first frame past the sanitizer's.
void* CallerFrame(void* const* apFrames, int nFrames, int nReturn, void* pReturn) {
    if (nReturn < 0)
        return pReturn;
    int nCaller = nReturn;
    while (nCaller + 1 < nFrames && IsSanitizerRuntime(LibraryName(apFrames[nCaller])))
        ++nCaller;
    return apFrames[nCaller];
}

std::atomic<std::size_t> g_nNoted{0};
// The sequence number of the first breach not yet reported: written by the reporting thread,
// read by Note to know whether a stack is still to be kept.
std::atomic<std::size_t> g_nFirstUnreported{0};
std::array<Record, CRealTimeBreaches::kKeptStacks> g_records;
thread_local constinit bool t_bNoting = false;

// "module(mangled+0x1f) [0x...]", as backtrace_symbols writes a frame, as "function+0x1f in
// module"; a frame without a symbol keeps its module offset, for addr2line.
std::string DescribeFrame(const char* pszFrame) {
    const std::string frame(pszFrame);
    const auto nOpen = frame.find('(');
    const auto nPlus = frame.find('+', nOpen);
    const auto nClose = frame.find(')', nPlus);
    if (nOpen == std::string::npos || nPlus == std::string::npos || nClose == std::string::npos)
        return frame;
    const std::string module = frame.substr(0, nOpen);
    const std::string mangled = frame.substr(nOpen + 1, nPlus - nOpen - 1);
    const std::string offset = frame.substr(nPlus, nClose - nPlus);
    if (mangled.empty())
        return module + offset;
    int nStatus = 0;
    std::unique_ptr<char, decltype(&std::free)> pDemangled(
        abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &nStatus), &std::free);
    return (nStatus == 0 ? std::string(pDemangled.get()) : mangled) + offset + " in " + module;
}

// The record's stack, read after its stamp was seen complete.
std::string DescribeStack(const Record& record) {
    const int nFirstShown = record.nFirstShown.load(std::memory_order_relaxed);
    std::array<void*, CRealTimeBreaches::kStackFrames> apFrames;
    const int nFrames = record.nFrames.load(std::memory_order_relaxed);
    for (int i = 0; i < nFrames; ++i)
        apFrames[i] = record.apFrames[i].load(std::memory_order_relaxed);
    std::unique_ptr<char*, decltype(&std::free)> ppSymbols(
        backtrace_symbols(apFrames.data(), nFrames), &std::free);
    if (!ppSymbols)
        return "    (no stack: its symbols could not be read)\n";
    std::string text;
    for (int i = nFirstShown; i < nFrames; ++i)
        text += "    " + DescribeFrame(ppSymbols.get()[i]) + "\n";
    return text;
}

} // namespace

void CRealTimeBreaches::Note(const char* pszKind, const char* pszCall, void* pReturn) noexcept {
    // The unwinder and the loader's lookups below may lock and allocate: those calls are this
    // one's, not breaches of their own.
    if (t_bNoting)
        return;
    t_bNoting = true;
    std::array<void*, kStackFrames> apFrames;
    const int nFrames = backtrace(apFrames.data(), kStackFrames);
    const auto itReturn = std::find(apFrames.begin(), apFrames.begin() + nFrames, pReturn);
    const int nReturn =
        itReturn == apFrames.begin() + nFrames ? -1 : static_cast<int>(itReturn - apFrames.begin());
    if (KnownBreach* pKnown =
            FindKnown(pszKind, CallerFrame(apFrames.data(), nFrames, nReturn, pReturn))) {
        pKnown->nLetPass.fetch_add(1, std::memory_order_relaxed);
        t_bNoting = false;
        return;
    }
    const std::size_t nSequence = g_nNoted.fetch_add(1, std::memory_order_acq_rel);
    if (nSequence - g_nFirstUnreported.load(std::memory_order_acquire) < kKeptStacks) {
        Record& record = g_records[nSequence % kKeptStacks];
        record.pszKind.store(pszKind, std::memory_order_relaxed);
        record.pszCall.store(pszCall, std::memory_order_relaxed);
        record.nFrames.store(nFrames, std::memory_order_relaxed);
        record.nFirstShown.store(std::max(nReturn - 1, 0), std::memory_order_relaxed);
        for (int i = 0; i < nFrames; ++i)
            record.apFrames[i].store(apFrames[i], std::memory_order_relaxed);
        record.nStamp.store(nSequence + 1, std::memory_order_release);
    }
    t_bNoting = false;
}

std::string CRealTimeBreaches::TakeReport() {
    const std::size_t nFirst = g_nFirstUnreported.load(std::memory_order_relaxed);
    const std::size_t nEnd = g_nNoted.load(std::memory_order_acquire);
    if (nEnd == nFirst)
        return {};
    std::string text = std::to_string(nEnd - nFirst) +
                       " call(s) that may allocate or wait, made inside a real-time scope:\n";
    // The records read here are safe from being written meanwhile: a breach keeps its stack only
    // within kKeptStacks of the first unreported one, and those numbers take each record once.
    for (std::size_t nSequence = nFirst; nSequence < nEnd && nSequence - nFirst < kKeptStacks;
         ++nSequence) {
        const Record& record = g_records[nSequence % kKeptStacks];
        if (record.nStamp.load(std::memory_order_acquire) != nSequence + 1) {
            text += "  a call whose stack was still being taken\n";
            continue;
        }
        text += "  " + std::string(record.pszKind.load(std::memory_order_relaxed)) + " (" +
                record.pszCall.load(std::memory_order_relaxed) +
                ") inside a real-time scope, from:\n" + DescribeStack(record);
    }
    if (nEnd - nFirst > kKeptStacks)
        text += "  (the stacks of the first " + std::to_string(kKeptStacks) + " only)\n";
    g_nFirstUnreported.store(nEnd, std::memory_order_release);
    return text;
}

std::string CRealTimeBreaches::KnownReport() {
    std::string text;
    for (const KnownBreach& known : g_known) {
        if (const std::size_t n = known.nLetPass.load(std::memory_order_relaxed))
            text += std::to_string(n) + " x " + known.pszKind + " by " + known.pszLibrary +
                    " inside a real-time scope, let pass: " + known.pszWhy + "\n";
    }
    return text;
}

std::size_t CRealTimeBreaches::KnownCount() {
    std::size_t nCount = 0;
    for (const KnownBreach& known : g_known)
        nCount += known.nLetPass.load(std::memory_order_relaxed);
    return nCount;
}

void CRealTimeBreaches::Prepare() noexcept {
    std::array<void*, 1> apFrame;
    backtrace(apFrame.data(), static_cast<int>(apFrame.size()));
}
