// Marks the code that runs under a deadline (the JACK process callback, the synthesizer's audio
// callback): while one of these lives, the thread that made it is in a real-time scope, where
// nothing may allocate, wait for a lock that another thread may hold, or make a system call.
// The program only keeps the mark, one thread-local counter; the test programs' checks read it
// from inside the allocator and the locking functions, and fail the test whose code broke the
// rule there. Scopes nest: a callback marked on its own may also be called from a marked one.
//
// Threads: any; a scope marks only the thread that makes it, and must end on that thread.
#pragma once

class CRealTimeScope {
public:
    CRealTimeScope() noexcept { ++t_nDepth; }
    ~CRealTimeScope() { --t_nDepth; }
    CRealTimeScope(const CRealTimeScope&) = delete;
    CRealTimeScope& operator=(const CRealTimeScope&) = delete;

    static bool IsInScope() noexcept { return t_nDepth > 0; }

private:
    // Constant-initialised, so that a read is a plain thread-local load, with no initialisation
    // call: the allocator's check reads it on every allocation, from the first one of a thread.
    static inline thread_local constinit int t_nDepth = 0;
};

// Whether the calling thread is inside a real-time scope now.
inline bool IsInRealTimeScope() noexcept {
    return CRealTimeScope::IsInScope();
}
