// The counters of the counting allocator (CountingAllocator.h), for a test file of a program whose
// other file installs it. Such a test first checks that counting works, since without the
// allocator nothing is ever counted.
#pragma once

#include <atomic>

namespace counting_allocator {
// Set on a thread to count its allocations.
inline thread_local bool t_bCount = false;
inline std::atomic<int> g_nAllocations{0};
} // namespace counting_allocator
