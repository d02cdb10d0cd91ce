// Counts what one thread allocates, for a test that proves a path allocates nothing. The count
// is kept by the allocation hook that every test program holds with its real-time checks
// (support/system/realtime/AllocationHooks.cpp): each malloc, and so each operator new, of a
// thread whose flag is set adds one.
//
// Threads: the flag is each thread's own; the count may be read from any thread.
#pragma once

#include <atomic>

namespace counting_allocator {
// Set on a thread to count its allocations.
extern thread_local constinit bool t_bCount;
extern std::atomic<int> g_nAllocations;
} // namespace counting_allocator
