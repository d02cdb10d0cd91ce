#include "support/system/realtime/RealTimeBreaches.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#include <memory>

namespace {

// Note's own frame, left out of the stacks shown: the first shown is the hook, which names the
// call that broke the rule.
constexpr int kOwnFrames = 1;

struct Record {
    // The breach's sequence number plus one once the record is complete.
    std::atomic<std::size_t> nStamp{0};
    std::atomic<const char*> pszKind{nullptr};
    std::atomic<const char*> pszCall{nullptr};
    std::atomic<int> nFrames{0};
    std::array<std::atomic<void*>, CRealTimeBreaches::kStackFrames> apFrames{};
};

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
    std::array<void*, CRealTimeBreaches::kStackFrames> apFrames;
    const int nFrames = record.nFrames.load(std::memory_order_relaxed);
    for (int i = 0; i < nFrames; ++i)
        apFrames[i] = record.apFrames[i].load(std::memory_order_relaxed);
    std::unique_ptr<char*, decltype(&std::free)> ppSymbols(
        backtrace_symbols(apFrames.data(), nFrames), &std::free);
    if (!ppSymbols)
        return "    (no stack: its symbols could not be read)\n";
    std::string text;
    for (int i = kOwnFrames; i < nFrames; ++i)
        text += "    " + DescribeFrame(ppSymbols.get()[i]) + "\n";
    return text;
}

} // namespace

void CRealTimeBreaches::Note(const char* pszKind, const char* pszCall) noexcept {
    // The unwinder below may lock and allocate: those calls are this one's, not breaches of
    // their own.
    if (t_bNoting)
        return;
    t_bNoting = true;
    const std::size_t nSequence = g_nNoted.fetch_add(1, std::memory_order_acq_rel);
    if (nSequence - g_nFirstUnreported.load(std::memory_order_acquire) < kKeptStacks) {
        Record& record = g_records[nSequence % kKeptStacks];
        std::array<void*, kStackFrames> apFrames;
        const int nFrames = backtrace(apFrames.data(), kStackFrames);
        record.pszKind.store(pszKind, std::memory_order_relaxed);
        record.pszCall.store(pszCall, std::memory_order_relaxed);
        record.nFrames.store(nFrames, std::memory_order_relaxed);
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

void CRealTimeBreaches::Prepare() noexcept {
    std::array<void*, 1> apFrame;
    backtrace(apFrame.data(), static_cast<int>(apFrame.size()));
}
