// What broke the real-time rules in a test program: each allocation or blocking wait made inside
// a CRealTimeScope, noted by the allocation and locking hooks at the moment it happens, with the
// calling stack of the first few, until the test that ran it is told (CRealTimeBreachListener).
//
// Note is called from inside malloc and pthread_mutex_lock, on any thread, the JACK process
// thread included, so it allocates nothing and takes no lock: a fixed ring of records, each field
// atomic, and a thread-local flag that keeps the hooks quiet while the stack is taken (the
// unwinder may lock or allocate itself).
//
// A library below ours that breaks a rule where we cannot mend it is named in a short list
// (RealTimeBreaches.cpp), with why: what it does there is let pass and counted, not failed, and
// the count is shown at the end of the run. Only the library's own call is let pass, found by
// the frame that called the hook; whatever else the same scope does is still a breach.
//
// Threads: Note from any thread; TakeReport and KnownReport from one thread at a time (the
// test's).
#pragma once

#include <cstddef>
#include <string>

class CRealTimeBreaches {
public:
    // Whether blocking waits are checked: not under AddressSanitizer or ThreadSanitizer, which
    // replace the locking functions themselves (LockHooks.cpp). Allocations always are.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static constexpr bool kWaitsChecked = false;
#else
    static constexpr bool kWaitsChecked = true;
#endif
    static constexpr std::size_t kKeptStacks = 4; // breaches between reports whose stack is kept
    static constexpr int kStackFrames = 24;

    // The kinds of breach that the hooks note.
    static constexpr const char* kAllocation = "an allocation";
    static constexpr const char* kBlockingWait = "a blocking wait";

    // Called by a hook when the calling thread is in a real-time scope: what kind of breach ("an
    // allocation") and the call that made it ("malloc"), string literals kept as pointers, and
    // where the hook returns to, which places the hook in the stack.
    static void Note(const char* pszKind, const char* pszCall, void* pReturn) noexcept;

    // What was noted since the last report, with the stacks kept, as a failure message; empty
    // when nothing was. Allocates, so never from a real-time scope.
    static std::string TakeReport();

    // The breaches of the listed libraries let pass so far, each line with the reason; empty
    // when there were none.
    static std::string KnownReport();
    // How many were let pass so far.
    static std::size_t KnownCount();

    // Loads the unwinder before any scope can need it: its first use opens a library, which
    // allocates and locks.
    static void Prepare() noexcept;
};
