// Every allocation of a test program passes here: the C allocation functions are replaced by ones
// that look first, then take the memory from the C library's own allocator, the same heap its
// free returns to (operator new and new[], and whatever the libraries below allocate, come
// through malloc). An allocation inside a real-time scope is noted as a breach, and one on a
// thread that counts (support/CountingAllocator.h) is counted.
//
// Under AddressSanitizer and ThreadSanitizer the allocator is theirs, and is not replaced: their
// allocation hook looks instead. It sees the same allocations, but for ThreadSanitizer's, which
// misses memalign, aligned_alloc and posix_memalign (the aligned operator new it sees).
#include "support/CountingAllocator.h"
#include "support/system/realtime/RealTimeBreaches.h"

#include "platform/system/RealTimeScope.h"

#include <cstddef>
#include <cstdlib>
#include <dlfcn.h>

namespace counting_allocator {
thread_local constinit bool t_bCount = false;
std::atomic<int> g_nAllocations{0};
} // namespace counting_allocator

namespace {

// Inlined, so that the return address it gives Note is the replaced function's, in the caller
// that allocated.
[[gnu::always_inline]] inline void OnAllocation(const char* pszCall) noexcept {
    if (counting_allocator::t_bCount)
        counting_allocator::g_nAllocations.fetch_add(1, std::memory_order_relaxed);
    if (IsInRealTimeScope())
        CRealTimeBreaches::Note(CRealTimeBreaches::kAllocation, pszCall,
                                __builtin_return_address(0));
}

} // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*,
                                                                  std::size_t),
                                                         void (*)(const volatile void*));

namespace {

void OnSanitizerMalloc(const volatile void*, std::size_t) {
    OnAllocation("the sanitizer's allocator");
}
void OnSanitizerFree(const volatile void*) {}

// Before main, so before any scope; a hook needs both functions.
const bool g_bHooked =
    __sanitizer_install_malloc_and_free_hooks(OnSanitizerMalloc, OnSanitizerFree) != 0;

} // namespace

#else

extern "C" {
// The C library's allocator under its own names, which replacing malloc leaves in place.
void* __libc_malloc(std::size_t nBytes);
void* __libc_calloc(std::size_t nCount, std::size_t nBytes);
void* __libc_realloc(void* p, std::size_t nBytes);
void* __libc_memalign(std::size_t nAlignment, std::size_t nBytes);
}

namespace {

// The C library's definition of a function replaced here that it has no other name for. dlsym
// itself allocates only through calloc, which needs no lookup.
template <class F> F Next(const char* pszName) noexcept {
    void* p = dlsym(RTLD_NEXT, pszName);
    if (!p)
        std::abort();
    return reinterpret_cast<F>(p);
}

} // namespace

extern "C" {

void* malloc(std::size_t nBytes) noexcept {
    OnAllocation("malloc");
    return __libc_malloc(nBytes);
}

void* calloc(std::size_t nCount, std::size_t nBytes) noexcept {
    OnAllocation("calloc");
    return __libc_calloc(nCount, nBytes);
}

void* realloc(void* p, std::size_t nBytes) noexcept {
    OnAllocation("realloc");
    return __libc_realloc(p, nBytes);
}

void* memalign(std::size_t nAlignment, std::size_t nBytes) noexcept {
    OnAllocation("memalign");
    return __libc_memalign(nAlignment, nBytes);
}

// The aligned operator new takes its memory here.
void* aligned_alloc(std::size_t nAlignment, std::size_t nBytes) noexcept {
    OnAllocation("aligned_alloc");
    static const auto pReal = Next<void* (*)(std::size_t, std::size_t)>("aligned_alloc");
    return pReal(nAlignment, nBytes);
}

int posix_memalign(void** pp, std::size_t nAlignment, std::size_t nBytes) noexcept {
    OnAllocation("posix_memalign");
    static const auto pReal = Next<int (*)(void**, std::size_t, std::size_t)>("posix_memalign");
    return pReal(pp, nAlignment, nBytes);
}

} // extern "C"

#endif
