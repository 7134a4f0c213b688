// The one replacement of the global allocation functions in kestrin_tests, and the interposers of
// malloc and the pthread mutex and semaphore calls. Counting is per thread and only while armed.

#include "RealtimeHooks.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define KESTRIN_HOOK_LIBC 0   // the sanitizer runtime intercepts these itself
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer) || __has_feature (memory_sanitizer)
  #define KESTRIN_HOOK_LIBC 0
 #endif
#endif
#ifndef KESTRIN_HOOK_LIBC
 #if defined (__linux__) && defined (__GLIBC__)
  #define KESTRIN_HOOK_LIBC 1
 #else
  #define KESTRIN_HOOK_LIBC 0
 #endif
#endif

namespace
{
    // Plain thread-locals in the executable live in its static TLS block: reading them never
    // allocates, so they are safe inside malloc itself.
    thread_local bool armed = false;
    thread_local long allocations = 0, deallocations = 0, locks = 0;

    // KESTRIN_REALTIME_HOOKS_TRAP=1 stops at the first counted call, for a debugger's backtrace.
    const bool trapOnCall = std::getenv ("KESTRIN_REALTIME_HOOKS_TRAP") != nullptr;

    inline void counted (long& counter) noexcept
    {
        if (! armed)
            return;
        ++counter;
        if (trapOnCall)
            __builtin_trap();
    }

    inline void countAllocation() noexcept   { counted (allocations); }
    inline void countDeallocation() noexcept { counted (deallocations); }
    inline void countLock() noexcept         { counted (locks); }
}

namespace RealtimeHooks
{
    ArmedScope::ArmedScope()  { allocations = deallocations = locks = 0; armed = true; }
    ArmedScope::~ArmedScope() { armed = false; }

    Counts ArmedScope::counts() const
    {
        const bool was = armed;
        armed = false;
        Counts c { allocations, deallocations, locks };
        armed = was;
        return c;
    }

    bool countsMallocAndLocks() noexcept { return KESTRIN_HOOK_LIBC != 0; }
}

//==============================================================================
// operator new/delete: counted, then served by malloc/free (not counted a second time).
namespace
{
    thread_local bool insideOperatorNew = false;

    void* allocate (std::size_t size)
    {
        countAllocation();
        insideOperatorNew = true;
        auto* p = std::malloc (size == 0 ? 1 : size);
        insideOperatorNew = false;
        if (p == nullptr)
            throw std::bad_alloc();
        return p;
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        countAllocation();
        insideOperatorNew = true;
        void* p = nullptr;
        const auto failed = posix_memalign (&p, std::max ((std::size_t) alignment, sizeof (void*)), size == 0 ? 1 : size);
        insideOperatorNew = false;
        if (failed != 0)
            throw std::bad_alloc();
        return p;
    }

    void release (void* p) noexcept
    {
        if (p != nullptr)
            countDeallocation();
        insideOperatorNew = true;
        std::free (p);
        insideOperatorNew = false;
    }
}

void* operator new (std::size_t size)                                   { return allocate (size); }
void* operator new[] (std::size_t size)                                 { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept   { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new (std::size_t size, std::align_val_t a)               { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a)             { return allocateAligned (size, a); }
void operator delete (void* p) noexcept                                 { release (p); }
void operator delete[] (void* p) noexcept                               { release (p); }
void operator delete (void* p, std::size_t) noexcept                    { release (p); }
void operator delete[] (void* p, std::size_t) noexcept                  { release (p); }
void operator delete (void* p, std::align_val_t) noexcept               { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept             { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept  { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }

//==============================================================================
#if KESTRIN_HOOK_LIBC
// glibc exports its allocator under __libc_* names, so the interposers need no dlsym (which may
// itself allocate) to reach it.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void  __libc_free (void*);

    void* malloc (size_t size)
    {
        if (! insideOperatorNew) countAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t n, size_t size)
    {
        countAllocation();
        return __libc_calloc (n, size);
    }

    void* realloc (void* p, size_t size)
    {
        countAllocation();
        return __libc_realloc (p, size);
    }

    // free (nullptr) returns at once without entering the allocator (JUCE's AudioBuffer views over
    // existing channels end with one), so only real frees count.
    void free (void* p)
    {
        if (p != nullptr && ! insideOperatorNew) countDeallocation();
        __libc_free (p);
    }

    void* memalign (size_t alignment, size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        if (! insideOperatorNew) countAllocation();
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        auto* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *result = p;
        return 0;
    }

}

namespace
{
    // The real functions, looked up on first use (a mutex may be taken before this file's static
    // initialisers run). dlsym takes the dynamic linker's own lock, not these.
    template <typename Function>
    Function next (std::atomic<Function>& cache, const char* name)
    {
        auto f = cache.load (std::memory_order_acquire);
        if (f == nullptr)
        {
            f = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
            cache.store (f, std::memory_order_release);
        }
        return f;
    }

    using MutexFunction = int (*) (pthread_mutex_t*);
    using SemFunction = int (*) (sem_t*);
    using SemTimedFunction = int (*) (sem_t*, const struct timespec*);
    std::atomic<MutexFunction> realMutexLock { nullptr }, realMutexTryLock { nullptr }, realMutexUnlock { nullptr };
    std::atomic<SemFunction> realSemWait { nullptr }, realSemTryWait { nullptr }, realSemPost { nullptr };
    std::atomic<SemTimedFunction> realSemTimedWait { nullptr };
}

extern "C"
{
    int pthread_mutex_lock (pthread_mutex_t* m)    { countLock(); return next (realMutexLock, "pthread_mutex_lock") (m); }
    int pthread_mutex_trylock (pthread_mutex_t* m) { countLock(); return next (realMutexTryLock, "pthread_mutex_trylock") (m); }
    int pthread_mutex_unlock (pthread_mutex_t* m)  { countLock(); return next (realMutexUnlock, "pthread_mutex_unlock") (m); }

    int sem_wait (sem_t* s)                                { countLock(); return next (realSemWait, "sem_wait") (s); }
    int sem_trywait (sem_t* s)                             { countLock(); return next (realSemTryWait, "sem_trywait") (s); }
    int sem_post (sem_t* s)                                { countLock(); return next (realSemPost, "sem_post") (s); }
    int sem_timedwait (sem_t* s, const struct timespec* t) { countLock(); return next (realSemTimedWait, "sem_timedwait") (s, t); }
}
#endif
