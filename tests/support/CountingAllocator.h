// Replaces the global allocation functions of the test program that includes this header (in
// exactly one source file) so a test can count what one thread allocates; the program's other
// files read the counters through AllocationCounter.h.
#pragma once

#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

void* operator new(std::size_t n) {
    if (counting_allocator::t_bCount)
        counting_allocator::g_nAllocations.fetch_add(1);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}

// The replacement new above takes its memory from malloc, so free is the matching release;
// the compiler cannot see that pairing.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop
