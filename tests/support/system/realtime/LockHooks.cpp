// The functions that wait for another thread (a mutex held elsewhere, a condition, a semaphore)
// are replaced in every test program by ones that look first, then call the C library's: a call
// made inside a real-time scope is noted as a breach, whether or not it would have waited this
// time, since the next time it may. A try-lock never waits, and is left alone.
//
// AddressSanitizer and ThreadSanitizer replace these functions themselves, so under them none is
// replaced here and only allocations are checked.
#include "support/system/realtime/RealTimeBreaches.h"

#include "platform/system/RealTimeScope.h"

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

namespace {

// Notes the call when it is made inside a scope, then makes it with the C library's function of
// that name, looked up on the first call. The lookup takes the loader's own lock, not this one.
// Inlined, so that the return address it gives Note is the replaced function's, in the caller
// that waits, and the replaced function is the first frame of the breach's stack.
template <class F, class... Args>
[[gnu::always_inline]] inline int Wait(std::atomic<F>& pReal, const char* pszName,
                                       Args... args) noexcept {
    if (IsInRealTimeScope())
        CRealTimeBreaches::Note(CRealTimeBreaches::kBlockingWait, pszName,
                                __builtin_return_address(0));
    F pFunction = pReal.load(std::memory_order_acquire);
    if (!pFunction) {
        void* p = dlsym(RTLD_NEXT, pszName);
        if (!p)
            std::abort();
        pFunction = reinterpret_cast<F>(p);
        pReal.store(pFunction, std::memory_order_release);
    }
    return pFunction(args...);
}

template <class F> using RealFunction = std::atomic<F*>;

} // namespace

extern "C" {

int pthread_mutex_lock(pthread_mutex_t* pMutex) noexcept {
    static constinit RealFunction<int(pthread_mutex_t*)> pReal{nullptr};
    return Wait(pReal, "pthread_mutex_lock", pMutex);
}

int pthread_mutex_timedlock(pthread_mutex_t* pMutex, const timespec* pTime) noexcept {
    static constinit RealFunction<int(pthread_mutex_t*, const timespec*)> pReal{nullptr};
    return Wait(pReal, "pthread_mutex_timedlock", pMutex, pTime);
}

int pthread_mutex_clocklock(pthread_mutex_t* pMutex, clockid_t clock,
                            const timespec* pTime) noexcept {
    static constinit RealFunction<int(pthread_mutex_t*, clockid_t, const timespec*)> pReal{nullptr};
    return Wait(pReal, "pthread_mutex_clocklock", pMutex, clock, pTime);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* pLock) noexcept {
    static constinit RealFunction<int(pthread_rwlock_t*)> pReal{nullptr};
    return Wait(pReal, "pthread_rwlock_rdlock", pLock);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* pLock) noexcept {
    static constinit RealFunction<int(pthread_rwlock_t*)> pReal{nullptr};
    return Wait(pReal, "pthread_rwlock_wrlock", pLock);
}

int pthread_cond_wait(pthread_cond_t* pCondition, pthread_mutex_t* pMutex) {
    static constinit RealFunction<int(pthread_cond_t*, pthread_mutex_t*)> pReal{nullptr};
    return Wait(pReal, "pthread_cond_wait", pCondition, pMutex);
}

int pthread_cond_timedwait(pthread_cond_t* pCondition, pthread_mutex_t* pMutex,
                           const timespec* pTime) {
    static constinit RealFunction<int(pthread_cond_t*, pthread_mutex_t*, const timespec*)> pReal{
        nullptr};
    return Wait(pReal, "pthread_cond_timedwait", pCondition, pMutex, pTime);
}

int pthread_cond_clockwait(pthread_cond_t* pCondition, pthread_mutex_t* pMutex, clockid_t clock,
                           const timespec* pTime) {
    static constinit RealFunction<int(pthread_cond_t*, pthread_mutex_t*, clockid_t,
                                      const timespec*)>
        pReal{nullptr};
    return Wait(pReal, "pthread_cond_clockwait", pCondition, pMutex, clock, pTime);
}

int sem_wait(sem_t* pSemaphore) {
    static constinit RealFunction<int(sem_t*)> pReal{nullptr};
    return Wait(pReal, "sem_wait", pSemaphore);
}

int sem_timedwait(sem_t* pSemaphore, const timespec* pTime) {
    static constinit RealFunction<int(sem_t*, const timespec*)> pReal{nullptr};
    return Wait(pReal, "sem_timedwait", pSemaphore, pTime);
}

int sem_clockwait(sem_t* pSemaphore, clockid_t clock, const timespec* pTime) {
    static constinit RealFunction<int(sem_t*, clockid_t, const timespec*)> pReal{nullptr};
    return Wait(pReal, "sem_clockwait", pSemaphore, clock, pTime);
}

} // extern "C"

#endif
